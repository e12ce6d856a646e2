// Prompts, stacked answers and the More pager, with the caller's keys typed at the local keyboard.
#include "kit/console/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/console/colours.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

std::string str(const ShortString& s) { return std::string(text_of(s)); }

// Counts the occurrences of needle in the console output.
int count_in_output(std::string_view needle) {
  int n = 0;
  // The search resumes one character after each hit. The prompts counted here cannot overlap
  // themselves, so each showing counts once.
  for (std::size_t p = memory_console.output.find(needle); p != std::string::npos;
       p = memory_console.output.find(needle, p + 1))
    ++n;
  return n;
}

// A local call (no time prefix) with plenty of time and a 23-line page.
class PromptTest : public KitTest {
 protected:
  // The login minute is 14:00 and the test clock stands at 14:05, so five minutes of the call are
  // already used.
  void SetUp() override {
    KitTest::SetUp();
    local_call();
    set_record_word(call.exchange.bytes, ExLoginMinute, 14 * 60);
    call.user.bytes[UsPageLength] = 23;
    memory_console.output.clear();
  }
};

// split_word returns the first word and shortens its argument to the rest. Leading blanks and tabs
// are skipped and a single separator is consumed, so ";A" yields an empty word and "A,,B" leaves
// ",B".
TEST_F(PromptTest, SplitWord) {
  struct {
    const char* text;
    const char* word;
    const char* rest;
  } cases[] = {
      {"  12,ab c", "12", "ab c"}, {"A;B", "A", "B"}, {"ONE", "ONE", ""},  {"", "", ""},
      {" \t X\tY ", "X", "Y"},     {";A", "", "A"},   {"A,,B", "A", ",B"},
  };
  for (const auto& c : cases) {
    ShortString text = short_text(c.text);
    EXPECT_EQ(str(split_word(text)), c.word) << c.text;
    EXPECT_EQ(str(text), c.rest) << c.text;
  }
  ShortString long_word = short_text(std::string(200, 'W') + " NEXT");
  // The word is cut to 128 characters, but all 200 are consumed: the rest begins at "NEXT", not at
  // the 129th 'W'.
  EXPECT_EQ(split_word(long_word).length, 128);
  EXPECT_EQ(str(long_word), "NEXT");
}

TEST_F(PromptTest, NextAndUngetWord) {
  set_text(call.input_line, "12AB;N");
  output.line_counter = Stopped;
  next_word();
  EXPECT_EQ(str(call.work_line), "12AB");
  // A zero byte follows the text, outside its counted length, so the characters can also be read
  // as a C string.
  EXPECT_EQ(call.work_line.chars[call.work_line.length], 0);
  // The number comes from the leading digits, so "12AB" gives 12. The "N" taken next has none and
  // gives 0.
  EXPECT_EQ(call.work_number, 12);
  EXPECT_EQ(str(call.input_line), "N");
  EXPECT_EQ(output.line_counter, 1);  // a new answer ends a stop

  // Unlike Stopped, a counter of 2000 survives the next word.
  output.line_counter = 2000;
  next_word();
  EXPECT_EQ(output.line_counter, 2000);
  EXPECT_EQ(call.work_number, 0);

  set_text(call.work_line, "X");
  set_text(call.input_line, "Y");
  unget_word();
  EXPECT_EQ(str(call.input_line), "X Y");

  // With an empty word no separating blank is put in front, and trailing blanks and tabs are
  // trimmed from the result.
  set_text(call.work_line, "");
  set_text(call.input_line, "Y \t");
  unget_word();
  EXPECT_EQ(str(call.input_line), "Y");

  set_text(call.work_line, std::string(128, 'W'));
  set_text(call.input_line, std::string(200, 'I'));
  unget_word();
  // 128 + 1 + 200 makes 329 characters, cut to 255, so the end of the waiting answers is lost.
  EXPECT_EQ(call.input_line.length, 255);
}

// NS counts as non-stop only as a separate last word, and is then removed from the answers. In
// "nsa" or in the middle of "a ns b" it remains ordinary text.
TEST_F(PromptTest, ReadAnswersUpperCasesAndTakesNonStop) {
  struct {
    const char* keys;
    const char* answer;
    bool non_stop;
  } cases[] = {
      {"a ns\r", "A", true},         {"x;ns\r", "X", true}, {"nsa\r", "NSA", false},
      {"a ns b\r", "A NS B", false}, {"d\r", "D", false},
  };
  for (const auto& c : cases) {
    output.line_counter = 5;
    memory_console.keys = c.keys;
    read_answers(0);
    EXPECT_EQ(str(call.input_line), c.answer) << c.keys;
    EXPECT_EQ(output.line_counter == NonStop, c.non_stop) << c.keys;
  }
}

TEST_F(PromptTest, AskShowsAYellowPromptAndAGreenHint) {
  call.graphics = true;
  memory_console.keys = "yes\r";
  ask("Go on?", "(Y/n)");
  EXPECT_NE(memory_console.output.find("\x1b[0;1;33mGo on? \x1b[0;1;32m(Y/n)"), std::string::npos);
  EXPECT_EQ(str(call.input_line), "YES");
}

// Both the stacked answers and the current word are discarded, so nothing typed earlier can answer
// the question that follows.
TEST_F(PromptTest, WaitForEnterEmptiesTheAnswers) {
  set_text(call.input_line, "A B");
  set_text(call.work_line, "C");
  memory_console.keys = "\r";
  wait_for_enter();
  EXPECT_EQ(count_in_output("Press (Enter) to continue:"), 1);
  EXPECT_EQ(call.input_line.length, 0);
  EXPECT_EQ(call.work_line.length, 0);
  EXPECT_EQ(output.line_counter, 1);
}

TEST_F(PromptTest, AskMoreBlanksItsLineAndAskKeepsIt) {
  memory_console.keys = "abc\r";
  ask_more("Name:", "");
  // A reference, not a copy: after the clear further down it shows the output of the second
  // prompt.
  const std::string& out = memory_console.output;
  std::size_t end = out.rfind('\r');
  ASSERT_NE(end, std::string::npos);
  // The last two CRs enclose the blanks that erased the line. There must be at least 10 of them,
  // the length of "Name:  ABC", and nothing else may stand between the CRs.
  std::size_t start = out.rfind('\r', end - 1);
  ASSERT_NE(start, std::string::npos);
  EXPECT_GE(end - start - 1, std::string("Name:  ABC").size());
  EXPECT_EQ(out.find_first_not_of(' ', start + 1), end);
  EXPECT_EQ(output.line_counter, 1);

  memory_console.output.clear();
  memory_console.keys = "abc\r";
  ask("Name:", "");
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST_F(PromptTest, MorePromptOfACallShowsTheTimeLeft) {
  // The '-' mode makes the local call of SetUp count as a real one, which brings in the time
  // prefix. Of the 60 minutes allowed five have passed since 14:00, hence "55 left".
  run.mode_letter = '-';
  set_record_word(call.exchange.bytes, ExMinutesAllowed, 60);
  memory_console.keys = "\r";
  output.line_counter = 24;
  EXPECT_FALSE(more_check());
  EXPECT_NE(memory_console.output.find("(55 left) More: (Enter) or (Y)es, (N)o, (NS)non-stop? "),
            std::string::npos);
}

// A pause needs lines shown since the last one, a caller who is not an expert, and no_pause off.
// Counters of 1 and 1000 both pass without a question.
TEST_F(PromptTest, PauseIfNeeded) {
  struct {
    std::int16_t line_counter;
    char expert;
    bool no_pause;
    bool waits;
  } cases[] = {
      {5, 'N', false, true},  {1, 'N', false, false}, {1000, 'N', false, false},
      {5, 'Y', false, false}, {5, 'N', true, false},
  };
  for (const auto& c : cases) {
    memory_console.output.clear();
    memory_console.keys = c.waits ? "\r" : "";
    output.line_counter = c.line_counter;
    call.user.bytes[UsExpertMode] = static_cast<std::uint8_t>(c.expert);
    run.no_pause = c.no_pause;
    pause_if_needed();
    EXPECT_EQ(count_in_output("Press (Enter)"), c.waits ? 1 : 0) << c.line_counter << c.expert;
  }
}

// The question comes once the counter exceeds the page length: 23 of 23 passes, 24 asks. A length
// of 5 never asks here, even at 24, while a length of 6 asks at 7.
TEST_F(PromptTest, MoreAsksOnlyWhenThePageIsFull) {
  struct {
    std::int16_t line_counter;
    std::uint8_t page_length;
    bool no_pause;
    bool asks;
  } cases[] = {
      {23, 23, false, false}, {24, 23, false, true}, {24, 5, false, false},
      {7, 6, false, true},    {24, 23, true, false}, {NonStop, 23, false, false},
  };
  for (const auto& c : cases) {
    memory_console.output.clear();
    memory_console.keys = c.asks ? "\r" : "";
    output.line_counter = c.line_counter;
    call.user.bytes[UsPageLength] = c.page_length;
    run.no_pause = c.no_pause;
    EXPECT_FALSE(more_check());
    EXPECT_EQ(count_in_output("More:"), c.asks ? 1 : 0) << c.line_counter << " of " << int(c.page_length);
    EXPECT_TRUE(memory_console.keys.empty());
  }
}

// With cursor_moved set, row 20 fills the 15-line page even though only 10 lines were counted.
// Rows 1 and 23 do not ask, and neither does a counter of 1, whatever the row.
TEST_F(PromptTest, CursorPositionedScreenCountsByTheCursorRow) {
  struct {
    bool moved;
    std::uint8_t row;
    std::int16_t line_counter;
    bool asks;
  } cases[] = {
      {true, 20, 10, true}, {false, 20, 10, false}, {true, 23, 10, false},
      {true, 1, 10, false}, {true, 20, 1, false},   {true, 20, 100, true},
  };
  call.user.bytes[UsPageLength] = 15;
  for (const auto& c : cases) {
    memory_console.output.clear();
    memory_console.keys = c.asks ? "\r" : "";
    local_screen.cursor_moved = c.moved;
    // goto_xy must leave cursor_moved as it is, otherwise the second case would ask just like the
    // first.
    goto_xy(1, c.row);
    output.line_counter = c.line_counter;
    EXPECT_FALSE(more_check());
    EXPECT_EQ(count_in_output("More:"), c.asks ? 1 : 0) << int(c.row) << " " << c.line_counter;
    if (c.asks) {
      // Asking clears the flag, so the next page is counted by lines again until the cursor is
      // moved.
      EXPECT_FALSE(local_screen.cursor_moved);
    }
  }
}

// Enter, Y, N and NS leave the stacked answers alone, and the N in "Y;N" is discarded. D stops the
// listing and replaces them, with "d;e" becoming "D E". After "?" or "f" the question is repeated.
// The current word is restored in every case.
TEST_F(PromptTest, MoreAnswers) {
  struct {
    const char* keys;
    bool stop;
    std::int16_t line_counter;
    const char* input_after;
    int prompts;
  } cases[] = {
      {"\r", false, 1, "SAVED", 1},         {"y\r", false, 1, "SAVED", 1},
      {"Y;N\r", false, 1, "SAVED", 1},      {"n\r", true, Stopped, "SAVED", 1},
      {"ns\r", false, NonStop, "SAVED", 1}, {"d\r", true, Stopped, "D", 1},
      {"d;e\r", true, Stopped, "D E", 1},   {"?\ry\r", false, 1, "SAVED", 2},
      {"f\r\r", false, 1, "SAVED", 2},
  };
  for (const auto& c : cases) {
    memory_console.output.clear();
    memory_console.keys = c.keys;
    set_text(call.input_line, "SAVED");
    set_text(call.work_line, "WORD");
    output.line_counter = 24;
    EXPECT_EQ(more_check(), c.stop) << c.keys;
    EXPECT_EQ(output.line_counter, c.line_counter) << c.keys;
    EXPECT_EQ(str(call.input_line), c.input_after) << c.keys;
    EXPECT_EQ(str(call.work_line), "WORD") << c.keys;
    EXPECT_EQ(count_in_output("More:"), c.prompts) << c.keys;
    EXPECT_TRUE(memory_console.keys.empty()) << c.keys;
  }
}

TEST_F(PromptTest, StopLastsUntilTheNextWord) {
  memory_console.keys = "n\r";
  output.line_counter = 24;
  EXPECT_TRUE(more_check());
  // No keys are left, so this second call must return from the Stopped counter alone, without
  // showing the prompt again.
  EXPECT_TRUE(more_check());
  EXPECT_EQ(count_in_output("More:"), 1);
  set_text(call.input_line, "X");
  // Taking a word sets the counter from Stopped back to 1, so paging starts afresh.
  next_word();
  EXPECT_FALSE(more_check());
}

TEST_F(PromptTest, MoreTakesTheAnotherWordAsTheNextCommand) {
  memory_console.keys = "d\r";
  output.line_counter = 24;
  EXPECT_TRUE(more_check());
  // The pager left "D" in input_line, so the ordinary word reader picks it up as if it had been
  // typed at a command prompt.
  next_word();
  EXPECT_EQ(str(call.work_line), "D");
}

TEST_F(PromptTest, ColourIsSentAgainAfterThePrompt) {
  call.graphics = true;
  set_text(colours.current_colour, "\x1b[0;1;36m");
  memory_console.keys = "\r";
  output.line_counter = 24;
  more_check();
  const std::string& out = memory_console.output;
  ASSERT_GE(out.size(), 9u);
  // The colour sequence is nine characters long, counting ESC, and must be the last thing sent so
  // that the listing resumes in its own colour.
  EXPECT_EQ(out.substr(out.size() - 9), "\x1b[0;1;36m");
  EXPECT_EQ(str(colours.current_colour), "\x1b[0;1;36m");
}

TEST_F(PromptTest, TwentiethQuestionEndsTheCall) {
  std::string keys;
  // Thirty wrong answers are more than the limit needs, so the questions end because of the limit
  // and not for lack of keys.
  for (int i = 0; i < 30; ++i) keys += "f\r";
  memory_console.keys = keys;
  output.line_counter = 24;
  more_check();  // the last answer may be cut short by the ending call
  EXPECT_TRUE(run.logoff);
  EXPECT_EQ(count_in_output("More:"), 20);
  // Once logoff is set the check reports a stop without asking, so a listing that loops on it ends
  // too.
  EXPECT_TRUE(more_check());
  EXPECT_EQ(count_in_output("More:"), 20);
}

TEST_F(PromptTest, NineteenQuestionsAreAllowed) {
  std::string keys;
  // Eighteen wrong answers and one Enter make nineteen questions, one below the limit.
  for (int i = 0; i < 18; ++i) keys += "f\r";
  memory_console.keys = keys + "\r";
  output.line_counter = 24;
  EXPECT_FALSE(more_check());
  EXPECT_FALSE(run.logoff);
  EXPECT_EQ(count_in_output("More:"), 19);
  EXPECT_EQ(input_guards.input_errors, 0);  // the counter is put back
}

TEST_F(PromptTest, ForceMorePausesAtTheNextCheck) {
  local_screen.cursor_moved = true;
  // A counter of 1 would not ask by itself, so the prompt below shows that force_more raised it
  // past the 23-line page. It also clears cursor_moved, so the cursor row cannot decide instead.
  output.line_counter = 1;
  force_more();
  EXPECT_FALSE(local_screen.cursor_moved);
  memory_console.keys = "\r";
  EXPECT_FALSE(more_check());
  EXPECT_EQ(count_in_output("More:"), 1);
}

}  // namespace

// Help topics: the search by topic and subtopic, the prompts written into a
// help file, the miss, and the More prompt's "?" answer.
#include "kit/display/help_topics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/console/prompts.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "tests/display/display_test.h"

namespace {

const std::string Help =
    "General help text\r\n"
    "~ choose\r\n"
    ":ZMODEM\r\n"
    "Zmodem is fast.\r\n"
    "~\r\n"
    ":ZMODEM BATCH\r\n"
    "Batch sends many.\r\n"
    "~\r\n"
    ":YMODEM\r\n"
    "Ymodem text\r\n"
    "~~ pause\r\n"
    ":lower\r\n"
    "lower topic\r\n"
    "~\r\n"
    ":ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n"
    "Alphabet\r\n"
    "~\r\n"
    ":ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 SUBTOPIC\r\n"
    "Long subtopic\r\n"
    "~\r\n"
    ":UNTERMINATED\r\n"
    "Runs on\r\n"
    ":NEXT\r\n"
    "into the next";

// Where the texts are missing from `got`, in order: empty when all are there one after the other.
std::string missing_in_order(const std::string& got, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    std::size_t found = got.find(t, at);
    if (found == std::string::npos) return t;
    at = found + t.size();
  }
  return "";
}

TEST_F(DisplayTest, HelpTopicsAndSubtopics) {
  struct Case {
    const char* what;
    const char* typed_after_question_mark;
    const char* keys;
    std::vector<std::string> shown;  // in this order
    std::vector<std::string> not_shown;
  };
  const Case cases[] = {
      {"a topic named with ?",
       "ZMODEM",
       "\r",
       {"\r\nZmodem is fast.\r\n", "[ZMODEM] Subtopic: (Enter)=none? "},
       {"General help text"}},
      {"a partial name, then a subtopic",
       "",
       "zm\rbatch\r\r",
       {"General help text\r\n", "Topic: (Enter)=none? ", "Zmodem is fast.\r\n",
        "[ZMODEM] Subtopic:", "Batch sends many.\r\n", "[ZMODEM BATCH] Subtopic:"},
       {}},
      {"Enter alone ends the help", "", "\r", {"General help text\r\n", "Topic: (Enter)=none? "}, {"Zmodem"}},
      {"a lower-case header is never found",
       "",
       "lower\r\r",
       {"Topic:", "Sorry, help topic not available.\r\n", "General help text\r\n", "Topic:"},
       {"lower topic"}},
      {"a pause shows the file again",
       "",
       "ymodem\r\r\r",
       {"Ymodem text\r\n", "Press (Enter) to continue:", "General help text\r\n", "Topic:"},
       {}},
      {"a topic of more than 40 characters is cut",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
       "subtopic\r\r",
       {"Alphabet\r\n", "[ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789] Subtopic:", "Long subtopic\r\n",
        "[ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 SUB] Subtopic:"},
       {}},
      {"a topic without a closing choice point",
       "UNTERMINATED",
       "",
       {"Runs on\r\n", "into the next"},
       {"General", "NEXT"}},
  };
  write_file("VEXMORE", Help);
  call.user.bytes[UsPageLength] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_text(call.input_line, c.typed_after_question_mark);
    memory_console.keys = c.keys;
    caller();
    show_help("VEXMORE");
    const std::string got = caller();
    EXPECT_EQ(missing_in_order(got, c.shown), "") << got;
    for (const std::string& t : c.not_shown) EXPECT_EQ(got.find(t), std::string::npos) << t << " in " << got;
    EXPECT_EQ(memory_console.keys, "");  // every key typed was taken by the help's questions
  }
}

TEST_F(DisplayTest, HelpFilesWithoutTopicsOrChoicePoints) {
  call.user.bytes[UsPageLength] = 0;
  // No '~' at all: the topic is missed once, the general part shown, and the help ends at the end.
  write_file("NOTOPIC", "Just text\r\n");
  set_text(call.input_line, "ANY");
  caller();
  show_help("NOTOPIC");
  EXPECT_EQ(caller(), "Sorry, help topic not available.\r\nJust text\r\n");
  // A choice point as the file's last bytes still searches: the answer rewinds the file.
  write_file("LAST", "Intro\r\n:T\r\nT text\r\n~");
  set_text(call.input_line, "");
  memory_console.keys = "t\r\r";
  show_help("LAST");
  const std::string got = caller();
  EXPECT_EQ(missing_in_order(got, {"Intro\r\n", "Topic:", "T text\r\n", "[T] Subtopic:"}), "") << got;
  EXPECT_EQ(got.find("Sorry"), std::string::npos) << got;
}

// A pause in a file without line feeds: once the keyboard time-out ends the call, the help ends.
TEST_F(DisplayTest, HelpEndsWhenTheCallEnds) {
  call.host.keyboard_timeout = 1;
  memory_console.keys = "\r";
  const std::string got = shown("~~", DisplayHelp);
  EXPECT_TRUE(run.logoff);
  EXPECT_EQ(missing_in_order(got, {"Press (Enter) to continue:", "Press (Enter) to continue:"}), "") << got;
}

TEST_F(DisplayTest, HelpFileMarkTurnsAScreenIntoAHelpFile) {
  call.user.bytes[UsPageLength] = 0;
  memory_console.keys = "t\r\r";
  EXPECT_EQ(missing_in_order(shown("Intro\r\n$HELPFILE$\r\nAsk:\r\n~\r\n:T\r\nT text\r\n~\r\n"),
                             {"Intro\r\n\r\nAsk:\r\n", "Topic:", "T text\r\n", "[T] Subtopic:"}),
            "");
}

TEST_F(DisplayTest, MorePromptQuestionMarkShowsVexmoreAtTheTopic) {
  write_file("VEXMORE", Help);
  std::string screen;
  for (int n = 1; n <= 30; ++n) screen += "Line " + std::to_string(n) + "\r\n";
  // "? zmodem" at the first More prompt, Enter at the subtopic question, Enter at the More prompt again.
  memory_console.keys = "? zmodem\r\r\r";
  const std::string got = shown(screen);
  EXPECT_EQ(missing_in_order(got, {"Line 23\r\n", "More:", "Zmodem is fast.\r\n",
                                   "[ZMODEM] Subtopic:", "More:", "Line 24\r\n", "Line 30\r\n"}),
            "")
      << got;
  EXPECT_EQ(got.find("General help text"), std::string::npos) << got;
}

}  // namespace

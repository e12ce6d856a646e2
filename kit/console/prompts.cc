// Prompts, stacked answers and the More pager.
//
// Owns the one shape of a question (yellow prompt, green hint, answer on the
// same line), the reading of an answer into input_line (upper case, with the
// " NS" non-stop suffix), the taking of one word at a time into work_line, and
// the pager that stops long output after each page with "More:".
#include "kit/console/prompts.h"

#include "kit/console/between_texts.h"
#include "kit/console/colours.h"
#include "kit/console/console_hooks.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"

namespace {

constexpr int PromptCapacity = 80;
constexpr int WordCapacity = 128;
constexpr std::int16_t QuestionLimit = 20;  // More prompts in one stop before the call ends
constexpr int ShortestPagedLength = 5;      // a page length up to this never pauses

constexpr std::string_view MorePrompt = "More:";
constexpr std::string_view MoreHint = "(Enter) or (Y)es, (N)o, (NS)non-stop? ";
constexpr std::string_view MoreHelp = "VEXMORE";
constexpr std::string_view EnterPrompt = "Press (Enter) to continue:";

std::int16_t page_length() { return call.user.bytes[UsPageLength]; }

bool word_separator(char c) { return static_cast<unsigned char>(c) <= 32 || c == ';' || c == ','; }

// The position (from 1) of the first " NS", else of the first ";NS"; 0 when neither is there.
int non_stop_position(std::string_view answer) {
  std::size_t p = answer.find(" NS");
  if (p == std::string_view::npos) p = answer.find(";NS");
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// One More prompt answered; true when the prompt loop is over, with `stop` the pager's result.
bool more_answer(bool& stop, bool& keep_answer) {
  std::string_view word = text_of(call.work_line);
  if (word.empty() || word[0] == 'Y') return true;
  if (word[0] != 'N' && word[0] != 'F' && word[0] != '?') {
    // Any other word stops the listing and waits as the next command.
    unget_word();
    set_text(call.work_line, "NO");
    word = text_of(call.work_line);
  }
  if (word[0] == 'N' || run.logoff) {
    if (word.size() > 1 && word[1] == 'S') {
      output.line_counter = NonStop;
      return true;
    }
    keep_answer = call.input_line.length > 0;
    stop = true;
    output.line_counter = Stopped;
    return true;
  }
  if (word == "?") hook_show_help(MoreHelp);
  if (word[0] == 'F') set_text(call.input_line, "");
  return false;
}

}  // namespace

void show_prompt(std::string_view prompt, std::string_view hint) {
  ShortString text = short_text("$YELLOW$");
  add_text(text, prompt.substr(0, PromptCapacity));
  add_text(text, " $GREEN$");
  add_text(text, hint.substr(0, PromptCapacity));
  show_text(text_of(text));
}

void read_answers(std::int16_t erase_width) {
  call.input_line = ShortString{};
  get_line(call.input_line, MaxText);
  upcase_text(call.input_line);
  if (erase_width > 0) {
    erase_line(call.input_line.length);
  } else {
    new_line();
  }
  int p = non_stop_position(text_of(call.input_line));
  if (p > 0 && call.input_line.length == p + 2) {
    cut_text(call.input_line, p - 1);
    output.line_counter = NonStop;
  }
}

void ask(std::string_view prompt, std::string_view hint) {
  show_prompt(prompt, hint);
  read_answers(0);
}

void ask_default_none(std::string_view prompt) { ask(prompt, NoneHint); }

void ask_more(std::string_view prompt, std::string_view hint) {
  show_prompt(prompt, hint);
  std::size_t width = prompt.substr(0, PromptCapacity).size() + hint.substr(0, PromptCapacity).size() + 12;
  read_answers(static_cast<std::int16_t>(width));
  hook_translate_answer();
  output.line_counter = 1;
}

void wait_for_enter() {
  new_line();
  set_text(call.work_line, "");
  set_text(call.input_line, "");
  ask_more(EnterPrompt, "");
}

void force_more() {
  local_screen.cursor_moved = false;
  output.line_counter = static_cast<std::int16_t>(page_length() + 1);
}

void pause_if_needed() {
  bool expert = call.user.bytes[UsExpertMode] == 'Y';
  if (!expert && output.line_counter >= 2 && output.line_counter <= 999 && !run.no_pause) wait_for_enter();
}

ShortString split_word(ShortString& text) {
  trim_left(text);
  trim_right(text);
  std::string_view t = text_of(text);
  std::size_t end = 0;
  while (end < t.size() && !word_separator(t[end])) ++end;
  ShortString word = short_text(t.substr(0, end), WordCapacity);
  delete_chars(text, 0, static_cast<int>(end < t.size() ? end + 1 : end));
  return word;
}

void next_word() {
  if (output.line_counter >= Stopped && output.line_counter <= 1999) output.line_counter = 1;
  call.work_line = split_word(call.input_line);
  call.work_line.chars[call.work_line.length] = 0;
  call.work_number = digits_to_int(text_of(call.work_line));
}

void unget_word() {
  if (call.work_line.length > 0) {
    ShortString joined = call.work_line;
    add_text(joined, " ");
    add_text(joined, text_of(call.input_line));
    call.input_line = joined;
  }
  trim_right(call.input_line);
}

bool more_check() {
  service_step(Between::Page);
  if (run.logoff || output.line_counter >= Stopped) return true;

  // A screen drawn with cursor positioning counts its lines by where the cursor ended.
  if (local_screen.cursor_moved) {
    std::uint8_t row = where_y();
    if (row > 1 && row < local_screen.text_rows && output.line_counter > 1 && output.line_counter < 100)
      output.line_counter = row;
  }
  std::int16_t length = page_length();
  if (run.no_pause || length <= ShortestPagedLength || output.line_counter <= length) return false;

  const ShortString saved_input = call.input_line;
  const ShortString saved_word = short_text(text_of(call.work_line), WordCapacity);
  const ShortString saved_colour = colours.current_colour;
  const std::int16_t saved_errors = input_guards.input_errors;
  count_input_error(0);

  bool stop = false;
  bool keep_answer = false;
  for (;;) {
    count_input_error(QuestionLimit);
    output.line_counter = 1;
    if (run.mode_letter != 'K') show_time_prefix(false);
    ask_more(MorePrompt, MoreHint);
    output.line_counter = 1;
    next_word();
    if (more_answer(stop, keep_answer)) break;
  }

  input_guards.input_errors = saved_errors;
  if (!keep_answer) call.input_line = saved_input;
  call.work_line = saved_word;
  colours.current_colour = saved_colour;
  put_text(text_of(colours.current_colour));
  local_screen.cursor_moved = false;
  return stop;
}

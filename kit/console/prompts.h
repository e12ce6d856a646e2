// Prompts, stacked answers and the More pager.
//
// Re-entry: every call that reads an answer waits in edit_line, so all that
// get_key and edit_line run may run inside it (sysop keys, the time limit, the
// carrier, the keyboard time-out, chat requests, the low-time warning); ask_more
// runs request translation, the More prompt's "?" the help display, and
// more_check the service step's time limit. None ends the program; after logoff
// an answer is what was typed, or 227 for a lost carrier.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/short_string.h"

// The yellow prompt and the green hint (80 characters each at most, macros expanded); no line end.
void show_prompt(std::string_view prompt, std::string_view hint);
// Reads an answer into input_line in upper case; a trailing " NS" or ";NS" is cut and makes the
// output non-stop. Then the line is erased (erase_width > 0) or ended.
void read_answers(std::int16_t erase_width);
void ask(std::string_view prompt, std::string_view hint);
// The hint of a question whose empty answer means none.
constexpr std::string_view NoneHint = "(Enter)=none? ";
void ask_default_none(std::string_view prompt);  // ask with NoneHint
// ask, the prompt erased afterwards and the answer passed through request translation.
void ask_more(std::string_view prompt, std::string_view hint);
// "Press (Enter) to continue:" on a line of its own; empties input_line and work_line.
void wait_for_enter();
// The next more_check stops at "More:".
void force_more();
// wait_for_enter, unless the caller is an expert, output is non-stop, or line_counter is outside
// 2..999 (nothing shown since the last pause, or output stopped).
void pause_if_needed();
// Before each line of long output; true when output must stop now (logoff, a stop or a Ctrl-K, or
// the answer N at "More:", which it asks when the page is full). "?" shows the VEXMORE help; any
// other word stops and stays in input_line as the next command; the 20th prompt in one stop ends
// the call (logoff). input_line, work_line, the colour and the error count are kept.
bool more_check();
// Takes the first word (128 characters at most) and its separator (blank, control, ';' or ',')
// off the trimmed text.
ShortString split_word(ShortString& text);
// work_line := the next word of input_line, work_number := its number (0 without digits).
void next_word();
// Puts work_line back in front of input_line.
void unget_word();

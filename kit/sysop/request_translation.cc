// Request translation.
//
// Each line of the table holds a minimum security level, a word and the
// replacement: text that takes the word's place, "DISP-" and a display file
// (the rest of the replacement then stands first), or "EXEC-" and a command,
// to which the caller's remaining words are appended as typed, as arguments.
// Everything from a ';' on is a comment. The answer is left as it was when no
// line fits.
#include "kit/sysop/request_translation.h"

#include <algorithm>

#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/display/file_request.h"
#include "kit/display/run_command.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/line_reader.h"
#include "kit/util/text.h"

namespace {

constexpr int TableNameCapacity = 50;
constexpr std::uint16_t TableLineMax = 128;
constexpr int CommandCapacity = 128;
constexpr char CommentChar = ';';

constexpr std::string_view DisplayForm = "DISP-";
constexpr std::string_view ExecForm = "EXEC-";
constexpr std::string_view ExecAnswer = "/";
// Characters that would redirect or chain commands: the caller's words are arguments only.
constexpr std::string_view CommandCharacters = "<>|";

struct TableLine {
  std::uint16_t level = 0;
  ShortString word;
  ShortString replacement;
};

// A line of the table without its comment and outer blanks; false for an empty line.
bool parse_table_line(ShortString line, TableLine& out) {
  std::int16_t comment = char_pos(CommentChar, text_of(line));
  if (comment > 0) cut_text(line, comment - 1);
  trim_left(line);
  trim_right(line);
  if (line.length == 0) return false;
  out.level = security_level_of(text_of(split_word(line)));
  out.word = split_word(line);
  out.replacement = line;
  return true;
}

// The table for the caller's language when it exists, else the plain one; empty when neither does.
ShortString table_file(std::string_view table) {
  ShortString name = short_text(table, TableNameCapacity);
  add_text(name, text_of(call.language), TableNameCapacity);
  if (dos_exists(text_of(name))) return name;
  name = short_text(table, TableNameCapacity);
  return dos_exists(text_of(name)) ? name : ShortString{};
}

// The replacement of the first line that fits work_line; false when none does.
bool find_replacement(std::string_view table, ShortString& replacement) {
  KitTextFile file;
  kit_text_assign(file, table);
  if (!kit_text_reset(file)) kit_io_error_exit(file.io_result, text_of(file.name));
  line_reader.comment_char = CommentChar;
  bool found = false;
  ShortString raw;
  TableLine line;
  while (!found && !kit_text_eof(file)) {
    raw_read_line(file, raw, TableLineMax);
    if (raw == EndMark) break;
    found = parse_table_line(raw, line) && call.security_level >= line.level && line.word == call.work_line;
  }
  kit_text_close(file);
  if (found) replacement = line.replacement;
  return found;
}

// The capture's record of a translation.
void trace_translation(std::string_view replacement) {
  if (!diagnostics.debug_capture) return;
  ShortString trace = short_text("[xlat: from=");
  add_text(trace, text_of(call.work_line));
  add_text(trace, " to=");
  add_text(trace, replacement);
  add_text(trace, " ");
  add_text(trace, text_of(call.input_line));
  add_text(trace, "]");
  kit_text_write_line(diagnostics.capture, text_of(trace));
}

void display_form() {
  delete_chars(call.work_line, 0, static_cast<int>(DisplayForm.size()));
  ShortString name = split_word(call.work_line);
  const ShortString rest = call.work_line;
  display_request(text_of(name));
  if (output.line_counter >= Stopped) wait_for_enter();
  call.work_line = rest;
}

// The sysop's command (its macros expanded later) and the caller's remaining words, which are handed
// over as typed: together at most 128 characters with the blank between them.
void exec_form() {
  ShortString words = call.input_line;
  for (char c : CommandCharacters) {
    for (std::int16_t at = char_pos(c, text_of(words)); at > 0; at = char_pos(c, text_of(words)))
      delete_chars(words, at - 1, 1);
  }
  ShortString command = short_text(text_of(call.work_line), CommandCapacity);
  cut_text(words, std::max(0, CommandCapacity - command.length - 1));
  delete_chars(command, 0, static_cast<int>(ExecForm.size()));
  set_text(call.input_line, ExecAnswer);
  run_command(text_of(command), text_of(words));
  set_text(call.work_line, ExecAnswer);
}

}  // namespace

void translate_request(std::string_view table) {
  next_word();
  table = table.substr(0, TableNameCapacity);
  ShortString name;
  ShortString replacement;
  if (call.work_line.length > 0 && !table.empty()) name = table_file(table);
  if (name.length > 0 && find_replacement(text_of(name), replacement)) {
    trace_translation(text_of(replacement));
    call.work_line = replacement;
    if (text_of(call.work_line).starts_with(DisplayForm)) {
      display_form();
    } else if (text_of(call.work_line).starts_with(ExecForm)) {
      exec_form();
    }
  }
  unget_word();
}

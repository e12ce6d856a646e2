// Running a command for the caller.
//
// The command processor gets "/c " and the command as its parameters. Everything
// queued for the caller is sent first; then the serial driver is closed, so the
// program has the line to itself, and opened again in BIOS mode when it ends.
// The program's exit code is not examined: what it has to say, it says in the
// result report.
#include "kit/display/run_command.h"

#include "kit/comm/serial.h"
#include "kit/console/between_texts.h"
#include "kit/console/console_hooks.h"
#include "kit/console/macros.h"
#include "kit/console/output.h"
#include "kit/display/display_file.h"
#include "kit/dos/failure.h"
#include "kit/host/call_state.h"
#include "platform/exec_caller.h"

namespace {

constexpr std::string_view CommandSwitch = "/c ";

}  // namespace

void run_command(std::string_view command, std::string_view caller_words) {
  com_drain();
  service_step(Between::LineRead);
  ShortString expanded = short_text(command);
  expand_macros(expanded);
  ShortString line = short_text(CommandSwitch);
  add_text(line, text_of(expanded));
  // The caller's words are never expanded: no caller text becomes a macro's value or action.
  if (!caller_words.empty()) {
    add_char(line, ' ');
    add_text(line, caller_words);
  }
  check_command_length(line);
  com_close();
  service_step(Between::LineRead);
  if (line.length > 0) run_for_caller(text_of(call.comspec), text_of(line));
  com_open();
  set_text(call.input_line, "");
  output.line_counter = 1;
  hook_status_line();
  show_results();
}

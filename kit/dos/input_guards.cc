// Guards on what the caller and the configuration can make the kit do: the
// count of invalid answers that ends the call, and the refusal of a command
// line too long for the command processor.
#include "kit/dos/dos_hooks.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/util/text.h"

InputGuards input_guards;

namespace {

constexpr int LongestCommand = 125;

}  // namespace

void count_input_error(std::int16_t limit) {
  if (limit <= 0) {
    input_guards.input_errors = 0;
    return;
  }
  if (input_guards.input_errors < INT16_MAX) ++input_guards.input_errors;
  if (input_guards.input_errors < limit) return;
  hook_caller_new_line();
  hook_log_line("Excessive Input Errors!", true);
  run.logoff = true;
}

void check_command_length(ShortString& command) {
  if (command.length <= LongestCommand) return;
  hook_log_line("WARNING: COMMAND LINE TOO LONG!", true);
  // As the value of an argument macro, which is never expanded again: the command may hold the
  // caller's words and control bytes, which are shown and logged as they are, never acted on.
  hook_log_line("$4$", true, {.text4 = text_of(visible_controls(text_of(command)))});
  hook_log_line("PLEASE RE-CONFIGURE TO USE SHORTER DIRECTORY NAMES.", true);
  set_text(command, "");
}

// The hooks by which the lower layers reach the higher ones, registered once at start-up.
#include "kit/comm/serial.h"
#include "kit/console/colours.h"
#include "kit/console/console_hooks.h"
#include "kit/console/local_screen.h"
#include "kit/console/macros.h"
#include "kit/console/output.h"
#include "kit/display/display_file.h"
#include "kit/dos/dos_hooks.h"
#include "kit/host/caller_log.h"
#include "kit/startup/startup.h"
#include "kit/sysop/function_keys.h"
#include "kit/sysop/node_status.h"
#include "kit/sysop/request_translation.h"
#include "kit/sysop/status_line.h"

// Fills console_hooks and dos_hooks, the two tables of functions through which console and DOS
// code calls the screen, serial, log and sysop routines. program_init runs it ahead of
// console_open and install_runtime_traps, so the tables are filled before either starts.
void install_kit_hooks() {
  // The lambda binds TranslationTable, so the hook's caller passes no table.
  console_hooks = ConsoleHooks{
      .sysop_key = poll_sysop_key,
      .status_line = status_line_update,
      .before_input = chat_request_poll,
      .translate_answer = [] { translate_request(TranslationTable); },
      .show_help = show_help,
  };
  // The whole table is replaced: a hook not named here falls back to its member default.
  dos_hooks = DosHooks{
      .local_write = local_write,
      .local_write_line = local_write_line,
      .close_line = com_close,
      .caller_new_line = new_line,
      .expand = expand_macros,
      .show_line = show_line,
      .show_plain_line = show_plain_line,
      .log_line = log_line,
      .keyboard_present = local_keyboard_present,
      .key_pressed = local_key_pressed,
      .default_colour_code = set_default_colour_code,
  };
}

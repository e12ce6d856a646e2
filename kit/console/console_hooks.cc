// The console's calls into the layers above it, each a no-op until registered.
#include "kit/console/console_hooks.h"

ConsoleHooks console_hooks;

void hook_sysop_key() {
  if (console_hooks.sysop_key) console_hooks.sysop_key();
}

void hook_status_line() {
  if (console_hooks.status_line) console_hooks.status_line();
}

void hook_before_input() {
  if (console_hooks.before_input) console_hooks.before_input();
}

void hook_translate_answer() {
  if (console_hooks.translate_answer) console_hooks.translate_answer();
}

void hook_show_help(std::string_view name) {
  if (console_hooks.show_help) console_hooks.show_help(name);
}

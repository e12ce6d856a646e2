// The DOS layer's calls into the layers above it, each a no-op until registered.
#include "kit/dos/dos_hooks.h"

DosHooks dos_hooks;

void hook_local_write(std::string_view text) {
  if (dos_hooks.local_write) dos_hooks.local_write(text);
}

void hook_local_write_line(std::string_view text) {
  if (dos_hooks.local_write_line) dos_hooks.local_write_line(text);
}

void hook_close_line() {
  if (dos_hooks.close_line) dos_hooks.close_line();
}

void hook_caller_new_line() {
  if (dos_hooks.caller_new_line) dos_hooks.caller_new_line();
}

void hook_expand(ShortString& text, const MacroArguments& arguments) {
  if (dos_hooks.expand) dos_hooks.expand(text, arguments);
}

void hook_show_line(std::string_view text, const MacroArguments& arguments) {
  if (dos_hooks.show_line) dos_hooks.show_line(text, arguments);
}

void hook_show_plain_line(std::string_view text) {
  if (dos_hooks.show_plain_line) dos_hooks.show_plain_line(text);
}

void hook_log_line(std::string_view text, bool show, const MacroArguments& arguments) {
  if (dos_hooks.log_line) dos_hooks.log_line(text, show, arguments);
}

bool hook_keyboard_present() { return dos_hooks.keyboard_present && dos_hooks.keyboard_present(); }

bool hook_key_pressed() { return dos_hooks.key_pressed && dos_hooks.key_pressed(); }

void hook_default_colour_code(std::string_view code) {
  if (dos_hooks.default_colour_code) dos_hooks.default_colour_code(code);
}

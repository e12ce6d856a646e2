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

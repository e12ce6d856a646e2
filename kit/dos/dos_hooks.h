// What the layers below the console reach above them: the local screen that the
// DOS layer's reports and the modem's replies are written on, and the caller's
// line closed before the program stops, and the output's new line before the
// carrier watch logs a lost carrier. The higher layers register them at
// start-up (install_kit_hooks); one not set does nothing.
#pragma once

#include <string_view>

struct DosHooks {
  void (*local_write)(std::string_view text) = nullptr;       // to the local screen
  void (*local_write_line)(std::string_view text) = nullptr;  // to the local screen, then CR LF
  void (*close_line)() = nullptr;                             // closes the caller's line
  void (*caller_new_line)() = nullptr;                        // the output's CR LF to the caller
};

extern DosHooks dos_hooks;

void hook_local_write(std::string_view text);
void hook_local_write_line(std::string_view text);
void hook_close_line();
void hook_caller_new_line();

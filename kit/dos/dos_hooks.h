// What the layers below the console reach above them: the local screen that the
// DOS layer's reports and the modem's replies are written on, the caller's line
// closed before the program stops, the output's new line before the carrier
// watch logs a lost carrier, the macro expansion and the caller's output that
// the fatal path, the input guards and the caller log use, and the host's
// default colour read from PCBOARD.DAT. The higher layers register them at
// start-up (install_kit_hooks); one not set does nothing (a text is left as it
// is, no key is present).
#pragma once

#include <string_view>

#include "kit/util/macro_arguments.h"
#include "kit/util/short_string.h"

struct DosHooks {
  void (*local_write)(std::string_view text) = nullptr;       // to the local screen
  void (*local_write_line)(std::string_view text) = nullptr;  // to the local screen, then CR LF
  void (*close_line)() = nullptr;                             // closes the caller's line
  void (*caller_new_line)() = nullptr;                        // the output's CR LF to the caller; runs the
                                                              // console's service step, so it may re-enter
  void (*expand)(ShortString& text, const MacroArguments& arguments) = nullptr;  // the macros replaced
  // To the caller and screen, macros shown.
  void (*show_line)(std::string_view text, const MacroArguments& arguments) = nullptr;
  void (*show_plain_line)(std::string_view text) = nullptr;   // to the caller and screen, as it is
  // To the caller log, shown if asked.
  void (*log_line)(std::string_view text, bool show, const MacroArguments& arguments) = nullptr;
  bool (*keyboard_present)() = nullptr;                          // a local keyboard can be read
  bool (*key_pressed)() = nullptr;                               // a local key is waiting
  void (*default_colour_code)(std::string_view code) = nullptr;  // the host's default colour
};

extern DosHooks dos_hooks;

void hook_local_write(std::string_view text);
void hook_local_write_line(std::string_view text);
void hook_close_line();
void hook_caller_new_line();
void hook_expand(ShortString& text, const MacroArguments& arguments = NoArguments);
void hook_show_line(std::string_view text, const MacroArguments& arguments = NoArguments);
void hook_show_plain_line(std::string_view text);
void hook_log_line(std::string_view text, bool show, const MacroArguments& arguments = NoArguments);
bool hook_keyboard_present();
bool hook_key_pressed();
void hook_default_colour_code(std::string_view code);

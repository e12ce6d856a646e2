// What the layers above the console do inside its waits, prompts and output: the
// sysop's keys, the status line, the chat poll, request translation and help. The
// higher layers register them at start-up (install_kit_hooks); one not set does
// nothing.
#pragma once

#include <string_view>

// Each may re-enter the console: it runs inside the call that reaches it and may show, ask and wait.
struct ConsoleHooks {
  void (*sysop_key)() = nullptr;     // the local keyboard gave the 0 of an extended key (before a text,
                                     // or in the key wait)
  void (*status_line)() = nullptr;   // redraws the status line's normal page (the key wait's ticks, a
                                     // new activity letter)
  void (*before_input)() = nullptr;  // before a line of input is read (the service step's chat poll)
  void (*translate_answer)() = nullptr;  // an answer to the More prompt is in input_line (ask_more)
  void (*show_help)(std::string_view name) = nullptr;  // the caller asked for a help file ("?" at More)
};

extern ConsoleHooks console_hooks;

void hook_sysop_key();
void hook_status_line();
void hook_before_input();
void hook_translate_answer();
void hook_show_help(std::string_view name);

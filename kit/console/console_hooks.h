// What the layers above the console do inside its waits, prompts and output: the
// sysop's keys, the status line, the chat poll, request translation and help. The
// higher layers register them at start-up (install_kit_hooks); one not set does
// nothing.
#pragma once

#include <string_view>

struct ConsoleHooks {
  void (*sysop_key)() = nullptr;                     // the local keyboard gave the 0 of an extended key
  void (*status_line)() = nullptr;                   // redraws the status line's normal page
  void (*before_input)() = nullptr;                  // before a line of input is read
  void (*translate_answer)() = nullptr;              // an answer to the More prompt is in input_line
  void (*show_help)(std::string_view name) = nullptr;  // the caller asked for a help file
};

extern ConsoleHooks console_hooks;

void hook_sysop_key();
void hook_status_line();
void hook_before_input();
void hook_translate_answer();
void hook_show_help(std::string_view name);

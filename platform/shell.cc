// The sysop's command shell. The console is handed over (its terminal put back
// to how the sysop's shell expects it) for as long as the program runs, and the
// door waits in the meantime: the caller's line stays open, the shell is not
// given it, and its bytes wait in the line for the door to read afterwards. The
// shell starts the way every program of the door does (platform/exec): default
// signal dispositions and an empty signal mask, so Ctrl-C works in the shell
// although the door itself ignores it, and the foreground of the sysop's
// terminal for as long as it runs.
#include "platform/shell.h"

#include <string>

#include "platform/console.h"
#include "platform/exec.h"
#include "platform/program_lookup.h"

bool shell_run(std::string_view dos_program, std::string_view banner) {
  ProgramLookup shell = lookup_command_processor(dos_program);
  if (shell.found != ProgramFound::Runnable) return false;
  ChildSetup setup;
  setup.program = shell.path;
  setup.foreground = console_key_fd() >= 0;
  int error = 0;
  return exec_on_console(setup, &error, "\r\n" + std::string(banner) + "\r\n") >= 0;
}

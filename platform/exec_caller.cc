// Running a program for the caller on the door's own descriptors.
//
// The door has put the line's settings back before this runs and takes the line
// up again afterwards; the sysop's terminal, when there is one, leaves raw mode
// for the child, which becomes the terminal's foreground process group until it
// ends. The child itself is started the way every program of the door is
// (platform/exec).
#include "platform/exec_caller.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/exec.h"
#include "platform/line.h"
#include "platform/program_lookup.h"

namespace {

constexpr int CannotRun = 127;

// The 16-bit result of a run; 127 for a program that could not start.
int caller_result(std::uint16_t result, bool started) { return started ? result : CannotRun; }

}  // namespace

int run_for_caller(std::string_view program, std::string_view parameters) {
  ProgramLookup processor = lookup_command_processor(program);
  if (processor.found != ProgramFound::Runnable) return CannotRun;
  ChildSetup setup;
  setup.program = processor.path;
  setup.args = exec_split_words(parameters);
  setup.foreground = console_key_fd() >= 0;
  if (!setup.foreground) {
    setup.stdio_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (setup.stdio_fd < 0) return CannotRun;
  } else {
    console_suspend();
  }
  int error = 0;
  std::uint16_t result = exec_with_line(setup, &error);
  if (setup.foreground) {
    exec_foreground(STDIN_FILENO, getpgrp());
    console_resume();
  } else {
    close(setup.stdio_fd);
  }
  return caller_result(result, error == 0);
}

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

namespace {

constexpr int CannotRun = 127;

// Starts the child and waits for it: its result, or 127 when it could not start.
int run_and_wait(const ChildSetup& setup) {
  int error = 0;
  int pid = exec_start_child(setup, &error);
  return pid < 0 ? CannotRun : exec_wait(pid);
}

}  // namespace

int run_for_caller(std::string_view program, std::string_view parameters) {
  if (program.empty()) return CannotRun;
  ChildSetup setup;
  setup.program = std::string(program);
  setup.args = exec_split_words(parameters);
  setup.line_fd = line_fd();
  setup.foreground = console_key_fd() >= 0;
  if (!setup.foreground) {
    setup.stdio_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (setup.stdio_fd < 0) return CannotRun;
    int result = run_and_wait(setup);
    close(setup.stdio_fd);
    return result;
  }
  int error = 0;
  int result = exec_on_console(setup, &error);
  return result < 0 ? CannotRun : result;
}

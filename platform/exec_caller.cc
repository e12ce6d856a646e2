// Running a program for the caller on the door's own descriptors.
//
// The door has put the line's settings back before this runs and takes the line
// up again afterwards; the sysop's terminal, when there is one, leaves raw mode
// for the child, which becomes the terminal's foreground process group until it
// ends.
#include "platform/exec_caller.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/line.h"

namespace {

constexpr int LineDescriptor = 3;
constexpr int FirstFreeDescriptor = 10;
constexpr int CannotRun = 127;
constexpr int EndedBySignal = 0x100;

// The parameters as separate arguments, split at blanks and control characters.
std::vector<std::string> split_arguments(std::string_view program, std::string_view parameters) {
  std::vector<std::string> words{std::string(program)};
  std::size_t i = 0;
  while (i < parameters.size()) {
    while (i < parameters.size() && static_cast<unsigned char>(parameters[i]) <= ' ') ++i;
    std::size_t start = i;
    while (i < parameters.size() && static_cast<unsigned char>(parameters[i]) > ' ') ++i;
    if (i > start) words.emplace_back(parameters.substr(start, i - start));
  }
  return words;
}

// Makes `fd` the terminal's foreground process group owner, ignoring the stop a background
// group would get for asking.
void take_terminal(int fd, pid_t group) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(fd, group);
  sigaction(SIGTTOU, &old, nullptr);
}

void default_signals() {
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: descriptors 0..3 set up, everything else closed, then the program.
[[noreturn]] void start_child(const std::vector<std::string>& words, int line, bool on_console) {
  setpgid(0, 0);
  if (on_console) take_terminal(STDIN_FILENO, getpid());
  int kept_line = line >= 0 ? fcntl(line, F_DUPFD, FirstFreeDescriptor) : -1;
  if (!on_console) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(CannotRun);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
  }
  if (kept_line >= 0) {
    dup2(kept_line, LineDescriptor);
    setenv("COMDEV", "fd:3", 1);
  } else {
    close(LineDescriptor);
    unsetenv("COMDEV");
  }
  closefrom(LineDescriptor + 1);
  default_signals();
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(CannotRun);
}

int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return CannotRun;
  }
  if (WIFSIGNALED(status)) return EndedBySignal | WTERMSIG(status);
  return WEXITSTATUS(status) & 0xFF;
}

}  // namespace

int run_for_caller(std::string_view program, std::string_view parameters) {
  if (program.empty()) return CannotRun;
  const std::vector<std::string> words = split_arguments(program, parameters);
  const bool on_console = console_key_fd() >= 0;
  if (on_console) console_suspend();
  pid_t child = fork();
  if (child == 0) start_child(words, line_fd(), on_console);
  int result = child < 0 ? CannotRun : wait_for(child);
  if (on_console) {
    take_terminal(STDIN_FILENO, getpgrp());
    console_resume();
  }
  return result;
}

// The door as the bridge's child: its own process group, the terminal's
// foreground handed to it and taken back, and the host's signals passed on.
#include "tools/bridge/door_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int PassedSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int IgnoredSignals[] = {SIGQUIT, SIGPIPE};

volatile sig_atomic_t door_group = -1;  // the door's process group while it runs

// SIGHUP and SIGTERM go on as they came. The door ignores SIGINT (a sysop's Ctrl-C at the console
// is not the end of a call); from the host it means "end", so the door gets the host's SIGTERM.
void pass_on(int sig) {
  if (door_group > 0) kill(-door_group, sig == SIGINT ? SIGTERM : sig);
}

void set_handlers(void (*handler)(int), const int* signals, std::size_t count) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < count; ++i) sigaction(signals[i], &sa, nullptr);
}

sigset_t passed_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : PassedSignals) sigaddset(&set, sig);
  return set;
}

// The terminal whose foreground the bridge holds (its standard input), or -1.
int foreground_terminal() {
  return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() ? STDIN_FILENO : -1;
}

void give_foreground(int terminal, pid_t group) {
  if (terminal < 0) return;
  // A process outside the foreground that sets it would be stopped by SIGTTOU.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(terminal, group);
  sigaction(SIGTTOU, &old, nullptr);
}

// In the child, up to exec: its group, the foreground, a SIGHUP should the bridge die, the
// signals as a program expects them. On failure the errno goes to `report`.
[[noreturn]] void become_door(char** argv, int terminal, pid_t bridge, int report) {
  setpgid(0, 0);
  give_foreground(terminal, getpgrp());
  prctl(PR_SET_PDEATHSIG, SIGHUP);
  if (getppid() != bridge) raise(SIGHUP);  // the bridge died before the request was made
  set_handlers(SIG_DFL, PassedSignals, std::size(PassedSignals));
  set_handlers(SIG_DFL, IgnoredSignals, std::size(IgnoredSignals));
  const sigset_t set = passed_set();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  execvp(argv[0], argv);
  const int err = errno;
  [[maybe_unused]] ssize_t n = write(report, &err, sizeof err);
  _exit(127);
}

}  // namespace

int run_door(std::vector<std::string> words, int* start_error) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *start_error = errno;
    return -1;
  }
  // The bridge outlives every signal the host sends to report back; what comes before the door's
  // group exists waits, blocked, until it does.
  const sigset_t set = passed_set();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  set_handlers(pass_on, PassedSignals, std::size(PassedSignals));
  set_handlers(SIG_IGN, IgnoredSignals, std::size(IgnoredSignals));
  const int terminal = foreground_terminal();
  const pid_t bridge = getpid();
  const pid_t pid = fork();
  if (pid == 0) become_door(argv.data(), terminal, bridge, report[1]);
  close(report[1]);
  if (pid < 0) {
    *start_error = errno;
    close(report[0]);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return -1;
  }
  setpgid(pid, pid);  // also from here, so that the group exists before a signal is passed on
  door_group = pid;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  door_group = -1;
  give_foreground(terminal, getpgrp());
  if (n == static_cast<ssize_t>(sizeof err)) {
    *start_error = err;
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

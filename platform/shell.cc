// The sysop's command shell. The console is handed over (its terminal put back
// to how the sysop's shell expects it) for as long as the program runs, and the
// door waits in the meantime: the caller's line stays open and its bytes wait in
// the line for the door to read afterwards. The child starts with default signal
// dispositions and an empty signal mask, so Ctrl-C works in the shell although
// the door itself ignores it. Whether the exec itself worked comes back through
// a close-on-exec pipe: a byte on it means the program never started.
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/console.h"
#include "platform/files.h"

namespace {

constexpr int ExecFailedCode = 127;

[[noreturn]] void run_child(const std::string& path, int report_fd) {
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGTSTP}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
  char failed = 1;
  (void)!write(report_fd, &failed, 1);
  _exit(ExecFailedCode);
}

void wait_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// True when the child's exec succeeded (the pipe closed with nothing on it).
bool exec_worked(int report_fd) {
  char b = 0;
  ssize_t n;
  do {
    n = read(report_fd, &b, 1);
  } while (n < 0 && errno == EINTR);
  return n == 0;
}

}  // namespace

bool shell_run(std::string_view dos_program) {
  if (dos_program.empty()) return false;
  std::string path = resolve_dos_path(dos_program);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  console_suspend();
  pid_t pid = fork();
  if (pid == 0) run_child(path, report[1]);
  close(report[1]);
  bool started = pid > 0 && exec_worked(report[0]);
  close(report[0]);
  if (pid > 0) wait_child(pid);
  console_resume();
  return started;
}

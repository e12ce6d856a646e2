// Ends that never reach the orderly close: a fault inside the fatal path itself
// and a second SIGTERM from the host (the first is a lost carrier, which this
// stand-in door never looks at). A door in a forked child holds a pty as the
// caller's line and another as its sysop console, both in raw mode; after the
// child is gone, both terminals must have their cooked settings back.
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "platform/console.h"
#include "platform/line.h"
#include "platform/process.h"
#include "tests/support/kit_test.h"

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  char name[128] = {};
};

Pty cooked_pty() {
  Pty p;
  if (openpty(&p.master, &p.slave, p.name, nullptr, nullptr) != 0) return p;
  termios t{};
  tcgetattr(p.slave, &t);
  t.c_iflag = ICRNL | IXON;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  tcsetattr(p.slave, TCSANOW, &t);
  return p;
}

// The fatal path's handler faulting in its turn.
void faulting_handler(int, std::uint32_t) { std::raise(SIGSEGV); }

enum class End { FaultInFatalPath, Terminated };

// The child: the line and the console in raw mode, then the end under test. Never returns.
[[noreturn]] void run_door(const Pty& line, const Pty& console, End end, int ready_fd) {
  dup2(console.slave, STDIN_FILENO);
  dup2(console.slave, STDOUT_FILENO);
  console_open(false);
  if (!line_open(line.name, 1)) _exit(3);
  install_runtime_traps(faulting_handler);
  if (end == End::FaultInFatalPath) std::raise(SIGSEGV);
  char c = 'r';
  if (write(ready_fd, &c, 1) != 1) _exit(4);
  for (int i = 0; i < 500; ++i) usleep(10000);
  _exit(5);
}

bool cooked(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) && (t.c_oflag & OPOST);
}

TEST(AbruptEnd, TerminalsGetTheirSettingsBack) {
  struct Case {
    End end;
    bool by_signal;  // false: exit code 99
  };
  for (Case c : {Case{End::FaultInFatalPath, false}, Case{End::Terminated, true}}) {
    SCOPED_TRACE(static_cast<int>(c.end));
    Pty line = cooked_pty();
    Pty console = cooked_pty();
    ASSERT_GE(line.slave, 0);
    ASSERT_GE(console.slave, 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) run_door(line, console, c.end, ready[1]);
    close(ready[1]);
    if (c.end == End::Terminated) {
      char r = 0;
      ASSERT_EQ(read(ready[0], &r, 1), 1);
      EXPECT_FALSE(cooked(line.slave));  // raw while the door runs
      EXPECT_FALSE(cooked(console.slave));
      kill(pid, SIGTERM);
      usleep(20000);
      kill(pid, SIGTERM);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.by_signal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), FatalExitCode);
    }
    EXPECT_TRUE(cooked(line.slave));
    EXPECT_TRUE(cooked(console.slave));
    for (int fd : {ready[0], line.master, line.slave, console.master, console.slave}) close(fd);
  }
}

}  // namespace

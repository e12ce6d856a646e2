// Program execution: the child's start (descriptors, environment, process
// group, signals) and the windowed run on a pseudo-terminal.
//
// The windowed run is one poll loop over the pty, the local keyboard, the
// caller's line (watched for a hang-up only, never read) and the child's pidfd.
// Each pass drains what the child wrote, passes local keys on, advances the
// signals of a hang-up and reaps the child; the loop sleeps in poll, so a
// silent child costs nothing and a flooding one is read as fast as it writes.
// On a telnet line the child's descriptor 3 is one end of a socketpair, and the
// loop also relays between the other end and the line through the escaping.
#include "platform/exec.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/process.h"

extern char** environ;

namespace {

constexpr int ChildLineFd = 3;
constexpr int FirstClosedFd = 4;
constexpr int ExecFailedExit = 127;
constexpr int PassMs = 50;                  // longest sleep of a pass (local keys of a test console, drawing)
constexpr std::size_t ChunkBytes = 65536;   // one read of the child's output
constexpr std::size_t PassBytes = 1 << 20;  // output taken in one pass before keys and the line are looked at
constexpr std::size_t FinalDrainBytes = 1 << 20;  // output still taken after the child ended
// The relay takes no more from the child while the line holds this much for the caller.
constexpr std::size_t RelayHeldBytes = 65536;
// How long the relay still carries the child's last bytes to the caller after it ended.
constexpr int RelayFinalMs = 2000;

using Clock = std::chrono::steady_clock;

// ---- the child's start ----

bool is_dos_name(std::string_view name) {
  return name.find('\\') != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

std::string program_path(const std::string& program) {
  return is_dos_name(program) ? resolve_dos_path(program) : program;
}

// The door's environment with COMDEV naming descriptor 3, or without COMDEV when there is no line.
std::vector<std::string> child_environment(bool has_line) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    if (std::strncmp(*e, "COMDEV=", 7) != 0) env.emplace_back(*e);
  if (has_line) env.emplace_back("COMDEV=fd:3");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// Marks every descriptor from `first` on to close at exec.
void close_others_at_exec(int first) {
  if (syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = first; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void reset_signals() {
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A descriptor moved above 0..3, so that placing the others cannot overwrite it.
int lifted(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD, 10); }

// In the child: everything up to exec; on failure the errno goes to `report` and the child ends.
[[noreturn]] void become_child(const ChildSetup& setup, const char* path, char** argv, char** envp,
                               int report) {
  if (setup.controlling_tty) {
    setsid();
    ioctl(setup.stdio_fd, TIOCSCTTY, 0);
  } else {
    setpgid(0, 0);
    if (setup.foreground) exec_foreground(STDIN_FILENO, getpid());
  }
  int io = lifted(setup.stdio_fd);
  int line = lifted(setup.line_fd);
  for (int target = 0; target < 3; ++target) {
    if (io >= 0) dup2(io, target);
  }
  if (line >= 0) dup2(line, ChildLineFd);
  close_others_at_exec(line >= 0 ? FirstClosedFd : ChildLineFd);
  fcntl(report, F_SETFD, FD_CLOEXEC);
  reset_signals();
  if (std::strchr(path, '/') != nullptr) {
    execve(path, argv, envp);
  } else {
    execvpe(path, argv, envp);
  }
  int e = errno;
  ssize_t ignored = write(report, &e, sizeof e);
  (void)ignored;
  _exit(ExecFailedExit);
}

// ---- the windowed run ----

struct PtyRun {
  int pid = -1;
  int pidfd = -1;
  int master = -1;      // -1 once every writer of the pty is gone
  int line = -1;        // watched for a hang-up; -1 once it hung up or when there is none
  int hangup_step = 0;  // signals sent so far for a hang-up: 0, 1 SIGHUP, 2 SIGTERM, 3 SIGKILL
  Clock::time_point next_signal;
  bool ended = false;
  int status = 0;
  const PtyRunHooks* hooks = nullptr;
  int relay = -1;         // the door's end of the telnet relay; -1 when none or the child closed its end
  std::string to_child;   // the caller's decoded bytes the relay has not yet taken
};

int open_pidfd(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Takes what the child wrote, up to `limit` bytes; a pty without writers stops being read.
void drain_child_output(PtyRun& run, std::size_t limit) {
  char buffer[ChunkBytes];
  std::size_t taken = 0;
  while (run.master >= 0 && taken < limit) {
    ssize_t n = read(run.master, buffer, sizeof buffer);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      run.hooks->output(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {  // EIO or 0: no process holds the pty any more
      close(run.master);
      run.master = -1;
    }
  }
}

// Local keys typed while the child runs go to its console as the terminal sent them; what
// the pty cannot take is dropped.
void pass_local_keys(PtyRun& run) {
  char keys[256];
  int n = console_read_raw_keys(keys, sizeof keys);
  if (n > 0 && run.master >= 0 && write(run.master, keys, static_cast<std::size_t>(n)) < 0) return;
}

void signal_child_group(PtyRun& run, int sig) { kill(-run.pid, sig); }

// A hang-up of the line (or the host's SIGHUP or SIGTERM) starts the signals that end the child.
void watch_for_hangup(PtyRun& run, short line_events) {
  bool hung = (line_events & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0 || host_hangup_requested();
  if (run.hangup_step > 0 || !hung) return;
  run.line = -1;
  run.hangup_step = 1;
  signal_child_group(run, SIGHUP);
  run.next_signal = Clock::now() + std::chrono::seconds(HangUpSignalGapSeconds);
}

void advance_hangup_signals(PtyRun& run) {
  if (run.hangup_step == 0 || run.hangup_step >= 3 || Clock::now() < run.next_signal) return;
  ++run.hangup_step;
  signal_child_group(run, run.hangup_step == 2 ? SIGTERM : SIGKILL);
  run.next_signal = Clock::now() + std::chrono::seconds(HangUpSignalGapSeconds);
}

void reap_child(PtyRun& run) {
  int status = 0;
  int r = waitpid(run.pid, &status, WNOHANG);
  if (r == run.pid) {
    run.ended = true;
    run.status = status;
  } else if (r < 0 && errno == ECHILD) {
    run.ended = true;  // reaped elsewhere: nothing more can be learned
  }
}

// How long the next poll may sleep.
int pass_timeout(const PtyRun& run) {
  if (run.hangup_step == 0 || run.hangup_step >= 3) return PassMs;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(run.next_signal - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, PassMs));
}

// ---- the telnet relay ----

// The child's bytes go to the caller while the line has room for them.
void relay_from_child(PtyRun& run) {
  std::uint8_t buffer[ChunkBytes];
  while (run.relay >= 0 && line_held_output() < RelayHeldBytes) {
    ssize_t n = recv(run.relay, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {  // the child closed its end (or ended)
      close(run.relay);
      run.relay = -1;
      return;
    }
    if (!line_relay_write(buffer, static_cast<int>(n))) return;
    if (static_cast<std::size_t>(n) < sizeof buffer) return;  // all there was: the next poll tells of more
  }
}

// The caller's bytes go to the child as far as its end takes them.
void relay_to_child(PtyRun& run) {
  while (run.relay >= 0) {
    if (run.to_child.empty()) {
      std::uint8_t buffer[ChunkBytes];
      int n = run.line >= 0 ? line_relay_read(buffer, sizeof buffer) : 0;
      if (n <= 0) return;
      run.to_child.assign(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
    }
    ssize_t sent = send(run.relay, run.to_child.data(), run.to_child.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return;  // no room (or the child's end is gone: its read side sees that)
    run.to_child.erase(0, static_cast<std::size_t>(sent));
  }
}

// After the child ended: its last bytes still reach the caller, within a bound.
void relay_finish(PtyRun& run) {
  auto end = Clock::now() + std::chrono::milliseconds(RelayFinalMs);
  while (run.relay >= 0 && Clock::now() < end) {
    relay_from_child(run);
    int out = line_flush();
    pollfd fds[2] = {{run.relay, POLLIN, 0}, {out, POLLOUT, 0}};
    if (run.relay >= 0) poll(fds, out >= 0 ? 2 : 1, 10);
  }
  if (run.relay >= 0) close(run.relay);
  run.relay = -1;
  line_finish_output();
}

// What the last poll saw; after a poll that timed out every source is looked at.
struct PassEvents {
  bool pty = true;
  bool child_ended = true;
  bool from_child = true;  // the relay's end has bytes (or closed), or the line made room for them
  bool from_caller = true;
  short line = 0;
};

void relay_pass(PtyRun& run, const PassEvents& seen) {
  if (seen.from_child) relay_from_child(run);
  if (seen.from_caller) relay_to_child(run);
  line_flush();
}

PassEvents wait_for_something(PtyRun& run) {
  pollfd fds[5];
  nfds_t n = 0;
  int key_fd = console_key_fd();
  auto add = [&](int fd, short events) {  // the slot, or -1 for no descriptor
    if (fd < 0) return -1;
    fds[n] = pollfd{fd, events, 0};
    return static_cast<int>(n++);
  };
  int master_slot = add(run.master, POLLIN);
  int pid_slot = add(run.pidfd, POLLIN);
  add(key_fd, POLLIN);
  short line_wanted = POLLRDHUP;
  if (run.relay >= 0 && run.to_child.empty()) line_wanted |= POLLIN;
  if (line_held_output() > 0) line_wanted |= POLLOUT;
  int line_slot = add(run.line, line_wanted);
  short relay_wanted = 0;
  if (line_held_output() < RelayHeldBytes) relay_wanted |= POLLIN;
  if (!run.to_child.empty()) relay_wanted |= POLLOUT;
  int relay_slot = add(run.relay, relay_wanted);
  PassEvents seen;
  if (poll(fds, n, pass_timeout(run)) <= 0) {
    console_present(true);
    return seen;
  }
  auto events = [&](int slot) { return slot >= 0 ? fds[slot].revents : 0; };
  constexpr short Gone = POLLHUP | POLLERR | POLLNVAL;
  seen.pty = master_slot < 0 || events(master_slot) != 0;
  seen.child_ended = pid_slot < 0 || events(pid_slot) != 0;
  seen.line = static_cast<short>(events(line_slot));
  seen.from_child = (events(relay_slot) & (POLLIN | Gone)) != 0 || (seen.line & POLLOUT) != 0;
  seen.from_caller = (seen.line & (POLLIN | Gone)) != 0 || (events(relay_slot) & POLLOUT) != 0;
  return seen;
}

void run_loop(PtyRun& run) {
  while (!run.ended) {
    PassEvents seen = wait_for_something(run);
    if (seen.pty) drain_child_output(run, PassBytes);
    if (run.relay >= 0) relay_pass(run, seen);
    pass_local_keys(run);
    watch_for_hangup(run, seen.line);
    advance_hangup_signals(run);
    if (seen.child_ended) reap_child(run);
    console_present(false);
  }
  drain_child_output(run, FinalDrainBytes);  // what the child wrote just before it ended
  relay_finish(run);
  console_present(true);
}

// The line is handed over blocking, as a program expects it; the door's flags come back afterwards.
int line_flags_for_child(int fd) {
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return flags;
}

void line_flags_back(int fd, int flags) {
  if (fd >= 0 && flags >= 0) fcntl(fd, F_SETFL, flags);
}

}  // namespace

int exec_start_child(const ChildSetup& setup, int* error) {
  std::string path = program_path(setup.program);
  std::vector<std::string> args{path};
  args.insert(args.end(), setup.args.begin(), setup.args.end());
  std::vector<std::string> env = child_environment(setup.line_fd >= 0);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    become_child(setup, path.c_str(), argv.data(), envp.data(), report[1]);
  }
  close(report[1]);
  if (pid < 0) {
    *error = errno;
    close(report[0]);
    return -1;
  }
  // Also from here, so the group exists before any signal is sent to it; but not for a child that
  // starts a session of its own: made a group leader first, its setsid would fail, and it would stay
  // in the door's session, where the door's terminal (a caller's pty line) stops it at its first
  // change of that terminal's settings. Its setsid has run by the time the report pipe closes.
  if (!setup.controlling_tty) setpgid(pid, pid);
  int child_error = 0;
  ssize_t n;
  do {
    n = read(report[0], &child_error, sizeof child_error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof child_error)) {
    waitpid(pid, nullptr, 0);
    *error = child_error;
    return -1;
  }
  return pid;
}

int exec_on_console(const ChildSetup& setup, int* error) {
  console_suspend();
  int pid = exec_start_child(setup, error);
  int result = pid < 0 ? -1 : exec_wait(pid);
  if (setup.foreground) exec_foreground(STDIN_FILENO, getpgrp());
  console_resume();
  return result;
}

void exec_foreground(int fd, int group) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(fd, group);
  sigaction(SIGTTOU, &old, nullptr);
}

std::uint16_t exec_wait(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ExecFailedExit;
  }
  return exec_result(status);
}

std::vector<std::string> exec_split_words(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) <= ' ') ++i;
    std::size_t start = i;
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) > ' ') ++i;
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

std::uint16_t exec_result(int wait_status) {
  if (WIFSIGNALED(wait_status)) return static_cast<std::uint16_t>(0x100 | (WTERMSIG(wait_status) & 0xFF));
  return static_cast<std::uint16_t>(WEXITSTATUS(wait_status) & 0xFF);
}

std::uint16_t exec_start_failure(int error) {
  int code = files_dos_error(error) & 0xFF;
  return static_cast<std::uint16_t>(code != 0 ? code : ExecFailedExit);
}

std::uint16_t exec_in_pty(const ChildSetup& setup, int rows, int cols, const PtyRunHooks& hooks) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return exec_start_failure(errno);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  ChildSetup child = setup;
  child.stdio_fd = slave;
  child.controlling_tty = true;
  child.line_fd = line_fd();
  line_finish_output();  // the door's last text reaches the caller before the program's first byte
  PtyRun run;
  run.hooks = &hooks;
  run.master = master;
  run.line = child.line_fd;
  int relay_child_end = -1;
  if (child.line_fd >= 0 && line_needs_relay()) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      close(master);
      close(slave);
      return exec_start_failure(errno);
    }
    run.relay = pair[0];
    relay_child_end = pair[1];
    child.line_fd = relay_child_end;  // the child's descriptor 3; the line stays the door's
  }
  int saved_flags = run.relay >= 0 ? -1 : line_flags_for_child(child.line_fd);
  if (child.line_fd >= 0) line_lend(true);
  int error = 0;
  run.pid = exec_start_child(child, &error);
  close(slave);
  if (relay_child_end >= 0) close(relay_child_end);
  if (run.pid < 0) {
    close(master);
    if (run.relay >= 0) close(run.relay);
    line_lend(false);
    line_flags_back(child.line_fd, saved_flags);
    return exec_start_failure(error);
  }
  run.pidfd = open_pidfd(run.pid);
  run_loop(run);
  if (run.master >= 0) close(run.master);
  if (run.pidfd >= 0) close(run.pidfd);
  line_lend(false);
  line_flags_back(child.line_fd, saved_flags);
  return exec_result(run.status);
}

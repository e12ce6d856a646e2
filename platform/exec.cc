// Program execution: the child's start (descriptors, environment, process
// group, signals) and the windowed run on a pseudo-terminal.
//
// A child that has the caller's line runs under one poll loop over its pty (when
// it has one), the local keyboard, the caller's line (watched for a hang-up only,
// never read) and the child's pidfd. Each pass drains what the child wrote,
// passes local keys on, advances the signals that end it and reaps it. The loop
// sleeps in poll until something is due (output, keys, the child's end, the next
// signal, the once-a-second question whether its time is spent), so a silent
// child costs nothing and a flooding one is read as fast as it writes. When the
// line is not one two-way descriptor the child can use as it is (two pipes, or a
// telnet connection), the child's descriptor 3 is one end of a socketpair, and
// the loop relays between the other end and the line (through the escaping).
#include "platform/exec.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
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
constexpr int PassMs = 50;    // longest sleep of a pass that must look for what it cannot wait on
constexpr int DrawMs = 20;    // output not yet drawn is drawn after this long without more
constexpr int GroupLookMs = 50;  // how often a group left after its child ended is looked at
constexpr std::size_t ChunkBytes = 65536;   // one read of the child's output
constexpr std::size_t PassBytes = 1 << 20;  // output taken in one pass before keys and the line are looked at
constexpr std::size_t FinalDrainBytes = 1 << 20;  // output still taken after the child ended
// The relay takes no more from the child while the line holds this much for the caller.
constexpr std::size_t RelayHeldBytes = 65536;
// How long the relay still carries the child's last bytes to the caller after it ended.
constexpr int RelayFinalMs = 2000;

using Clock = std::chrono::steady_clock;

void posix_foreground(int fd, int group);
int start_child(const ChildSetup& setup, int* error);
std::uint16_t wait_for(int pid);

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
    if (setup.foreground) posix_foreground(STDIN_FILENO, getpid());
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

// ---- the run of a child that has the caller's line ----

// The caller's line as a child gets it: the line's own descriptor, or one end of a relay that the
// door carries to and from the line.
struct LineHandOff {
  int child_fd = -1;      // the child's descriptor 3; -1: the child gets no line
  int in_flags = -1;      // the line's descriptors' flags as found, while the relay needs them
  int out_flags = -1;     // non-blocking
  int relay = -1;         // the door's end of the relay; -1 when none or the child closed its end
  int relay_child = -1;   // the child's end, closed in the door once the child has it
  int saved_flags = -1;   // the line's flags while a child has it blocking
  std::string to_child;   // the caller's bytes the relay has not yet taken
};

struct ChildRun {
  int pid = -1;
  int pidfd = -1;
  int master = -1;      // the child's pty; -1 once every writer is gone, or when it has none
  int line = -1;        // watched for a hang-up; -1 once it hung up or when there is none
  int out_wait = -1;    // the line's descriptor to wait on for room, while the relay holds bytes
  int hangup_step = 0;  // signals sent so far: 0, 1 SIGHUP, 2 SIGTERM, 3 SIGKILL
  Clock::time_point next_signal;
  Clock::time_point next_time_check;
  bool ended = false;   // the child itself has been reaped
  bool undrawn = false;  // output came that may not be on the terminal yet
  int status = 0;
  const PtyRunHooks* hooks = nullptr;
  LineHandOff hand;
};

int open_pidfd(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Takes what the child wrote, up to `limit` bytes; a pty without writers stops being read.
void drain_child_output(ChildRun& run, std::size_t limit) {
  char buffer[ChunkBytes];
  std::size_t taken = 0;
  while (run.master >= 0 && taken < limit) {
    ssize_t n = read(run.master, buffer, sizeof buffer);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      run.undrawn = true;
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
void pass_local_keys(ChildRun& run) {
  char keys[256];
  int n = console_read_raw_keys(keys, sizeof keys);
  if (n > 0 && run.master >= 0 && write(run.master, keys, static_cast<std::size_t>(n)) < 0) return;
}

// True while a process of the child's group is left (the child itself, or a helper it started).
bool group_left(const ChildRun& run) { return kill(-run.pid, 0) == 0 || errno == EPERM; }

// The first signal of the sequence that ends the child's group.
void start_ending(ChildRun& run) {
  if (run.hangup_step > 0) return;
  run.hangup_step = 1;
  kill(-run.pid, SIGHUP);
  run.next_signal = Clock::now() + std::chrono::seconds(HangUpSignalGapSeconds);
}

// A hang-up of the line (or the host's SIGHUP or SIGTERM) starts the signals that end the child.
void watch_for_hangup(ChildRun& run, short line_events) {
  bool hung = (line_events & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0 || host_hangup_requested();
  if (run.hangup_step > 0 || !hung) return;
  run.line = -1;
  start_ending(run);
}

// Once a second the hooks are asked whether the child's time is spent; then it is ended as at a hang-up.
void watch_time(ChildRun& run) {
  if (run.hooks->time_spent == nullptr || run.hangup_step > 0 || Clock::now() < run.next_time_check) return;
  run.next_time_check += std::chrono::seconds(1);
  if (run.hooks->time_spent()) start_ending(run);
}

// SIGTERM and SIGKILL follow on schedule, whether the child itself has ended or only a helper of
// its group is left.
void advance_hangup_signals(ChildRun& run) {
  if (run.hangup_step == 0 || run.hangup_step >= 3 || Clock::now() < run.next_signal) return;
  ++run.hangup_step;
  kill(-run.pid, run.hangup_step == 2 ? SIGTERM : SIGKILL);
  run.next_signal = Clock::now() + std::chrono::seconds(HangUpSignalGapSeconds);
}

// The child's end when it has come; and the helpers of its group that were left to the door
// (it is their reaper while the child runs), so that an ended helper never counts as left.
void reap_child(ChildRun& run) {
  int status = 0;
  if (!run.ended) {
    int r = waitpid(run.pid, &status, WNOHANG);
    if (r == run.pid) {
      run.ended = true;
      run.status = status;
    } else if (r < 0 && errno == ECHILD) {
      run.ended = true;  // reaped elsewhere: nothing more can be learned
    }
  }
  if (run.ended) {
    while (waitpid(-run.pid, &status, WNOHANG) > 0) {
    }
  }
}

// The run is over when the child has ended; after a hang-up, only once no process of its group
// is left (or the gap after SIGKILL has passed, for a process the kernel cannot end).
bool run_over(const ChildRun& run) {
  if (!run.ended) return false;
  if (run.hangup_step == 0 || !group_left(run)) return true;
  return run.hangup_step >= 3 && Clock::now() >= run.next_signal;
}

// How long the next poll may sleep: until what is due next, or for ever when nothing is.
int pass_timeout(const ChildRun& run) {
  long long ms = -1;
  auto bound = [&ms](long long m) {
    m = std::max(m, 0LL);
    if (ms < 0 || m < ms) ms = m;
  };
  auto until = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count() + 1;
  };
  if (run.pidfd < 0 || (run.hooks->pass_keys && console_keys_unpollable())) bound(PassMs);
  if (run.undrawn) bound(DrawMs);
  if (run.hangup_step > 0) bound(until(run.next_signal));
  if (run.ended) bound(GroupLookMs);  // a group has no descriptor to wait on
  if (run.hooks->time_spent != nullptr && run.hangup_step == 0) bound(until(run.next_time_check));
  return static_cast<int>(std::min<long long>(ms, INT32_MAX));
}

// ---- the relay ----

// The child's bytes go to the caller while the line has room for them.
void relay_from_child(LineHandOff& hand) {
  std::uint8_t buffer[ChunkBytes];
  while (hand.relay >= 0 && line_held_output() < RelayHeldBytes) {
    ssize_t n = recv(hand.relay, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {  // the child closed its end (or ended)
      close(hand.relay);
      hand.relay = -1;
      return;
    }
    if (!line_relay_write(buffer, static_cast<int>(n))) return;
    if (static_cast<std::size_t>(n) < sizeof buffer) return;  // all there was: the next poll tells of more
  }
}

// The caller's bytes go to the child as far as its end takes them.
void relay_to_child(LineHandOff& hand, bool line_open) {
  while (hand.relay >= 0) {
    if (hand.to_child.empty()) {
      std::uint8_t buffer[ChunkBytes];
      int n = line_open ? line_relay_read(buffer, sizeof buffer) : 0;
      if (n <= 0) return;
      hand.to_child.assign(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
    }
    ssize_t sent = send(hand.relay, hand.to_child.data(), hand.to_child.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return;  // no room (or the child's end is gone: its read side sees that)
    hand.to_child.erase(0, static_cast<std::size_t>(sent));
  }
}

// After the child ended: its last bytes still reach the caller, within a bound.
void relay_finish(LineHandOff& hand) {
  auto end = Clock::now() + std::chrono::milliseconds(RelayFinalMs);
  while (hand.relay >= 0 && Clock::now() < end) {
    relay_from_child(hand);
    int out = line_flush();
    pollfd fds[2] = {{hand.relay, POLLIN, 0}, {out, POLLOUT, 0}};
    if (hand.relay >= 0) poll(fds, out >= 0 ? 2 : 1, 10);
  }
  if (hand.relay >= 0) close(hand.relay);
  hand.relay = -1;
  line_finish_output();
}

// What the last poll saw; after a poll that timed out every source is looked at.
struct PassEvents {
  bool pty = true;
  bool child_ended = true;
  bool keys = true;
  bool from_child = true;  // the relay's end has bytes (or closed), or the line made room for them
  bool from_caller = true;
  short line = 0;
  bool timed_out = true;
};

void relay_pass(ChildRun& run, const PassEvents& seen) {
  if (seen.from_child) relay_from_child(run.hand);
  if (seen.from_caller) relay_to_child(run.hand, run.line >= 0);
  run.out_wait = line_flush();
}

PassEvents wait_for_something(ChildRun& run) {
  pollfd fds[6];
  nfds_t n = 0;
  auto add = [&](int fd, short events) {  // the slot, or -1 for no descriptor
    if (fd < 0) return -1;
    fds[n] = pollfd{fd, events, 0};
    return static_cast<int>(n++);
  };
  const LineHandOff& hand = run.hand;
  int master_slot = add(run.master, POLLIN);
  int pid_slot = add(run.ended ? -1 : run.pidfd, POLLIN);
  int key_slot = add(run.hooks->pass_keys ? console_key_fd() : -1, POLLIN);
  short line_wanted = POLLRDHUP;
  if (hand.relay >= 0 && hand.to_child.empty()) line_wanted |= POLLIN;
  int line_slot = add(run.line, line_wanted);
  int out_slot = add(hand.relay >= 0 ? run.out_wait : -1, POLLOUT);
  short relay_wanted = 0;
  if (line_held_output() < RelayHeldBytes) relay_wanted |= POLLIN;
  if (!hand.to_child.empty()) relay_wanted |= POLLOUT;
  int relay_slot = add(hand.relay, relay_wanted);
  PassEvents seen;
  if (poll(fds, n, pass_timeout(run)) <= 0) return seen;
  auto events = [&](int slot) { return slot >= 0 ? fds[slot].revents : 0; };
  constexpr short Gone = POLLHUP | POLLERR | POLLNVAL;
  seen.timed_out = false;
  seen.pty = master_slot < 0 || events(master_slot) != 0;
  seen.child_ended = pid_slot < 0 || events(pid_slot) != 0;
  seen.keys = key_slot < 0 || events(key_slot) != 0;
  seen.line = static_cast<short>(events(line_slot));
  seen.from_child = (events(relay_slot) & (POLLIN | Gone)) != 0 || events(out_slot) != 0;
  seen.from_caller = (seen.line & (POLLIN | Gone)) != 0 || (events(relay_slot) & POLLOUT) != 0;
  return seen;
}

void run_loop(ChildRun& run) {
  run.next_time_check = Clock::now() + std::chrono::seconds(1);
  while (!run_over(run)) {
    PassEvents seen = wait_for_something(run);
    if (seen.pty) drain_child_output(run, PassBytes);
    if (run.hand.relay >= 0) relay_pass(run, seen);
    if (run.hooks->pass_keys && seen.keys) pass_local_keys(run);
    watch_for_hangup(run, seen.line);
    watch_time(run);
    advance_hangup_signals(run);
    if (seen.child_ended || run.ended) reap_child(run);
    if (run.undrawn) {
      console_present(seen.timed_out);
      run.undrawn = !seen.timed_out;
    }
  }
  drain_child_output(run, FinalDrainBytes);  // what the child wrote just before it ended
  relay_finish(run.hand);
  console_present(true);
}

// Sets or clears O_NONBLOCK on a line descriptor; the flags as found, for line_flags_back (-1: none).
// A line handed to a program goes blocking, as a program expects it; the relay reads and writes the
// line without blocking, however a program run before left it.
int line_flags_nonblocking(int fd, bool nonblocking) {
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && ((flags & O_NONBLOCK) != 0) != nonblocking)
    fcntl(fd, F_SETFL, nonblocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
  return flags;
}

void line_flags_back(int fd, int flags) {
  if (fd >= 0 && flags >= 0) fcntl(fd, F_SETFL, flags);
}

// Lends the caller's line for a child: the line itself when it is one two-way descriptor the
// child may use as it is, else one end of a relay. False (errno set) when the relay cannot be made.
bool hand_off_line(LineHandOff& hand) {
  int fd = line_fd();
  if (fd < 0) return true;
  line_finish_output();  // the door's last text reaches the caller before the program's first byte
  if (line_needs_relay()) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    hand.relay = pair[0];
    hand.relay_child = hand.child_fd = pair[1];
    hand.in_flags = line_flags_nonblocking(fd, true);
    if (line_out_fd() != fd) hand.out_flags = line_flags_nonblocking(line_out_fd(), true);
  } else {
    hand.child_fd = fd;
    hand.saved_flags = line_flags_nonblocking(fd, false);
  }
  line_lend(true);
  return true;
}

// The child has its end (or could not start): the door keeps only its own.
void hand_off_started(LineHandOff& hand) {
  if (hand.relay_child >= 0) close(hand.relay_child);
  hand.relay_child = -1;
}

void take_line_back(LineHandOff& hand) {
  hand_off_started(hand);
  if (hand.relay >= 0) close(hand.relay);
  hand.relay = -1;
  line_flags_back(line_fd(), hand.in_flags);
  line_flags_back(line_out_fd(), hand.out_flags);
  hand.in_flags = hand.out_flags = -1;
  if (hand.child_fd < 0) return;
  line_lend(false);
  if (hand.saved_flags >= 0) line_flags_back(hand.child_fd, hand.saved_flags);
}

// Starts the child with the caller's line and runs it to its end; the 16-bit result.
std::uint16_t run_with_line(ChildSetup child, int master, const PtyRunHooks& hooks, int* error) {
  const int slave = child.controlling_tty ? child.stdio_fd : -1;  // the door's copy goes once the child has it
  ChildRun run;
  run.hooks = &hooks;
  run.master = master;
  if (!hand_off_line(run.hand)) {
    *error = errno;
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    return exec_start_failure(*error);
  }
  child.line_fd = run.hand.child_fd;
  run.line = line_fd();
  // Helpers the child leaves behind come to the door when it ends, so the door can tell when none is left.
  int was_reaper = 0;
  prctl(PR_GET_CHILD_SUBREAPER, &was_reaper);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  run.pid = start_child(child, error);
  hand_off_started(run.hand);
  if (slave >= 0) close(slave);
  if (run.pid < 0) {
    prctl(PR_SET_CHILD_SUBREAPER, was_reaper);
    if (master >= 0) close(master);
    take_line_back(run.hand);
    return exec_start_failure(*error);
  }
  run.pidfd = open_pidfd(run.pid);
  run_loop(run);
  prctl(PR_SET_CHILD_SUBREAPER, was_reaper);
  if (run.master >= 0) close(run.master);
  if (run.pidfd >= 0) close(run.pidfd);
  take_line_back(run.hand);
  return exec_result(run.status);
}

void no_output(std::string_view) {}

// Starts the child; its process id (also its process group), or -1 with *error set to the
// errno of what failed (the program missing or not executable included): nothing then runs.
int start_child(const ChildSetup& setup, int* error) {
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

int posix_on_console(const ChildSetup& setup, int* error, std::string_view banner) {
  console_suspend();
  console_show_suspended(banner);
  int pid = start_child(setup, error);
  int result = pid < 0 ? -1 : wait_for(pid);
  if (setup.foreground) posix_foreground(STDIN_FILENO, getpgrp());
  console_resume();
  return result;
}

void posix_foreground(int fd, int group) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(fd, group);
  sigaction(SIGTTOU, &old, nullptr);
}

// Waits for the child's end and gives its 16-bit result (127 when it cannot be waited for).
std::uint16_t wait_for(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ExecFailedExit;
  }
  return exec_result(status);
}

std::uint16_t posix_in_pty(const ChildSetup& setup, int rows, int cols, const PtyRunHooks& hooks) {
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
  if (hooks.pass_keys) console_raw_keys(true);
  int error = 0;
  std::uint16_t result = run_with_line(child, master, hooks, &error);
  if (hooks.pass_keys) console_raw_keys(false);
  return result;
}

std::uint16_t posix_with_line(const ChildSetup& setup, int* error) {
  static constexpr PtyRunHooks Quiet{no_output, nullptr, false};
  *error = 0;
  return run_with_line(setup, -1, Quiet, error);
}

constexpr ExecOps PosixExecOps = {
    .foreground = posix_foreground,
    .on_console = posix_on_console,
    .in_pty = posix_in_pty,
    .with_line = posix_with_line,
};
const ExecOps* ops = &PosixExecOps;

}  // namespace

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

void exec_foreground(int fd, int group) { ops->foreground(fd, group); }
int exec_on_console(const ChildSetup& setup, int* error, std::string_view banner) {
  return ops->on_console(setup, error, banner);
}
std::uint16_t exec_in_pty(const ChildSetup& setup, int rows, int cols, const PtyRunHooks& hooks) {
  return ops->in_pty(setup, rows, cols, hooks);
}
std::uint16_t exec_with_line(const ChildSetup& setup, int* error) { return ops->with_line(setup, error); }
void set_exec_ops(const ExecOps* new_ops) { ops = new_ops ? new_ops : &PosixExecOps; }

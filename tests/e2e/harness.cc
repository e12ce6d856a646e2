// The harness's process handling: starting the door with its line and console,
// reading every channel while a test waits, and the caller's and sysop's keys.
#include "tests/e2e/harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace e2e {

namespace {

// Preloaded into the door when a test sets faketime; the path is that of an x86_64 multiarch
// system.
constexpr const char* FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as "wait for ever". Part milliseconds are cut
// off, so 0.9 ms left already counts as expired.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Setting the variable to -1 makes a second call harmless. A copy of the same number in another
// variable is not reset, which is why callers compare the read and write descriptors first.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void set_nonblocking(int fd) {
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Needed for descriptors from openpty, which has no close-on-exec flag of its own; the sockets and
// pipes here get theirs when they are created.
void set_cloexec(int fd) {
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A listener on 127.0.0.1 with a port of the system's choice.
int listen_tcp(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, so bind lets the system pick a free one and getsockname reads
  // back which it was.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

int listen_unix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  // bind fails if the path exists, so a socket file left there is removed first.
  unlink(path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
    throw std::runtime_error("cannot listen on " + path);
  }
  return fd;
}

// Gives the terminal 25 rows and 80 columns, since a new pty has a size of 0 by 0 unless one is
// set.
void open_pty(int& master, int& slave) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  set_cloexec(master);
  set_cloexec(slave);
}

// Replaces an entry in place, so a later call wins over an earlier one. The comparison includes
// the "=": setting PATH leaves an entry such as PATHEXT=x alone.
void set_env(std::vector<std::string>& env, const std::string& key, const std::string& value) {
  for (std::string& e : env) {
    if (e.compare(0, key.size() + 1, key + "=") == 0) {
      e = key + "=" + value;
      return;
    }
  }
  env.push_back(key + "=" + value);
}

}  // namespace

// Makes raw bytes readable in failure messages: ESC [ 0 m CR LF comes out as \e[0m\r\n, followed
// by a real line break so that long output stays in lines.
std::string visible(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    // Without the cast, a byte such as 0xFF could be negative as a plain char and print as more
    // than two hex digits.
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b == '\n') {
      out += "\\n\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// Each arrival holds the stream's length after one read, so the first entry whose end lies beyond
// the offset is the read that brought that byte. With ends 10 and 25, offset 9 belongs to the
// first and offset 10 to the second; an offset not yet received gives -1.
double Stream::arrival_seconds(std::size_t offset) const {
  for (const Arrival& a : arrivals_) {
    if (offset < a.end) return a.seconds;
  }
  return -1;
}

// Counts matches that do not overlap, over the whole stream and regardless of the mark wait_for
// moves: "aa" occurs twice in "aaaa". An empty text counts as 0 instead of looping for ever.
std::size_t Stream::count(std::string_view text) const {
  std::size_t n = 0;
  for (std::size_t pos = data_.find(text); !text.empty() && pos != std::string::npos;
       pos = data_.find(text, pos + text.size())) {
    ++n;
  }
  return n;
}

DoorProcess::DoorProcess(const fixture::SystemDir& dir, RunOptions options) : options_(std::move(options)) {
  caller_.name_ = "caller";
  console_.name_ = "console";
  stderr_.name_ = "stderr";
  // Writing to a door that has gone must fail with an error write_all can handle, not kill the
  // test program. The setting would pass through exec, so both child processes put the default
  // back.
  signal(SIGPIPE, SIG_IGN);
  start(dir);
}

DoorProcess::~DoorProcess() {
  if (line_pid_ > 0) {
    kill(line_pid_, SIGKILL);
    waitpid(line_pid_, nullptr, 0);
  }
  // An exit code of 0 or more means the door has been reaped and its process number may belong to
  // another process. The group is killed to catch the drivers too, and the single process in case
  // it has not reached setsid yet.
  if (pid_ > 0 && exit_code_ < 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // On a socket or pty both variables hold the same descriptor; closing it twice could hit an
  // unrelated one opened in between.
  if (caller_write_fd_ != caller_.fd_) close_fd(caller_write_fd_);
  if (console_write_fd_ != console_.fd_) close_fd(console_write_fd_);
  close_fd(caller_.fd_);
  close_fd(console_.fd_);
  close_fd(unread_console_fd_);
  close_fd(stderr_.fd_);
  close_fd(listen_fd_);
  close_fd(keep_fd_);
  if (!unix_path_.empty()) unlink(unix_path_.c_str());
}

// Builds the environment, then the line, then the console, and forks last. COMDEV tells the door
// which kind of line it has, and everything the child needs is prepared before the fork, so that
// little is left to do between fork and exec.
void DoorProcess::start(const fixture::SystemDir& dir) {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir.root(),
                                  "DOSDRIVE_C=" + dir.root(), "LANG=C.UTF-8",
                                  "ASAN_OPTIONS=verify_asan_link_order=0"};
  set_env(env, "TERM", options_.console == Console::Pty ? "xterm-256color" : "dumb");
  if (!options_.faketime.empty()) {
    set_env(env, "LD_PRELOAD", FakeTimeLibrary);
    set_env(env, "FAKETIME", options_.faketime);
    // Keeps the fake clock running on in the programs the door starts, instead of beginning again
    // at the set time in each one.
    set_env(env, "FAKETIME_DONT_RESET", "1");
  }

  // Descriptors the child gets: 0, 1, 2 and, for a socket line, 3.
  int child_in = -1, child_out = -1, child_line = -1, child_tty = -1;
  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  stderr_.fd_ = err_pipe[0];

  // With a stdio line, descriptors 0 and 1 are the caller's, so there is no separate console to
  // set up further down.
  const bool line_is_stdio = options_.line == Line::StdioPipes || options_.line == Line::StdioPty;
  switch (options_.line) {
    case Line::None:
      break;
    case Line::Socket: {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair");
      caller_.fd_ = caller_write_fd_ = sv[0];
      child_line = sv[1];
      // The number must match the dup2 onto 3 in the child.
      set_env(env, "COMDEV", "fd:3");
      break;
    }
    case Line::StdioPipes: {
      int in[2], out[2];
      if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      // Two one-way pipes, so this is the line where the caller's read and write descriptors
      // differ.
      child_in = in[0];
      caller_write_fd_ = in[1];
      caller_.fd_ = out[0];
      child_out = out[1];
      set_env(env, "COMDEV", "stdio");
      break;
    }
    case Line::StdioPty: {
      int master = -1, slave = -1;
      open_pty(master, slave);
      caller_.fd_ = caller_write_fd_ = master;
      child_in = child_out = child_tty = slave;
      set_env(env, "COMDEV", "stdio");
      break;
    }
    case Line::Tcp: {
      int port = 0;
      // For Tcp and Unix the door connects to the test; the caller's descriptors are filled in
      // later by accept_pending.
      listen_fd_ = listen_tcp(port);
      set_env(env, "COMDEV", "tcp:127.0.0.1:" + std::to_string(port));
      break;
    }
    case Line::Unix:
      unix_path_ = dir.root() + "/line.sock";
      listen_fd_ = listen_unix(unix_path_);
      set_env(env, "COMDEV", "unix:" + unix_path_);
      break;
    case Line::PtyDevice: {
      int master = -1, slave = -1;
      open_pty(master, slave);
      caller_.fd_ = caller_write_fd_ = master;
      // Holding the slave open keeps the master from reporting a hang-up before the door has
      // opened the device by its name. hang_up lets go of it.
      keep_fd_ = slave;
      set_env(env, "COMDEV", ptsname(master));
      break;
    }
  }
  if (!line_is_stdio) {
    if (options_.console == Console::Pty) {
      int master = -1, slave = -1;
      open_pty(master, slave);
      console_.fd_ = console_write_fd_ = master;
      child_in = child_out = slave;
      if (options_.console_controls) child_tty = slave;
    } else {
      // An UnreadPipe is kept out of console_, so pump does not empty it and it can fill up until
      // drain_unread_console is called.
      int out[2];
      if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      (options_.console == Console::UnreadPipe ? unread_console_fd_ : console_.fd_) = out[0];
      child_out = out[1];
      child_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
  }
  // Applied last so that a test can override the defaults and even COMDEV. An empty value leaves
  // the variable set but empty.
  for (const auto& [key, value] : options_.env) set_env(env, key, value);

  std::vector<std::string> words = {options_.program.empty() ? std::string(ZELVAN_BINARY) : options_.program};
  words.insert(words.end(), options_.args.begin(), options_.args.end());
  // These hold pointers into the strings of words and env, so neither vector may change before the
  // exec.
  std::vector<char*> argv, envp;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string cwd = dir.root() + "/" + options_.cwd;

  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A session of its own makes the door a group leader, so that kill(-pid_) reaches its children
    // in that group, and lets it take a controlling terminal in the next step.
    setsid();
    if (child_tty >= 0) ioctl(child_tty, TIOCSCTTY, 0);
    dup2(child_in, 0);
    dup2(child_out, 1);
    dup2(options_.stderr_on_line && options_.line == Line::StdioPty ? child_out : err_pipe[1], 2);
    if (child_line >= 0) dup2(child_line, 3);
    // Closes whatever else was inherited, so the door starts with 0 to 2, plus 3 on a socket line.
    close_range(child_line >= 0 ? 4 : 3, ~0U, 0);
    for (int fd : options_.closed) close(fd);
    signal(SIGPIPE, SIG_DFL);
    // The order matters: once setuid has given up root, the groups could no longer be changed.
    if (options_.run_as >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options_.run_as)) != 0 ||
                                 setuid(static_cast<uid_t>(options_.run_as)) != 0))
      _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // 126 stands for a failed set-up and 127 for a program that could not be started; a test sees
    // them as the door's exit code.
    _exit(127);
  }
  // The parent must drop its copies of the child's ends, or its reads would not see the end of
  // data when the door exits. On a pty, child_in and child_out are one descriptor, closed once.
  close(err_pipe[1]);
  if (child_in >= 0) close(child_in);
  if (child_out >= 0 && child_out != child_in) close(child_out);
  if (child_line >= 0) close(child_line);
  for (int fd : {caller_.fd_, console_.fd_, stderr_.fd_, listen_fd_}) set_nonblocking(fd);
}

// Takes a connection only while no caller is connected. The listener is non-blocking, so this
// returns at once when nobody has connected yet.
void DoorProcess::accept_pending() {
  if (listen_fd_ < 0 || caller_write_fd_ >= 0) return;
  const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) caller_.fd_ = caller_write_fd_ = fd;
}

// waitpid reports an exit only once, so the code is kept. Death by a signal becomes 128 plus its
// number: SIGKILL, 9, gives 137.
bool DoorProcess::reap() {
  if (exit_code_ >= 0) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  exited_at_ = Clock::now();
  return true;
}

bool DoorProcess::running() { return !reap(); }

// After the door's exit, what it wrote last can still be on its way: over TCP held for an
// acknowledgement, through a pty not yet passed on to the master. The streams are read on until
// each has ended: a TCP caller's for up to TcpTailMs, the others while data keeps coming.
int DoorProcess::exit_tail_ms(Stream* const (&streams)[3]) const {
  bool open = false;
  for (const Stream* s : streams) open = open || (s != nullptr && s->fd_ >= 0);
  if (!open) return 0;
  // The first stream is null while a program runs on the caller's end; then the shorter rule below
  // applies.
  if (options_.line == Line::Tcp && streams[0] != nullptr && streams[0]->fd_ >= 0) {
    return ms_left(exited_at_ + std::chrono::milliseconds(TcpTailMs));
  }
  // Each arrival starts the quiet period again, so a stream that is still delivering is not cut
  // off.
  return ms_left(std::max(exited_at_, last_arrival_) + std::chrono::milliseconds(QuietTailMs));
}

// The heart of the harness: connects a waiting caller, reads every stream and notices the door's
// exit. While the door runs it returns at the deadline, or at the first data if until_data is set.
// After the exit the deadline no longer counts and it reads on until the tail is over, so even
// pump(0) collects the last output.
void DoorProcess::pump(int ms, bool until_data) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    accept_pending();
    // While a program runs on the caller's end, the line is its own.
    Stream* streams[] = {line_pid_ > 0 ? nullptr : &caller_, &console_, &stderr_};
    pollfd fds[4];
    int n = 0;
    for (Stream* s : streams) {
      if (s != nullptr && s->fd_ >= 0) fds[n++] = {s->fd_, POLLIN, 0};
    }
    if (listen_fd_ >= 0 && caller_write_fd_ < 0) fds[n++] = {listen_fd_, POLLIN, 0};
    // Checked before the read: whatever the door wrote before an exit seen here is picked up in
    // this round or a later one.
    const bool exited = reap();
    const int tail = exited ? exit_tail_ms(streams) : 0;
    // At most 20 ms per round, because an exit of the door does not by itself wake poll.
    const int wait = std::min(exited ? tail : ms_left(deadline), 20);
    const int ready = poll(fds, static_cast<nfds_t>(n), wait);
    bool got = false;
    if (ready > 0) {
      // Tries every open stream without looking at which one poll reported; the descriptors are
      // non-blocking, so an idle one just gives EAGAIN.
      for (Stream* s : streams) {
        if (s == nullptr || s->fd_ < 0) continue;
        char buf[4096];
        const ssize_t r = read(s->fd_, buf, sizeof buf);
        if (r > 0) {
          s->data_.append(buf, static_cast<std::size_t>(r));
          s->arrivals_.push_back(
              {s->data_.size(), std::chrono::duration<double>(Clock::now() - started_).count()});
          if (s == &console_ && options_.console == Console::Pty) screen_.feed(std::string_view(buf, r));
          last_arrival_ = Clock::now();
          got = true;
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          // End of data: the door closed its end (or a pty has no slave left).
          if (s == &caller_ && caller_write_fd_ == s->fd_) {
            // A pty master also reports an error when no slave is open for the moment, so on a
            // PtyDevice line the caller is kept until the door has exited.
            if (options_.line != Line::PtyDevice || exited) {
              close_fd(s->fd_);
              caller_write_fd_ = -1;
            }
          } else {
            // On a pipe line this closes the reading side alone; the caller can still send.
            close_fd(s->fd_);
          }
        }
      }
    }
    // Leaves only after a round that found nothing and had no tail left, so data read in the last
    // round is followed by one more look.
    if (exited && !got && tail == 0) return;
    if (!exited && (ms_left(deadline) == 0 || (until_data && got))) return;
  }
}

::testing::AssertionResult DoorProcess::wait_for(Stream& stream, std::string_view text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const std::size_t pos = stream.data_.find(text, stream.mark_);
    if (pos != std::string::npos) {
      // Moving the mark past the match makes waits follow the order of the output: waiting twice
      // for the same prompt needs the prompt to appear twice.
      stream.mark_ = pos + text.size();
      return ::testing::AssertionSuccess();
    }
    const bool exited = !running();
    if (exited || ms_left(deadline) == 0) {
      // The text may have come in just before the exit or the deadline. If this last read brings
      // it, the loop goes round once more so that the mark is moved as usual.
      pump(0);
      if (stream.data_.find(text, stream.mark_) != std::string::npos) continue;
      return ::testing::AssertionFailure()
             << "waiting for \"" << visible(text) << "\" on the " << stream.name_ << ": "
             << (exited ? "the door exited with code " + std::to_string(exit_code_)
                        : "timed out after " + std::to_string(timeout_ms) + " ms")
             << "\nafter the last match it sent:\n\"" << visible(stream.unmatched()) << "\"\n"
             << transcript();
    }
    pump(std::min(ms_left(deadline), 50), true);
  }
}

::testing::AssertionResult DoorProcess::wait_screen(std::string_view text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Looks at the screen as it stands now, with no mark: text already there matches at once, and
    // text overwritten between two looks is missed.
    if (screen_.text().find(text) != std::string::npos) return ::testing::AssertionSuccess();
    const bool exited = !running();
    if (exited || ms_left(deadline) == 0) {
      pump(0);
      if (screen_.text().find(text) != std::string::npos) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "waiting for \"" << visible(text) << "\" on the console screen: "
             << (exited ? "the door exited with code " + std::to_string(exit_code_) : "timed out")
             << "\nthe screen:\n" << screen_.text() << "\n" << transcript();
    }
    pump(std::min(ms_left(deadline), 50), true);
  }
}

void DoorProcess::write_all(int fd, std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (fd >= 0 && !bytes.empty() && ms_left(deadline) > 0) {
    const ssize_t w = write(fd, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(w));
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
      return;  // the door has gone; what it missed shows in the test's next wait
    } else {
      // The line is full. Reading the door's output meanwhile prevents both sides from waiting for
      // each other to read.
      pump(5);
    }
  }
}

// Accepts first, so that keys reach a door that has only just connected. With no caller connected
// the keys are dropped without an error.
void DoorProcess::send(std::string_view keys) {
  accept_pending();
  write_all(caller_write_fd_, keys);
}

// Has an effect with a pty console, the one kind that gets a write descriptor.
void DoorProcess::type_local(std::string_view keys) { write_all(console_write_fd_, keys); }

// Goes to the door's own process and not its group, and not after it has been reaped, when the
// number could be another process's.
void DoorProcess::send_signal(int sig) {
  if (pid_ > 0 && exit_code_ < 0) kill(pid_, sig);
}

void DoorProcess::close_console() {
  if (console_write_fd_ != console_.fd_) close_fd(console_write_fd_);
  close_fd(console_.fd_);
  console_write_fd_ = -1;
}

std::string DoorProcess::drain_unread_console() {
  std::string got;
  char buf[65536];
  for (;;) {
    // This pipe is left in blocking mode, so each read is made only once poll has seen something;
    // the call returns what is there now and does not wait for more.
    pollfd p{unread_console_fd_, POLLIN, 0};
    if (unread_console_fd_ < 0 || poll(&p, 1, 0) <= 0) break;
    ssize_t n = read(unread_console_fd_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Accepts first so that a connection still in the queue is dropped as well. Closing the listener
// prevents a new connection, and releasing the kept slave leaves a pty device with no holder on
// the test's side.
void DoorProcess::hang_up() {
  accept_pending();
  if (caller_write_fd_ != caller_.fd_) close_fd(caller_write_fd_);
  close_fd(caller_.fd_);
  caller_write_fd_ = -1;
  close_fd(listen_fd_);
  close_fd(keep_fd_);
}

// Hands the caller's line to a program such as rz as its standard input and output. From here
// until on_line_running or wait_on_line has seen it end, pump leaves the caller stream alone, so
// what the door sends goes to the program and not into the transcript.
void DoorProcess::start_on_line(const std::vector<std::string>& argv, const std::string& cwd) {
  accept_pending();
  const int in = caller_.fd_, out = caller_write_fd_;
  // The program reads and writes the line the ordinary, blocking way.
  for (int fd : {in, out}) {
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  line_status_ = -1;
  line_pid_ = fork();
  if (line_pid_ < 0) throw std::runtime_error("fork failed");
  if (line_pid_ == 0) {
    dup2(in, 0);
    dup2(out, 1);
    // Its messages go beside the folder, where a failing test can look at them.
    const int err = open((cwd + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    close_range(3, ~0U, 0);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Searches PATH, unlike the door's own start, which needs a path to the program.
    execvp(args[0], args.data());
    _exit(127);
  }
}

// Besides answering, this reaps the program and gives the line back to pump. The non-blocking mode
// must be restored here, because the flag is shared with the child and start_on_line cleared it
// for both.
bool DoorProcess::on_line_running() {
  if (line_pid_ <= 0) return false;
  int status = 0;
  if (waitpid(line_pid_, &status, WNOHANG) != line_pid_) return true;
  line_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  line_pid_ = -1;
  set_nonblocking(caller_.fd_);
  set_nonblocking(caller_write_fd_);
  return false;
}

void DoorProcess::signal_on_line(int sig) {
  if (line_pid_ > 0) kill(line_pid_, sig);
}

// Keeps pumping so that the door's console cannot fill up during a transfer. Returns the program's
// exit code, 128 plus the number for a signal, or -1 if it had to be killed at the timeout.
int DoorProcess::wait_on_line(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (on_line_running() && ms_left(deadline) > 0) pump(std::min(ms_left(deadline), 50));
  if (!on_line_running()) return line_status_;
  kill(line_pid_, SIGKILL);
  while (on_line_running()) pump(10);
  return -1;
}

::testing::AssertionResult DoorProcess::exits_with(int code, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running() && ms_left(deadline) > 0) pump(std::min(ms_left(deadline), 50));
  if (running()) {
    // The group goes too, so that no script or driver in it outlives the test.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Set by hand because waitpid has just used up the status; it stops reap from asking again and
    // the destructor from signalling a number that is no longer the door's.
    exit_code_ = 128 + SIGKILL;
    pump(0);
    return ::testing::AssertionFailure() << "the door was still running after " << timeout_ms
                                         << " ms and was killed\n" << transcript();
  }
  // Collects what is still on its way, so that a test can look through the streams right after
  // this call.
  pump(0);
  if (exit_code_ != code) {
    return ::testing::AssertionFailure() << "the door exited with code " << exit_code_ << ", expected "
                                         << code << "\n" << transcript();
  }
  return ::testing::AssertionSuccess();
}

std::string DoorProcess::transcript() const {
  std::string out;
  for (const Stream* s : {&caller_, &console_, &stderr_}) {
    std::string_view data = s->data_;
    const bool cut = data.size() > 4000;
    // Cut before the bytes are made visible, so the printed text can be longer than 4000
    // characters.
    if (cut) data = data.substr(data.size() - 4000);
    out += "---- " + s->name_ + (cut ? " (last 4000 bytes)" : "") + " ----\n" + visible(data) + "\n";
  }
  return out;
}

}  // namespace e2e

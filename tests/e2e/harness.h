// The end-to-end harness: runs the real zelvan binary as a host would and plays
// the caller and the sysop.
//
// A test writes a system folder (tests/fixtures), starts a DoorProcess with the
// command line, the caller's line and the console it wants, then talks to it:
// caller().wait_for(text) waits for text the caller receives (failing with what
// arrived so far), send(keys) types on the caller's side, hang_up() closes the
// caller's end; wait_screen(text) and type_local(keys) do the same at a pty
// console; exits_with(code) waits for the end. Afterwards the test checks the
// files byte for byte through the SystemDir.
//
// Everything the door sends is read continuously while the test waits, so the
// door never blocks on a full pipe. Each stream keeps all it received and a
// mark after the last match, so consecutive waits follow the order of output.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/screen.h"
#include "tests/fixtures/system_dir.h"

namespace e2e {

// How the caller's line reaches the door.
enum class Line {
  None,        // no line (a local call)
  Socket,      // a socketpair handed over as descriptor 3, COMDEV=fd:3
  StdioPipes,  // COMDEV=stdio, standard input and output are pipes
  StdioPty,    // COMDEV=stdio, standard input and output are a cooked pty
  Tcp,         // COMDEV=tcp:127.0.0.1:PORT, the harness listens
  Unix,        // COMDEV=unix:PATH, the harness listens
  PtyDevice,   // COMDEV=/dev/pts/N, a pty standing in for a serial port
};

// How the console (standard input/output) is given when it is not the line.
enum class Console {
  Pipes,  // standard input empty, standard output read by the harness: headless
  Pty,    // a pty of 80 x 25 as controlling terminal: the sysop's console
  UnreadPipe,  // standard output a pipe the host does not read until the test drains it: headless
};

struct RunOptions {
  // The program the host runs; empty: the door.
  std::string program;
  std::vector<std::string> args = fixture::standard_args();
  Line line = Line::Socket;
  Console console = Console::Pipes;
  // Console::Pty: the pty is the door's controlling terminal, so that its hang-up signals the door.
  bool console_controls = true;
  // Line::StdioPty: standard error is the pty as well, as a host that runs doors on a pty leaves it.
  bool stderr_on_line = false;
  // libfaketime's FAKETIME ("@2026-12-20 23:50:00", "@... x10"); empty: the real clock.
  std::string faketime;
  // Further environment variables (the door starts with a clean environment).
  std::vector<std::pair<std::string, std::string>> env;
  // The door's current directory, relative to the system folder.
  std::string cwd = fixture::files::work;
  // Standard descriptors (0, 1, 2) the host leaves closed when it starts the door.
  std::vector<int> closed;
  // A user id (and group id) the door runs as, as a host runs it unprivileged; -1: the harness's own.
  int run_as = -1;
};

// What the door sent on one channel.
class Stream {
 public:
  const std::string& all() const { return data_; }
  // What arrived after the last match.
  std::string unmatched() const { return data_.substr(mark_); }
  // Occurrences of text in everything received.
  std::size_t count(std::string_view text) const;
  bool open() const { return fd_ >= 0; }
  // Seconds since the door was started at which the byte at offset arrived.
  double arrival_seconds(std::size_t offset) const;
  // Offset just past the last match (where the next wait starts looking).
  std::size_t mark() const { return mark_; }

 private:
  friend class DoorProcess;
  struct Arrival {
    std::size_t end;  // offset just past the chunk
    double seconds;   // when it was read
  };
  std::vector<Arrival> arrivals_;
  std::string name_;
  std::string data_;
  std::size_t mark_ = 0;
  int fd_ = -1;
};

class DoorProcess {
 public:
  DoorProcess(const fixture::SystemDir& dir, RunOptions options = {});
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // The bytes the caller receives, and the door's standard output or pty console.
  Stream& caller() { return caller_; }
  Stream& console() { return console_; }
  const Screen& screen() const { return screen_; }
  std::string stderr_text() const { return stderr_.all(); }

  // Waits until text arrives after the last match on the stream; the match moves the mark.
  ::testing::AssertionResult wait_for(Stream& stream, std::string_view text, int timeout_ms = 10000);
  ::testing::AssertionResult wait_caller(std::string_view text, int timeout_ms = 10000) {
    return wait_for(caller_, text, timeout_ms);
  }
  // Waits until the pty console's screen shows text.
  ::testing::AssertionResult wait_screen(std::string_view text, int timeout_ms = 10000);

  // Keys typed by the caller, and at the local keyboard (pty console).
  void send(std::string_view keys);
  void type_local(std::string_view keys);
  // The caller's side closes its end of the line.
  void hang_up();
  // The host sends the door a signal (SIGTERM, SIGHUP).
  void send_signal(int sig);

  // The sysop's terminal window is closed: the pty console's master end goes away.
  void close_console();
  // What waits in the UnreadPipe console's pipe, read now without waiting.
  std::string drain_unread_console();

  // Starts a program on the caller's end of the line (its standard input and output), as the
  // caller's terminal program would run one, in the folder cwd; until it ends the harness leaves
  // the line to it and reads only the door's other channels.
  void start_on_line(const std::vector<std::string>& argv, const std::string& cwd);
  // Waits for that program to end: its exit code, or 128 + signal; -1 when it had to be killed
  // after the time-out.
  int wait_on_line(int timeout_ms = 60000);
  bool on_line_running();
  void signal_on_line(int signal);

  // Reads what the door sends for ms milliseconds (or until it has exited); with until_data,
  // only until something has come, so that a wait stops reading soon after its text.
  void pump(int ms, bool until_data = false);
  // Waits for the end and compares the exit code; a door still running after
  // the time-out is killed and reported.
  ::testing::AssertionResult exits_with(int code, int timeout_ms = 20000);
  bool running();
  // Exit code, or 128 + signal; -1 while running.
  int exit_code() const { return exit_code_; }
  // Everything received on every channel, for failure messages.
  std::string transcript() const;

 private:
  void start(const fixture::SystemDir& dir);
  void accept_pending();
  bool reap();
  int exit_tail_ms(Stream* const (&streams)[3]) const;
  void write_all(int fd, std::string_view bytes);

  RunOptions options_;
  pid_t pid_ = -1;
  int exit_code_ = -1;
  Stream caller_, console_, stderr_;
  int caller_write_fd_ = -1;   // where send() writes (same as the read end for sockets and ptys)
  int console_write_fd_ = -1;  // where type_local() writes
  int unread_console_fd_ = -1;  // the read end of an UnreadPipe console
  int listen_fd_ = -1;         // tcp: and unix: listeners
  int keep_fd_ = -1;           // the pty device's slave, held so the master stays readable
  pid_t line_pid_ = -1;        // a program running on the caller's end of the line
  int line_status_ = -1;       // its end, once reaped
  Screen screen_;
  std::string unix_path_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point exited_at_;     // when reap() saw the door end
  std::chrono::steady_clock::time_point last_arrival_;  // when the last bytes were read
  static constexpr int TcpTailMs = 2000;
  static constexpr int QuietTailMs = 50;
};

// Printable form of bytes for failure messages: controls as \xNN, ESC as \e.
std::string visible(std::string_view bytes);

}  // namespace e2e

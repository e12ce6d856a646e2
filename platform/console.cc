// The POSIX console: decides at open whether the door has a sysop console (a
// terminal on standard input and output that is not the caller's line) or runs
// headless. A sysop console shows the local screen's cells through the ncurses
// renderer and gives the sysop's keys; a console that goes away (the window
// closed: SIGHUP, a hang-up or an error on the terminal) is dropped and the
// door goes on headless. A headless door whose standard output is a pipe or a
// file writes there every byte the kit writes to its standard output: the
// record of the call. The record is gathered: the first text after a wait
// goes out at once, and the rest when a chunk has gathered, when the kit waits
// or polls, and at the end of the run, not at every text shown. It never holds
// the call up: what the reader cannot take at once waits in a bounded buffer,
// and what does not fit is dropped with a note of how many bytes were lost.
#include "platform/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/line.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/terminal_screen.h"

namespace {

constexpr std::uint8_t NoKey = 0xFF;
constexpr auto DrawGap = std::chrono::milliseconds(20);  // a polling kit draws at most this often
constexpr std::size_t RecordChunk = 16 * 1024;           // record bytes gathered before they go out
constexpr std::size_t RecordBound = 64 * 1024;           // record bytes kept for a slow reader
constexpr int RecordCloseWaitMs = 2000;                  // the last of the record at the end, at most
constexpr short GoneEvents = POLLHUP | POLLERR | POLLNVAL;

using Clock = std::chrono::steady_clock;

// The record of a headless door on its standard output.
struct Record {
  int fd = -1;                // standard output opened anew, never blocking; -1: poll and PIPE_BUF pieces
  bool whole = false;         // a regular file: every write goes in whole at once
  std::string pending;        // bytes the reader has not taken yet, oldest first
  std::uint64_t dropped = 0;  // bytes lost since the last note
  bool broken = false;        // the reader is gone for good
  bool waited = true;         // the kit waited or polled since the record was last handed on
};

struct Console {
  bool sysop = false;          // the terminal is drawn and its keys read
  std::string terminal_error;  // why the terminal on standard input/output cannot be the console
  bool write_out = false;      // the record goes to standard output
  std::string keys;            // kit key bytes typed, oldest first
  Clock::time_point last_draw;
  Record record;
};

Console con;
volatile sig_atomic_t console_hung_up = 0;  // set by the SIGHUP check
// The kernel marks a terminal hung up before it sends the SIGHUP, so the door can find its
// console gone before the signal comes. For a while after, a SIGHUP is still taken for that
// hang-up's own; later ones are the host's.
volatile sig_atomic_t console_signal_owed = 0;
Clock::time_point console_lost_at;
constexpr auto ConsoleSignalWait = std::chrono::seconds(2);

// ---- the record ----

// Writes what standard output takes now, without waiting; false on a write error the kit must see.
// A descriptor that never blocks (or a file) takes all it can in one write; otherwise each piece
// waits for poll to find room, and up to PIPE_BUF bytes fit a pipe that polls writable.
bool record_send(std::string_view& bytes) {
  const Record& r = con.record;
  const bool at_once = r.fd >= 0 || r.whole;
  const int out = r.fd >= 0 ? r.fd : STDOUT_FILENO;
  while (!bytes.empty()) {
    if (!at_once) {
      pollfd p{out, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0) return true;
      if (!(p.revents & POLLOUT)) {
        con.record.broken = (p.revents & GoneEvents) != 0;
        return true;
      }
    }
    ssize_t n =
        write(out, bytes.data(), at_once ? bytes.size() : std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (errno == EAGAIN) return true;
    } else if (n < 0 && errno == EPIPE) {
      con.record.broken = true;  // the host stopped reading: the call is not held up for it
      return true;
    } else {
      return false;
    }
  }
  return true;
}

// Where the record goes: a pipe or a device other than a terminal is opened anew through /proc
// without blocking (an open file description of its own, so the host's keeps its flags); a
// regular file never blocks as it is.
void record_open(Record& r) {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0) return;
  r.whole = S_ISREG(st.st_mode);
  if (S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(STDOUT_FILENO) != 1))
    r.fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

void record_shut(Record& r) {
  if (r.fd >= 0) close(r.fd);
  r.fd = -1;
}

std::string dropped_note(std::uint64_t count) {
  return "\r\n[console record: " + std::to_string(count) + " bytes lost, the reader fell behind]\r\n";
}

// Sends what waits; once it has all gone, a loss is noted where it happened.
bool record_flush() {
  Record& r = con.record;
  for (;;) {
    std::string_view rest = r.pending;
    bool ok = record_send(rest);
    r.pending.erase(0, r.pending.size() - rest.size());
    if (!ok || r.broken || !r.pending.empty() || r.dropped == 0) return ok;
    r.pending = dropped_note(r.dropped);
    r.dropped = 0;
  }
}

// Gathers bytes of the record: the first write after the kit waited or polled goes out at once
// (an echo, a prompt), and the bytes of a burst after it wait until a chunk is full or the kit
// next waits or polls. A loss waiting for its note is handed on first.
bool record_write(std::string_view bytes) {
  Record& r = con.record;
  if (r.broken) return true;
  const bool first = r.waited;
  r.waited = false;
  bool ok = true;
  if (r.dropped > 0 || r.pending.size() + bytes.size() > RecordChunk) ok = record_flush();
  if (r.broken) return true;
  if (r.dropped > 0) {  // after a loss nothing is kept until the note can follow the bytes before it
    r.dropped += bytes.size();
    return ok;
  }
  std::size_t keep = std::min(bytes.size(), RecordBound - std::min(RecordBound, r.pending.size()));
  r.pending.append(bytes.data(), keep);
  r.dropped += bytes.size() - keep;
  if (first) ok = record_flush() && ok;
  return ok;
}

// The end of the run: the reader gets a short while for what waits.
void record_close() {
  if (!con.write_out) return;
  Record& r = con.record;
  for (auto until = Clock::now() + std::chrono::milliseconds(RecordCloseWaitMs);
       !r.broken && (!r.pending.empty() || r.dropped > 0) && Clock::now() < until;) {
    if (!record_flush()) return;
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    poll(&p, 1, 50);
  }
}

// ---- the sysop console ----

// The console went away: nothing is drawn or read any more, the call goes on headless.
void drop_console() {
  terminal_drop();
  con.sysop = false;
  con.keys.clear();
}

void check_console_gone() {
  if (console_signal_owed && Clock::now() - console_lost_at > ConsoleSignalWait) console_signal_owed = 0;
  if (!con.sysop) return;
  if (!console_hung_up) {
    if (!terminal_gone()) return;
    console_lost_at = Clock::now();
    console_signal_owed = 1;  // its SIGHUP may follow
  }
  drop_console();
}

bool descriptor_hung_up(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (GoneEvents | POLLRDHUP)) != 0;
}

// Asked by the SIGHUP handler (async-signal-safe calls only): the hang-up was the sysop
// console's alone when the console's terminal is gone and the caller's line is not; the
// console is still up, or was dropped for that hang-up a moment before its signal.
bool console_alone_hung_up() {
  if (!(con.sysop || console_signal_owed) || !descriptor_hung_up(STDIN_FILENO, 0)) return false;
  int line = line_fd();
  if (line >= 0 && descriptor_hung_up(line, POLLRDHUP)) return false;
  console_signal_owed = 0;  // the hang-up's one signal has come
  console_hung_up = 1;
  return true;
}

void draw_now() {
  terminal_draw(screen);
  con.last_draw = Clock::now();
}

void posix_present(bool waiting);
bool posix_write(std::string_view bytes);

void pump_keys() {
  check_console_gone();
  if (!con.sysop) return;
  posix_present(false);
  terminal_read_keys(con.keys);
}

void posix_open(bool line_is_stdio) {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  bool in_tty = isatty(STDIN_FILENO) == 1;
  bool out_tty = isatty(STDOUT_FILENO) == 1;
  record_shut(con.record);
  con = Console{};
  console_hung_up = 0;
  console_signal_owed = 0;
  con.sysop = in_tty && out_tty && !line_is_stdio;
  con.write_out = !out_tty && !line_is_stdio;
  if (con.write_out) record_open(con.record);
  if (con.sysop && !terminal_probe()) {
    con.sysop = false;
    con.write_out = true;  // a terminal ncurses cannot drive still gets the record
    con.terminal_error = terminal_probe_error();
  }
  if (con.sysop) screen.monochrome = terminal_monochrome();
  // Without a sysop console nothing draws the screen: only its cursor matters (the kit asks
  // where it stands).
  screen.cells_kept = con.sysop;
  process_on_hangup(console_alone_hung_up);
  // Every end of the run hands on the record gathered so far, the fatal path's too.
  static bool flush_at_exit = std::atexit(record_close) == 0;
  (void)flush_at_exit;
}

void posix_line_opened(int fd) {
  if (fd < 0 || (!same_file_or_terminal(fd, STDIN_FILENO) && !same_file_or_terminal(fd, STDOUT_FILENO)))
    return;
  terminal_stop();
  record_shut(con.record);
  con.sysop = false;
  con.write_out = false;
  con.terminal_error.clear();
  con.keys.clear();
}

void posix_close() {
  record_close();
  posix_present(true);  // the last of the screen is drawn before the terminal is given back
  terminal_stop();
}

void posix_suspend() {
  if (!con.sysop) return;
  posix_present(true);
  terminal_suspend();
}

void posix_show_suspended(std::string_view text) {
  if (text.empty()) return;
  if (!con.sysop) {
    posix_write(text);
    return;
  }
  while (!text.empty()) {
    ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Keys typed for the program are its own: what the terminal still holds is dropped.
void posix_resume() {
  if (!con.sysop) return;
  terminal_resume();
  con.keys.clear();
  draw_now();
}

bool posix_write(std::string_view bytes) {
  if (!con.write_out || bytes.empty()) return true;
  return record_write(bytes);
}

bool posix_key_ready() {
  pump_keys();
  return !con.keys.empty();
}

std::uint8_t posix_read_key() {
  pump_keys();
  if (con.keys.empty()) return NoKey;
  auto k = static_cast<std::uint8_t>(con.keys[0]);
  con.keys.erase(0, 1);
  return k;
}

int posix_read_raw_keys(char* buffer, int max) {
  check_console_gone();
  if (!con.sysop) return 0;
  con.keys.clear();  // keys decoded before the program started were meant for the door
  return terminal_read_raw(buffer, max);
}

std::string_view posix_terminal_error() { return con.terminal_error; }

void posix_raw_keys(bool raw) {
  if (!con.sysop) return;
  terminal_keypad(!raw);
}

bool posix_headless() { return !con.sysop; }

bool posix_keys_unpollable() { return false; }

int posix_key_fd() { return con.sysop ? STDIN_FILENO : -1; }

int posix_rows() { return con.sysop ? terminal_rows() : 0; }

void posix_present(bool waiting) {
  if (con.write_out) {
    record_flush();
    con.record.waited = true;
  }
  check_console_gone();
  if (!con.sysop) return;
  if (!waiting && Clock::now() - con.last_draw < DrawGap) return;
  draw_now();
}

constexpr ConsoleOps PosixConsoleOps = {
    .open = posix_open,
    .line_opened = posix_line_opened,
    .close = posix_close,
    .suspend = posix_suspend,
    .resume = posix_resume,
    .show_suspended = posix_show_suspended,
    .write = posix_write,
    .key_ready = posix_key_ready,
    .read_key = posix_read_key,
    .headless = posix_headless,
    .terminal_error = posix_terminal_error,
    .key_fd = posix_key_fd,
    .keys_unpollable = posix_keys_unpollable,
    .read_raw_keys = posix_read_raw_keys,
    .raw_keys = posix_raw_keys,
    .rows = posix_rows,
    .present = posix_present,
};
const ConsoleOps* ops = &PosixConsoleOps;

}  // namespace

void console_open(bool line_is_stdio) { ops->open(line_is_stdio); }
void console_line_opened(int fd) { ops->line_opened(fd); }
void console_close() { ops->close(); }
void console_suspend() { ops->suspend(); }
void console_resume() { ops->resume(); }
void console_show_suspended(std::string_view text) { ops->show_suspended(text); }
bool console_write(std::string_view bytes) { return ops->write(bytes); }
bool console_key_ready() { return ops->key_ready(); }
std::uint8_t console_read_key() { return ops->read_key(); }
bool console_headless() { return ops->headless(); }
std::string_view console_terminal_error() { return ops->terminal_error(); }
int console_key_fd() { return ops->key_fd(); }
bool console_keys_unpollable() { return ops->keys_unpollable(); }
int console_read_raw_keys(char* buffer, int max) { return ops->read_raw_keys(buffer, max); }
void console_raw_keys(bool raw) { ops->raw_keys(raw); }
int console_rows() { return ops->rows(); }
void console_present(bool waiting) { ops->present(waiting); }
void set_console_ops(const ConsoleOps* new_ops) { ops = new_ops ? new_ops : &PosixConsoleOps; }

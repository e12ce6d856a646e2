// The POSIX console: decides at open whether the door has a sysop console (a
// terminal on standard input and output that is not the caller's line) or runs
// headless, keeps the terminal in raw mode without signals, passes the kit's
// standard output through unchanged, and turns the terminal's key bytes into
// the kit's key bytes with the table-driven decoder. A lone ESC is told from the
// start of a sequence by a short timer, never by a blocking read.
#include "platform/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/key_decoder.h"
#include "platform/process.h"

namespace {

constexpr int EscWaitMs = 40;  // bytes of one sequence arrive well within this
constexpr std::uint8_t Esc = 27;
constexpr std::uint8_t NoKey = 0xFF;

using Clock = std::chrono::steady_clock;

struct Terminal {
  bool opened = false;
  bool sysop = false;     // a sysop console: keys are read from standard input
  bool write_out = true;  // the kit's standard output goes to our standard output
  bool raw = false;       // saved holds the settings to put back
  bool exit_hook = false;
  termios saved{};
  std::string pending;  // terminal bytes not yet decoded
  std::string keys;     // decoded kit key bytes, oldest first
  bool timing = false;  // a sequence is incomplete since esc_since
  Clock::time_point esc_since;
};

Terminal term;
const ConsoleOps* installed = nullptr;

void restore_terminal() {
  if (!term.raw) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &term.saved);
  term.raw = false;
}

// Raw input without echo or signals; output bytes pass untouched (the kit sends its own CR LF).
void make_raw() {
  if (tcgetattr(STDIN_FILENO, &term.saved) != 0) return;
  termios t = term.saved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
  term.raw = true;
  if (!term.exit_hook) {
    std::atexit(restore_terminal);
    process_on_abrupt_end(restore_terminal);
    term.exit_hook = true;
  }
}

// Reads what the terminal has without blocking; a terminal that is gone stops being read.
void read_terminal() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  while (poll(&p, 1, 0) > 0) {
    if ((p.revents & POLLIN) == 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) term.sysop = false;
      return;
    }
    char buf[64];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      term.sysop = false;
      return;
    }
    term.pending.append(buf, static_cast<std::size_t>(n));
  }
}

bool esc_wait_over() { return Clock::now() - term.esc_since >= std::chrono::milliseconds(EscWaitMs); }

// Moves decoded keys from the pending terminal bytes to the key queue.
void decode_pending() {
  while (!term.pending.empty()) {
    auto first = static_cast<std::uint8_t>(term.pending[0]);
    if (first != Esc) {
      if (first != 0) term.keys += static_cast<char>(first);  // a NUL would read as an extended key
      term.pending.erase(0, 1);
      continue;
    }
    KeyDecodeResult r = key_decode(term.pending, term.timing && esc_wait_over());
    if (r.answer == KeyDecode::NeedMore) {
      if (!term.timing) {
        term.timing = true;
        term.esc_since = Clock::now();
      }
      return;
    }
    term.timing = false;
    if (r.answer == KeyDecode::NotMine) {
      term.keys += static_cast<char>(Esc);
      term.pending.erase(0, 1);
      continue;
    }
    if (r.scan != 0) {
      term.keys += '\0';
      term.keys += static_cast<char>(r.scan);
    }
    term.pending.erase(0, static_cast<std::size_t>(r.consumed));
  }
}

void pump_keys() {
  if (!term.sysop) return;
  read_terminal();
  decode_pending();
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void console_open(bool line_is_stdio) {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  bool in_tty = isatty(STDIN_FILENO) == 1;
  bool out_tty = isatty(STDOUT_FILENO) == 1;
  term.opened = true;
  term.sysop = in_tty && out_tty && !line_is_stdio;
  term.write_out = term.sysop || (!out_tty && !line_is_stdio);
  term.pending.clear();
  term.keys.clear();
  term.timing = false;
  if (term.sysop) make_raw();
}

void console_line_opened(int fd) {
  if (fd < 0 || (!same_file(fd, STDIN_FILENO) && !same_file(fd, STDOUT_FILENO))) return;
  restore_terminal();
  term.sysop = false;
  term.write_out = false;
  term.pending.clear();
  term.keys.clear();
  term.timing = false;
}

void console_close() { restore_terminal(); }

void console_suspend() {
  if (installed || !term.sysop) return;
  restore_terminal();
}

// Keys typed for the program are its own: what the terminal still holds is dropped.
void console_resume() {
  if (installed || !term.sysop) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  term.pending.clear();
  term.timing = false;
  make_raw();
}

bool console_write(std::string_view bytes) {
  if (installed) return installed->write(bytes);
  if (!term.write_out || bytes.empty()) return true;
  return write_all(STDOUT_FILENO, bytes);
}

bool console_key_ready() {
  if (installed) return installed->key_ready();
  pump_keys();
  return !term.keys.empty();
}

std::uint8_t console_read_key() {
  if (installed) return installed->read_key();
  pump_keys();
  if (term.keys.empty()) return NoKey;
  auto k = static_cast<std::uint8_t>(term.keys[0]);
  term.keys.erase(0, 1);
  return k;
}

bool console_headless() {
  if (installed) return false;
  return !term.sysop;
}

int console_key_fd() {
  if (installed || !term.sysop) return -1;
  return STDIN_FILENO;
}

int console_read_raw_keys(char* buffer, int max) {
  int n = 0;
  if (installed) {
    while (n < max && installed->key_ready()) buffer[n++] = static_cast<char>(installed->read_key());
    return n;
  }
  if (!term.sysop) return 0;
  read_terminal();
  n = static_cast<int>(std::min<std::size_t>(term.pending.size(), static_cast<std::size_t>(max)));
  term.pending.copy(buffer, static_cast<std::size_t>(n));
  term.pending.erase(0, static_cast<std::size_t>(n));
  term.timing = false;
  return n;
}

int console_rows() {
  if (installed) return installed->rows ? installed->rows() : 0;
  if (!term.sysop) return 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_row;
}

void console_present(bool) {}

void set_console_ops(const ConsoleOps* ops) { installed = ops; }

// The caller's line on POSIX: a serial device, a descriptor the host left open,
// standard input/output, or a socket the door connects to.
//
// Every read and write is non-blocking; the serial driver polls. A tty is put in
// raw mode with its speed and character format kept, and with line errors marked
// (PARMRK) so that a byte received with a parity or framing error or a break is
// dropped instead of reaching the kit; its settings go back at restore and close.
// End of input, EIO, EPIPE, ECONNRESET or SIGHUP mean the carrier is gone, and
// from then on the line reads and writes nothing. The kernel is handed only a
// few kilobytes beyond what the peer has taken (on a tty, about a quarter second
// of output at its speed; on a socket other than TCP, its small buffer), so that
// the caller's Ctrl-S and Ctrl-K act on output still queued in the driver rather
// than in kernel buffers. While a program has the line (lent), those keys are not
// the door's: the socket's send buffer is the one it was found with and what is
// pending goes to the kernel whole.
//
// Output is gathered: a write after a quiet spell goes out at once (an echo, a
// prompt), but during a burst the bytes wait until a chunk is full, the door
// waits or sleeps (line_flush), or a slice has passed. In the same way the
// kernel is asked for input and for a hang-up only when output has just gone
// out (for input: 16 KB of it), the door has waited, or a slice has passed, not
// on every service step.
#include "platform/line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/faults.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/telnet.h"

namespace {

// The send buffer of a socket other than TCP, whose queue the kernel counts with its
// buffer overhead: the kernel itself then refuses more, and the door waits for room. Such a
// socket leads to a program on this host that passes the output on through buffers of its
// own; below 16 KB the door wakes that program for every few kilobytes, and a chunk larger
// than what the kernel then has room for goes in two parts with a wait for room between them
// (a line of output cost twice the time), while what a Ctrl-S no longer reaches hardly grows.
constexpr int SocketSendBuffer = 16384;
// The kernel's output queue (as it counts it) above which the line takes nothing more.
constexpr int LineQueueLimit = 4096;
// A tty's queue is kept to about a quarter second of output at its speed, at least this much.
constexpr int TtyQueueLeast = 64;

struct SpeedBps {
  speed_t code;
  int bps;
};
constexpr SpeedBps TtySpeeds[] = {{B300, 300},       {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
                                  {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                                  {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
// The most handed to the kernel in one write.
constexpr int LineChunk = 4096;
// Gathered output goes out, and input and a hang-up are looked for, at least this often
// while the door keeps using the line; a write after a longer quiet spell goes out at once.
constexpr std::int64_t LineSliceUs = 5000;
// Input is looked for once this much has gone out since the last look, if no wait or slice
// came first: a fast peer takes it in a few milliseconds, and a slow one makes the door wait.
constexpr long InputLookBytes = 16384;
// How long closing the line waits for the kernel to take what is pending, at most, without progress.
constexpr int ClosingFlushMs = 2000;
// How long connecting to tcp: or unix: may take.
constexpr int ConnectTimeoutMs = 10000;

// When the kernel is next asked about input or a hang-up.
struct LineCheck {
  bool due = true;           // output went out or the door waited since the last look
  std::int64_t last_us = 0;  // the last look
};

struct PosixLine {
  bool open = false;
  int in_fd = -1;
  int out_fd = -1;
  bool owned = false;  // the door opened it and closes it
  bool socket = false;
  bool stdio = false;
  bool tty = false;          // in_fd is a tty whose settings are saved
  bool raw = false;          // raw settings are in force
  bool modem_lines = false;  // TIOCMGET works
  bool gone = false;         // the carrier is gone for good
  termios saved{};
  int saved_in_flags = -1;
  int saved_out_flags = -1;
  bool tcp = false;       // a TCP socket, whose unsent bytes the kernel counts exactly
  int saved_sndbuf = -1;  // another socket's send buffer as found, while the door's small one is set
  bool lent = false;      // a program has the line: no bound on what the kernel holds
  LineMarks marks;
  int queue_limit = LineQueueLimit;
  std::string name;
  bool two_way = false;  // in_fd reads and writes the line: a program can be handed it alone
  bool telnet = false;  // COMTELNET: the line carries the telnet protocol
  TelnetLink tn;
  bool utf8 = false;  // COMCHARSET=UTF8: the caller's terminal speaks UTF-8
  Utf8Decoder u8;
  std::string pending;       // bytes for the line the kernel has not taken yet
  bool kernel_full = false;  // the last flush stopped because the kernel took no more
  std::int64_t last_flush_us = 0;  // the last time pending output was handed to the kernel
  LineCheck input_check;
  LineCheck hangup_check;
  long sent_unlooked = 0;  // bytes sent since input was last looked for
};

PosixLine pl;

// Why the last open failed, in the system's words.
std::string open_error;
constexpr const char* NoKnownForm = "not a device path, fd:N, stdio, tcp:HOST:PORT or unix:PATH";

// Notes why the line cannot be opened; -1, for the descriptor that could not be had.
int open_failed(std::string reason) {
  open_error = std::move(reason);
  return -1;
}

int open_failed_errno(int e) { return open_failed(std::strerror(e)); }

bool flush_pending();

// The coarse clock (a tick of a few milliseconds) is a quarter of the cost of the fine one and
// fine enough for slices; the door reads it several times for every line it sends.
std::int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// True when the kernel is to be asked again; the look is then counted as made.
bool check_due(LineCheck& check, std::int64_t now) {
  if (!check.due && now - check.last_us < LineSliceUs) return false;
  check.due = false;
  check.last_us = now;
  return true;
}

// Gathered output that has waited a slice by `now` goes out; false when the carrier is gone.
bool flush_if_due(std::int64_t now) {
  return pl.pending.empty() || now - pl.last_flush_us < LineSliceUs || flush_pending();
}

void mark_gone() {
  if (pl.gone) return;
  pl.gone = true;
  set_idle_line_fd(-1);  // a hung-up descriptor polls readable for ever; waits must sleep
}

// Raw input and output, keeping speed, size, parity and stop bits (c_cflag) as found.
void make_raw(termios& t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(BRKINT | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IMAXBEL);
  t.c_iflag |= PARMRK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// tcsetattr(2) of the tty line, through its injection point.
int set_tty(const termios& t) {
  return fault_errno(FaultPoint::LineSettings) ? -1 : tcsetattr(pl.in_fd, TCSANOW, &t);
}

// ioctl(2) of the modem lines (TIOCMGET, TIOCMBIS, TIOCMBIC), through their injection point.
int modem_ioctl(unsigned long request, int* bits) {
  return fault_errno(FaultPoint::LineModem) ? -1 : ioctl(pl.in_fd, request, bits);
}

// Only async-signal-safe calls: it also runs when the process ends abruptly.
void put_back_tty() {
  if (pl.raw) set_tty(pl.saved);  // TCSANOW: TCSADRAIN would wait for ever on a line held by CTS
}

void apply_raw() {
  if (!pl.tty || pl.raw) return;
  termios t = pl.saved;
  make_raw(t);
  process_on_abrupt_end(put_back_tty);
  if (set_tty(t) == 0) pl.raw = true;
}

int tty_queue_limit(speed_t code) {
  for (const SpeedBps& s : TtySpeeds) {
    if (s.code == code) return std::clamp(s.bps / 40, TtyQueueLeast, LineQueueLimit);
  }
  return LineQueueLimit;
}

int set_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

// Raw and non-blocking, saving what is put back; again after a restore handed the line to a program.
// Sockets are read and written with MSG_DONTWAIT; other descriptors need O_NONBLOCK.
void take_over() {
  if (pl.socket && !pl.tcp && pl.saved_sndbuf < 0) {
    int size = 0;
    socklen_t len = sizeof size;
    if (getsockopt(pl.out_fd, SOL_SOCKET, SO_SNDBUF, &size, &len) == 0) {
      pl.saved_sndbuf = size / 2;  // the kernel reports twice what was asked for
      setsockopt(pl.out_fd, SOL_SOCKET, SO_SNDBUF, &SocketSendBuffer, sizeof SocketSendBuffer);
    }
  }
  if (!pl.socket && pl.saved_in_flags < 0) {
    pl.saved_in_flags = set_nonblocking(pl.in_fd);
    if (pl.out_fd != pl.in_fd) pl.saved_out_flags = set_nonblocking(pl.out_fd);
  }
  apply_raw();
}

// True when `in` alone reads and writes the line: the same descriptor, or `in` open for reading
// and writing on the very file that `out` writes (a terminal or socket on standard input and output).
bool one_two_way_descriptor(int in, int out) {
  if (in == out) return true;
  struct stat a {};
  struct stat b {};
  int mode = fcntl(in, F_GETFL);
  return mode >= 0 && (mode & O_ACCMODE) == O_RDWR && fstat(in, &a) == 0 && fstat(out, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void take_descriptors() {
  struct stat st {};
  pl.socket = fstat(pl.in_fd, &st) == 0 && S_ISSOCK(st.st_mode);
  int domain = 0;
  socklen_t len = sizeof domain;
  pl.tcp = pl.socket && getsockopt(pl.in_fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 &&
           (domain == AF_INET || domain == AF_INET6);
  pl.tty = isatty(pl.in_fd) == 1 && tcgetattr(pl.in_fd, &pl.saved) == 0;
  int bits = 0;
  pl.modem_lines = pl.tty && modem_ioctl(TIOCMGET, &bits) == 0;
  if (pl.tty) pl.queue_limit = tty_queue_limit(cfgetospeed(&pl.saved));
  pl.two_way = one_two_way_descriptor(pl.in_fd, pl.out_fd);
  take_over();
}

void put_back_settings() {
  put_back_tty();
  pl.raw = false;
  if (pl.saved_in_flags >= 0) fcntl(pl.in_fd, F_SETFL, pl.saved_in_flags);
  if (pl.saved_out_flags >= 0 && pl.out_fd != pl.in_fd) fcntl(pl.out_fd, F_SETFL, pl.saved_out_flags);
  pl.saved_in_flags = pl.saved_out_flags = -1;
  if (pl.saved_sndbuf >= 0) setsockopt(pl.out_fd, SOL_SOCKET, SO_SNDBUF, &pl.saved_sndbuf, sizeof pl.saved_sndbuf);
  pl.saved_sndbuf = -1;
}

// Waits for a non-blocking connect to finish; the socket, or -1.
int finish_connect(int fd, int rc) {
  int err = rc == 0 ? 0 : errno;
  if (err == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    socklen_t len = sizeof err;
    int ready = poll(&p, 1, ConnectTimeoutMs);
    if (ready != 1) {
      err = ready == 0 ? ETIMEDOUT : errno;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
      err = errno;
    }
  }
  if (err != 0) {
    close(fd);
    return open_failed_errno(err);
  }
  return fd;
}

// A non-blocking socket(2), through the line's open injection point, connected to `to`; the
// socket, or -1 with the reason kept.
int connect_socket(int family, int type, int protocol, const sockaddr* to, socklen_t size) {
  int fd =
      fault_errno(FaultPoint::LineOpen) ? -1 : socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
  if (fd < 0) return open_failed_errno(errno);
  return finish_connect(fd, connect(fd, to, size));
}

int connect_unix(std::string_view path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty()) return open_failed(NoKnownForm);
  if (path.size() >= sizeof addr.sun_path) return open_failed_errno(ENAMETOOLONG);
  std::memcpy(addr.sun_path, path.data(), path.size());
  return connect_socket(AF_UNIX, SOCK_STREAM, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

// HOST:PORT, the host possibly in brackets ([::1]:2323).
int connect_tcp(std::string_view where) {
  std::size_t colon = where.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == where.size())
    return open_failed(NoKnownForm);
  std::string host(where.substr(0, colon));
  std::string port(where.substr(colon + 1));
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) return open_failed(rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = connect_socket(a->ai_family, a->ai_socktype, a->ai_protocol, a->ai_addr, a->ai_addrlen);
  }
  freeaddrinfo(found);
  return fd;
}

// "fd:N": N must be an open descriptor.
int inherited_fd(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return open_failed(NoKnownForm);
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return open_failed(NoKnownForm);
    n = n * 10 + (c - '0');
  }
  return fcntl(n, F_GETFD) >= 0 ? n : open_failed_errno(errno);
}

// Opens the descriptors named by comdev; false when it cannot.
bool open_descriptors(std::string_view comdev, int port_number) {
  pl.owned = false;
  pl.stdio = false;
  if (comdev == "stdio") {
    pl.in_fd = 0;
    pl.out_fd = 1;
    pl.stdio = true;
  } else if (comdev.starts_with("fd:")) {
    pl.in_fd = pl.out_fd = inherited_fd(comdev.substr(3));
  } else if (comdev.starts_with("tcp:")) {
    pl.in_fd = pl.out_fd = connect_tcp(comdev.substr(4));
    pl.owned = true;
  } else if (comdev.starts_with("unix:")) {
    pl.in_fd = pl.out_fd = connect_unix(comdev.substr(5));
    pl.owned = true;
  } else if (!comdev.empty() && comdev.find('/') == std::string_view::npos) {
    pl.in_fd = pl.out_fd = open_failed(NoKnownForm);
  } else {
    std::string path = comdev.empty() ? line_device_of_port(port_number) : std::string(comdev);
    pl.in_fd = pl.out_fd = fault_errno(FaultPoint::LineOpen)
                               ? -1
                               : ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pl.in_fd < 0) open_failed_errno(errno);
    pl.owned = true;
  }
  return pl.in_fd >= 0 && (pl.stdio || fcntl(pl.out_fd, F_GETFD) >= 0);
}

bool posix_open(std::string_view comdev, int port_number) {
  open_error.clear();
  if (pl.open && comdev == pl.name) {
    take_over();
    return true;
  }
  if (pl.open) {
    telnet_end(pl.tn);
    put_back_settings();
    if (pl.owned) close(pl.in_fd);
  }
  pl = PosixLine{};
  if (!open_descriptors(comdev, port_number)) {
    pl = PosixLine{};
    return false;
  }
  pl.open = true;
  pl.name = std::string(comdev);
  // Before the tty's settings are saved: a console on the same terminal puts its own back first.
  console_line_opened(pl.in_fd);
  if (pl.out_fd != pl.in_fd) console_line_opened(pl.out_fd);
  take_descriptors();
  set_idle_line_fd(pl.in_fd);
  pl.telnet = settings.comtelnet;
  pl.utf8 = settings.comcharset_utf8;
  if (pl.telnet) {
    telnet_begin(pl.tn, pl.pending);
    flush_pending();
  }
  return true;
}

// Before the line is handed on or closed, what is pending goes out; a peer that takes
// nothing for the bound loses it.
void finish_pending() {
  constexpr int SliceMs = 10;
  int waited = 0;
  while (!pl.gone && !pl.pending.empty() && waited < ClosingFlushMs) {
    std::size_t before = pl.pending.size();
    if (!flush_pending() || pl.pending.empty()) break;
    pollfd room{pl.out_fd, POLLOUT, 0};
    // The kernel full: wait for room; held back by a tty's queue bound: a slice of sleep.
    poll(pl.kernel_full ? &room : nullptr, pl.kernel_full ? 1 : 0, SliceMs);
    waited = pl.pending.size() < before ? 0 : waited + SliceMs;
  }
  pl.pending.clear();
}

void posix_restore() {
  if (!pl.open) return;
  finish_pending();
  put_back_settings();
}

void posix_close() {
  if (!pl.open) return;
  finish_pending();
  telnet_end(pl.tn);
  put_back_settings();
  if (pl.owned) close(pl.in_fd);
  set_idle_line_fd(-1);
  pl = PosixLine{};
}

bool read_failed(long n) {
  if (n > 0) return false;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  return true;  // end of input, EIO, ECONNRESET and the like: the peer is gone
}

// What the descriptor holds, up to `max` bytes, with a tty's error marks taken out: the count
// (0 when none waits, or all were marks), or -1 when the carrier is gone.
int read_unmarked(std::uint8_t* into, int max) {
  long n = fault_errno(FaultPoint::LineRead) ? -1
           : pl.socket ? recv(pl.in_fd, into, static_cast<std::size_t>(max), MSG_DONTWAIT)
                       : read(pl.in_fd, into, static_cast<std::size_t>(max));
  if (read_failed(n)) {
    mark_gone();
    return -1;
  }
  if (n < 0) return 0;
  pl.input_check.due = true;  // more may be waiting
  int count = static_cast<int>(n);
  return pl.tty ? line_unmark(pl.marks, into, count) : count;
}

// The telnet commands taken out of `count` bytes in place (the count kept) and answered at
// once; an answer that finds the carrier gone leaves the line gone.
int telnet_take(std::uint8_t* bytes, int count) {
  std::size_t before = pl.pending.size();
  count = telnet_decode(pl.tn, bytes, count, pl.pending);
  if (pl.pending.size() != before) flush_pending();
  return count;
}

// Raw bytes, then the tty's error marks, the telnet protocol and the caller's UTF-8 taken out.
int posix_read(std::uint8_t* buffer, int max) {
  if (!pl.open || pl.gone) return -1;
  const std::int64_t now = monotonic_us();
  if (!flush_if_due(now)) return -1;
  if (max <= 0 || !check_due(pl.input_check, now)) return 0;
  pl.sent_unlooked = 0;
  std::uint8_t raw[LineChunk];
  // A UTF-8 sequence cut short in the last read gives one byte more than this read holds.
  int room = std::min(pl.utf8 ? max - 1 : max, LineChunk);
  if (room <= 0) return 0;
  std::uint8_t* into = pl.utf8 ? raw : buffer;
  int count = read_unmarked(into, room);
  if (count < 0) return -1;
  if (pl.telnet) count = telnet_take(into, count);
  return pl.utf8 ? utf8_to_cp437(pl.u8, raw, count, buffer) : count;
}

// Bytes the kernel holds that the peer has not taken; 0 where the kernel bounds them itself.
int queued_out() {
  int n = 0;
  if (pl.socket) return pl.tcp && ioctl(pl.out_fd, SIOCOUTQNSD, &n) == 0 ? n : 0;  // TCP: not yet sent
  if (pl.tty) return ioctl(pl.out_fd, TIOCOUTQ, &n) == 0 ? n : 0;
  return ioctl(pl.out_fd, FIONREAD, &n) == 0 ? n : 0;  // a pipe: bytes in it
}

// Hands the kernel what is pending, as far as it takes it; false when the carrier is gone.
bool flush_pending() {
  std::size_t sent = 0;
  pl.kernel_full = false;
  pl.last_flush_us = monotonic_us();
  while (sent < pl.pending.size() && (pl.lent || queued_out() < pl.queue_limit)) {
    std::size_t chunk = pl.pending.size() - sent;
    if (!pl.lent) chunk = std::min<std::size_t>(chunk, LineChunk);
    const char* from = pl.pending.data() + sent;
    long n = fault_errno(FaultPoint::LineWrite) ? -1
             : pl.socket                        ? send(pl.out_fd, from, chunk, MSG_DONTWAIT | MSG_NOSIGNAL)
                                                : write(pl.out_fd, from, chunk);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pl.kernel_full = true;
      break;
    }
    if (n <= 0) {
      mark_gone();
      pl.pending.clear();
      return false;
    }
    sent += static_cast<std::size_t>(n);
    pl.sent_unlooked += n;
    if (pl.sent_unlooked >= InputLookBytes) pl.input_check.due = true;
    if (static_cast<std::size_t>(n) < chunk) {  // the kernel took what it had room for
      pl.kernel_full = true;
      break;
    }
  }
  pl.pending.erase(0, sent);
  return true;
}

// Bytes become pending (escaped for telnet) while less than a chunk waits; the count taken.
// A full chunk goes to the kernel; so does what a write after a quiet spell brings.
int posix_write(const std::uint8_t* buffer, int count) {
  if (!pl.open || pl.gone) return -1;
  const std::int64_t now = monotonic_us();  // the one clock read of a write that only gathers
  const bool quiet = pl.pending.empty() && now - pl.last_flush_us >= LineSliceUs;
  constexpr auto chunk = static_cast<std::size_t>(LineChunk);
  if (pl.pending.size() >= chunk && !flush_pending()) return -1;
  int taken = 0;
  while (taken < count && pl.pending.size() < chunk) {
    int n = std::min(count - taken, LineChunk - static_cast<int>(pl.pending.size()));
    std::uint8_t translated[3 * LineChunk];
    const std::uint8_t* bytes = buffer + taken;
    int size = n;
    if (pl.utf8) {
      size = 0;
      for (int i = 0; i < n; ++i) size += cp437_to_utf8(bytes[i], translated + size);
      bytes = translated;
    }
    if (pl.telnet) {
      telnet_encode(pl.tn, bytes, size, pl.pending);
    } else {
      pl.pending.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
    taken += n;
    if (pl.pending.size() >= chunk && !flush_pending()) return -1;
  }
  return (quiet ? flush_pending() : flush_if_due(now)) ? taken : -1;
}

// A hang-up seen by poll (a pty whose master closed) before a read reports it;
// bytes that arrived before the hang-up are still read first.
bool hung_up() {
  pollfd p{pl.in_fd, POLLIN, 0};
  if (poll(&p, 1, 0) != 1 || !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
  int waiting = 0;
  return !(p.revents & POLLIN) || ioctl(pl.in_fd, FIONREAD, &waiting) != 0 || waiting == 0;
}

bool posix_carrier() {
  if (!pl.open || pl.gone) return false;
  const std::int64_t now = monotonic_us();
  if (!flush_if_due(now)) return false;
  if (host_hangup_requested() || (check_due(pl.hangup_check, now) && hung_up())) {
    mark_gone();
    return false;
  }
  int bits = 0;
  if (pl.modem_lines && modem_ioctl(TIOCMGET, &bits) == 0) return (bits & TIOCM_CAR) != 0;
  return true;
}

bool posix_cts() {
  int bits = 0;
  if (pl.open && pl.modem_lines && modem_ioctl(TIOCMGET, &bits) == 0) return (bits & TIOCM_CTS) != 0;
  return true;
}

// Standard input and output of a dropped stdio line become /dev/null, so that
// nothing else later opened can take their numbers.
void close_stdio() {
  put_back_settings();
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return;
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  close(null_fd);
}

void posix_set_dtr(bool on) {
  if (!pl.open) return;
  if (pl.modem_lines) {
    int bits = on ? (TIOCM_DTR | TIOCM_RTS) : TIOCM_DTR;
    modem_ioctl(on ? TIOCMBIS : TIOCMBIC, &bits);
    return;
  }
  if (on || pl.gone) return;
  finish_pending();  // what was sent before the hang-up still reaches the caller
  if (pl.socket) {
    shutdown(pl.in_fd, SHUT_RDWR);
    mark_gone();
  } else if (pl.stdio) {
    close_stdio();
    mark_gone();
  }
}

bool posix_is_stream() { return pl.open && (pl.stdio || !pl.tty); }  // only a tty can have a modem

// Why the last open failed, cleared by each open.
const std::string& posix_open_error() { return open_error; }

bool posix_is_stdio() { return pl.open && pl.stdio; }

int posix_flush() {
  if (!pl.open || pl.gone) return -1;
  pl.input_check.due = pl.hangup_check.due = true;  // the door waits: what comes next is looked for
  if (pl.pending.empty()) return -1;
  // Held back by the line's own bound (a tty's queue), room is no signal: the wait just sleeps.
  if (!flush_pending() || pl.pending.empty() || !pl.kernel_full) return -1;
  return pl.out_fd;
}

void posix_finish_output() {
  if (pl.open) finish_pending();
}

void posix_lend(bool lent) {
  if (!pl.open || pl.lent == lent) return;
  pl.lent = lent;
  if (pl.saved_sndbuf < 0) return;
  const int& size = lent ? pl.saved_sndbuf : SocketSendBuffer;
  setsockopt(pl.out_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

bool posix_needs_relay() { return pl.open && (pl.telnet || !pl.two_way); }

int posix_relay_read(std::uint8_t* buffer, int max) {
  if (!pl.open || pl.gone) return -1;
  int count = read_unmarked(buffer, max);
  if (count <= 0 || !pl.telnet) return count;
  pl.tn.keys = false;  // a protocol's CR LF and CR NUL are its data
  count = telnet_take(buffer, count);
  pl.tn.keys = true;
  return pl.gone ? -1 : count;
}

bool posix_relay_write(const std::uint8_t* bytes, int count) {
  if (!pl.open || pl.gone) return false;
  if (pl.telnet) {
    telnet_encode(pl.tn, bytes, count, pl.pending);
  } else {
    pl.pending.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  }
  return flush_pending();
}

std::size_t posix_held_output() { return pl.open ? pl.pending.size() : 0; }
int posix_fd() { return pl.open ? pl.in_fd : -1; }
int posix_out_fd() { return pl.open ? pl.out_fd : -1; }

constexpr LineOps PosixLineOps = {
    .open = posix_open,
    .open_error = posix_open_error,
    .close = posix_close,
    .restore = posix_restore,
    .read = posix_read,
    .write = posix_write,
    .flush = posix_flush,
    .finish_output = posix_finish_output,
    .lend = posix_lend,
    .needs_relay = posix_needs_relay,
    .relay_read = posix_relay_read,
    .relay_write = posix_relay_write,
    .held_output = posix_held_output,
    .carrier = posix_carrier,
    .cts = posix_cts,
    .set_dtr = posix_set_dtr,
    .is_stream = posix_is_stream,
    .is_stdio = posix_is_stdio,
    .fd = posix_fd,
    .out_fd = posix_out_fd,
};
const LineOps* ops = &PosixLineOps;

}  // namespace

int line_unmark(LineMarks& marks, std::uint8_t* bytes, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    std::uint8_t b = bytes[i];
    if (marks.state == 2) {  // the byte after FF 00 arrived with an error
      marks.state = 0;
      ++marks.errors;
    } else if (marks.state == 1) {
      marks.state = b == 0 ? 2 : 0;
      if (b != 0) bytes[kept++] = b;  // FF FF is FF; a stray FF before another byte is lost
    } else if (b == 0xFF) {
      marks.state = 1;
    } else {
      bytes[kept++] = b;
    }
  }
  return kept;
}

std::string line_device_of_port(int port_number) { return "/dev/ttyS" + std::to_string(port_number - 1); }

bool line_open(std::string_view comdev, int port_number) { return ops->open(comdev, port_number); }
const std::string& line_open_error() { return ops->open_error(); }
void line_close() { ops->close(); }
void line_restore() { ops->restore(); }
int line_read(std::uint8_t* buffer, int max) { return ops->read(buffer, max); }
int line_write(const std::uint8_t* buffer, int count) { return ops->write(buffer, count); }
int line_flush() { return ops->flush(); }
void line_finish_output() { ops->finish_output(); }
void line_lend(bool lent) { ops->lend(lent); }
bool line_needs_relay() { return ops->needs_relay(); }
int line_relay_read(std::uint8_t* buffer, int max) { return ops->relay_read(buffer, max); }
bool line_relay_write(const std::uint8_t* bytes, int count) { return ops->relay_write(bytes, count); }
std::size_t line_held_output() { return ops->held_output(); }
bool line_carrier() { return ops->carrier(); }
bool line_cts() { return ops->cts(); }
void line_set_dtr(bool on) { ops->set_dtr(on); }
bool line_is_stream() { return ops->is_stream(); }
bool line_is_stdio() { return ops->is_stdio(); }
int line_fd() { return ops->fd(); }
int line_out_fd() { return ops->out_fd(); }
void set_line_ops(const LineOps* new_ops) { ops = new_ops ? new_ops : &PosixLineOps; }

// The caller's line: a serial device, a descriptor the host left open, the
// standard input/output, or a socket the door connects to, named by COMDEV.
// Reads and writes never block; the serial driver polls through com_service().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Opens the line named by comdev (a device path, "fd:N", "stdio", "tcp:HOST:PORT",
// "unix:PATH"); an empty comdev means the port's device (line_device_of_port). False when it cannot
// be opened.
bool line_open(std::string_view comdev, int port_number);

// The serial device of COM port n: /dev/ttyS<n-1>.
std::string line_device_of_port(int port_number);

// Why the last line_open failed, in the system's words; empty when it gave no reason.
const std::string& line_open_error();

// Puts a tty's settings back and closes the line (safe when not open).
void line_close();

// Puts a tty's settings and the descriptors' flags back but keeps the line open,
// so that a program run for the caller can be handed it and a later line_open
// (the same line) takes it up again.
void line_restore();

// Bytes waiting are read into buffer: the count (0 when none), or -1 when the carrier is gone.
int line_read(std::uint8_t* buffer, int max);

// Offers bytes to the line: the count it took (possibly 0), or -1 when the carrier is gone.
int line_write(const std::uint8_t* buffer, int count);

// Hands the kernel what the line still holds for the caller; the descriptor to
// wait on for room (POLLOUT) while some is left, else -1. The idle waits call it.
int line_flush();

// Sends what the line still holds for the caller before the line is handed to a program,
// waiting for room within the closing bound.
void line_finish_output();

// While lent to a program (true until called with false), a socket line has the send
// buffer it was found with and the door's output goes to the kernel unbounded, in whole
// writes: the program owns the line, so the caller's Ctrl-S and Ctrl-K are not the door's.
void line_lend(bool lent);

// True when a program run for the caller cannot be given the line as it is: the line speaks
// telnet, or it is not one two-way descriptor (a host's pair of pipes). The program is then given
// one end of a relay, and the door carries the bytes (through the escaping, on a telnet line).
bool line_needs_relay();

// The relay's read: the caller's bytes with the telnet commands taken out (and answered)
// and 255 undoubled, never translated; a CR NUL of a caller not in binary loses its NUL
// only. The count (0 when none waits), or -1 when the carrier is gone.
int line_relay_read(std::uint8_t* buffer, int max);

// The relay's write: bytes for the caller, every 255 doubled, never translated; gathered
// with what the line still holds and handed on as far as the kernel takes them. False
// when the carrier is gone.
bool line_relay_write(const std::uint8_t* bytes, int count);

// Bytes the line holds for the caller that the kernel has not taken yet.
std::size_t line_held_output();

// Carrier detect; a line without modem lines has carrier until the peer closes.
bool line_carrier();

// Clear to send; true where the line cannot tell.
bool line_cts();

// Raises or drops DTR (a socket: dropping it shuts the connection down).
void line_set_dtr(bool on);

// True for a line without a modem (a socket, stdio, anything but a tty): modem commands are not sent.
bool line_is_stream();

// True when the line is standard input/output.
bool line_is_stdio();

// The descriptor of the line for poll and for handing to a child; -1 when not open.
int line_fd();

// The descriptor the line writes to (line_fd() unless standard input and output differ); -1 when not open.
int line_out_fd();

// The line seam: every function above, the POSIX line by default, an in-memory line in tests
// (see docs/layers.md, "The seams").
struct LineOps {
  bool (*open)(std::string_view comdev, int port_number);
  const std::string& (*open_error)();
  void (*close)();
  void (*restore)();
  int (*read)(std::uint8_t* buffer, int max);
  int (*write)(const std::uint8_t* buffer, int count);
  int (*flush)();
  void (*finish_output)();
  void (*lend)(bool lent);
  bool (*needs_relay)();
  int (*relay_read)(std::uint8_t* buffer, int max);
  bool (*relay_write)(const std::uint8_t* bytes, int count);
  std::size_t (*held_output)();
  bool (*carrier)();
  bool (*cts)();
  void (*set_dtr)(bool on);
  bool (*is_stream)();
  bool (*is_stdio)();
  int (*fd)();
  int (*out_fd)();
};

// Installs a line; nullptr restores the POSIX line.
void set_line_ops(const LineOps* ops);

// A tty line marks bytes received with a line error (PARMRK): FF 00 X is a byte
// with a parity or framing error or a break, dropped; FF FF is one byte FF.
struct LineMarks {
  int state = 0;   // 0 plain, 1 after FF, 2 after FF 00
  int errors = 0;  // bytes dropped for a line error
};

// Takes the marks out of `count` bytes in place (a mark may span two reads); the count kept.
int line_unmark(LineMarks& marks, std::uint8_t* bytes, int count);

// The local console: the kit's standard output and the local keyboard.
//
// The sysop console is the terminal on standard input/output when that is a tty
// and the caller's line is not stdio; otherwise the door runs headless. A sysop
// console shows the local screen's cells (platform/screen.h), drawn when the kit
// waits or polls; a headless door whose standard output is a pipe or a file
// gets there every byte the kit writes to its standard output (the record),
// gathered and handed on when the kit waits or polls.
// Local keys come from the terminal in raw mode (no echo, no signals): plain
// bytes as they are, extended keys as 0 followed by the BIOS scan code.
#pragma once

#include <cstdint>
#include <string_view>

// Decides between sysop console and headless; puts a console tty in raw mode.
// `line_is_stdio`: the caller's line is standard input/output.
void console_open(bool line_is_stdio);

// The caller's line was opened on `fd`. When that is the file or terminal of
// standard input or output, the console leaves it to the line: headless, its
// settings put back for the line to take, nothing written to standard output.
void console_line_opened(int fd);

// Puts the terminal's settings back (safe to call more than once).
void console_close();

// Hands the terminal to a program run in the foreground (the sysop's shell): its
// settings put back as they were before the door. console_resume takes it back.
void console_suspend();
void console_resume();

// Text for the terminal while it is handed over (after console_suspend): written on the terminal
// itself, outside the door's screen, or to the console's record when there is no terminal.
void console_show_suspended(std::string_view text);

// Writes bytes of the kit's standard output stream; false on an I/O error.
bool console_write(std::string_view bytes);

// True when a local key waits.
bool console_key_ready();

// The next local key byte (0 then the scan code for an extended key); 0xFF when none waits.
std::uint8_t console_read_key();

// True when there is no sysop console (no local key is ever pressed).
bool console_headless();

// Why the terminal on standard input/output cannot be the sysop's console (no terminal description
// fits it); empty when it is the console, or when there is no such terminal.
std::string_view console_terminal_error();

// The descriptor local keys arrive on, for poll; -1 when headless.
int console_key_fd();

// True when local keys may come with no descriptor to wait on (the in-memory console of the tests): a loop
// that sleeps in poll must then look for them every pass.
bool console_keys_unpollable();

// Keys for a program running in a window: the bytes as the terminal sent them, undecoded
// (up to max; 0 when none wait).
int console_read_raw_keys(char* buffer, int max);

// While a program runs in a window (true until called with false), the terminal's keys are read
// as they come, without the keypad decoding: set once for the whole run.
void console_raw_keys(bool raw);

// The sysop terminal's row count; 0 when headless.
int console_rows();

// Brings the changed cells of the local screen to the terminal, and hands on the record
// gathered so far. `waiting`: the kit waits (always drawn); otherwise it polls (drawn when
// the last drawing is a moment old).
void console_present(bool waiting);

// The console seam: every function above, the terminal by default, an in-memory console in tests
// (see docs/layers.md, "The seams").
struct ConsoleOps {
  void (*open)(bool line_is_stdio);
  void (*line_opened)(int fd);
  void (*close)();
  void (*suspend)();
  void (*resume)();
  void (*show_suspended)(std::string_view text);
  bool (*write)(std::string_view bytes);
  bool (*key_ready)();
  std::uint8_t (*read_key)();
  bool (*headless)();
  std::string_view (*terminal_error)();
  int (*key_fd)();
  bool (*keys_unpollable)();
  int (*read_raw_keys)(char* buffer, int max);
  void (*raw_keys)(bool raw);
  int (*rows)();
  void (*present)(bool waiting);
};

// Installs a console; nullptr restores the terminal.
void set_console_ops(const ConsoleOps* ops);

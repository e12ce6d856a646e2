// Running programs: starting a child the way the door hands one its
// descriptors, and the windowed run of a child on a pseudo-terminal.
//
// Every child starts in a process group of its own (the foreground one of the
// terminal it is given, when asked), with default signal
// dispositions and an empty signal mask (whatever the door ignores or blocks
// is not passed on), with the descriptors it is given as 0, 1, 2 and 3 and no
// others. When it gets the caller's line as descriptor 3, its environment says
// so with COMDEV=fd:3.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ChildSetup {
  std::string program;            // a host path, a DOS name (with '\' or a drive), or a name on PATH
  std::vector<std::string> args;  // the arguments after the program's name
  int stdio_fd = -1;              // becomes standard input, output and error
  bool controlling_tty = false;   // stdio_fd is a terminal: the child leads a new session on it
  bool foreground = false;        // the child's group takes the terminal on its standard input
  int line_fd = -1;               // becomes descriptor 3 with COMDEV=fd:3; -1: none, COMDEV removed
};

// A command tail split into a program's arguments: words between blanks (a tab or any other
// control byte counts as one), never read by a shell.
std::vector<std::string> exec_split_words(std::string_view tail);

// Runs the child with the sysop's terminal lent to it (its foreground, when setup.foreground)
// and waits for it: its 16-bit result, or -1 with *error set when it could not start. `banner`
// is written on the terminal first, once the door's screen is put away. The terminal is the
// door's again afterwards.
int exec_on_console(const ChildSetup& setup, int* error, std::string_view banner = {});

// Makes `group` the foreground process group of the terminal `fd`, without the stop a
// background group gets for asking.
void exec_foreground(int fd, int group);

// The 16-bit result of a child's end: the exit code, or 0x100 plus the signal that ended it.
std::uint16_t exec_result(int wait_status);

// The result of a program that could not be started: a non-zero low byte, the DOS error code.
std::uint16_t exec_start_failure(int error);

// What a run of a child that has the caller's line hands back to its caller while the child runs.
struct PtyRunHooks {
  void (*output)(std::string_view bytes);  // the child's console output, as it arrives
  // Asked once a second (nullptr: never): true when the child's time is spent; its group is then
  // ended as at a hang-up.
  bool (*time_spent)();
  bool pass_keys;  // local keys go to the child's pty
};

// Runs the child on a new pseudo-terminal of `rows` x `cols` as its console and controlling
// terminal, with the caller's line (when open) as descriptor 3, until it ends. Its output is
// drained as it comes and handed to the hooks, local keys are written to it, and the line is
// watched for a hang-up without being read: then the child's group gets SIGHUP, SIGTERM and
// SIGKILL a few seconds apart, whether or not the child itself has ended, until no process of
// the group is left. Returns the 16-bit result.
std::uint16_t exec_in_pty(const ChildSetup& setup, int rows, int cols, const PtyRunHooks& hooks);

// Runs the child on the descriptors of `setup` with the caller's line (when open) handed over as
// exec_in_pty hands it, and watched for a hang-up the same way, until it ends; the 16-bit result.
// *error is the errno of a child that could not start (0 when it ran).
std::uint16_t exec_with_line(const ChildSetup& setup, int* error);

// The caller's line goes to a child as it is when it is one two-way descriptor (a socket, a tty,
// a terminal on standard input and output); otherwise (two pipes, or a line that speaks telnet)
// the child's descriptor 3 is one end of a socket pair that the door relays to and from the line.

// Seconds between the signals that end a child whose caller hung up.
constexpr int HangUpSignalGapSeconds = 3;

// The seam of running programs: the three runs and the hand-over of the terminal above, the POSIX
// processes by default; a test puts a stand-in in their place to see what would run, and when, with
// no process started (see docs/layers.md, "The seams").
struct ExecOps {
  void (*foreground)(int fd, int group);
  int (*on_console)(const ChildSetup& setup, int* error, std::string_view banner);
  std::uint16_t (*in_pty)(const ChildSetup& setup, int rows, int cols, const PtyRunHooks& hooks);
  std::uint16_t (*with_line)(const ChildSetup& setup, int* error);
};

// Installs a way of running programs; nullptr restores the POSIX processes.
void set_exec_ops(const ExecOps* ops);

// The process: environment, exit, and the traps that turn a crash into the
// kit's run-time error report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The exit code of every end through the fatal path.
constexpr int FatalExitCode = 99;

// The run-time error code of an allocation that cannot be met (heap overflow).
constexpr int RuntimeHeapOverflow = 203;

// Opens /dev/null on each of descriptors 0, 1 and 2 that the host left closed, so that no file
// the program opens later takes a standard stream's number (its record would be written into it).
// The first thing the program does.
void process_fill_standard_streams();

// The value of an environment variable; empty when unset.
std::string env_get(std::string_view name);

// Ends the process with an exit code (the console and the line are put back first by the caller).
[[noreturn]] void process_exit(int code);

// A run-time error: code and the failing code address relative to the load address.
using RuntimeErrorHandler = void (*)(int code, std::uint32_t address);

// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), allocation failure and
// std::terminate call the handler once; SIGINT and SIGQUIT are ignored, SIGPIPE
// is ignored, SIGHUP and SIGTERM mark the carrier lost. A second trap while the handler
// runs ends the process with exit code 99. A second SIGTERM puts the terminals back (see
// process_on_abrupt_end) and ends the process by the signal.
// Codes: 216 memory fault (SIGSEGV, SIGBUS, SIGILL), 200 division by zero, 215 integer
// overflow, 205/206 floating-point overflow/underflow, 207 other floating-point faults,
// 203 allocation failure (heap overflow), 217 abort and std::terminate.
void install_runtime_traps(RuntimeErrorHandler handler);

// A code address relative to the program's load address, as the run-time error report shows it
// (for an I/O error that the kit reports as a run-time error at the place it happened).
std::uint32_t code_address(const void* pc);

// Registers a routine that puts a terminal's settings back when the process ends
// without its orderly close: a second fault inside the fatal path, or a second SIGTERM
// (after which the process still ends by that signal). It runs in a signal
// handler, so it may only make async-signal-safe calls (tcsetattr, fcntl).
void process_on_abrupt_end(void (*put_back)());

// True once a SIGHUP has arrived that was not the sysop console's alone.
bool hangup_received();

// True once the host has asked the door to end the call: a SIGHUP or a SIGTERM, both a
// lost carrier. (A second SIGTERM ends the process by the signal.)
bool host_hangup_requested();

// Registers the check a SIGHUP asks first: true when the hang-up was the sysop console
// going away while the caller's line lives (the door then goes on headless). It runs in
// the signal handler, so it may only make async-signal-safe calls (poll).
void process_on_hangup(bool (*console_alone)());

// The process seam: the end of the process and the host's hang-up above, the POSIX process by
// default; a test puts a stand-in in their place to have the host end the call without a signal, or
// to see an exit (see docs/layers.md, "The seams"). The fatal-signal traps, the standard streams and the
// environment are the process's own and are not replaced.
struct ProcessOps {
  void (*exit)(int code);  // should not return: process_exit ends the process if it does
  bool (*hangup_received)();
  bool (*host_hangup_requested)();
};

// Installs a process stand-in; nullptr restores the POSIX process.
void set_process_ops(const ProcessOps* ops);

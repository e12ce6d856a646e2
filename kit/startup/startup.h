// Start-up: the program's initialisation order, the command line, and kit_start.
//
// What goes wrong here is the host's set-up, not the caller: a bad command line,
// a setting too long, a host file or the line that cannot be opened all end in
// the fatal path and do not return.
#pragma once

#include <string_view>

// The program's own name and version, for its answers to --help and --version.
struct ProgramInfo {
  std::string_view name;
  std::string_view version;
};

// A command line of only --help or --version: the usage or the version on standard
// output, and true, before anything else runs. Every other command line: false.
bool answer_info_request(int argc, char** argv, const ProgramInfo& program);

// Registers the hooks by which the lower layers reach the higher ones: the console the sysop's keys,
// the status line, the chat poll, request translation and help; the DOS layer and the host's files
// the local screen, the caller's line, the output's line end, macros, the caller's output and log,
// the local keyboard and the host's default colour (program_init does it after reading the settings).
void install_kit_hooks();

// Runs the initialisation order up to init_kit_state (settings, hooks, console and screen,
// diagnostics, run-time traps, DOS retries, utilities, state and command line, rings).
void program_init(int argc, char** argv);

// Every record of the kit back at its defaults, as a fresh process has them (the tests' fresh kit;
// reset_door_state adds the door's own).
void reset_kit_state();

// The state before anything is read: versions, blank host records, a local call not logged off,
// the command line and the environment's settings. Reads no file.
void init_kit_state(int argc, char** argv);
// Fewer than two parameters give the usage and the fatal path. Reads PCBOARD.SYS, PCBOARD.DAT, the
// driver line and the user record (or makes up a local call), opens the line, checks the carrier,
// opens status line and capture, and cuts the time to the event.
void kit_start();
// The made-up call of the local sysop: mode K, 120 minutes, the host's configuration and user record.
void start_local();
// BIOS mode unless the control file's first line begins with I or H on a modem call; the control
// file NONE is not read, one that cannot be opened is fatal. Sets start_dir.
void read_driver_line();

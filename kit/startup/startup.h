// Start-up: the program's initialisation order, the command line, and kit_start.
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

// Registers the hooks by which the console reaches the sysop's keys, the status line, the chat
// poll, request translation and help (program_init does it first).
void install_kit_hooks();

// Runs the initialisation order up to init_kit_state (screen, diagnostics, DOS retries,
// utilities, state and command line, message header, rings).
void program_init(int argc, char** argv);

void init_kit_state(int argc, char** argv);
void kit_start();
void start_local();
void read_driver_line();

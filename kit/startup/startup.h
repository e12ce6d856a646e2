// Start-up: the program's initialisation order, the command line, and kit_start.
#pragma once

// Runs the initialisation order up to init_kit_state (screen, diagnostics, DOS retries,
// utilities, state and command line, message header, rings).
void program_init(int argc, char** argv);

void init_kit_state(int argc, char** argv);
void kit_start();
void start_local();
void read_driver_line();

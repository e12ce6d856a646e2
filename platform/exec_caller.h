// Running a program for the caller: the command processor started with the
// caller's line handed over as descriptor 3 while the door leaves it alone.
#pragma once

#include <string_view>

// Runs the command processor `program` names (found as lookup_command_processor finds it) with
// `parameters` split at blanks into its arguments: no text of them is ever read by a shell. The
// caller's line (when open), handed over as a windowed run hands it (platform/exec), is the
// child's descriptor 3 with COMDEV=fd:3 in its environment; its standard input, output and error
// are the sysop's terminal, or /dev/null when the door is headless. The child starts in a process
// group of its own with default signal dispositions. Waits for its end: the exit code in the low
// byte; a child ended by a signal gives 100h plus the signal; one that cannot start gives 127.
int run_for_caller(std::string_view program, std::string_view parameters);

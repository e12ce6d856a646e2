// Programs run for the caller.
#pragma once

#include <string_view>

// Runs the command (the sysop's text, macros expanded) followed by the caller's words exactly as typed
// through the command processor named by COMSPEC with the serial driver closed around it, then shows
// the program's result report.
void run_command(std::string_view command, std::string_view caller_words = {});

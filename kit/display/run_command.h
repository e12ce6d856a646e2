// Programs run for the caller.
#pragma once

#include <string_view>

// Runs the command (macros expanded) through the command processor named by COMSPEC with the
// serial driver closed around it, then shows the program's result report.
void run_command(std::string_view command);

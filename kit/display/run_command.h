// Programs run for the caller, and the report they leave behind.
#pragma once

#include <string_view>

// Runs the command (macros expanded) through the command processor named by COMSPEC with the
// serial driver closed around it, then shows the program's result report.
void run_command(std::string_view command);

// Shows the result report (resume_file) a program left, with a bell, and deletes it.
void show_results();

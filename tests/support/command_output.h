// What a shell command prints, for tests that drive outside tools (tmux, rz, the shell).
#pragma once

#include <string>

// Runs a shell command; its standard output (empty when it cannot be started). `status`, when given,
// gets what pclose says of the command (-1 when it could not be started).
std::string command_output(const std::string& command, int* status = nullptr);

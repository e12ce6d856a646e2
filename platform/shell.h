// The sysop's command shell: the command processor run in the foreground on
// the sysop's terminal while the door waits for it.
#pragma once

#include <string_view>

// Leaves the console to the command processor `dos_program` names (found as
// lookup_command_processor finds it; run with no arguments), waits
// for it to end and takes the console back. `banner` is shown on the terminal's own
// screen first, after an empty line, once the door's screen has been put away (a
// terminal's alternate screen would hide it). False when it could not be started.
bool shell_run(std::string_view dos_program, std::string_view banner);

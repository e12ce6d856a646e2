// The return to the host: logoff bookkeeping, write-back, hang-up and exit code 0.
#pragma once

#include <cstdint>

// Every normal end of the program: after logoff the end-of-call bookkeeping and the hang-up, then
// the user record and PCBOARD.SYS written back, the line closed, exit code 0. Does not return.
[[noreturn]] void return_to_host(bool show_banner);
// The day's minutes, the goodbye screen (not after Q), the "Minutes Used" and "Off" lines, the event
// hand-over and the host's exit request.
void process_logoff();
void report_minutes_used(std::int16_t minutes);  // "Minutes Used: n" shown and logged, and the "Off" lines

// The return to the host: logoff bookkeeping, write-back, hang-up and exit code 0.
#pragma once

#include <cstdint>

[[noreturn]] void return_to_host(bool show_banner);
void process_logoff();
void report_minutes_used(std::int16_t minutes);

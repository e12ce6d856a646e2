// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/startup/shutdown.h"

[[noreturn]] void return_to_host(bool show_banner) { std::abort(); }
void process_logoff() {}
void report_minutes_used(std::int16_t minutes) {}

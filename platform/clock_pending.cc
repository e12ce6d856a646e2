// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/clock.h"

LocalTime clock_now() { return {}; }
void idle_wait(int max_ms) {}
void set_clock_ops(const ClockOps* ops) {}
void set_idle_line_fd(int fd) {}

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/memory/memory_clock.h"

void memory_clock_install(const LocalTime& t) {}
void memory_clock_set(const LocalTime& t) {}
void memory_clock_advance_ms(long ms) {}
long memory_clock_waited_ms() { return {}; }

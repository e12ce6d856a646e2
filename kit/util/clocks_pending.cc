// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/util/clocks.h"

std::int32_t seconds_now() { return {}; }
std::int32_t milliseconds_now() { return {}; }
std::int16_t minutes_now() { return {}; }
void delay_ms(std::int32_t n) {}
void give_up_time() {}
void detect_multitasker() {}

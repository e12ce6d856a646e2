// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/console/time_limits.h"

std::int16_t minutes_used() { return {}; }
std::int16_t minutes_remaining() { return {}; }
std::int16_t minutes_to_event() { return {}; }
bool check_event(bool limit_mode) { return {}; }
void check_time_limit() {}
void show_time_prefix(bool with_used) {}
void credit_seconds(std::int32_t seconds) {}
std::uint16_t kbytes_left() { return {}; }
void set_activity_letter(char letter) {}

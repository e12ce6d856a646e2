// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/console/key_input.h"

std::uint8_t get_key() { return {}; }
void edit_line(ShortString& buffer, std::int16_t max_length, bool echo) {}
void get_line(ShortString& buffer, std::int16_t max_length) {}
void filter_input_char(std::uint8_t& c) {}
void keyboard_time_expired() {}
void check_disconnect_warning() {}
void disconnect_warning(std::int16_t minutes) {}
void interrupt_output() {}

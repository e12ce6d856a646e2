// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/console/local_screen.h"

bool local_key_pressed() { return {}; }
std::uint8_t local_read_key() { return {}; }
std::uint8_t where_x() { return {}; }
std::uint8_t where_y() { return {}; }
void local_ansi(std::string_view text) {}
void local_write(std::string_view text) {}
void local_write_line(std::string_view text) {}
void save_attribute() {}

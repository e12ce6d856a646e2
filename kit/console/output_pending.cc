// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/console/output.h"

void put_text(std::string_view text) {}
void put_char(char c) {}
void new_line() {}
void show_plain(std::string_view text) {}
void show_plain_line(std::string_view text) {}
void show_text(std::string_view text) {}
void show_line(std::string_view text) {}
void bell() {}
void put_spaces(std::uint8_t n) {}
void put_space() {}
void erase_line(std::int16_t extra) {}

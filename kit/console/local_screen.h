// The local screen and keyboard as the kit uses them: the local keys, the
// cursor column, and the device behind the kit's standard output.
#pragma once

#include <cstdint>
#include <string_view>

bool local_key_pressed();
std::uint8_t local_read_key();  // an extended key gives 0, then its scan code

// The cursor column and row within the window, counted from 1.
std::uint8_t where_x();
std::uint8_t where_y();

// The device function behind standard output: interprets ANSI for the local screen.
void local_ansi(std::string_view text);

// Writes to the local console's standard output only (usage text, fatal heading).
void local_write(std::string_view text);
void local_write_line(std::string_view text);  // text, then CR LF

// saved_attribute := the local screen's present text attribute (the @X00 code).
void save_attribute();

// The local screen's text colour := white (15) on black (0).
void normal_colours();

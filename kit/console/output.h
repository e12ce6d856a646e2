// The output pipeline: every character the system shows goes through put_text,
// which sends it to the caller, the capture file, the printer and the local
// screen, in that order, and polls the local keyboard once on the way.
#pragma once

#include <cstdint>
#include <string_view>

void put_text(std::string_view text);  // at most 255 characters
void put_char(char c);
void new_line();                       // room, carrier, CR, LF, line_counter + 1
void show_plain(std::string_view text);
void show_plain_line(std::string_view text);
void show_text(std::string_view text);  // macros expanded
void show_line(std::string_view text);
void bell();
void put_spaces(std::uint8_t n);
void put_space();
void erase_line(std::int16_t extra);

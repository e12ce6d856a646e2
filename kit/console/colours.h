// Colour words and @X attribute codes as ANSI SGR sequences for callers with colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/short_string.h"

struct ColourState {
  ShortString current_colour;         // last colour sequence built (30)
  ShortString colour_default;         // entry 0 of ColourWords, the host's default colour (12)
};

extern ColourState colours;

// The PC colour of each ANSI colour 0..7 (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Sets current_colour to ESC [ code m for a caller with colour, else empty; returns it.
ShortString colour_sequence(std::string_view code);
ShortString colour_word(int n);  // entry n (0..8) of ColourWords
ShortString colour_red();
ShortString colour_green();
ShortString colour_yellow();
ShortString colour_blue();
ShortString colour_magenta();
ShortString colour_cyan();
ShortString colour_white();
ShortString colour_gray();
void default_colour();  // put_text of colour_word(0)
// The sequence for the attribute in characters 3 and 4 of an @X code.
ShortString attribute_sequence(std::string_view code);
// The same as a view, without a whole text's copy: valid until current_colour next changes.
std::string_view attribute_sequence_text(std::string_view code);
void clear_to_eol();

// Entry 0 of ColourWords := the host's default colour (read from PCBOARD.DAT).
void set_default_colour_code(std::string_view code);

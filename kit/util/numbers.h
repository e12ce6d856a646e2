// Number to text and text to number with the kit's tolerance: texts that are
// not numbers read as 0, and only the digits of a configuration text count.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/short_string.h"

// Decimal with all its digits, a leading '-' for negatives.
ShortString int_to_text(std::int16_t n);
ShortString word_to_text(std::uint16_t n);
ShortString long_to_text(std::int32_t n);
// Four upper-case hexadecimal digits.
ShortString hex_word(std::uint16_t n);

// Fixed-point text rounded to `decimals`, blank-padded on the left to at least `width` (capacity 20).
ShortString real_to_text(double value, std::int16_t width, std::int16_t decimals);

// Leading blanks skipped; the rest must be one complete decimal number, else 0.
double text_to_real(std::string_view text);

// The digits of a text read as a decimal number, every other character dropped; 0 without digits or beyond 31 bits.
std::int32_t digits_to_long(std::string_view text);
std::int16_t digits_to_int(std::string_view text);
std::uint16_t digits_to_word(std::string_view text);

// A byte count held as an MBF double (8 bytes), divided by 1024, as text with "k".
ShortString kbytes_text(const std::uint8_t* mbf_double);

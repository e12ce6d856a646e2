// Text operations on ShortStrings with the kit's rules: codes up to 32 count as
// blanks when trimming, and upper-casing changes a..z only.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/short_string.h"

// Removes trailing characters with codes of 32 or less.
void trim_right(ShortString& s);

// Removes leading characters with codes of 32 or less.
void trim_left(ShortString& s);

// Changes a..z to A..Z; every other byte stays.
void upcase_text(ShortString& s);

// Exactly `width` characters (at most 80): padded with blanks or cut; empty for a width of 0 or less.
ShortString pad_to(std::string_view text, std::int16_t width);

// Replaces the first occurrence of old_text, searching from the start each time, at most 10 times.
void replace_all(ShortString& s, std::string_view old_text, std::string_view new_text);

// Position (from 1) of the first c in text; 0 when absent.
std::int16_t char_pos(char c, std::string_view text);

// Thousands commas in a run of digits, optionally ending in "k".
ShortString insert_commas(std::string_view text);

// s := s + insert_commas(text), cut at `capacity`, without a whole text in between.
void add_commas(ShortString& s, std::string_view text, int capacity = MaxText);

// The text with each control byte written as a caret and a character (ESC as "^[", form feed as "^L",
// DEL as "^?"), for a log that must show what a text held without acting on it; cut at 255.
ShortString visible_controls(std::string_view text);

// True when the low bytes of a and b share a set bit.
bool bits_set(std::uint16_t a, std::uint16_t b);

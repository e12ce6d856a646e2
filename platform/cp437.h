// Code page 437, the character set of the kit's texts, beside Unicode: the
// glyph of every byte, and the translation of a UTF-8 caller's line both ways.
#pragma once

#include <cstdint>

// The Unicode code point each byte shows as on a PC screen (the control bytes as their glyphs).
extern const char32_t Cp437Unicode[256];

// The glyph the local screen draws for a byte: the table's, with 0x00 as a blank.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte of a code point among the upper half (128..255); '?' when there is none.
std::uint8_t cp437_from_unicode(char32_t code);

// The UTF-8 form of a byte for a caller's terminal: bytes below 128 (controls and
// ASCII) as they are, the rest as their glyph. Writes at most 3 bytes; their count.
int cp437_to_utf8(std::uint8_t b, std::uint8_t out[3]);

// A UTF-8 decoder for the caller's bytes; a sequence may span reads.
struct Utf8Decoder {
  char32_t code = 0;      // the code point being collected
  char32_t least = 0;     // the smallest code point its length may carry (shorter forms are overlong)
  std::uint8_t need = 0;  // continuation bytes still to come
};

// Turns count UTF-8 bytes into code page 437 at out, which has room for count + 1
// (a sequence cut short by the first byte gives a '?' before it); the count written.
// Invalid, overlong, surrogate and truncated forms, and characters without a byte, are '?'.
int utf8_to_cp437(Utf8Decoder& d, const std::uint8_t* in, int count, std::uint8_t* out);

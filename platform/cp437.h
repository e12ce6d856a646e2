// Code page 437: the Unicode character each byte of the PC's character set
// shows, the control range included (0x01..0x1F are the smileys, card suits,
// arrows and the like; 0x00 shows as a blank).
#pragma once

#include <cstdint>

// The Unicode code point the byte shows as.
char32_t cp437_to_unicode(std::uint8_t byte);

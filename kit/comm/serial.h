// The serial driver: the caller's line in direct mode (two 3000-byte rings, the
// pause byte, Ctrl-K and the 2700/2400 thresholds) or in BIOS mode.
#pragma once

#include <cstdint>
#include <string_view>

void com_open();
void com_close();
void com_send(std::string_view text);
bool com_char_ready();
std::uint8_t com_read_char();
bool com_carrier();
void com_drain();
void com_wait_room();
// After a program had the line: what the caller sent meanwhile, and what still comes until the line
// has settled (quiet for half a second, five seconds at most), is dropped unread.
void com_discard_input();
void com_lower_dtr();
void com_raise_dtr();
void com_cancel_output();

// The interrupt service step: moves what the line has into the receive ring and
// what the transmit ring holds onto the line, without blocking.
void com_service();

// The serial driver: the caller's line in direct mode (two 3000-byte rings, the
// pause byte, Ctrl-K and the 2700/2400 thresholds) or in BIOS mode.
//
// Nothing here calls back into the kit above: the driver only moves bytes and
// waits. Every wait is bounded: a minute without a byte leaving drops what is
// queued and makes the carrier read as lost. Without a port (a local call, port
// 0) every operation does nothing and the carrier reads as lost.
#pragma once

#include <cstdint>
#include <string_view>

// The key value for "carrier gone or call ended".
constexpr std::uint8_t NoCarrierCode = 227;

// Finds the port and opens the caller's line; direct mode unless the driver line asked for BIOS.
// A line that cannot be opened is fatal (does not return).
void com_open();
// Sends what is queued, gives the line back its settings and falls back to BIOS mode; may run twice.
void com_close();
// Queues at most 255 bytes, first waiting for room above 2700; a Ctrl-S from the caller now pauses.
void com_send(std::string_view text);
// Runs a service step; true when a received byte waits.
bool com_char_ready();
// Waits for a received byte (high bit stripped when asked); 227 without a port or carrier.
std::uint8_t com_read_char();
// The line's carrier; false after a stall.
bool com_carrier();
// Waits until the transmit ring and the line's own buffer have gone out.
void com_drain();
// Waits until at most 2400 bytes are queued.
void com_wait_room();
// After a program had the line: what the caller sent meanwhile, and what still comes until the line
// has settled (quiet for half a second, five seconds at most), is dropped unread.
void com_discard_input();
// DTR of a modem line; lowered on a socket or the standard streams, the line is shut (hung up).
void com_lower_dtr();
void com_raise_dtr();
// The caller's Ctrl-K: both rings, the type-ahead and input_line emptied, line_counter set to
// AbortRequested, which put_text acknowledges with "^K".
void com_cancel_output();

// The interrupt service step: moves what the line has into the receive ring and
// what the transmit ring holds onto the line, without blocking.
void com_service();

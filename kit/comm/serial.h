// The serial driver: the caller's line in direct mode (two 3000-byte rings, the
// pause byte, Ctrl-K and the 2700/2400 thresholds) or in BIOS mode.
//
// Nothing here calls back into the kit above or writes the console's state: the
// driver only moves bytes and waits, and reports the caller's Ctrl-K for the
// console to take (com_take_ctrl_k). The calls that run a service step, and so
// may take in a Ctrl-K, are com_send, com_char_ready, com_read_char, com_drain,
// com_wait_room, com_close and com_service. Every wait is bounded: a minute
// without a byte leaving drops what is queued and makes the carrier read as
// lost. Without a port (a local call, port 0) every operation does nothing and
// the carrier reads as lost.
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
// Empties both rings: what is queued for the caller and what the caller typed ahead are dropped.
// A Ctrl-K from the caller does this as it comes in (the rest of the line after it is kept) and is
// reported to com_take_ctrl_k; the console does the rest (cancel_output).
void com_cancel_output();
// True once for each run of service steps in which the caller pressed Ctrl-K; the report is
// cleared. The console takes it after every call that may have run a service step.
bool com_take_ctrl_k();

// The interrupt service step: moves what the line has into the receive ring and
// what the transmit ring holds onto the line, without blocking.
void com_service();

// What the serial driver's files share: the rings, the mode tests and the
// thresholds. Not for use outside kit/comm.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/comm/serial_state.h"


// Above this many queued bytes com_send first waits for room ...
constexpr std::int16_t ComSendWaitAbove = 2700;
// ... down to this many.
constexpr std::int16_t ComRoomLevel = 2400;

void ring_empty(ComRing& ring);
// Appends a byte; false (the byte lost) when the ring is full.
bool ring_put(ComRing& ring, std::uint8_t b);

// Queues as many of the bytes as the ring has room for, in order; the rest are lost.
void ring_put_bytes(ComRing& ring, std::string_view bytes);
// Takes the oldest byte; the ring must not be empty.
std::uint8_t ring_get(ComRing& ring);

// A port was found at set-up and its line is open.
bool com_has_port();
// The direct (interrupt) driver is in place.
bool com_direct();
// BIOS mode's poll: bytes the line has go into the receive ring unchanged.
void com_bios_poll();

// The serial driver's state: the port, its mode and the two rings, and the
// caller's bytes the key decoder has not yet made a key of.
#pragma once

#include <cstdint>

#include "kit/util/short_string.h"

constexpr int ComRingSize = 3000;

// One serial ring: 3000 bytes, positions wrap, count 0..3000.
struct ComRing {
  std::uint8_t data[ComRingSize] = {};
  std::int16_t write_pos = 0;
  std::int16_t read_pos = 0;
  std::int16_t count = 0;
};

struct SerialState {
  std::uint16_t com_base = 0xFFFF;    // UART base, 0xFFFF until set up
  std::uint16_t com_irq = 0xFFFF;
  bool use_bios = true;               // BIOS mode; false = direct (interrupt) mode
  bool port_open = false;             // the line is open
  bool com_set_up = false;            // com_open has run: from then on a missing carrier is a caller gone
  std::uint8_t pause_char = 19;       // the byte that pauses output
  bool paused = false;                // output held by the pause byte
  bool ctrl_k_pressed = false;        // the caller's Ctrl-K came in, not yet taken by com_take_ctrl_k
  ComRing rx;
  ComRing tx;
  bool com_installed = false;         // direct mode is open (the service routine is in place)
  bool com_fifo = false;              // the 16550 receive FIFO is in use (NO16550 not ON)
  bool line_stalled = false;          // output could not leave for too long: the carrier counts as lost
  ShortString caller_sequence;        // the caller's key sequence begun with ESC, not yet whole
  std::int32_t caller_sequence_ms = 0;  // when its ESC came (milliseconds since midnight)
};

extern SerialState serial;

// The serial tests' fixture: a kit on the in-memory line with the port
// settings cleared, and helpers to open a port and read what the caller sent.
#pragma once

#include <cstdlib>
#include <string>

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "tests/support/kit_test.h"

class ComTest : public KitTest {
 protected:
  // Opens COM<port> for a modem call, in direct mode or BIOS mode.
  void open_port(bool direct, int port = 1) { open_memory_line(direct, port); }

  // Every byte the driver hands on as received, as com_read_char returns them.
  std::string received() {
    std::string got;
    while (com_char_ready()) got += static_cast<char>(com_read_char());
    return got;
  }

  // The bytes waiting in a ring, oldest first.
  static std::string ring_text(const ComRing& r) {
    std::string out;
    for (int i = 0; i < r.count; ++i) out += static_cast<char>(r.data[(r.read_pos + i) % ComRingSize]);
    return out;
  }
};

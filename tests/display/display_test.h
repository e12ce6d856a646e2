// The display tests' bench: a modem caller on the in-memory line (what the
// caller receives is memory_line.from_door), answers typed at the local
// keyboard, a 23-line page and plenty of time, and the scratch folder as the
// door's current directory, where the display files are written.
#pragma once

#include <string>

#include "kit/comm/serial.h"
#include "kit/console/output.h"
#include "kit/display/display_file.h"
#include "kit/host/call_state.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "tests/support/kit_test.h"

class DisplayTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    local_call();  // no time prefix before the More prompt
    set_record_word(call.exchange.bytes, ExLoginMinute, 14 * 60);
    call.user.bytes[UsPageLength] = 23;
    call.security_level = 10;
    set_text(call.first_name, "JOHN");
    open_memory_line(false);
    output.line_counter = 1;
  }

  // What the caller has received since the last call, and forgets it.
  static std::string caller() {
    std::string got = memory_line.from_door;
    memory_line.from_door.clear();
    return got;
  }

  // Writes the file SCREEN, shows it in the mode and returns what the caller received.
  std::string shown(const std::string& bytes, std::int16_t mode = 1) {
    write_file("SCREEN", bytes);
    caller();
    display_file("SCREEN", mode);
    return caller();
  }
};

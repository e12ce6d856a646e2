// Fuzzes macro expansion: the fuzz bytes are the text, and their first bytes also become
// the caller's first name and city, so that values holding macro names are scanned again.
// Every expansion must end within the limits and leave a text of at most 255 characters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/console/macros.h"
#include "kit/dos/dos_calls.h"
#include "kit/startup/door_state.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"

namespace {

// A fresh kit on the in-memory platform: a local call that shows output on the local screen.
void reset_kit(std::uint8_t flags) {
  memory_clock_install(LocalTime{1991, 11, 28, 14, 5, 0, 0});
  memory_console_install();
  memory_line_install();
  door = DoorState{};
  dos = DosLayer{};
  door.exchange.bytes[ExDisplay] = '-';
  set_record_word(door.exchange.bytes, ExMinutesAllowed, 60);
  set_record_word(door.exchange.bytes, ExLoginMinute, 14 * 60);
  door.user.bytes[UsPageLength] = 23;
  door.host.keyboard_timeout = 1;  // @WAIT@ without keys ends through the keyboard time-out
  door.graphics = (flags & 1) != 0;
  memory_console.keys = (flags & 2) != 0 ? "\r\r\r\r" : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  reset_kit(data[0]);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  set_text(door.first_name, bytes.substr(0, 20), 20);
  set_record_text(door.user.bytes, UsCity, 24, bytes.substr(0, 24));
  set_text(door.macro_text2, bytes.substr(0, 128), 128);

  ShortString text = short_text(bytes);
  expand_macros(text);
  if (text.length > MaxText) __builtin_trap();
  return 0;
}

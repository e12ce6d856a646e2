// Fuzzes macro expansion: the fuzz bytes are the text, and their first bytes also become
// the caller's first name and city, so that values holding macro names are scanned again.
// Every expansion must end within the limits and leave a text of at most 255 characters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_kit.h"
#include "kit/console/macros.h"
#include "kit/host/call_state.h"

namespace {

// A fresh kit; bit 1 of flags queues four Enter keys, which a @WAIT@ in the text takes.
void reset_kit(std::uint8_t flags) {
  fuzz_kit_reset(flags);
  memory_console.keys = (flags & 2) != 0 ? "\r\r\r\r" : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  reset_kit(data[0]);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  set_text(call.first_name, bytes.substr(0, 20), 20);
  set_record_text(call.user.bytes, UsCity, 24, bytes.substr(0, 24));

  ShortString text = short_text(bytes);
  expand_macros(text, {.text2 = bytes.substr(0, MacroArgumentCapacity)});
  if (text.length > MaxText) __builtin_trap();
  return 0;
}

// The in-memory console: writes land in memory_console.output (or fail when a
// test asks), local keys come from memory_console.keys.
#include "platform/memory/memory_console.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/screen.h"

// The kit's console calls and the test share this one record, so a test queues keys and reads
// output directly. Installing replaces the record and blanks the local screen. Row text comes from
// that screen, not from output.
MemoryConsole memory_console;

namespace {

bool memory_write(std::string_view bytes) {
  if (memory_console.fail_writes) return false;
  memory_console.output.append(bytes);
  return true;
}

bool memory_key_ready() { return !memory_console.keys.empty(); }

std::uint8_t memory_read_key() {
  if (memory_console.keys.empty()) return 0xFF;
  auto k = static_cast<std::uint8_t>(memory_console.keys[0]);
  memory_console.keys.erase(0, 1);
  return k;
}

int memory_rows() { return memory_console.rows; }

constexpr ConsoleOps MemoryConsoleOps{memory_write, memory_key_ready, memory_read_key, memory_rows};

}  // namespace

void memory_console_install() {
  memory_console = MemoryConsole{};
  screen_reset(screen, 25);
  screen.monochrome = false;
  set_console_ops(&MemoryConsoleOps);
}

std::string memory_console_row(int row) {
  char buffer[ScreenColumns];
  std::string text(screen_row_bytes(screen, row - 1, buffer));
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

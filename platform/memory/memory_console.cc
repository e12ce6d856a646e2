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

// A console of the tests keeps the screen's cells for them to read.
void memory_open(bool) { screen.cells_kept = true; }

// No terminal sits behind the in-memory console: nothing to hand over, draw or decode.
void memory_nothing() {}
void memory_line_opened(int) {}
void memory_raw_keys(bool) {}
void memory_present(bool) {}
void memory_show_suspended(std::string_view text) { console_write(text); }
std::string_view memory_terminal_error() { return {}; }
int memory_key_fd() { return -1; }
bool memory_keys_unpollable() { return true; }  // keys come with no descriptor to wait on

// Through the console's own functions, so that a test's copy of this table that changes how keys
// come or how many rows there are keeps the raw keys and headlessness consistent with it.
bool memory_headless() { return console_rows() == 0; }
int memory_read_raw_keys(char* buffer, int max) {
  int n = 0;
  while (n < max && console_key_ready()) buffer[n++] = static_cast<char>(console_read_key());
  return n;
}

constexpr ConsoleOps MemoryConsoleOps = {
    .open = memory_open,
    .line_opened = memory_line_opened,
    .close = memory_nothing,
    .suspend = memory_nothing,
    .resume = memory_nothing,
    .show_suspended = memory_show_suspended,
    .write = memory_write,
    .key_ready = memory_key_ready,
    .read_key = memory_read_key,
    .headless = memory_headless,
    .terminal_error = memory_terminal_error,
    .key_fd = memory_key_fd,
    .keys_unpollable = memory_keys_unpollable,
    .read_raw_keys = memory_read_raw_keys,
    .raw_keys = memory_raw_keys,
    .rows = memory_rows,
    .present = memory_present,
};

}  // namespace

void memory_console_install() {
  memory_console = MemoryConsole{};
  screen_reset(screen, 25);
  screen.monochrome = false;
  set_console_ops(&MemoryConsoleOps);
}

ConsoleOps memory_console_with(bool (*write)(std::string_view bytes), bool (*key_ready)(),
                               std::uint8_t (*read_key)()) {
  ConsoleOps ops = MemoryConsoleOps;
  ops.write = write;
  ops.key_ready = key_ready;
  ops.read_key = read_key;
  ops.rows = [] { return 0; };
  return ops;
}

std::string memory_console_row(int row) {
  char buffer[ScreenColumns];
  std::string text(screen_row_bytes(screen, row - 1, buffer));
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// An in-memory console for tests: what the kit writes to its standard output,
// the local keys a test queues, and the terminal's size. The cells and the
// cursor are the local screen's own (platform/screen.h); memory_console_row
// reads a row back as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct MemoryConsole {
  std::string output;        // every byte written to the kit's standard output
  std::string keys;          // local keys waiting, oldest first (0 then a scan code for an extended key)
  bool fail_writes = false;  // writes report an I/O error
  int rows = 0;              // the terminal's rows; 0: headless
};

extern MemoryConsole memory_console;

// Installs the in-memory console, empty, and blanks the local screen (25 rows).
void memory_console_install();

struct ConsoleOps;
// The in-memory console with a test's own writes and local keys, headless (no rows): for a test that
// watches each write or times each key. Its other operations are the in-memory console's.
ConsoleOps memory_console_with(bool (*write)(std::string_view bytes), bool (*key_ready)(),
                               std::uint8_t (*read_key)());

// The bytes of a screen row (from 1), trailing blanks cut.
std::string memory_console_row(int row);

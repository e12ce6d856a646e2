// An in-memory console for tests: what the kit writes to its standard output,
// and the local keys a test queues.
#pragma once

#include <string>

struct MemoryConsole {
  std::string output;        // every byte written to the kit's standard output
  std::string keys;          // local keys waiting, oldest first (0 then a scan code for an extended key)
  bool fail_writes = false;  // writes report an I/O error
};

extern MemoryConsole memory_console;

// Installs the in-memory console, empty.
void memory_console_install();

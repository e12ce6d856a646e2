// An in-memory caller's line for tests: bytes to and from the door, carrier,
// CTS and DTR, all set and read by the test.
#pragma once

#include <string>

struct MemoryLine {
  std::string to_door;        // bytes the caller sent, not yet read by the door
  std::string from_door;      // bytes the door wrote
  bool is_open = false;
  bool carrier = true;
  bool cts = true;
  bool dtr = true;
  bool stream = false;        // a line without a modem (socket, stdio)
  int accept_per_write = -1;  // at most this many bytes taken per write; -1 no limit
  int dtr_drops = 0;          // times DTR went low
};

extern MemoryLine memory_line;

// Installs the in-memory line, closed and empty.
void memory_line_install();

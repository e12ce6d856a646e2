// An in-memory caller's line for tests: bytes to and from the door, carrier,
// CTS and DTR, all set and read by the test.
#pragma once

#include <string>
#include <string_view>

struct MemoryLine {
  std::string to_door;    // bytes the caller sent, not yet read by the door
  std::string from_door;  // bytes the door wrote
  bool is_open = false;
  bool carrier = true;
  bool cts = true;
  bool dtr = true;
  bool stream = false;        // a line without a modem (socket, stdio)
  int accept_per_write = -1;  // at most this many bytes taken per write; -1 no limit
  int dtr_drops = 0;          // times DTR went low
  bool open_fails = false;    // line_open reports that the line cannot be opened
  int opens = 0;              // times line_open was called
  int restores = 0;           // times line_restore was called
  // Called with the bytes of each write the line took (a modem that answers); may add to to_door.
  void (*on_write)(std::string_view bytes) = nullptr;
};

extern MemoryLine memory_line;

// Installs the in-memory line, closed and empty.
void memory_line_install();

struct LineOps;
// The in-memory line's operations, for a test that wraps one of them.
const LineOps* memory_line_ops();

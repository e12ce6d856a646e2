// The in-memory line: the door reads what a test put in to_door and writes to
// from_door; carrier, CTS and DTR are plain fields. A closed line reads and
// writes nothing.
#include "platform/memory/memory_line.h"

#include <algorithm>
#include <cstring>

#include "platform/line.h"

// One global record stands between test and door: a test fills its fields, and the operations
// installed through set_line_ops read and change them. Opening and closing only flip is_open, so
// queued bytes and counters last until the next install.
MemoryLine memory_line;

namespace {

bool mem_open(std::string_view, int) {
  // Counted before the failure check, so refused attempts count too.
  ++memory_line.opens;
  if (memory_line.open_fails) return false;
  memory_line.is_open = true;
  return true;
}

void mem_close() { memory_line.is_open = false; }

void mem_restore() { ++memory_line.restores; }

int mem_read(std::uint8_t* buffer, int max) {
  // Only a closed line gives -1; clearing carrier alone leaves reads and writes working.
  if (!memory_line.is_open) return -1;
  int n = std::min(max, static_cast<int>(memory_line.to_door.size()));
  if (n <= 0) return 0;
  std::memcpy(buffer, memory_line.to_door.data(), static_cast<std::size_t>(n));
  memory_line.to_door.erase(0, static_cast<std::size_t>(n));
  return n;
}

int mem_write(const std::uint8_t* buffer, int count) {
  if (!memory_line.is_open) return -1;
  // With a limit of 3, an offer of 10 bytes takes 3 and returns 3; a limit of 0 takes none.
  int n = memory_line.accept_per_write < 0 ? count : std::min(count, memory_line.accept_per_write);
  std::string_view taken(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::max(n, 0)));
  memory_line.from_door.append(taken);
  // Called after the append, so the hook sees from_door already holding these bytes.
  if (memory_line.on_write && !taken.empty()) memory_line.on_write(taken);
  return n;
}

bool mem_carrier() { return memory_line.carrier; }
bool mem_cts() { return memory_line.cts; }

void mem_set_dtr(bool on) {
  if (!on && memory_line.dtr) ++memory_line.dtr_drops;
  memory_line.dtr = on;
}

bool mem_is_stream() { return memory_line.stream; }

const LineOps MemoryLineOps = {mem_open, mem_close,   mem_read,      mem_write,  mem_carrier,
                               mem_cts,  mem_set_dtr, mem_is_stream, mem_restore};

}  // namespace

void memory_line_install() {
  memory_line = MemoryLine{};
  set_line_ops(&MemoryLineOps);
}

const LineOps* memory_line_ops() { return &MemoryLineOps; }

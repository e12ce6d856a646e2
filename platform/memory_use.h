// How the process stands in memory, for the sysop's memory line.
#pragma once

#include <cstdint>

struct MemoryUse {
  std::int64_t available = 0;      // bytes the system can still give (MemAvailable of /proc/meminfo)
  std::int64_t resident = 0;       // bytes of the door in memory now (VmRSS)
  std::int64_t peak_resident = 0;  // the most it has held (VmHWM)
  std::int64_t minor_faults = 0;   // pages mapped in without reading the disk
  std::int64_t major_faults = 0;   // pages that had to be read in
  std::int64_t stack_used = 0;     // bytes of stack between its start and the caller's frame
  std::int64_t heap_free = 0;      // bytes the heap holds free for later allocations
};

// The figures now; one that cannot be read is 0.
MemoryUse memory_use();

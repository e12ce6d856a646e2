// The memory figures of the sysop's memory line, from the kernel's view of the
// process (/proc/self/status and /proc/self/stat, /proc/meminfo), its fault
// counts and the allocator's own count of free heap bytes.
#include "platform/memory_use.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::int64_t KiB = 1024;
constexpr int StartStackField = 28;  // field of /proc/<pid>/stat, counted from 1

// The value in kB of a "Name:  123 kB" line, in bytes; 0 when the file has no such line.
std::int64_t proc_kb(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() && line[name.size()] == ':')
      return std::strtoll(line.c_str() + name.size() + 1, nullptr, 10) * KiB;
  }
  return 0;
}

// The address where the process's stack starts; 0 when it cannot be read.
std::uintptr_t stack_start() {
  std::ifstream in("/proc/self/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(all.substr(close + 1));
  std::string field;
  for (int n = 3; n <= StartStackField && fields >> field; ++n)
    if (n == StartStackField) return static_cast<std::uintptr_t>(std::strtoull(field.c_str(), nullptr, 10));
  return 0;
}

}  // namespace

MemoryUse memory_use() {
  MemoryUse m;
  m.available = proc_kb("/proc/meminfo", "MemAvailable");
  m.resident = proc_kb("/proc/self/status", "VmRSS");
  m.peak_resident = proc_kb("/proc/self/status", "VmHWM");
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) == 0) {
    m.minor_faults = u.ru_minflt;
    m.major_faults = u.ru_majflt;
  }
  auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::uintptr_t start = stack_start();
  if (start > frame) m.stack_used = static_cast<std::int64_t>(start - frame);
  m.heap_free = static_cast<std::int64_t>(mallinfo2().fordblks);
  return m;
}

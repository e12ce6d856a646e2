// Helpers of the DOS-layer tests: counting report lines, reading the fatal-error
// log, and a record of a death-test child's last state written at its exit.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"

// Occurrences of `needle` in `text`.
inline int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The lines of a file (CR LF or LF ended), empty when it is missing.
inline std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline std::string whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Registered in a death-test child: at exit it writes what the child's console showed, what reached
// the caller's line, the keys left unread and the time waited, so the parent can check the fatal
// path's steps.
inline void record_child_at_exit() {
  std::atexit([] {
    std::ofstream out("child.state", std::ios::binary);
    out << "waited=" << memory_clock_waited_ms() << "\n"
        << "keys=" << memory_console.keys << "\n"
        << "line=" << memory_line.from_door.size() << "\n"
        << memory_line.from_door << "\n"
        << "output=" << memory_console.output;
  });
}

struct ChildState {
  long waited = -1;
  std::string keys;
  std::string line;  // what the caller received
  std::string output;
};

inline ChildState read_child_state() {
  ChildState s;
  std::string all = whole_file("child.state");
  std::size_t w = all.find("waited="), k = all.find("\nkeys="), l = all.find("\nline=");
  if (w == std::string::npos || k == std::string::npos || l == std::string::npos) return s;
  s.waited = std::atol(all.substr(w + 7, k - w - 7).c_str());
  s.keys = all.substr(k + 6, l - k - 6);
  std::size_t size_end = all.find('\n', l + 6);
  std::size_t size = std::strtoul(all.substr(l + 6, size_end - l - 6).c_str(), nullptr, 10);
  s.line = all.substr(size_end + 1, size);
  std::size_t o = all.find("output=", size_end + 1 + size);
  if (o != std::string::npos) s.output = all.substr(o + 7);
  return s;
}

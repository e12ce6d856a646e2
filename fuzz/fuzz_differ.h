// What the differential fuzz targets share: a fast path and the path it shortcuts run on the
// same input from the same fresh kit, and everything either leaves behind must be the same.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_kit.h"
#include "fuzz/fuzz_reads.h"
#include "kit/console/output.h"

// What a run left behind: the bytes sent to the caller and to the local screen, the keys left
// unread, and the pager's line count.
struct FuzzOutcome {
  std::string text;  // the target's own result (an expanded text), empty where it has none
  std::string to_caller;
  std::string to_console;
  std::string keys_left;
  long line_counter = 0;
};

inline FuzzOutcome fuzz_outcome(std::string_view text = {}) {
  return FuzzOutcome{std::string(text), memory_line.from_door, memory_console.output, memory_console.keys,
                     static_cast<long>(output.line_counter)};
}

// Shows where two outcomes part and stops the target as a crash.
inline void fuzz_same(const FuzzOutcome& fast, const FuzzOutcome& slow) {
  auto differs = [](const char* what, const std::string& a, const std::string& b) {
    if (a == b) return false;
    std::fprintf(stderr, "%s differ:\n  fast: \"%s\"\n  slow: \"%s\"\n", what, a.c_str(), b.c_str());
    return true;
  };
  bool apart = differs("texts", fast.text, slow.text);
  apart |= differs("bytes to the caller", fast.to_caller, slow.to_caller);
  apart |= differs("bytes to the console", fast.to_console, slow.to_console);
  apart |= differs("keys left", fast.keys_left, slow.keys_left);
  apart |= differs("line counts", std::to_string(fast.line_counter), std::to_string(slow.line_counter));
  if (apart) __builtin_trap();
}

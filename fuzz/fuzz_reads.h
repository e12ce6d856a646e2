// What the fuzz targets share: a property that fails stops the target as a crash,
// and an input is split into reads whose sizes a plan from the input decides.
#pragma once

#include <cstddef>
#include <cstdint>

inline void fuzz_check(bool ok) {
  if (!ok) __builtin_trap();
}

// The size of the next read, 1 to `most` bytes as the plan says but no more than the
// `left` still to come; plan 0 takes all that is left at once. Moves the plan on.
inline std::size_t fuzz_next_read(std::uint32_t& plan, std::size_t left, std::uint32_t most) {
  const std::size_t n = plan == 0 ? left : 1 + plan % most;
  plan = plan * 1103515245u + 12345u;
  return n < left ? n : left;
}

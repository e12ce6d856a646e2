// The search for the first byte of a small class: the bytes below some value and up to two
// marks. The display engine and the local screen look for a few control bytes and markers in
// every line they handle; on x86 sixteen bytes are looked at in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every byte below Below belongs to the class, and Mark1 and Mark2 (a mark below Below adds nothing).
template <std::uint8_t Below, std::uint8_t Mark1 = 0, std::uint8_t Mark2 = 0>
struct ByteClass {
  static_assert(Below > 0);
  static constexpr std::uint8_t below() { return Below; }
  static constexpr std::uint8_t mark1() { return Mark1; }
  static constexpr std::uint8_t mark2() { return Mark2; }
  static constexpr bool has(std::uint8_t b) { return b < Below || b == Mark1 || b == Mark2; }
};

// The index of the first of `size` bytes at `from` in the class, or `size` when none is.
template <typename Class>
std::size_t find_in_class(const std::uint8_t* from, std::size_t size, Class = {}) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t Step = sizeof(__m128i);
  auto hits = [from](std::size_t at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    // Unsigned x < Below is min(x, Below - 1) == x.
    __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(Class::below() - 1))), x);
    if constexpr (Class::mark1() >= Class::below())
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(Class::mark1()))));
    if constexpr (Class::mark2() >= Class::below())
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(Class::mark2()))));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  for (; i + Step <= size; i += Step)
    if (const unsigned bits = hits(i); bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(bits));
  if (i < size && size >= Step) {  // the last few bytes in a step that overlaps those looked at
    const std::size_t at = size - Step;
    const unsigned bits = hits(at) >> (i - at);
    return bits != 0 ? i + static_cast<std::size_t>(__builtin_ctz(bits)) : size;
  }
#endif
  for (; i < size; ++i)
    if (Class::has(from[i])) return i;
  return size;
}

// The few operations that keep a ShortString within its capacity and zero-terminated.
#include "kit/util/short_string.h"

#include <algorithm>
#include <cstring>

namespace {

// Holding the result to 0..255 lets it fit the one-byte length and keeps the closing zero inside
// the 256 chars; a negative capacity acts as 0.
int clamp_capacity(int capacity) { return std::clamp(capacity, 0, MaxText); }

void terminate(ShortString& s) { s.chars[s.length] = 0; }

}  // namespace

ShortString short_text(std::string_view t, int capacity) {
  ShortString s;
  set_text(s, t, capacity);
  return s;
}

void set_text_cut(ShortString& s, std::string_view t, int capacity) {
  const auto n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(clamp_capacity(capacity)));
  if (n > 0) std::memmove(s.chars, t.data(), n);  // t may point into s itself; an empty view may be null
  s.length = static_cast<std::uint8_t>(n);
  terminate(s);
}

void add_text_cut(ShortString& s, std::string_view t, int capacity) {
  const int cap = clamp_capacity(capacity);
  // Also keeps the subtraction below from going negative; a text already over the capacity is
  // shortened, so 60 characters with a capacity of 50 become 50.
  if (s.length >= cap) {
    cut_text(s, cap);
    return;
  }
  const auto n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(cap - s.length));
  if (n > 0) std::memmove(s.chars + s.length, t.data(), n);
  s.length = static_cast<std::uint8_t>(s.length + n);
  terminate(s);
}

void cut_text(ShortString& s, int capacity) {
  const int cap = clamp_capacity(capacity);
  if (s.length > cap) s.length = static_cast<std::uint8_t>(cap);
  terminate(s);
}

void delete_chars(ShortString& s, int from, int count) {
  if (from < 0 || from >= s.length || count <= 0) return;
  // Only what is there can go: with length 5, from 3 and count 10, n is 2, nothing moves and the
  // length becomes 3.
  const int n = std::min(count, s.length - from);
  std::memmove(s.chars + from, s.chars + from + n, static_cast<std::size_t>(s.length - from - n));
  s.length = static_cast<std::uint8_t>(s.length - n);
  terminate(s);
}

void insert_text(ShortString& s, int at, std::string_view t, int capacity) {
  at = std::clamp<int>(at, 0, s.length);
  // Built apart from s, so t may point into s and the tail is still read unchanged: "abcd" with
  // "XY" at 2 and capacity 5 gives "abXYc".
  ShortString out = short_text(std::string_view(s.chars, static_cast<std::size_t>(at)));
  add_text(out, t, capacity);
  add_text(out, std::string_view(s.chars + at, static_cast<std::size_t>(s.length - at)), capacity);
  s = out;
}

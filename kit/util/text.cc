// Text operations on ShortStrings: trimming, upper-casing, padding, replacing,
// searching, thousands commas, environment switches and bit tests.
//
// Each operation copies its arguments into texts of its own capacity first, so
// a longer argument is cut there and an argument may alias the text it changes.
#include "kit/util/text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int PadCapacity = 80;
constexpr int ReplaceArgCapacity = 128;
constexpr int ReplaceLimit = 10;
constexpr int CommasCapacity = 128;

// Codes of 32 or less count as blanks when trimming.
bool is_blank(char c) { return static_cast<std::uint8_t>(c) <= 32; }

char upcase_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void trim_right(ShortString& s) {
  int n = s.length;
  while (n > 0 && is_blank(s.chars[n - 1])) --n;
  cut_text(s, n);
}

void trim_left(ShortString& s) {
  int n = 0;
  while (n < s.length && is_blank(s.chars[n])) ++n;
  delete_chars(s, 0, n);
}

void upcase_text(ShortString& s) { std::transform(s.chars, s.chars + s.length, s.chars, upcase_char); }

ShortString pad_to(std::string_view text, std::int16_t width) {
  ShortString s = short_text(text, PadCapacity);
  const int w = std::clamp<int>(width, 0, PadCapacity);
  cut_text(s, w);
  while (s.length < w) add_char(s, ' ', PadCapacity);
  return s;
}

void replace_all(ShortString& s, std::string_view old_text, std::string_view new_text) {
  // Copies of the arguments' bytes only, as either may alias s.
  char old_copy[ReplaceArgCapacity];
  char new_copy[ReplaceArgCapacity];
  const std::size_t old_n = std::min<std::size_t>(old_text.size(), ReplaceArgCapacity);
  const std::size_t new_n = std::min<std::size_t>(new_text.size(), ReplaceArgCapacity);
  // An empty old text occurs nowhere, as a search for an empty text finds nothing.
  if (old_n == 0) return;
  std::memcpy(old_copy, old_text.data(), old_n);
  if (new_n > 0) std::memcpy(new_copy, new_text.data(), new_n);
  const std::string_view old_t(old_copy, old_n);
  for (int step = 0; step < ReplaceLimit; ++step) {
    const std::size_t at = text_of(s).find(old_t);
    if (at == std::string_view::npos) return;
    // In place: the rest moves to follow the new text, and the whole is cut at MaxText.
    const std::size_t put = std::min<std::size_t>(new_n, MaxText - at);
    const std::size_t rest = std::min<std::size_t>(s.length - at - old_n, MaxText - at - put);
    std::memmove(s.chars + at + put, s.chars + at + old_n, rest);
    std::memcpy(s.chars + at, new_copy, put);
    s.length = static_cast<std::uint8_t>(at + put + rest);
    s.chars[s.length] = 0;
  }
}

std::int16_t char_pos(char c, std::string_view text) {
  const ShortString s = short_text(text);
  const auto at = text_of(s).find(c);
  return at == std::string_view::npos ? 0 : static_cast<std::int16_t>(at + 1);
}

ShortString insert_commas(std::string_view text) {
  ShortString s;
  add_commas(s, text);
  return s;
}

void add_commas(ShortString& s, std::string_view text, int capacity) {
  text = text.substr(0, std::min<std::size_t>(text.size(), CommasCapacity));
  std::size_t n = text.size();
  if (n > 0 && text[n - 1] == 'k') --n;
  // A comma before each group of three from the right; the whole is cut at CommasCapacity.
  char out[2 * CommasCapacity];
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && i < n && (n - i) % 3 == 0) out[length++] = ',';
    out[length++] = text[i];
  }
  add_text(s, std::string_view(out, std::min<std::size_t>(length, CommasCapacity)), capacity);
}

ShortString visible_controls(std::string_view text) {
  constexpr char Caret = '^';
  constexpr unsigned char Del = 0x7F;
  constexpr unsigned char CaretOffset = 0x40;
  ShortString out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == Del) {
      add_char(out, Caret);
      add_char(out, static_cast<char>(byte == Del ? '?' : byte + CaretOffset));
    } else {
      add_char(out, c);
    }
  }
  return out;
}

bool bits_set(std::uint16_t a, std::uint16_t b) { return (a & b & 0xFF) != 0; }

// ShortString: the kit's length-prefixed text of at most 255 characters.
//
// Every text of the kit is a ShortString. Its characters are always followed
// by a zero byte, so chars[length] is 0 and looking one past the end is safe.
// Assigning or appending cuts the text at a capacity (255 unless the field or
// argument states a smaller one); nothing can run past the record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

constexpr int MaxText = 255;

struct ShortString {
  std::uint8_t length = 0;
  char chars[MaxText + 1] = {};
};

// The characters of a text as a view (valid while the text lives).
inline std::string_view text_of(const ShortString& s) {
  return std::string_view(s.chars, s.length);
}

// A text holding the first `capacity` characters of t.
ShortString short_text(std::string_view t, int capacity = MaxText);

// s := the first `capacity` characters of t: the general case of set_text.
void set_text_cut(ShortString& s, std::string_view t, int capacity);

// s := the first `capacity` characters of t. Inline where all of t fits: the output sets its
// texts at every line.
inline void set_text(ShortString& s, std::string_view t, int capacity = MaxText) {
  if (capacity >= MaxText && t.size() <= static_cast<std::size_t>(MaxText)) {
    if (!t.empty()) std::memmove(s.chars, t.data(), t.size());  // t may lie in s; an empty view may be null
    s.length = static_cast<std::uint8_t>(t.size());
    s.chars[s.length] = 0;
  } else {
    set_text_cut(s, t, capacity);
  }
}

// s := s + t, cut at `capacity` characters: the general case of add_text.
void add_text_cut(ShortString& s, std::string_view t, int capacity);

// s := s + t, cut at `capacity` characters. Inline where all of t fits: lines are built
// of many short pieces.
inline void add_text(ShortString& s, std::string_view t, int capacity = MaxText) {
  if (capacity >= MaxText && t.size() <= static_cast<std::size_t>(MaxText - s.length)) {
    if (!t.empty()) std::memmove(s.chars + s.length, t.data(), t.size());  // t may lie in s
    s.length = static_cast<std::uint8_t>(s.length + t.size());
    s.chars[s.length] = 0;
  } else {
    add_text_cut(s, t, capacity);
  }
}

// s := s + c, unless s already holds `capacity` characters. Inline: texts are built a byte at a time.
inline void add_char(ShortString& s, char c, int capacity = MaxText) {
  if (capacity >= MaxText && s.length < MaxText) {
    s.chars[s.length] = c;
    s.chars[++s.length] = 0;
  } else {
    add_text(s, std::string_view(&c, 1), capacity);
  }
}

// Cuts s to at most `capacity` characters.
void cut_text(ShortString& s, int capacity);

// Removes `count` characters starting at index `from` (counted from 0).
void delete_chars(ShortString& s, int from, int count);

// Inserts t before index `at` (counted from 0), cutting the result at `capacity`.
void insert_text(ShortString& s, int at, std::string_view t, int capacity = MaxText);

// Byte-for-byte comparison.
inline bool operator==(const ShortString& a, std::string_view b) { return text_of(a) == b; }
inline bool operator==(const ShortString& a, const ShortString& b) { return text_of(a) == text_of(b); }

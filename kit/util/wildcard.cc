// The kit's wildcard match of DOS file names, pattern first.
//
// The name is cut to 12 characters, upper-cased and ended by a blank; the
// pattern is taken as written (13 characters at most), so patterns are expected
// in upper case. '?' takes exactly one real character and '*' any run of them;
// neither ever matches the end blank.
#include <cstddef>

#include "kit/util/paths.h"
#include "kit/util/text.h"

namespace {

constexpr int BufferCapacity = 13;
constexpr int NameLimit = 12;
constexpr int LateDotPosition = 10;  // "*." takes a first '.' this far in as no extension

struct MatchBuffers {
  ShortString pattern;
  ShortString name;
};

// The name character at index i; beyond the end blank, 0 (which no real test accepts).
char name_at(const ShortString& name, int i) { return i < name.length ? name.chars[i] : '\0'; }

bool match_from(const MatchBuffers& b, int p, int n) {
  for (;;) {
    const char nc = name_at(b.name, n);
    if (p >= b.pattern.length) return nc == ' ';
    const char pc = b.pattern.chars[p];
    if (pc == nc) {
      ++p;
      ++n;
    } else if (nc == ' ') {
      return false;
    } else if (pc == '?') {
      ++p;
      ++n;
    } else if (pc == '*') {
      if (p + 1 == b.pattern.length) return true;
      for (; name_at(b.name, n) != ' ' && n < b.name.length; ++n)
        if (match_from(b, p + 1, n)) return true;
      return false;
    } else {
      return false;
    }
  }
}

// The shortcuts of a pattern starting with '*': true/false when one decides, else no answer.
int star_shortcut(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return 1;
  if (pattern == "*.") {
    const auto dot = name.find('.');
    return (dot == std::string_view::npos || dot + 1 >= LateDotPosition) ? 1 : 0;
  }
  return -1;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  const ShortString pat = short_text(pattern, PathCapacity);
  const ShortString nam = short_text(name, PathCapacity);
  if (pat.length > 0 && pat.chars[0] == '*') {
    const int decided = star_shortcut(text_of(pat), text_of(nam));
    if (decided >= 0) return decided == 1;
  }
  MatchBuffers b;
  b.pattern = short_text(text_of(pat), BufferCapacity);
  b.name = short_text(text_of(nam), NameLimit);
  if (b.name.length == 0 || b.name.chars[b.name.length - 1] != ' ') add_char(b.name, ' ', BufferCapacity);
  upcase_text(b.name);
  return match_from(b, 0, 0);
}

// DOS path texts: taking the file name off a path, the directory part, and
// joining a directory, a name and an extension the way the host expects them
// (upper case, backslashes, at most 50 characters).
#include "kit/util/paths.h"

#include "kit/util/text.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == ':'; }

// Index just after the last '\' or ':' of s; 0 when there is none.
int after_last_separator(const ShortString& s) {
  for (int i = s.length; i > 0; --i)
    if (is_separator(s.chars[i - 1])) return i;
  return 0;
}

}  // namespace

ShortString strip_path(std::string_view path) {
  const ShortString original = short_text(path, PathCapacity);
  ShortString copy = original;
  for (int i = 0; i < copy.length; ++i)
    if (copy.chars[i] == '/') copy.chars[i] = '\\';
  // chars[length] is 0, so looking at the first two characters of a short text is safe.
  const bool rooted = copy.length <= 2 || copy.chars[1] == ':' || copy.chars[0] == '\\';
  if (!rooted || static_cast<std::uint8_t>(copy.chars[0]) < 'A') return original;
  const int from = after_last_separator(copy);
  return short_text(text_of(copy).substr(static_cast<std::size_t>(from)), PathCapacity);
}

ShortString dir_part(std::string_view path) {
  ShortString s = short_text(path, PathCapacity);
  cut_text(s, after_last_separator(s));
  if (s.length > 0 && s.chars[s.length - 1] == '\\') cut_text(s, s.length - 1);
  return s;
}

ShortString join_path(std::string_view directory, std::string_view name) {
  ShortString s = short_text(directory, PathCapacity);
  if (s.length == 0 || s.chars[s.length - 1] != '\\') add_char(s, '\\');
  add_text(s, text_of(short_text(name, PathCapacity)));
  cut_text(s, PathCapacity);
  upcase_text(s);
  return s;
}

ShortString join_upper(std::string_view a, std::string_view b, std::string_view c) {
  ShortString s = short_text(a, PathCapacity);
  add_text(s, text_of(short_text(b, PathCapacity)), PathCapacity);
  add_text(s, text_of(short_text(c, PathCapacity)), PathCapacity);
  upcase_text(s);
  return s;
}

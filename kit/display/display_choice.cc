// The choice of a display file's variant. A sysop may keep, beside a screen,
// a colour variant (name + "G"), a variant per language (name + the caller's
// language extension), both, and for each of them a variant per security level
// whose first three letters are the level's digits ("005LETIN" for BULLETIN).
// The candidates are cut the DOS way (directory, 8-letter base name, 4-letter
// extension), so a letter added to a full base name is lost again; on this host
// the names are found without regard to case by the file layer.
#include "kit/display/display_file.h"
#include "kit/dos/dos_calls.h"
#include "kit/host/call_state.h"
#include "kit/util/numbers.h"
#include "kit/util/paths.h"
#include "kit/util/text.h"

namespace {

constexpr int DirectoryCapacity = 67;
constexpr int BaseCapacity = 8;
constexpr int ExtensionCapacity = 4;  // the '.' included
constexpr int SecurityDigits = 3;
constexpr int DigitsCapacity = 4;

struct Candidate {
  bool needs_graphics;
  bool adds_g;
  bool adds_language;
};

// In the order they are tried.
constexpr Candidate Candidates[] = {
    {true, true, true},
    {true, true, false},
    {false, false, true},
    {false, false, false},
};

struct NameParts {
  ShortString directory;
  ShortString base;
  ShortString extension;
};

// '/' separates directories on this host as '\' does.
bool is_separator(char c) { return c == '\\' || c == ':' || c == '/'; }

NameParts split_name(std::string_view name) {
  std::size_t after_dir = 0;
  for (std::size_t i = name.size(); i > 0; --i) {
    if (is_separator(name[i - 1])) {
      after_dir = i;
      break;
    }
  }
  std::string_view file = name.substr(after_dir);
  std::size_t dot = file.find('.');
  if (dot == std::string_view::npos) dot = file.size();
  NameParts parts;
  set_text(parts.directory, name.substr(0, after_dir), DirectoryCapacity);
  set_text(parts.base, file.substr(0, dot), BaseCapacity);
  set_text(parts.extension, file.substr(dot), ExtensionCapacity);
  return parts;
}

ShortString join_parts(const NameParts& parts, std::string_view base) {
  ShortString name = parts.directory;
  add_text(name, base);
  add_text(name, text_of(parts.extension));
  cut_text(name, PathCapacity);
  return name;
}

// The caller's security level with '0' in front up to three digits ("010").
ShortString security_digits() {
  ShortString digits = int_to_text(static_cast<std::int16_t>(call.security_level));
  while (digits.length < SecurityDigits) insert_text(digits, 0, "0", DigitsCapacity);
  return digits;
}

// The security-level variant of a candidate, when its base name allows one.
bool security_variant(const NameParts& parts, bool adds_g, std::string_view digits, ShortString& variant) {
  const int shortest = adds_g ? 5 : 4;
  if (parts.base.length < shortest || parts.base.chars[2] <= '9') return false;
  ShortString base = short_text(digits);
  add_text(base, text_of(parts.base).substr(SecurityDigits));
  cut_text(base, BaseCapacity);
  variant = join_parts(parts, text_of(base));
  return true;
}

}  // namespace

ShortString display_choose_file(std::string_view name) {
  const ShortString asked = short_text(name, PathCapacity);
  ShortString language = call.language;
  trim_right(language);
  const ShortString digits = security_digits();
  for (const Candidate& c : Candidates) {
    if (c.needs_graphics && !call.graphics) continue;
    ShortString full = asked;
    if (c.adds_g) add_char(full, 'G');
    if (c.adds_language) add_text(full, text_of(language));
    const NameParts parts = split_name(text_of(full));
    ShortString variant;
    if (security_variant(parts, c.adds_g, text_of(digits), variant) && dos_exists(text_of(variant)))
      return variant;
    ShortString plain = join_parts(parts, text_of(parts.base));
    if (dos_exists(text_of(plain))) return plain;
  }
  return {};
}

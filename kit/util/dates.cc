// Date and time texts as the kit shows and logs them (MM-DD-YY, HH:MM) and as
// the host stores dates (YYMMDD). Each reads the clock afresh.
#include "kit/util/dates.h"

#include <cstdlib>

#include "platform/clock.h"

namespace {

constexpr int DateCapacity = 8;

// Adds the two-digit form of n (the texts built here stay within DateCapacity). A negative
// number shows the digits of its magnitude rather than characters below '0'.
void add_two(ShortString& s, int n) {
  const int v = std::abs(n);
  add_char(s, static_cast<char>('0' + (v / 10) % 10));
  add_char(s, static_cast<char>('0' + v % 10));
}

// The character at index i of t, or a blank where t is too short.
char char_or_blank(std::string_view t, std::size_t i) { return i < t.size() ? t[i] : ' '; }

}  // namespace

ShortString two_digits(std::int16_t n) {
  ShortString s;
  add_two(s, n);
  return s;
}

ShortString date_day() { return two_digits(static_cast<std::int16_t>(clock_now().day)); }

ShortString date_month() { return two_digits(static_cast<std::int16_t>(clock_now().month)); }

ShortString date_year() { return two_digits(static_cast<std::int16_t>(clock_now().year - 1900)); }

ShortString date_full_year() {
  const int year = clock_now().year;
  ShortString s;
  add_two(s, year / 100);
  add_two(s, year % 100);
  return s;
}

ShortString system_date() {
  const LocalTime t = clock_now();
  ShortString s;
  add_two(s, t.month);
  add_char(s, '-');
  add_two(s, t.day);
  add_char(s, '-');
  add_two(s, t.year - 1900);
  return s;
}

ShortString system_time() {
  const LocalTime t = clock_now();
  ShortString s;
  add_two(s, t.hour);
  add_char(s, ':');
  add_two(s, t.minute);
  return s;
}

ShortString today_yymmdd() {
  const LocalTime t = clock_now();
  ShortString s;
  add_two(s, t.year - 1900);
  add_two(s, t.month);
  add_two(s, t.day);
  return s;
}

ShortString yymmdd_to_date(std::string_view yymmdd) {
  const ShortString in = short_text(yymmdd, DateCapacity);
  const std::string_view t = text_of(in);
  // Positions of the input's characters in "MM-DD-YY"; a short input leaves blanks.
  constexpr std::size_t Hyphen = 99;
  constexpr std::size_t Source[DateCapacity] = {2, 3, Hyphen, 4, 5, Hyphen, 0, 1};
  ShortString s = short_text("  -  -  ");
  for (int i = 0; i < DateCapacity; ++i)
    if (Source[i] != Hyphen) s.chars[i] = char_or_blank(t, Source[i]);
  return s;
}

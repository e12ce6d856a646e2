// Number to text and text to number with the kit's tolerance: a text that is
// not a number reads as 0 and configuration numbers are read from their digits
// alone. A number's text always has all its digits; a stored record's field
// keeps its own width where the text is put into it.
//
// The conversions use to_chars/from_chars so that the locale the console sets
// up can never change the decimal point.
#include "kit/util/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "kit/util/mbf_numbers.h"

namespace {

// Room for every 32-bit number with its sign, and a "k" after it.
constexpr int NumberCapacity = 12;
constexpr int RealTextCapacity = 20;
constexpr int ParseCapacity = 128;
constexpr int MaxDecimals = 18;
// Below this, value * 10^decimals is an exact integer in a double and can be rounded by hand.
constexpr double ExactScaleLimit = 1e15;
// The largest magnitude a Real6 holds (39 mantissa bits all set, top exponent); larger parses read as 0.
constexpr double Real6Max = 0x1.fffffffffep+126;

template <typename T>
ShortString integer_text(T n, int capacity) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  return short_text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), capacity);
}

// Fixed-point digits of value with `decimals` places, halves rounded away from zero.
std::string fixed_digits(double value, int decimals) {
  const double scaled = value * std::pow(10.0, decimals);
  if (!(std::fabs(scaled) < ExactScaleLimit)) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
  }
  const auto units = static_cast<std::int64_t>(std::round(std::fabs(scaled)));
  std::string digits = std::to_string(units);
  if (decimals > 0) {
    if (static_cast<int>(digits.size()) <= decimals)
      digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  // A value that rounds to zero is written without a sign.
  if (value < 0 && units != 0) digits.insert(0, 1, '-');
  return digits;
}

// Length of the run of decimal digits at the start of t.
std::size_t digit_run(std::string_view t) {
  std::size_t n = 0;
  while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
  return n;
}

// True when t is exactly: optional sign, digits, optional '.' and digits, optional exponent.
bool is_decimal_number(std::string_view t) {
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  std::size_t run = digit_run(t.substr(i));
  if (run == 0) return false;
  i += run;
  if (i < t.size() && t[i] == '.') {
    run = digit_run(t.substr(i + 1));
    if (run == 0) return false;
    i += 1 + run;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    run = digit_run(t.substr(i));
    if (run == 0) return false;
    i += run;
  }
  return i == t.size();
}

}  // namespace

ShortString int_to_text(std::int16_t n) { return integer_text(n, NumberCapacity); }

ShortString word_to_text(std::uint16_t n) { return integer_text(n, NumberCapacity); }

ShortString long_to_text(std::int32_t n) { return integer_text(n, NumberCapacity); }

ShortString hex_word(std::uint16_t n) {
  constexpr char HexDigits[] = "0123456789ABCDEF";
  ShortString s;
  for (int shift = 12; shift >= 0; shift -= 4) add_char(s, HexDigits[(n >> shift) & 0xF]);
  return s;
}

ShortString real_to_text(double value, std::int16_t width, std::int16_t decimals) {
  if (!std::isfinite(value)) value = 0;
  const std::string digits = fixed_digits(value, std::clamp<int>(decimals, 0, MaxDecimals));
  // Padding stops at the capacity so that a wide field never pushes the number out.
  const int w = std::min<int>(width, RealTextCapacity);
  ShortString s;
  for (int i = static_cast<int>(digits.size()); i < w; ++i) add_char(s, ' ', RealTextCapacity);
  add_text(s, digits, RealTextCapacity);
  return s;
}

double text_to_real(std::string_view text) {
  const ShortString copy = short_text(text, ParseCapacity);
  std::string_view t = text_of(copy);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  if (!is_decimal_number(t)) return 0;
  if (t.front() == '+') t.remove_prefix(1);  // from_chars takes no plus sign
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || !(std::fabs(v) <= Real6Max)) return 0;
  return v;
}

std::int32_t digits_to_long(std::string_view text) {
  const ShortString s = short_text(text, ParseCapacity);
  std::int64_t v = 0;
  for (char c : text_of(s)) {
    if (c < '0' || c > '9') continue;
    v = v * 10 + (c - '0');
    if (v > std::numeric_limits<std::int32_t>::max()) return 0;
  }
  return static_cast<std::int32_t>(v);
}

std::int16_t digits_to_int(std::string_view text) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(digits_to_long(text) & 0xFFFF));
}

std::uint16_t digits_to_word(std::string_view text) {
  return static_cast<std::uint16_t>(digits_to_long(text) & 0xFFFF);
}

ShortString kbytes_text(const std::uint8_t* mbf_double) {
  ShortString s = long_to_text(mbf_double_to_long(mbf_double) / 1024);
  add_text(s, "k", NumberCapacity);
  return s;
}

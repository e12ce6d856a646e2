// The host's Microsoft Binary Format numbers and the kit's 6-byte real.
//
// All three formats put the exponent (biased by 129, 0 meaning zero) in one
// byte and the sign in the top bit of the highest mantissa byte, so converting
// is a move of bytes: an MBF double loses its two lowest mantissa bytes on the
// way in and gets them back as zeros on the way out.
#include "kit/util/mbf_numbers.h"

#include <cmath>
#include <cstring>

#include "kit/util/numbers.h"

namespace {

// Values outside this range do not fit the kit's 32-bit counters and read as 0.
constexpr double LongLowest = -2147483646.0;
constexpr double LongHighest = 2147483647.0;

// The value without its fraction, or 0 when it does not fit a 32-bit counter.
std::int32_t truncate_to_long(double v) {
  double t = std::trunc(v);
  if (t < LongLowest || t > LongHighest) return 0;
  return static_cast<std::int32_t>(t);
}

}  // namespace

Real6 mbf_double_to_real(const std::uint8_t* mbf8) {
  Real6 r;
  r.bytes[0] = mbf8[7];
  std::memcpy(r.bytes + 1, mbf8 + 2, 5);
  return r;
}

void real_to_mbf_double(const Real6& r, std::uint8_t* mbf8) {
  mbf8[0] = 0;
  mbf8[1] = 0;
  std::memcpy(mbf8 + 2, r.bytes + 1, 5);
  mbf8[7] = r.bytes[0];
}

std::int32_t mbf_double_to_long(const std::uint8_t* mbf8) {
  return truncate_to_long(real6_to_double(mbf_double_to_real(mbf8)));
}

Real6 mbf_single_to_real(const std::uint8_t* mbf4) {
  Real6 r;
  r.bytes[0] = mbf4[3];
  std::memcpy(r.bytes + 3, mbf4, 3);
  return r;
}

std::int32_t mbf_single_to_long(const std::uint8_t* mbf4) {
  return truncate_to_long(real6_to_double(mbf_single_to_real(mbf4)));
}

ShortString mbf_single_to_text(const std::uint8_t* mbf4) {
  ShortString text = real_to_text(real6_to_double(mbf_single_to_real(mbf4)), 0, 0);
  cut_text(text, 10);
  return text;
}

void add_to_mbf_counter(std::uint8_t* mbf8, std::int32_t bytes) {
  // Counted on the whole value, not on its 32-bit reading: a total that has passed the 32-bit range
  // would read as 0 there and restart from this one file's size.
  double sum = std::trunc(real6_to_double(mbf_double_to_real(mbf8))) + bytes;
  real_to_mbf_double(double_to_real6(sum), mbf8);
}

// The kit's 6-byte real in its byte form, to and from double.
//
// The value is 1.m * 2^(exponent - 129) with 39 stored mantissa bits, so every
// Real6 is exactly a double, and a double goes back by rounding its mantissa.
#include "kit/util/real6.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int MantissaBits = 39;
constexpr int ExponentBias = 129;
constexpr std::uint64_t MantissaOne = std::uint64_t{1} << MantissaBits;
constexpr std::uint8_t SignBit = 0x80;

Real6 pack(bool negative, int exponent, std::uint64_t mantissa) {
  Real6 r;
  r.bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 4; ++i) r.bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * (i - 1)));
  r.bytes[5] = static_cast<std::uint8_t>(((mantissa >> 32) & 0x7F) | (negative ? SignBit : 0));
  return r;
}

}  // namespace

double real6_to_double(const Real6& r) {
  if (r.bytes[0] == 0) return 0.0;
  std::uint64_t mantissa = r.bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) mantissa = (mantissa << 8) | r.bytes[i];
  const double v =
      std::ldexp(static_cast<double>(MantissaOne | mantissa), r.bytes[0] - ExponentBias - MantissaBits);
  return (r.bytes[5] & SignBit) ? -v : v;
}

Real6 double_to_real6(double v) {
  if (v == 0 || std::isnan(v)) return Real6{};
  const bool negative = std::signbit(v);
  const double a = std::fabs(v);
  if (std::isinf(a)) return pack(negative, 255, MantissaOne - 1);
  int e = 0;
  const double f = std::frexp(a, &e);  // a = f * 2^e, f in [0.5, 1)
  int exponent = e - 1 + ExponentBias;
  auto mantissa = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(2 * f - 1, MantissaBits)));
  if (mantissa == MantissaOne) {  // rounding carried into the next power of two
    mantissa = 0;
    ++exponent;
  }
  if (exponent < 1) return Real6{};
  // Beyond the range the largest Real6 of the same sign stands in.
  if (exponent > 255) return pack(negative, 255, MantissaOne - 1);
  return pack(negative, exponent, mantissa);
}

// Real6: the kit's 6-byte real. Byte 0 is the exponent biased by 129 (0 means
// the value 0); byte 5 holds the sign in its top bit and the highest 7 mantissa
// bits; bytes 4 down to 1 the rest, with the leading 1 not stored. The host's
// MBF numbers share the bias and the sign position, so they convert by moving bytes.
#pragma once

#include <cstdint>

struct Real6 {
  std::uint8_t bytes[6] = {};
};

// The value of a Real6 as a double (exact: 39 mantissa bits fit).
double real6_to_double(const Real6& r);

// The Real6 nearest to v (rounded to 39 mantissa bits); 0 for a value too small to hold.
Real6 double_to_real6(double v);

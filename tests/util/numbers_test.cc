// Number conversions, the digit reader and the 6-byte real.
#include "kit/util/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "kit/util/real6.h"

namespace {

// Checks the conversions between numbers and text, and the two binary number forms the kit
// handles, mostly with tables of input and expected result. The readers differ in strictness:
// text_to_real wants one complete number, while the digit readers skip everything that is not a
// digit, and both give 0 when the value does not fit. The kilobyte text is fed by a small MBF
// encoder written here, and the 6-byte real is compared byte by byte as well as by value.
TEST(NumbersTest, IntegerTextsAreDecimalWithAllTheirDigits) {
  EXPECT_EQ(text_of(int_to_text(0)), "0");
  EXPECT_EQ(text_of(int_to_text(-32768)), "-32768");
  EXPECT_EQ(text_of(int_to_text(32767)), "32767");
  EXPECT_EQ(text_of(word_to_text(65535)), "65535");
  EXPECT_EQ(text_of(long_to_text(-5)), "-5");
  EXPECT_EQ(text_of(long_to_text(12345678)), "12345678");
  EXPECT_EQ(text_of(long_to_text(123456789)), "123456789");
  EXPECT_EQ(text_of(long_to_text(629145600)), "629145600");
  // The smallest value has no positive counterpart in 32 bits, so code that negates first and then
  // writes the digits would go wrong here.
  EXPECT_EQ(text_of(long_to_text(std::numeric_limits<std::int32_t>::min())), "-2147483648");
  EXPECT_EQ(text_of(long_to_text(std::numeric_limits<std::int32_t>::max())), "2147483647");
}

TEST(NumbersTest, HexWordKeepsFourDigits) {
  EXPECT_EQ(text_of(hex_word(0)), "0000");
  EXPECT_EQ(text_of(hex_word(0xFF)), "00FF");
  EXPECT_EQ(text_of(hex_word(0xABCD)), "ABCD");
  EXPECT_EQ(text_of(hex_word(0x03F8)), "03F8");
}

TEST(NumbersTest, RealToTextRoundsAndPadsOnTheLeft) {
  // The width is a minimum: 3.14159 at width 8 with two decimals gets four blanks in front, while
  // 12.0 at width 1 keeps its four characters.
  struct Case {
    double value;
    int width, decimals;
    std::string out;
  } const cases[] = {
      {3.14159, 8, 2, "    3.14"},
      {2.5, 0, 0, "3"},  // halves round away from zero
      {-2.5, 0, 0, "-3"},
      {0.125, 0, 2, "0.13"},
      {12.0, 1, 1, "12.0"},
      {0.05, 5, 3, "0.050"},
      {-0.001, 0, 2, "0.00"},  // no "-0.00"
      {7.75, 3, 0, "  8"},
      {5.5, 0, -1, "6"},                         // negative decimals count as none
      {5.0, 30, 0, std::string(19, ' ') + "5"},  // padding stops at the capacity of 20
      {1e30, 0, 0, "10000000000000000198"},      // longer than 20: the first 20 characters
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(real_to_text(c.value, static_cast<std::int16_t>(c.width),
                                   static_cast<std::int16_t>(c.decimals))),
              c.out)
        << c.value << ":" << c.width << ":" << c.decimals;
}

TEST(NumbersTest, TextToRealTakesOneCompleteNumberOrGivesZero) {
  // Leading blanks are allowed, but not a tab or anything behind the number, and a decimal point
  // needs a digit on both sides. A value out of range, such as 1e999, gives 0 and not infinity.
  struct Case {
    const char* in;
    double value;
  } const cases[] = {
      {"  2.5", 2.5}, {"2.5 ", 0},  {"-1.5e2", -150}, {"+3", 3}, {"7", 7},  {"1E-2", 0.01},
      {".5", 0},      {"5.", 0},    {"abc", 0},       {"", 0},   {"1e", 0}, {"--1", 0},
      {"1,5", 0},     {"1e999", 0}, {"\t2", 0},       {"2x", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(text_to_real(c.in), c.value) << "[" << c.in << "]";
}

TEST(NumbersTest, DigitsAloneAreRead) {
  // Digits are joined across whatever stands between them, so "12.5" reads as 125 and "0x3F8" as
  // 38, and a minus sign is lost. One more than the 32-bit maximum gives 0.
  struct Case {
    std::string in;
    std::int32_t value;
  } const cases[] = {
      {"", 0},
      {"abc", 0},
      {"-5", 5},
      {"1,200", 1200},
      {"12.5", 125},
      {"COM2", 2},
      {"0x3F8", 38},
      {"000000000000123", 123},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"99999999999", 0},
      {std::string(200, ' ') + "9", 0},  // only the first 128 characters are read
  };
  for (const auto& c : cases) EXPECT_EQ(digits_to_long(c.in), c.value) << "[" << c.in << "]";
}

TEST(NumbersTest, ShortDigitReadersKeepTheLow16Bits) {
  // 70000 - 65536 = 4464. 40000 also fits in 16 bits, but as a signed number it reads 40000 -
  // 65536 = -25536.
  EXPECT_EQ(digits_to_int("70000"), 4464);
  EXPECT_EQ(digits_to_int("40000"), -25536);
  EXPECT_EQ(digits_to_word("70000"), 4464);
  EXPECT_EQ(digits_to_word("40000"), 40000);
  // The overflow to 0 happens in the 32-bit reading, before the low 16 bits are taken.
  EXPECT_EQ(digits_to_word("99999999999"), 0);
}

// The host's 8-byte MBF form of a non-negative whole number.
void mbf_double_of(std::int64_t v, std::uint8_t out[8]) {
  for (int i = 0; i < 8; ++i) out[i] = 0;
  if (v == 0) return;
  // Finds the highest set bit. Zero has returned above, so the loop is sure to stop.
  int k = 63;
  while (!((v >> k) & 1)) --k;
  // MBF does not store the leading 1, so it is taken off, and the rest moves to the top of the
  // 55-bit mantissa. For 1536000, k is 20 and the remainder 487424 is shifted by 35.
  const std::uint64_t mantissa = (static_cast<std::uint64_t>(v) - (std::uint64_t{1} << k)) << (55 - k);
  for (int i = 0; i < 7; ++i) out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  // Bit 7 of this byte is the sign, clear for a number that is not negative.
  out[6] &= 0x7F;
  // The exponent is biased so that 1 (k = 0) gives 129 and 2048 (k = 11) gives 140.
  out[7] = static_cast<std::uint8_t>(k + 129);
}

TEST(NumbersTest, KbytesTextTruncatesToWholeKilobytes) {
  struct Case {
    std::int64_t bytes;
    const char* out;
  } const cases[] = {{0, "0k"}, {1023, "0k"}, {2048, "2k"}, {1536000, "1500k"}, {2147483647, "2097151k"}};
  // The last case is one byte short of 2097152k and still gives 2097151k, so nothing is rounded
  // up.
  for (const auto& c : cases) {
    std::uint8_t mbf[8];
    mbf_double_of(c.bytes, mbf);
    EXPECT_EQ(text_of(kbytes_text(mbf)), c.out) << c.bytes;
  }
}

// The first byte is the exponent, the last holds the sign and the top mantissa bits. With the four
// between at zero this covers values with few significant bits.
Real6 real6_of(std::uint8_t b0, std::uint8_t b5) { return Real6{{b0, 0, 0, 0, 0, b5}}; }

bool same_bytes(const Real6& a, const Real6& b) {
  for (int i = 0; i < 6; ++i)
    if (a.bytes[i] != b.bytes[i]) return false;
  return true;
}

TEST(Real6Test, KnownByteForms) {
  // 10 is 1.25 * 2^3: the exponent is 0x81 + 3 = 0x84, and the fraction .25 sets 0x20 in the last
  // byte. A negative value adds 0x80 there.
  struct Case {
    double value;
    Real6 bytes;
  } const cases[] = {
      {0.0, Real6{}},
      {1.0, real6_of(0x81, 0x00)},
      {-1.0, real6_of(0x81, 0x80)},
      {0.5, real6_of(0x80, 0x00)},
      {3.0, real6_of(0x82, 0x40)},
      {10.0, real6_of(0x84, 0x20)},
      {-1024.0, real6_of(0x8B, 0x80)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same_bytes(double_to_real6(c.value), c.bytes)) << c.value;
    EXPECT_EQ(real6_to_double(c.bytes), c.value) << c.value;
  }
  // The exponent byte alone decides zero.
  EXPECT_EQ(real6_to_double(Real6{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}), 0.0);
}

TEST(Real6Test, RoundTripsWithinThirtyNineBits) {
  const double values[] = {0.1, 1.0 / 3, -2.718281828459045, 123456789.123, 1e-30, 6.02e23, 1e38};
  for (double v : values) {
    const Real6 r = double_to_real6(v);
    const double back = real6_to_double(r);
    // With 39 stored mantissa bits, rounding to nearest is off by at most half a unit, 2^-40 of
    // the value.
    EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -40)) << v;
    // A value that has been through the format once must come back to the same bytes, so repeated
    // conversion does not drift.
    EXPECT_TRUE(same_bytes(double_to_real6(back), r)) << v;
  }
}

TEST(Real6Test, EdgesOfTheRange) {
  // Rounding up into the next power of two moves the exponent.
  EXPECT_TRUE(same_bytes(double_to_real6(2.0 - std::ldexp(1.0, -45)), real6_of(0x82, 0x00)));
  // Too small to hold: zero; not a number: zero.
  EXPECT_TRUE(same_bytes(double_to_real6(1e-40), Real6{}));
  EXPECT_TRUE(same_bytes(double_to_real6(std::nan("")), Real6{}));
  // Too large: the largest Real6 of the same sign.
  const Real6 big = double_to_real6(-1e300);
  EXPECT_TRUE(same_bytes(big, Real6{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}));
  // The largest magnitude is just under 2^127, about 1.7014e38.
  EXPECT_LT(real6_to_double(big), -1.7e38);
}

}  // namespace

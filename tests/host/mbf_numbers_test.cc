// The MBF number conversions: byte moves to and from the kit's real, and the
// 32-bit and text readings of singles and doubles.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "kit/host/user_record.h"
#include "tests/fixtures/host_files.h"

namespace {

using Bytes8 = std::array<std::uint8_t, 8>;
using Bytes4 = std::array<std::uint8_t, 4>;

// Copies the first N bytes of the string, zeros included. The string must hold at least N bytes,
// since its length is not checked.
template <std::size_t N>
std::array<std::uint8_t, N> from_string(const std::string& s) {
  std::array<std::uint8_t, N> a{};
  std::memcpy(a.data(), s.data(), N);
  return a;
}

// The exponent byte is last in the MBF double and first in the real. 0x81 with an all-zero
// mantissa stands for 0.5 * 2 = 1, because the leading mantissa bit is implied.
TEST(MbfDouble, OneMovesToTheRealByteForByte) {
  Bytes8 one{0, 0, 0, 0, 0, 0, 0, 0x81};
  Real6 r = mbf_double_to_real(one.data());
  EXPECT_EQ((std::array<std::uint8_t, 6>{0x81, 0, 0, 0, 0, 0}), std::to_array(r.bytes));
  EXPECT_EQ(1, mbf_double_to_long(one.data()));
}

// The real has six bytes: the exponent from byte 7, then bytes 2 to 6 in their order. Bytes 0 and
// 1 have no place in it, so 0x11 and 0x22 are lost in a round trip.
TEST(MbfDouble, LowTwoBytesAreDroppedOnReadAndZeroOnWrite) {
  Bytes8 mbf{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  Real6 r = mbf_double_to_real(mbf.data());
  EXPECT_EQ((std::array<std::uint8_t, 6>{0x88, 0x33, 0x44, 0x55, 0x66, 0x77}), std::to_array(r.bytes));
  Bytes8 back{};
  // Filled with a value other than zero, so the two low bytes have to be written and not just left
  // alone.
  back.fill(0xEE);
  real_to_mbf_double(r, back.data());
  EXPECT_EQ((Bytes8{0, 0, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}), back);
}

TEST(MbfDouble, ExponentZeroIsZeroWhateverTheMantissa) {
  Bytes8 junk{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(0, mbf_double_to_long(junk.data()));
}

// The fraction is cut off, so -5.75 gives -5 and not -6. The largest 32-bit value still fits,
// while values beyond the range give 0 and are not clamped.
TEST(MbfDouble, ReadsAsLongTowardZeroAndZeroBeyond32Bits) {
  struct Case {
    double value;
    std::int32_t expected;
  };
  for (Case c : {Case{1060000.0, 1060000}, Case{-5.75, -5}, Case{123456.9, 123456},
                 Case{2147483647.0, 2147483647}, Case{1e12, 0}, Case{-1e12, 0}}) {
    Bytes8 mbf = from_string<8>(fixture::mbf_double(c.value));
    EXPECT_EQ(c.expected, mbf_double_to_long(mbf.data())) << c.value;
  }
}

TEST(MbfCounter, AddingAFileKeepsTheSumWithItsLowBytesZero) {
  Bytes8 counter = from_string<8>(fixture::mbf_double(1000000.0));
  add_to_mbf_counter(counter.data(), 60000);
  std::string stored(reinterpret_cast<const char*>(counter.data()), 8);
  EXPECT_EQ(1060000.0, fixture::read_mbf_double(stored, 0));
  EXPECT_EQ(0, counter[0]);
  EXPECT_EQ(0, counter[1]);
  EXPECT_EQ(from_string<8>(fixture::mbf_double(1060000.0)), counter);
}

TEST(MbfCounter, AnEmptyCounterStartsFromZero) {
  Bytes8 counter{};
  add_to_mbf_counter(counter.data(), 4096);
  EXPECT_EQ(4096, mbf_double_to_long(counter.data()));
}

// A total past what a 32-bit number holds (several gigabytes over the years) keeps counting: it is
// never read as 0 and restarted from the one file's size.
TEST(MbfCounter, ACounterPastThe32BitRangeKeepsItsTotal) {
  // 3,000,000,000 is above 2,147,483,647, so mbf_double_to_long would give 0 for it and a sum made
  // that way would be just 60000. The addition has to stay in the real format.
  Bytes8 counter = from_string<8>(fixture::mbf_double(3000000000.0));
  add_to_mbf_counter(counter.data(), 60000);
  std::string stored(reinterpret_cast<const char*>(counter.data()), 8);
  EXPECT_EQ(3000060000.0, fixture::read_mbf_double(stored, 0));
  EXPECT_EQ(0, counter[0]);
  EXPECT_EQ(0, counter[1]);
}

// A single has three mantissa bytes, which go to the high end of the real; the two bytes after the
// exponent are filled with zeros.
TEST(MbfSingle, MovesToTheRealWithTheMiddleBytesZero) {
  Bytes4 mbf{0x12, 0x34, 0x56, 0x81};
  Real6 r = mbf_single_to_real(mbf.data());
  EXPECT_EQ((std::array<std::uint8_t, 6>{0x81, 0, 0, 0x12, 0x34, 0x56}), std::to_array(r.bytes));
}

// The two readings differ on purpose in these cases: -2.5 is cut to -2 as a number but rounded to
// "-3" as text, and 3,000,000,000 is 0 as a number but complete as text. The text stops at ten
// characters, so 1e30 shows just its first ten digits.
TEST(MbfSingle, ReadsAsLongAndAsText) {
  struct Case {
    std::string bytes;
    std::int32_t as_long;
    std::string as_text;
  };
  const Case cases[] = {
      {std::string("\0\0\0\x81", 4), 1, "1"},          {std::string(4, '\0'), 0, "0"},
      {fixture::mbf_single(3.0e9f), 0, "3000000000"},  {fixture::mbf_single(-2.5f), -2, "-3"},
      {fixture::mbf_single(65536.0f), 65536, "65536"}, {fixture::mbf_single(1e30f), 0, "1000000015"},
  };
  for (const Case& c : cases) {
    Bytes4 mbf = from_string<4>(c.bytes);
    EXPECT_EQ(c.as_long, mbf_single_to_long(mbf.data())) << c.as_text;
    ShortString text = mbf_single_to_text(mbf.data());
    EXPECT_EQ(c.as_text, std::string(text_of(text)));
  }
}

}  // namespace

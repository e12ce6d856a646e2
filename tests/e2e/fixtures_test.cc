// The fixture builders' byte forms, checked against values worked out by hand,
// so that a scenario's expected bytes are themselves right.
#include <gtest/gtest.h>

#include "tests/fixtures/host_files.h"

namespace {

// Takes ints because a value such as 0x81 in a braced list of signed chars would be a narrowing
// error. Appending one character at a time also keeps the zero bytes, which a C string would end
// at.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(Fixtures, MbfNumbersHaveTheHostsByteLayout) {
  struct Case {
    double value;
    std::string mbf_double, mbf_single;
  };
  // The last byte is the exponent plus 129 and the byte before it holds the sign in its top bit,
  // with the leading 1 of the mantissa left out. So 3.0 = 1.5 * 2^1 gives 0x82 and 0x40, and -0.5
  // = -1 * 2^-1 gives 0x80 and 0x80.
  const Case cases[] = {
      {0.0, bytes({0, 0, 0, 0, 0, 0, 0, 0}), bytes({0, 0, 0, 0})},
      {1.0, bytes({0, 0, 0, 0, 0, 0, 0, 0x81}), bytes({0, 0, 0, 0x81})},
      {3.0, bytes({0, 0, 0, 0, 0, 0, 0x40, 0x82}), bytes({0, 0, 0x40, 0x82})},
      {-0.5, bytes({0, 0, 0, 0, 0, 0, 0x80, 0x80}), bytes({0, 0, 0x80, 0x80})},
      // 1060000 = 2^20 + 11424 (2CA0h): exponent 149, mantissa 0000001 01100101 0...
      {1060000.0, bytes({0, 0, 0, 0, 0, 0x65, 0x01, 0x95}), bytes({0, 0x65, 0x01, 0x95})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fixture::mbf_double(c.value), c.mbf_double);
    EXPECT_EQ(fixture::mbf_single(static_cast<float>(c.value)), c.mbf_single);
    // Exact equality is right here: each value in the table fits the 24-bit mantissa of the single
    // form, so nothing is rounded on the way.
    EXPECT_EQ(fixture::read_mbf_double(c.mbf_double, 0), c.value);
    EXPECT_EQ(fixture::read_mbf_single(c.mbf_single, 0), c.value);
  }
}

TEST(Fixtures, RecordsHaveTheirFixedSizesAndFieldPlaces) {
  fixture::ExchangeFields exchange;
  exchange.tail = "tail";
  const std::string sys = fixture::exchange_bytes(exchange);
  ASSERT_EQ(sys.size(), 148u);
  EXPECT_EQ(sys.substr(18, 5), "2400 ");
  EXPECT_EQ(fixture::read_le16(sys, fixture::exchange_offset::user_number), 2);
  EXPECT_EQ(sys.substr(84, 25), fixture::fixed("JOHN DOE", 25));

  fixture::UserFields user;
  user.total_downloaded = 1060000;
  const std::string record = fixture::user_record_bytes(user);
  ASSERT_EQ(record.size(), 400u);
  EXPECT_EQ(fixture::read_mbf_double(record, fixture::user_offset::total_downloaded), 1060000.0);
  EXPECT_EQ(record.substr(fixture::user_offset::last_date_on, 6), "911127");

  const std::string dat = fixture::host_config_text({{1, fixture::host_version_line()}, {3, "x"}}, 4);
  EXPECT_EQ(dat, fixture::host_version_line() + "\r\n\r\nx\r\n\r\n");
  EXPECT_EQ(fixture::host_version_line().substr(20, 2), "14");
}

}  // namespace

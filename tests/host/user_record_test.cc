// The caller's user record: its place in the user file, the security level
// with the expiry rule, the name, the write-back, and a file too short for it.
#include "kit/host/user_record.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "tests/fixtures/host_files.h"
#include "tests/host/host_texts.h"
#include "tests/support/kit_test.h"

namespace {

// The tests write a USERS file of 400-byte records, choose one with select_user and check what
// read_user_record and write_user_record do with call.user, the security level and the name. User
// numbers count from 1, so record n starts at byte (n - 1) * 400. The path and the exchange record
// must be filled before a read, and a write sends back the bytes in call.user, so it follows a
// read.
class UserRecordTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    savestr(call.host.users_path, "USERS");
    set_record_text(call.exchange.bytes, ExFullName, 25, "MARY SMITH");
  }
  // A user file of `count` records; record n has security level 10 * n and the name USER n.
  std::string users(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
      fixture::UserFields u;
      u.name = "USER " + std::to_string(n);
      // The level is one byte, so this rule holds up to 25 records; 10 * 26 would wrap to 4.
      u.security = static_cast<std::uint8_t>(10 * n);
      bytes += fixture::user_record_bytes(u);
    }
    return bytes;
  }
  void TearDown() override {
    free_host_texts();
    KitTest::TearDown();
  }
  void select_user(std::uint16_t number) { set_record_word(call.exchange.bytes, ExUserNumber, number); }
};

// A text field given an empty text is all blanks, also for a view with no data behind it.
TEST(RecordFields, AnEmptyTextBlanksTheWholeField) {
  std::uint8_t record[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  // Offset 2 and length 4 cover bytes 2 to 5; the 'x' on either side shows that nothing else is
  // touched.
  set_record_text(record, 2, 4, std::string_view());
  EXPECT_EQ("xx    xx", std::string(reinterpret_cast<const char*>(record), 8));
}

TEST_F(UserRecordTest, ReadsTheRecordOfTheUserNumber) {
  write_file("USERS", users(3));
  select_user(2);
  read_user_record();
  EXPECT_EQ(users(3).substr(400, 400), std::string(reinterpret_cast<char*>(call.user.bytes), 400));
  EXPECT_EQ(20, call.security_level);
  // The name is the one in the exchange record; the user file has "USER 2" here.
  EXPECT_EQ("MARY SMITH", std::string(text_of(call.full_name)));
}

TEST_F(UserRecordTest, ALocalCallKeepsTheSysopName) {
  write_file("USERS", users(1));
  select_user(1);
  // Local mode has to be on before the read, which would otherwise replace the name with the one
  // from the exchange record. The level is still taken from the user file.
  run.local_mode = true;
  set_text(call.full_name, "SYSOP");
  read_user_record();
  EXPECT_EQ("SYSOP", std::string(text_of(call.full_name)));
  EXPECT_EQ(10, call.security_level);
}

// Dates are compared as year, month, day. "000000" stands for no expiry, and the date itself is
// still a valid day: 911128 keeps level 30 and 911127 drops it to 5. With enforcement off the date
// has no effect.
TEST_F(UserRecordTest, AnExpiredCallerGetsTheExpiredLevelOnlyWhenTheHostEnforcesIt) {
  struct Case {
    bool enforce;
    std::string expiration;
    std::uint16_t level;
  };
  // Today is 91-11-28 on the test clock; the normal level is 30, the expired one 5.
  const Case cases[] = {
      {true, "000000", 30}, {true, "911127", 5},   {true, "911128", 30},
      {true, "911129", 30}, {false, "911127", 30}, {true, "901231", 5},
  };
  for (const Case& c : cases) {
    fixture::UserFields u;
    u.security = 30;
    u.expired_security = 5;
    u.expiration = c.expiration;
    write_file("USERS", fixture::user_record_bytes(u));
    select_user(1);
    call.host.enforce_expiration = c.enforce;
    read_user_record();
    EXPECT_EQ(c.level, call.security_level) << c.enforce << " " << c.expiration;
  }
}

TEST_F(UserRecordTest, WritesBackToTheSamePlaceOnly) {
  std::string original = users(3);
  write_file("USERS", original);
  select_user(2);
  read_user_record();
  // Both changes are made in the buffer that the write sends back. The counter is an MBF number,
  // not an IEEE double, so it is changed and read through helpers.
  add_to_mbf_counter(call.user.bytes + UsTotalDownloaded, 60000);
  call.user.bytes[UsFilesDownloaded] = 4;
  write_user_record();
  std::string written = read_file("USERS");
  // Checked with ASSERT because substr(800) below throws if the file has become shorter than that.
  ASSERT_EQ(original.size(), written.size());
  EXPECT_EQ(original.substr(0, 400), written.substr(0, 400));
  EXPECT_EQ(original.substr(800), written.substr(800));
  EXPECT_EQ(60000.0, fixture::read_mbf_double(written, 400 + UsTotalDownloaded));
  EXPECT_EQ(4, written[400 + UsFilesDownloaded]);
}

TEST_F(UserRecordTest, ARecordTheFileDoesNotHoldIsFatal) {
  struct Case {
    std::string file;
    std::uint16_t user;
    std::string report;
  };
  // User 5 would start at byte 1600 of a 1200-byte file, past its end. User 3 of the 1000-byte
  // file starts at 800 but finds only 200 of its 400 bytes, which is a different error. Number 0
  // has no record at all.
  const Case cases[] = {
      {users(3), 5, "ATTEMPTED READ BEYOND EOF"},
      {users(2) + std::string(200, 'x'), 3, "READ FAILURE"},
      {users(1), 0, "ATTEMPTED READ BEYOND EOF"},
  };
  for (const Case& c : cases) {
    write_file("USERS", c.file);
    // Two cases expect the same report, so the file is emptied to keep an earlier one from
    // counting.
    write_file("$door.err", "");
    select_user(c.user);
    EXPECT_EXIT(read_user_record(), ::testing::ExitedWithCode(99), "");
    EXPECT_NE(std::string::npos, read_file("$door.err").find(c.report)) << c.user << read_file("$door.err");
  }
}

TEST_F(UserRecordTest, AMissingUserFileIsTheFatalCantOpen) {
  select_user(1);
  EXPECT_EXIT(read_user_record(), ::testing::ExitedWithCode(99), "");
  EXPECT_NE(std::string::npos, read_file("$door.err").find("[9,999] Can't open: USERS"));
  // The write has a code of its own, [9,998] against [9,999] for the read, so the error file tells
  // which of the two failed.
  EXPECT_EXIT(write_user_record(), ::testing::ExitedWithCode(99), "");
  EXPECT_NE(std::string::npos, read_file("$door.err").find("[9,998] Can't open: USERS"));
}

}  // namespace

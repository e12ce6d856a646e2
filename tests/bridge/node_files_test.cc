// The node's files the bridge makes, read back with the fixture's own readers
// of the host's byte layouts, and the whole-file write that never leaves half a file.
#include "tools/bridge/node_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/host_files.h"
#include "tests/fixtures/system_dir.h"

namespace {

// Checks the files made for a node from a DropCall, and what is read back from them after the door
// has run. This caller feeds the exchange record, the user record and the host configuration,
// whose bytes are compared at fixed offsets or line numbers. The later tests cover replacing a
// file on disk and turning the two records back into a NodeOutcome.
DropCall remote_caller() {
  DropCall c;
  c.line = DropLine::Handle;
  c.handle = 5;
  c.connect_speed = 38400;
  c.node = 2;
  c.name = "Jane \x81 Roe";
  c.city = "PARIS";
  c.security = 40;
  c.minutes_left = 45;
  c.graphics = 'Y';
  c.error_corrected = true;
  c.k_today = 100;
  c.k_limit = 2048;
  c.k_downloaded = 5000;
  c.files_downloaded = 9;
  return c;
}

TEST(NodeFiles, RecordsCarryTheDropFilesCaller) {
  const DropCall c = remote_caller();
  const std::string ex = node_exchange(c);
  ASSERT_EQ(ex.size(), fixture::ExchangeSize);
  // The name is upper-cased, but the byte 0x81 comes through unchanged.
  EXPECT_EQ(ex.substr(84, 25), fixture::fixed("JANE \x81 ROE", 25));
  // The first name is the part before the first space.
  EXPECT_EQ(ex.substr(25, 15), fixture::fixed("JANE", 15));
  EXPECT_EQ(fixture::read_le16(ex, fixture::exchange_offset::user_number), 1);
  EXPECT_EQ(fixture::read_le16(ex, 61), 45) << "minutes allowed";
  EXPECT_EQ(fixture::read_le16(ex, 63), 2048) << "download allowance";
  EXPECT_EQ(ex.substr(18, 5), "38400");
  EXPECT_EQ(ex.substr(9, 3), "-1Y");
  EXPECT_EQ(ex[125], '1');

  const std::string us = node_user_record(c);
  ASSERT_EQ(us.size(), fixture::UserRecordSize);
  EXPECT_EQ(us.substr(0, 25), fixture::fixed("JANE \x81 ROE", 25));
  EXPECT_EQ(us.substr(25, 24), fixture::fixed("PARIS", 24));
  EXPECT_EQ(us.substr(49, 12), std::string(12, ' ')) << "no password";
  EXPECT_EQ(static_cast<unsigned char>(us[107]), 40);
  EXPECT_EQ(fixture::read_le16(us, fixture::user_offset::files_downloaded), 9);
  // The drop file counts kilobytes and the record bytes: 100 * 1024 = 102400, and below 5000 *
  // 1024 = 5120000.
  EXPECT_EQ(fixture::read_mbf_double(us, fixture::user_offset::bytes_today), 102400.0);
  EXPECT_EQ(fixture::read_mbf_double(us, fixture::user_offset::total_downloaded), 5120000.0);
  EXPECT_EQ(us.substr(185, 6), "000000");

  // A local caller: no speed, no port.
  DropCall local = c;
  // The copy still has connect_speed 38400, so "Local" has to come from the line kind, not from a
  // missing speed.
  local.line = DropLine::Local;
  const std::string lex = node_exchange(local);
  EXPECT_EQ(lex.substr(18, 5), "Local");
  EXPECT_EQ(lex[125], '0');
}

TEST(NodeFiles, HostConfigurationIsTheTemplateWithTheNodesLines) {
  fixture::HostConfigLines lines = fixture::standard_host_config();
  const std::string templ = fixture::host_config_text(lines, 150);
  DropCall c = remote_caller();
  const std::string dat = node_host_config(templ, c, "C:\\NODE2");
  // Just these three lines may differ from the template. A handle has no port number of its own,
  // so it is given as COM1.
  lines[29] = "C:\\NODE2\\USERS";
  lines[52] = "COM1";
  lines[91] = "2";
  EXPECT_EQ(dat, fixture::host_config_text(lines, 150));

  // A short template (LF ends) grows to line 91; a serial port and a local caller name their ports.
  c.line = DropLine::Port;
  c.port = 3;
  // Two lines grow to 91, the last one that must be set. The folder is upper-cased and joined to
  // USERS with a backslash, even when it is a Unix path.
  std::string short_dat = node_host_config("Version line\nSysop\n", c, "/srv/n2");
  EXPECT_EQ(short_dat,
            fixture::host_config_text(
                {{1, "Version line"}, {2, "Sysop"}, {29, "/SRV/N2\\USERS"}, {52, "COM3"}, {91, "2"}}, 91));
  c.line = DropLine::Local;
  // The line ends on both sides make this match a whole line, not NONE inside a longer one.
  EXPECT_NE(node_host_config(templ, c, "C:\\N").find("\r\nNONE\r\n"), std::string::npos);
}

TEST(NodeFiles, WholeFileWriteReplacesTheOldFileOrRefuses) {
  fixture::SystemDir dir;
  dir.write("NODE/PCBOARD.SYS", "old");
  // A leftover with the target's name and a random-looking suffix; the next successful write must
  // remove it as well as replace the target.
  dir.write("NODE/PCBOARD.SYS.x7Y8z9", "a copy a killed bridge left");
  const std::string path = dir.path("NODE/PCBOARD.SYS");
  ASSERT_FALSE(write_whole_file(path, std::string(144, 'n')).failed());
  EXPECT_EQ(dir.read("NODE/PCBOARD.SYS"), std::string(144, 'n'));
  EXPECT_FALSE(dir.exists("NODE/PCBOARD.SYS.x7Y8z9"));

  // A folder that is not there: refused with the path, nothing written.
  const BridgeError missing = write_whole_file(dir.root() + "/NOWHERE/PCBOARD.SYS", "x");
  // The message has to name the path, so the sysop can tell which folder is missing.
  EXPECT_EQ(missing.exit_code, BridgeCantWrite);
  EXPECT_NE(missing.message.find("NOWHERE/PCBOARD.SYS"), std::string::npos) << missing.message;
}

TEST(NodeFiles, OutcomeReadsWhatTheDoorLeft) {
  fixture::ExchangeFields f;
  f.credit_minutes = 4;
  fixture::UserFields u;
  u.files_downloaded = 10;
  u.total_downloaded = 5180000;
  NodeOutcome out = node_outcome(fixture::exchange_bytes(f), fixture::user_record_bytes(u));
  EXPECT_FALSE(out.call_ended);
  EXPECT_EQ(out.credit_minutes, 4);
  EXPECT_EQ(out.files_downloaded, 10);
  EXPECT_EQ(out.bytes_downloaded, 5180000.0);
  std::string ended = fixture::exchange_bytes(f);
  // Blanks bytes 9 to 127, which is read as a call that has ended. The 4 credit minutes set above
  // then no longer count, and 0 is reported.
  ended.replace(9, 119, std::string(119, ' '));
  out = node_outcome(ended, fixture::user_record_bytes(u));
  EXPECT_TRUE(out.call_ended);
  EXPECT_EQ(out.credit_minutes, 0);
}

}  // namespace

// What the caller reads about time and the transfer: the event's reduction of
// the time limit, the end of a call whose time is up, the estimate summary in
// the door's colours and without, and the refusal of a transfer that would run
// into the event.
#include <gtest/gtest.h>

#include "tests/e2e/scenario.h"

namespace {

using e2e::AfternoonFast;
using e2e::call_over;
using e2e::DoorProcess;
using e2e::Offer;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

// An event at `time` with no minutes before it.
void schedule_event(StandardSystem& sys, const std::string& time) {
  sys.host_config[112] = "-1";
  sys.host_config[113] = time;
  sys.host_config[114] = "0";
}

std::string sgr(const char* parameters) { return std::string("\x1B[") + parameters + "m"; }

TEST(Language, EventTwentyMinutesAwayReducesTheTimeLimitOnce) {
  SystemDir dir;
  StandardSystem sys;
  sys.exchange.minutes_allowed = 65;  // 14:00 to 14:05 used: 60 left
  schedule_event(sys, "14:25");
  sys.write_to(dir);
  DoorProcess door(dir, call_over());
  const char* notice = "Time limit reduced from (60) because an event is scheduled in 20 minutes.\r\n";
  ASSERT_TRUE(door.wait_caller(notice));
  ASSERT_TRUE(door.wait_caller("(20 left) "));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().count("Time limit reduced"), 1u) << door.transcript();
  const std::string exchange = dir.read(files::exchange);
  EXPECT_EQ(static_cast<std::int16_t>(fixture::read_le16(exchange, fixture::exchange_offset::added_minutes)),
            -40);
  EXPECT_EQ(fixture::read_le16(exchange, fixture::exchange_offset::minutes_left), 20);
}

// A guest who stays over a minute is credited that time when leaving the door; the
// credit runs the event check again, which cuts the time back without a second notice.
TEST(Language, EventNoticeIsNotRepeatedWhenACreditIsCutBack) {
  SystemDir dir;
  StandardSystem sys;
  sys.exchange.minutes_allowed = 65;
  sys.control.guest_name = "JOHN DOE";
  schedule_event(sys, "14:25");
  sys.write_to(dir);
  DoorProcess door(dir, call_over(e2e::Line::Socket, AfternoonFast));
  ASSERT_TRUE(door.wait_caller("What are your REAL First & Last Names? "));
  door.send("Jane Roe\r");
  ASSERT_TRUE(door.wait_caller("Where are you calling from? "));
  door.send("Paris\r");
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  door.pump(8000);  // 80 seconds of the door's clock
  door.send("N\r");
  ASSERT_TRUE(door.wait_caller("Thanks for calling ZELVAN TEST BBS"));
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().count("Time limit reduced"), 1u) << door.transcript();
  // The whole minutes in the door are credited, so today's minutes are those outside it.
  const std::string users = dir.read(files::users);
  EXPECT_EQ(fixture::read_le16(users, 400 + fixture::user_offset::minutes_today), 6);
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("JANE ROE into The Zelvan at 14:05")), std::string::npos) << log;
}

TEST(Language, CallWhoseTimeIsUpEndsWithTimeLimitExceeded) {
  SystemDir dir;
  StandardSystem sys;
  sys.exchange.minutes_allowed = 5;  // 14:00 to 14:05: nothing left
  sys.write_to(dir);
  DoorProcess door(dir, call_over());
  ASSERT_TRUE(door.wait_caller("Time Limit Exceeded!"));
  ASSERT_TRUE(door.exits_with(0));
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("Time Limit Exceeded!")), std::string::npos) << log;
  EXPECT_NE(log.find("JOHN DOE Off Abnormally"), std::string::npos) << log;
  // The call ended: the caller part of PCBOARD.SYS is blanked.
  EXPECT_EQ(dir.read(files::exchange).substr(9, 119), std::string(119, ' '));
}

// Offers the file, takes protocol X, reads the summary and hangs up; returns what the caller saw.
std::string estimate_summary(char graphics_mode) {
  SystemDir dir;
  StandardSystem sys;
  sys.exchange.graphics_mode = graphics_mode;
  sys.write_to(dir);
  DoorProcess door(dir, call_over());
  EXPECT_TRUE(door.wait_caller(Offer));
  door.send("\r");
  EXPECT_TRUE(door.wait_caller("Protocol Choice? "));
  const std::size_t start = door.caller().mark();
  door.send("X\r");
  EXPECT_TRUE(door.wait_caller("File Selected:  "));
  EXPECT_TRUE(door.wait_caller("\r\n"));
  const std::string seen = door.caller().all().substr(start, door.caller().mark() - start);
  // The caller leaves at the last question.
  door.hang_up();
  EXPECT_TRUE(door.exits_with(0));
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("Estimated Transfer Time: 5.21 minutes")), std::string::npos)
      << log;
  return seen;
}

TEST(Language, EstimateSummaryWithoutColour) {
  const std::string seen = estimate_summary('N');
  EXPECT_NE(seen.find("Checking file transfer request.  Please wait...\r\n"
                      "Download Time:  5.21 minutes (approximate) FREE\r\n"
                      "Download Size:  60000 bytes (468 blocks)\r\n"
                      "Total Will Be:  60000 bytes\r\n"
                      "Protocol Type:  XModem CRC\r\n"
                      "File Selected:  ZELVAN.ZIP\r\n"),
            std::string::npos)
      << e2e::visible(seen);
  EXPECT_EQ(seen.find('\x1B'), std::string::npos) << e2e::visible(seen);
}

TEST(Language, EstimateSummaryInTheDoorsColours) {
  const std::string seen = estimate_summary('Y');
  const std::string yellow = sgr("0;1;33"), green = sgr("0;1;32"), red = sgr("0;1;31"), cyan = sgr("0;1;36"),
                    white = sgr("0;1");
  const std::string expected = yellow + "Download Time:  " + green + "5.21 minutes (approximate) FREE\r\n" +
                               yellow + "Download Size:  " + green + "60000 bytes (468 blocks)\r\n" + yellow +
                               "Total Will Be:  " + red + "60000 bytes\r\n" + yellow +
                               "Protocol Type:  " + cyan + "XModem CRC\r\n" + yellow +
                               "File Selected:  " + white + "ZELVAN.ZIP\r\n";
  EXPECT_NE(seen.find(expected), std::string::npos) << e2e::visible(seen);
  EXPECT_NE(seen.find(white + "Checking file transfer request.  Please wait...\r\n"), std::string::npos)
      << e2e::visible(seen);
}

TEST(Language, TransferThatWouldRunIntoTheEventIsRefused) {
  SystemDir dir;
  StandardSystem sys;
  schedule_event(sys, "14:10");  // 5 minutes away; protocol X needs 5.21
  sys.write_to(dir);
  DoorProcess door(dir, call_over());
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("\r");
  ASSERT_TRUE(door.wait_caller("Protocol Choice? "));
  door.send("X\r");
  ASSERT_TRUE(door.wait_caller("Sorry, Insufficient Time before nightly event to Transfer File!\r\n"));
  ASSERT_TRUE(door.wait_caller("Please call back at a later time to complete your transfer\r\n"));
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().all().find("Download Time:"), std::string::npos) << door.transcript();
  EXPECT_EQ(door.caller().all().find("Thanks for calling"), std::string::npos) << door.transcript();
  const std::string log = dir.read(files::caller_log);
  EXPECT_EQ(log.find("Estimated Transfer Time"), std::string::npos) << log;
  // Not a guest: back to the host with the record whole.
  EXPECT_EQ(dir.read(files::exchange).substr(84, 8), "JOHN DOE");
}

}  // namespace

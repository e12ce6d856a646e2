// Modem calls over the caller's line: declining, hanging up, Ctrl-K and
// Ctrl-S during long output, the keyboard time-out, and the same decline over
// every kind of line a host can hand over.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/scenario.h"

namespace {

using e2e::call_over;
using e2e::DoorProcess;
using e2e::Line;
using e2e::Offer;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

// The caller part of the record blanked, offset 142 the user's last conference.
std::string ended_exchange(const StandardSystem& sys) {
  std::string expected = fixture::exchange_bytes(sys.exchange);
  expected.replace(9, 119, std::string(119, ' '));
  expected.replace(fixture::exchange_offset::last_conference, 2, fixture::le16(sys.users[1].last_conference));
  return expected;
}

class Transport : public ::testing::TestWithParam<e2e::LineCase> {};

// The caller declines and goes back to the host: exit 0, PCBOARD.SYS whole with offset 142 set.
// The door's own echo of N comes before Enter and only once: no tty echo or line buffering leaks.
TEST_P(Transport, DeclineGoesBackToTheHost) {
  SystemDir dir;
  StandardSystem sys;
  sys.users[1].last_conference = 5;
  sys.write_to(dir);
  DoorProcess door(dir, call_over(GetParam().line));
  ASSERT_TRUE(door.wait_caller(Offer));
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  door.send("N");
  ASSERT_TRUE(door.wait_caller("N", 5000));
  door.pump(300);
  EXPECT_EQ(door.caller().unmatched(), "") << door.transcript();
  door.send("\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().all().find("\r\r\n"), std::string::npos) << door.transcript();
  std::string expected = fixture::exchange_bytes(sys.exchange);
  expected.replace(fixture::exchange_offset::minutes_left, 2, fixture::le16(55));
  expected.replace(fixture::exchange_offset::last_conference, 2, fixture::le16(5));
  EXPECT_EQ(dir.read(files::exchange), expected);
  EXPECT_EQ(dir.read(files::caller_log), fixture::kit_log_line("JOHN DOE into The Zelvan at 14:05"));
}

INSTANTIATE_TEST_SUITE_P(EveryLine, Transport, ::testing::ValuesIn(e2e::EveryLine), e2e::line_case_name);

// With a sysop console on a pty, the sysop sees the call and the caller gets none of the console's drawing.
TEST(LineCall, SysopConsoleShowsTheCallAndKeepsItsDrawingToItself) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  RunOptions options = call_over(Line::Socket);
  options.console = e2e::Console::Pty;
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  ASSERT_TRUE(door.wait_screen(Offer));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().all().find('\x1B'), std::string::npos) << door.transcript();
  EXPECT_EQ(dir.read(files::caller_log), fixture::kit_log_line("JOHN DOE into The Zelvan at 14:05"));
}

TEST(LineCall, HangUpAtThePromptEndsTheCall) {
  SystemDir dir;
  StandardSystem sys;
  sys.users[1].last_conference = 5;
  sys.write_to(dir);
  DoorProcess door(dir, call_over(Line::Socket));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0));
  // The headless door's standard output, a pipe here, is the sysop's record of the call.
  EXPECT_NE(door.console().all().find(Offer), std::string::npos) << door.transcript();
  EXPECT_NE(door.console().all().find("Carrier Lost ..."), std::string::npos) << door.transcript();
  EXPECT_EQ(dir.read(files::caller_log),
            fixture::kit_log_line("JOHN DOE into The Zelvan at 14:05") +
                fixture::kit_log_line("Carrier Lost ...") + fixture::kit_log_line("Minutes Used: 6") +
                fixture::caller_log_line("12-20-26 (14:05)  JOHN DOE Off Abnormally") +
                fixture::asterisk_line());
  EXPECT_EQ(dir.read(files::exchange), ended_exchange(sys));
  const std::string users = dir.read(files::users);
  EXPECT_EQ(users.substr(400 + fixture::user_offset::last_date_on, 6), "261220");
  EXPECT_EQ(fixture::read_le16(users, 400 + fixture::user_offset::minutes_today), 6);
}

// Starts a call whose welcome screen is long and unpaged; stops reading so the door's output backs up.
struct LongOutputCall : e2e::LongWelcomeCall {
  static constexpr int Lines = 20000;
  LongOutputCall() : e2e::LongWelcomeCall(Lines, e2e::Afternoon) {}
};

const std::string LastLine = e2e::welcome_line(LongOutputCall::Lines);

TEST(LineCall, CtrlKCutsALongOutput) {
  LongOutputCall call;
  DoorProcess& door = *call.door;
  ASSERT_TRUE(door.wait_caller("Line 00010 of"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the door fills the line and waits
  const std::size_t sent_at = door.caller().all().size();
  door.send("\x0B");
  ASSERT_TRUE(door.wait_caller("^K\r\n", 20000));
  ASSERT_TRUE(door.wait_caller(Offer, 20000));
  const std::string seen = door.caller().all();
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(seen.find(LastLine), std::string::npos)
      << "the output went on to its end; ^K at " << seen.find("^K") << " of " << seen.size()
      << " bytes, Ctrl-K sent after " << sent_at << " bytes";
}

TEST(LineCall, CtrlSPausesOutputUntilTheNextByte) {
  LongOutputCall call;
  DoorProcess& door = *call.door;
  ASSERT_TRUE(door.wait_caller("Line 00010 of"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  door.send("\x13");
  // What was already on its way arrives; then nothing more while paused.
  e2e::pump_until_quiet(door, 100);
  ASSERT_EQ(door.caller().all().find(LastLine), std::string::npos) << "output did not stop";
  ASSERT_TRUE(door.running());
  // The next byte resumes output and is not taken as a key: the N that follows declines.
  door.send("x");
  ASSERT_TRUE(door.wait_caller(LastLine, 30000));
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().all().find("Select a transfer protocol"), std::string::npos) << door.transcript();
}

// Two minutes of keyboard time-out at five times the speed: bells once fewer than
// 90 seconds remain, at the waited seconds 55, 58, 62, 90, 115 and 118, then the end at 120.
TEST(LineCall, KeyboardTimeOutRingsThenEndsTheCall) {
  constexpr double Speed = 5;
  SystemDir dir;
  StandardSystem sys;
  sys.host_config[89] = "2";
  sys.write_to(dir);
  DoorProcess door(dir, call_over(Line::Socket, "@2026-12-20 14:05:00 x5"));
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  const std::size_t prompt_end = door.caller().mark();
  const double start = door.caller().arrival_seconds(prompt_end - 1);
  ASSERT_TRUE(door.wait_caller("Keyboard Time Expired!", 60000));
  ASSERT_TRUE(door.exits_with(0));
  const std::string& seen = door.caller().all();
  std::vector<double> bells;
  for (std::size_t pos = seen.find('\a', prompt_end); pos != std::string::npos;
       pos = seen.find('\a', pos + 1)) {
    bells.push_back((door.caller().arrival_seconds(pos) - start) * Speed);
  }
  const std::size_t expired = seen.find("Keyboard Time Expired!");
  const std::vector<double> expected = {55, 58, 62, 90, 115, 118};
  ASSERT_EQ(bells.size(), expected.size()) << e2e::visible(seen.substr(prompt_end));
  for (std::size_t i = 0; i < bells.size(); ++i) EXPECT_NEAR(bells[i], expected[i], 3.0) << "bell " << i;
  EXPECT_LT(seen.rfind('\a'), expired);
  EXPECT_NEAR((door.caller().arrival_seconds(expired) - start) * Speed, 120, 3.0);
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("Keyboard Time Expired!")), std::string::npos) << log;
  EXPECT_NE(log.find("JOHN DOE Off Abnormally"), std::string::npos) << log;
}

}  // namespace

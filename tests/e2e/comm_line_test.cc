// The caller's line in the real door: a hang-up noticed over every kind of
// line, a Ctrl-S followed by silence, and a caller that stops reading.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/e2e/scenario.h"

namespace {

using e2e::AfternoonFast;
using e2e::call_over;
using e2e::DoorProcess;
using e2e::Offer;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

constexpr const char* CarrierLost = "Carrier Lost ...";

class CommHangUp : public ::testing::TestWithParam<e2e::LineCase> {};

// EOF on a socket or pipe, EIO and POLLHUP on a pty: each is a lost carrier, logged once.
TEST_P(CommHangUp, CallerHangingUpAtThePromptIsCarrierLoss) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  DoorProcess door(dir, call_over(GetParam().line, AfternoonFast));
  ASSERT_TRUE(door.wait_caller(Offer));
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0, 15000));
  const std::string log = dir.read(files::caller_log);
  EXPECT_EQ(log.find(fixture::kit_log_line(CarrierLost)), log.rfind(fixture::kit_log_line(CarrierLost)))
      << log;
  EXPECT_NE(log.find(fixture::kit_log_line(CarrierLost)), std::string::npos) << log;
  EXPECT_NE(log.find("JOHN DOE Off Abnormally"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(EveryLine, CommHangUp, ::testing::ValuesIn(e2e::EveryLine), e2e::line_case_name);

// The host ends a door whose caller has gone with SIGTERM or SIGHUP: a lost carrier, so the
// call ends with its log lines, the user record and PCBOARD.SYS written back, at the real
// clock well inside the seconds a host waits before SIGKILL (no modem waits on a socket).
TEST(CommHostSignal, SigtermAndSighupEndTheCallAsALostCarrier) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    DoorProcess door(dir, call_over(e2e::Line::Socket));
    ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
    door.send_signal(sig);
    ASSERT_TRUE(door.exits_with(0, 3000)) << door.transcript();
    const std::string log = dir.read(files::caller_log);
    EXPECT_NE(log.find(fixture::kit_log_line(CarrierLost)), std::string::npos) << log;
    EXPECT_NE(log.find("JOHN DOE Off Abnormally"), std::string::npos) << log;
    EXPECT_EQ(dir.read(files::exchange).substr(9, 119), std::string(119, ' '));
    EXPECT_NE(dir.read(files::users), sys.users_bytes());  // the minutes of the call are written back
  }
}

// A caller hanging up on a socket: the door is gone within about a second at the real clock.
TEST(CommHostSignal, CallerHangUpOnASocketEndsTheDoorAtOnce) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  DoorProcess door(dir, call_over(e2e::Line::Socket));
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0, 1500)) << door.transcript();
}

constexpr int WelcomeLines = 3000;
const std::string LastLine = e2e::welcome_line(WelcomeLines);

// A call at ten times the clock's speed whose unpaged welcome screen is long.
struct LongWelcomeCall : e2e::LongWelcomeCall {
  LongWelcomeCall() : e2e::LongWelcomeCall(WelcomeLines, AfternoonFast) {}
};

// Takes the caller's side a read at a time until `text` has come, so that the
// door gets no further ahead than the line lets it (a wait that reads on for its
// whole slice could take the rest of a fast door's output first).
bool read_until(DoorProcess& door, const std::string& text, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (door.caller().all().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const std::size_t before = door.caller().all().size();
    door.pump(0);
    if (door.caller().all().size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The caller pauses with Ctrl-S and never sends another byte: a minute later the output goes on by itself.
TEST(CommPause, SilentPauseLapsesAfterAMinute) {
  LongWelcomeCall call;
  DoorProcess& door = *call.door;
  ASSERT_TRUE(read_until(door, "Line 00010 of", 15000));
  door.send("\x13");
  const std::size_t stopped_at = e2e::pump_until_quiet(door, 30);
  ASSERT_EQ(door.caller().all().find(LastLine), std::string::npos) << "output did not stop";
  ASSERT_TRUE(door.wait_caller(LastLine, 15000));
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  const double paused_for =
      (door.caller().arrival_seconds(stopped_at) - door.caller().arrival_seconds(stopped_at - 1)) * 10;
  EXPECT_GE(paused_for, 55.0);
  EXPECT_LE(paused_for, 75.0);
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(call.dir.read(files::caller_log).find(CarrierLost), std::string::npos);
}

// A caller whose side takes nothing more for a minute (a stalled peer) is treated as gone, and logged
// as a stalled line: its connection is still there.
TEST(CommStall, CallerThatStopsReadingIsLoggedAsAStall) {
  // Far more than the kernel's socket buffers hold, so the door surely finds its line stalled.
  constexpr int StallLines = 30000;
  e2e::LongWelcomeCall call(StallLines, AfternoonFast);
  DoorProcess& door = *call.door;
  ASSERT_TRUE(door.wait_caller("Line 00010 of"));
  std::this_thread::sleep_for(std::chrono::seconds(9));  // 90 seconds of the door's clock, nothing read
  ASSERT_TRUE(door.exits_with(0, 15000));
  const std::string log = call.dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("Line Stalled: the caller took no output for 60 s")),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(CarrierLost), std::string::npos) << log;
  EXPECT_EQ(door.caller().all().find(e2e::welcome_line(StallLines)), std::string::npos);
}

}  // namespace

// A line the door cannot open is the host's set-up mistake, not a caller who hung up: the fatal
// path (exit 99) with the line and the system's reason in $door.err, no "Carrier Lost", and
// PCBOARD.SYS, the user file and the caller's minutes left as they were.
TEST(CommLine, ALineThatCannotBeOpenedIsASetUpError) {
  struct Case {
    const char* comdev;
    const char* reason;  // the start of the reason after the line's name; "" when it varies
  };
  const Case cases[] = {
      {"/dev/no-such-serial-port", "No such file or directory"},
      {"fd:7", "Bad file descriptor"},
      {"tcp:127.0.0.1:1", "Connection refused"},
      {"tcp:no-such-host.invalid:2323", ""},
      {"unix:/no/such/socket", "No such file or directory"},
      {"COM1", "not a device path, fd:N, stdio, tcp:HOST:PORT or unix:PATH"},
      {"tcp:localhost", "not a device path, fd:N, stdio, tcp:HOST:PORT or unix:PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comdev);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    e2e::RunOptions options = call_over(e2e::Line::None, AfternoonFast);
    options.env.emplace_back("COMDEV", c.comdev);
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.exits_with(99, 60000)) << door.transcript();
    const std::string entry = dir.read(files::error_log);
    const std::string expected =
        std::string(" Error: Can't open the caller's line [") + c.comdev + "]: " + c.reason;
    EXPECT_NE(entry.find("\r\n" + expected), std::string::npos) << e2e::visible(entry);
    EXPECT_EQ(door.console().all().find(CarrierLost), std::string::npos) << door.transcript();
    EXPECT_EQ(dir.read(files::caller_log).find(CarrierLost), std::string::npos);
    EXPECT_EQ(dir.read(files::exchange), fixture::exchange_bytes(sys.exchange));
    EXPECT_EQ(dir.read(files::users), sys.users_bytes());
  }
}

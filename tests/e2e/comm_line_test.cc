// The caller's line in the real door: a hang-up noticed over every kind of
// line, a Ctrl-S followed by silence, and a caller that stops reading.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/harness.h"

namespace {

using e2e::DoorProcess;
using e2e::Line;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

constexpr const char* Offer = "Do you want to download ZELVAN.ZIP?";
constexpr const char* CarrierLost = "Carrier Lost ...";

RunOptions comm_run(Line line, const char* faketime = "@2026-12-20 14:05:00") {
  RunOptions options;
  options.line = line;
  options.faketime = faketime;
  return options;
}

struct LineCase {
  const char* name;
  Line line;
};

class CommHangUp : public ::testing::TestWithParam<LineCase> {};

// EOF on a socket or pipe, EIO and POLLHUP on a pty: each is a lost carrier, logged once.
TEST_P(CommHangUp, CallerHangingUpAtThePromptIsCarrierLoss) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  DoorProcess door(dir, comm_run(GetParam().line, "@2026-12-20 14:05:00 x10"));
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

INSTANTIATE_TEST_SUITE_P(EveryLine, CommHangUp,
                         ::testing::Values(LineCase{"Socket", Line::Socket},
                                           LineCase{"StdioPipes", Line::StdioPipes},
                                           LineCase{"StdioPty", Line::StdioPty}, LineCase{"Tcp", Line::Tcp},
                                           LineCase{"Unix", Line::Unix},
                                           LineCase{"PtyDevice", Line::PtyDevice}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string long_welcome(int lines) {
  std::string text;
  char line[64];
  for (int n = 1; n <= lines; ++n) {
    std::snprintf(line, sizeof line, "Line %05d of the long welcome screen\r\n", n);
    text += line;
  }
  return text;
}

constexpr int WelcomeLines = 3000;
constexpr const char* LastLine = "Line 03000 of the long welcome screen";

// A call at ten times the clock's speed whose unpaged welcome screen is long.
struct LongWelcomeCall {
  SystemDir dir;
  StandardSystem sys;
  std::unique_ptr<DoorProcess> door;
  LongWelcomeCall() {
    sys.welcome = long_welcome(WelcomeLines);
    sys.users[1].page_length = 0;
    sys.write_to(dir);
    door = std::make_unique<DoorProcess>(dir, comm_run(Line::Socket, "@2026-12-20 14:05:00 x10"));
  }
};

// Reads until nothing has come for a whole (real) second; the size received.
std::size_t pump_until_quiet(DoorProcess& door) {
  std::size_t before = 0;
  for (int i = 0; i < 30 && (i == 0 || door.caller().all().size() != before); ++i) {
    before = door.caller().all().size();
    door.pump(1000);
  }
  return door.caller().all().size();
}

// The caller pauses with Ctrl-S and never sends another byte: a minute later the output goes on by itself.
TEST(CommPause, SilentPauseLapsesAfterAMinute) {
  LongWelcomeCall call;
  DoorProcess& door = *call.door;
  ASSERT_TRUE(door.wait_caller("Line 00010 of"));
  door.send("\x13");
  const std::size_t stopped_at = pump_until_quiet(door);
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

// A caller whose side takes nothing more for a minute (a stalled peer) is treated as gone.
TEST(CommStall, CallerThatStopsReadingIsCarrierLoss) {
  LongWelcomeCall call;
  DoorProcess& door = *call.door;
  ASSERT_TRUE(door.wait_caller("Line 00010 of"));
  std::this_thread::sleep_for(std::chrono::seconds(9));  // 90 seconds of the door's clock, nothing read
  ASSERT_TRUE(door.exits_with(0, 15000));
  const std::string log = call.dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line(CarrierLost)), std::string::npos) << log;
  EXPECT_EQ(door.caller().all().find(LastLine), std::string::npos);
}

}  // namespace

// A host that starts the door with one of its standard streams closed: the call
// runs as with /dev/null there, and no file the door opens takes the closed
// descriptor's place (the screen's record would be written into it). These calls
// run at the real clock: libfaketime, preloaded, would itself take the free
// descriptor before the door starts.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/e2e/scenario.h"

namespace {

using e2e::DoorProcess;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

// A caller who logged in at this minute.
void log_in_now(StandardSystem& sys) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char hh_mm[8];
  std::strftime(hh_mm, sizeof hh_mm, "%H:%M", &local);
  sys.exchange.login_time = hh_mm;
  sys.exchange.login_minute = static_cast<std::uint16_t>(local.tm_hour * 60 + local.tm_min);
}

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};

TEST(StandardStreams, ACallStartedWithAClosedStreamRunsToItsEnd) {
  const ClosedCase cases[] = {{"input", {0}}, {"output", {1}}, {"error", {2}}, {"all three", {0, 1, 2}}};
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(std::string("closed: ") + c.name);
    SystemDir dir;
    StandardSystem sys;
    log_in_now(sys);
    sys.write_to(dir);
    const std::string host_config = dir.read(files::host_config);
    e2e::RunOptions options = e2e::call_over(e2e::Line::Socket, "");
    options.closed = c.closed;
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.wait_caller(e2e::Offer));
    ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
    door.send("N\r");
    ASSERT_TRUE(door.exits_with(0));
    EXPECT_EQ(dir.read(files::host_config), host_config);
    EXPECT_FALSE(dir.exists(files::error_log)) << dir.read(files::error_log);
    EXPECT_NE(dir.read(files::caller_log).find("JOHN DOE into The Zelvan at "), std::string::npos)
        << dir.read(files::caller_log);
  }
}

}  // namespace

// A call over the modem on a copy of the sample system, laid out as `make demo`
// lays it out: the sample caller is logged in at the time of the layout, so the
// call starts with its 60 minutes instead of a limit used up hours ago.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/harness.h"

namespace {

TEST(SampleSystem, ARemoteCallOnALaidOutCopyStartsWithItsTime) {
  fixture::SystemDir dir;
  const std::string samples = std::string(ZELVAN_SOURCE_DIR) + "/samples";
  const std::string lay_out = "cp -r '" + samples + "/.' '" + dir.root() + "/' && python3 '" + samples +
                              "/make_users.py' --now '" + dir.root() + "'";
  ASSERT_EQ(std::system(lay_out.c_str()), 0);
  e2e::RunOptions options;  // the real clock: the layout and the call happen now
  options.args = {"C:\\DOOR\\ZELVAN.CNF", "C:\\PCB"};
  options.cwd = "DOOR";
  e2e::DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller("Do you want to download SAMPLE.TXT?"));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  const std::string log = dir.read("PCB/CALLER");
  EXPECT_NE(log.find("JOHN CALLER into The Zelvan"), std::string::npos) << log;
  EXPECT_EQ(log.find("Time Limit Exceeded"), std::string::npos) << log;
}

}  // namespace

// The sample system that `make demo` runs: it must stay a working host system,
// and its binary files must be what their generator writes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "door/door_flow.h"
#include "kit/startup/door_state.h"
#include "kit/startup/startup.h"
#include "tests/door/call_fixture.h"
#include "tests/support/kit_test.h"

namespace {

class Samples : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    std::string cmd = "cp -r '" + std::string(ZELVAN_SOURCE_DIR) + "/samples/.' '" + dir + "/'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void TearDown() override {
    unsetenv("DOSDRIVE_C");
    KitTest::TearDown();
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(Samples, LocalCallOnTheSampleSystemOffersItsFile) {
  setenv("DOSDRIVE_C", dir.c_str(), 1);
  ASSERT_EQ(chdir((dir + "/DOOR").c_str()), 0);
  init_with_args({"C:\\DOOR\\ZELVAN.CNF", "C:\\PCB", "LOCAL"});
  EXPECT_EXIT(
      {
        use_echo_console("N\r");
        door_main();
      },
      testing::ExitedWithCode(0), "Welcome to .*The Zelvan.*Do you want to download SAMPLE.TXT\\?");
  std::string log = slurp(dir + "/PCB/CALLER");
  EXPECT_EQ(log.rfind("      SYSOP into The Zelvan at 14:05", 0), 0u) << log;
  EXPECT_EQ(slurp(dir + "/DOOR/$door.err"), "");
}

TEST_F(Samples, GeneratorWritesTheCommittedUserFileAndExchangeRecord) {
  std::string copy = dir + "/gen";
  std::string cmd = "mkdir -p '" + copy + "/PCB' && cp '" + dir + "/make_users.py' '" + copy +
                    "/' && python3 '" + copy + "/make_users.py'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : {"/PCB/USERS", "/PCB/PCBOARD.SYS"}) {
    SCOPED_TRACE(name);
    std::string made = slurp(copy + name);
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(made, slurp(dir + name));
  }
  EXPECT_EQ(slurp(dir + "/PCB/USERS").size(), 3u * 400u);
}

}  // namespace

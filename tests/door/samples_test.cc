// The sample system that `make demo` runs: it must stay a working host system,
// and its binary files must be what their generator writes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/door_flow.h"
#include "kit/startup/startup.h"
#include "platform/settings.h"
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
  settings.dos_drive['C' - 'A'] = dir;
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

// What `make demo` shows: a local call that downloads, the sample ZELVANZ.BAT copying the file.
TEST_F(Samples, LocalCallDownloadsIntoTheSysopsFolder) {
  settings.dos_drive['C' - 'A'] = dir;
  setenv("DOSDRIVE_C", dir.c_str(), 1);  // for the batch file's programs
  // COMSPEC holds 50 characters: the command processor by a short link, however deep the build lies.
  const std::string comspec = dir + "/COMMAND";
  ASSERT_EQ(symlink(ZELVAN_BUILD_DIR "/jastek-command", comspec.c_str()), 0);
  settings.comspec = comspec;
  settings.dszlog = dir + "/PCB/DSZLOG.TXT";
  setenv("DSZLOG", settings.dszlog.c_str(), 1);  // where the batch file's driver writes its result
  setenv("ZELVAN_LOCAL_DIR", (dir + "/DOWNLOADS").c_str(), 1);
  ASSERT_EQ(chdir((dir + "/DOOR").c_str()), 0);
  init_with_args({"C:\\DOOR\\ZELVAN.CNF", "C:\\PCB", "LOCAL"});
  EXPECT_EXIT(
      {
        use_echo_console("\rZ\r\r");
        door_main();
      },
      testing::ExitedWithCode(0), "Completed using Z  T/E=0  CPS=[0-9]+");
  for (const char* name : {"DSZLOG", "ZELVAN_LOCAL_DIR"}) unsetenv(name);
  EXPECT_EQ(slurp(dir + "/DOWNLOADS/SAMPLE.TXT"), slurp(dir + "/FILES/SAMPLE.TXT"));
  EXPECT_NE(slurp(dir + "/DOOR/XFER.LOG").find(",SAMPLE.TXT,Z,0,"), std::string::npos) << slurp(dir + "/DOOR/XFER.LOG");
  EXPECT_NE(slurp(dir + "/PCB/CALLER").find("(D) SAMPLE.TXT  Completed using Z"), std::string::npos);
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

namespace {

// The paths of a README block: the first word of each line indented by two blanks (a "..." that
// closes a range of names is passed over), up to the blank line that ends the block.
std::vector<std::string> listed_after(const std::string& readme, const std::string& heading) {
  std::vector<std::string> names;
  std::size_t at = readme.find(heading);
  if (at == std::string::npos) return names;
  std::istringstream in(readme.substr(at + heading.size()));
  std::string line;
  std::getline(in, line);  // the rest of the heading line
  std::getline(in, line);  // the blank line after it
  while (std::getline(in, line) && !line.empty()) {
    if (line.rfind("  ", 0) != 0 || line[2] == ' ' || line.rfind("  ...", 0) == 0) continue;
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// samples/README lists what the folder holds and, apart, what the door creates; neither list may drift.
TEST_F(Samples, TheReadmeListsWhatTheFolderHoldsAndWhatTheDoorCreates) {
  const std::string readme = slurp(dir + "/README");
  const std::vector<std::string> held = listed_after(readme, "What the folder holds:");
  const std::vector<std::string> created = listed_after(readme, "What the door creates in a copy as it runs:");
  ASSERT_GE(held.size(), 10u) << readme;
  ASSERT_GE(created.size(), 3u) << readme;
  for (const std::string& name : held) EXPECT_EQ(access((dir + "/" + name).c_str(), F_OK), 0) << name;
  for (const std::string& name : created) EXPECT_NE(access((dir + "/" + name).c_str(), F_OK), 0) << name;
}

}  // namespace

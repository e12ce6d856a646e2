// What `make demo` and `make test` show a newcomer: the demo's local call ends
// with this call's lines of the caller log and where the download went (the
// door has cleared its screen by then), and the test run's result lines stay
// narrow (ctest pads each one to the widest test name).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/scenario.h"
#include "tests/support/command_output.h"

namespace {

TEST(MakeDemo, EndsWithTheCallsLogLinesAndWhereTheFileWent) {
  fixture::SystemDir dir;
  e2e::RunOptions options;
  options.program = "/bin/bash";
  options.args = {std::string(ZELVAN_SOURCE_DIR) + "/scripts/demo.sh", ZELVAN_BUILD_DIR};
  options.line = e2e::Line::None;
  options.console = e2e::Console::Pty;
  options.cwd = "";
  e2e::DoorProcess demo(dir, options);
  ASSERT_TRUE(demo.wait_for(demo.console(), "Sample system laid out in ")) << demo.transcript();
  ASSERT_TRUE(demo.wait_for(demo.console(), " (drive C: of the door)")) << demo.transcript();
  std::smatch laid;
  const std::string shown = demo.console().all();
  ASSERT_TRUE(std::regex_search(shown, laid, std::regex("laid out in (/tmp/zelvan-demo\\.[A-Za-z0-9]+) ")));
  const std::string copy = laid[1];
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove{copy};
  for (const auto& [prompt, keys] :
       {std::pair{"Do you want to download SAMPLE.TXT?", "\r"}, std::pair{"Protocol Choice? ", "Z\r"},
        std::pair{"(Enter)=continue? ", "\r"}}) {
    ASSERT_TRUE(demo.wait_for(demo.console(), prompt)) << demo.transcript();
    demo.type_local(keys);
  }
  ASSERT_TRUE(demo.wait_for(demo.console(), "zelvan ended with exit code 0", 20000)) << demo.transcript();
  for (const std::string& line :
       {"This call in the caller log (" + copy + "/PCB/CALLER):", std::string("SYSOP into The Zelvan at"),
        std::string("(D) SAMPLE.TXT  Completed using Z  T/E=0"),
        "The download went to " + copy + "/DOWNLOADS/SAMPLE.TXT"}) {
    EXPECT_TRUE(demo.wait_for(demo.console(), line)) << demo.transcript();
  }
  EXPECT_TRUE(demo.exits_with(0));
}

// The widest test name ctest lists: every result line of `make test` is padded to it.
TEST(MakeTest, TestNamesStayNarrow) {
  int status = -1;
  const std::string text = command_output("'" ZELVAN_CMAKE "' -E chdir '" ZELVAN_BUILD_DIR "' ctest -N", &status);
  ASSERT_EQ(status, 0) << text;
  std::istringstream lines(text);
  std::size_t names = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (line.find("Test ") == std::string::npos || colon == std::string::npos) continue;
    ++names;
    EXPECT_LE(line.size() - colon - 2, 100u) << line;
  }
  EXPECT_GT(names, 0u) << text;
}

}  // namespace

// The door asked for its usage or its version: the answer at once on standard
// output and exit code 0, with nothing in "$door.err". Any other incomplete
// command line keeps the usage error of the fatal path.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

using e2e::DoorProcess;
using e2e::RunOptions;

RunOptions no_line(std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  options.line = e2e::Line::None;
  return options;
}

TEST(InfoRequest, HelpAndVersionAnswerAtOnceWithExitZero) {
  struct Case {
    const char* word;
    const char* answer;
  };
  for (const Case& c : {Case{"--help", "Usage:   zelvan CONFIG_FILE SYSTEM_DIR [LOCAL | mode]"},
                        Case{"--version", "zelvan 2.0 (Jastek 3.44 of 11-28-91)"}}) {
    SCOPED_TRACE(c.word);
    fixture::SystemDir dir;
    // The real clock: the fatal path would pause for 15 seconds before its exit.
    DoorProcess door(dir, no_line({c.word}));
    ASSERT_TRUE(door.exits_with(0, 5000));
    EXPECT_NE(door.console().all().find(c.answer), std::string::npos) << door.transcript();
    EXPECT_FALSE(dir.exists(fixture::files::error_log));
  }
}

TEST(InfoRequest, OtherIncompleteCommandLinesKeepTheUsageError) {
  for (const char* word : {"-h", "--HELP", "--versions", "help"}) {
    SCOPED_TRACE(word);
    fixture::SystemDir dir;
    RunOptions options = no_line({word});
    options.faketime = "@2026-12-20 14:05:00 x10";
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.exits_with(99, 30000));
    EXPECT_NE(door.console().all().find("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]"),
              std::string::npos);
    EXPECT_NE(dir.read(fixture::files::error_log).find("Invalid command parameters"), std::string::npos);
  }
}

}  // namespace

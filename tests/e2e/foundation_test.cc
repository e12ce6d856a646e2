// The door started without its two parameters: the usage text on the console
// stream, the two-line entry in "$door.err" and exit code 99.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

using e2e::DoorProcess;
using e2e::RunOptions;

TEST(Foundation, TooFewParametersShowUsageLogErrorAndExit99) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"C:\\DOOR\\ZELVAN.CNF"}}) {
    SCOPED_TRACE("parameters: " + std::to_string(args.size()));
    fixture::SystemDir dir;
    RunOptions options;
    options.args = args;
    options.line = e2e::Line::None;
    options.faketime = "@2026-12-20 14:05:00 x10";  // the fatal path's 15-second pause, faster
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.wait_for(door.console(), "Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]\r\n"));
    ASSERT_TRUE(door.wait_for(door.console(), "Example: jastek jastek.cnf c:\\pcb2 LOCAL"));
    ASSERT_TRUE(door.exits_with(99, 30000));

    const std::string err = dir.read(fixture::files::error_log);
    // Heading: date, time, node, caller, "in", program name and kit version; then the message.
    const std::size_t first_end = err.find("\r\n");
    ASSERT_NE(first_end, std::string::npos) << e2e::visible(err);
    const std::string heading = err.substr(0, first_end);
    EXPECT_EQ(heading.substr(0, 15), "12-20-26 14:05 ") << heading;
    EXPECT_NE(heading.find(" in Jastek 3.44 of 11-28-91"), std::string::npos) << heading;
    EXPECT_EQ(err.substr(first_end + 2), " Error:  Invalid command parameters\r\n") << e2e::visible(err);
    // Nothing of the host's is written on this path.
    EXPECT_FALSE(dir.exists(fixture::files::exchange));
  }
}

}  // namespace

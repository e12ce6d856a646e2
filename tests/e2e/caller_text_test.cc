// Text a caller types is the caller's own: a guest's name and city are shown
// and logged as typed, never taken for macros or colour codes, while the
// sysop's display files keep theirs.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/scenario.h"

namespace {

using e2e::call_over;
using e2e::DoorProcess;
using e2e::Offer;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

TEST(CallerText, AGuestsAnswersAreNeverExpanded) {
  SystemDir dir;
  StandardSystem sys;
  sys.control.guest_name = "JOHN DOE";
  sys.welcome = "@X0EWelcome, $SYSOP$ says hello.\r\n";
  sys.write_to(dir);
  DoorProcess door(dir, call_over(e2e::Line::Socket, e2e::AfternoonFast));
  ASSERT_TRUE(door.wait_caller("Welcome, SYSOP says hello."));
  ASSERT_TRUE(door.wait_caller("What are your REAL First & Last Names? "));
  door.send("@X1F$SYSOP$ @USER@\r");
  ASSERT_TRUE(door.wait_caller("Where are you calling from? "));
  door.send("$NAME$ @X0C\r");
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  // The echo showed the characters typed.
  EXPECT_NE(door.caller().all().find("@X1F$SYSOP$ @USER@"), std::string::npos) << door.transcript();
  const std::string log = dir.read(files::caller_log);
  EXPECT_EQ(log.substr(0, 64), fixture::kit_log_line("@X1F$SYSOP$ @USER@ into The Zelvan at 14:05")) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << e2e::visible(log);
}

// A guest who hangs up at the name question is logged with an empty name, never with the end-of-call
// byte (227, "π") that the line editor answers with.
TEST(CallerText, AGuestWhoHangsUpAtTheNameIsLoggedWithNoName) {
  SystemDir dir;
  StandardSystem sys;
  sys.control.guest_name = "JOHN DOE";
  sys.write_to(dir);
  DoorProcess door(dir, call_over(e2e::Line::Socket, e2e::AfternoonFast));
  ASSERT_TRUE(door.wait_caller("What are your REAL First & Last Names? "));
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0));
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line(" into The Zelvan at 14:05")), std::string::npos)
      << e2e::visible(log);
  EXPECT_EQ(log.find('\xE3'), std::string::npos) << e2e::visible(log);
}

}  // namespace

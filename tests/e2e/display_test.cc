// The sysop's screens as a caller over a socket sees them: the welcome screen
// in colour and without, a screen longer than the caller's page paused by the
// More prompt and each of its answers, the help behind its "?", and the
// goodbye screen shown while the call ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/scenario.h"

namespace {

using e2e::call_over;
using e2e::DoorProcess;
using e2e::Offer;
using e2e::welcome_line;
using fixture::StandardSystem;
using fixture::SystemDir;

const std::string Blue = "\x1b[0;1;44m";

TEST(Display, WelcomeScreenInColourAndWithout) {
  struct Case {
    char graphics_mode;
    const char* seen;
    const char* unseen;
  };
  const Case cases[] = {
      {'Y', "Colour screen for JOHN, \x1b[0;1;44min blue\r\n", "Plain screen"},
      {'N', "Plain screen for JOHN, in blue\r\n", "Colour screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphics_mode);
    SystemDir dir;
    StandardSystem sys;
    sys.exchange.graphics_mode = c.graphics_mode;
    sys.welcome = "Plain screen for $FIRST$, @X1Fin blue\r\n";
    sys.write_to(dir);
    dir.write("DOOR/welcomeg", "Colour screen for $FIRST$, @X1Fin blue\r\n");
    DoorProcess door(dir, call_over());
    ASSERT_TRUE(door.wait_caller(c.seen));
    ASSERT_TRUE(door.wait_caller(Offer));
    door.send("N\r");
    ASSERT_TRUE(door.exits_with(0));
    EXPECT_EQ(door.caller().all().find(c.unseen), std::string::npos) << door.transcript();
    EXPECT_EQ(door.caller().all().find("@X"), std::string::npos) << door.transcript();
  }
}

constexpr int PageLength = 10;
constexpr int ScreenLines = 30;
// The count starts at 0 at start-up and at 1 after each prompt.
constexpr int FirstPage = PageLength + 1;

// A call whose welcome screen of 30 lines meets a caller with a page of 10 lines, and a VEXMORE
// help file in the door's directory.
struct PagedCall {
  SystemDir dir;
  StandardSystem sys;
  std::unique_ptr<DoorProcess> door;
  PagedCall() {
    sys.welcome = e2e::long_welcome(ScreenLines);
    sys.users[1].page_length = PageLength;
    sys.write_to(dir);
    dir.write("WORK/VEXMORE", "General help\r\n~\r\n:ZMODEM\r\nZmodem is the fast one.\r\n~\r\n");
    door = std::make_unique<DoorProcess>(dir, call_over());
  }
};

TEST(Display, LongScreenPausesAtTheMorePromptForEachAnswer) {
  struct Case {
    const char* what;
    const char* answer;
    int last_line;  // the welcome's last line shown before the offer
    int prompts;    // More prompts in the whole call
  };
  const Case cases[] = {
      {"Enter: another page", "\r", FirstPage + PageLength, 2},
      {"No: the rest of the screen is skipped", "N\r", FirstPage, 1},
      {"non-stop: the rest without pauses", "NS\r", ScreenLines, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagedCall call;
    DoorProcess& door = *call.door;
    ASSERT_TRUE(door.wait_caller(welcome_line(FirstPage) + "\r\n"));
    ASSERT_TRUE(door.wait_caller("More: (Enter) or (Y)es, (N)o, (NS)non-stop? "));
    door.send(c.answer);
    if (c.prompts == 2) {
      ASSERT_TRUE(door.wait_caller("More:"));
      door.send("N\r");
    }
    ASSERT_TRUE(door.wait_caller(Offer));
    door.send("N\r");
    ASSERT_TRUE(door.exits_with(0));
    const std::string& all = door.caller().all();
    EXPECT_NE(all.find(welcome_line(c.last_line)), std::string::npos) << door.transcript();
    EXPECT_EQ(all.find(welcome_line(c.last_line + 1)), std::string::npos) << door.transcript();
    EXPECT_EQ(door.caller().count("More:"), static_cast<std::size_t>(c.prompts)) << door.transcript();
  }
}

TEST(Display, QuestionMarkWithATopicShowsTheHelpThenAsksAgain) {
  PagedCall call;
  DoorProcess& door = *call.door;
  ASSERT_TRUE(door.wait_caller("More:"));
  door.send("? zmodem\r");
  ASSERT_TRUE(door.wait_caller("Zmodem is the fast one.\r\n"));
  ASSERT_TRUE(door.wait_caller("[ZMODEM] Subtopic: (Enter)=none? "));
  door.send("\r");
  ASSERT_TRUE(door.wait_caller("More:"));
  door.send("\r");
  ASSERT_TRUE(door.wait_caller(welcome_line(FirstPage + 1) + "\r\n"));
  ASSERT_TRUE(door.wait_caller("More:"));
  door.send("N\r");
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().all().find("General help"), std::string::npos) << door.transcript();
}

// A guest is logged off when leaving the door: the goodbye screen comes while the call ends.
TEST(Display, ClosingDisplayAtLogoff) {
  SystemDir dir;
  StandardSystem sys;
  sys.control.guest_name = "JOHN DOE";
  sys.host_config[47] = "C:\\PCB\\GOODBYE";
  sys.write_to(dir);
  dir.write("PCB/GOODBYE", ";Come back soon, $FIRST$.\r\nThe line closes now.");
  DoorProcess door(dir, call_over());
  ASSERT_TRUE(door.wait_caller("What are your REAL First & Last Names? "));
  door.send("Jane Roe\r");
  ASSERT_TRUE(door.wait_caller("Where are you calling from? "));
  door.send("Paris\r");
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  ASSERT_TRUE(door.wait_caller("Thanks for calling ZELVAN TEST BBS"));
  ASSERT_TRUE(door.wait_caller(" Come back soon, JOHN.\r\nThe line closes now."));
  ASSERT_TRUE(door.exits_with(0));
}

// A goodbye screen that never ends (a device, a FIFO) is no file: the call still ends at once, and
// PCBOARD.SYS is written back with the caller part blanked.
TEST(Display, AClosingDisplayThatNeverEndsIsNoFile) {
  for (const char* goodbye : {"/dev/zero", "C:\\PCB\\PIPE"}) {
    SCOPED_TRACE(goodbye);
    SystemDir dir;
    StandardSystem sys;
    sys.control.guest_name = "JOHN DOE";
    sys.host_config[47] = goodbye;
    sys.write_to(dir);
    ASSERT_EQ(0, mkfifo(dir.path("PCB/PIPE").c_str(), 0644));
    DoorProcess door(dir, call_over());
    ASSERT_TRUE(door.wait_caller("What are your REAL First & Last Names? "));
    door.send("Jane Roe\rParis\r");
    ASSERT_TRUE(door.wait_caller(Offer));
    door.send("N\r");
    ASSERT_TRUE(door.exits_with(0, 5000));
    EXPECT_EQ(std::string(119, ' '), dir.read(fixture::files::exchange).substr(9, 119));
  }
}

}  // namespace

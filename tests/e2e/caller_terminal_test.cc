// Today's callers' terminals: a raw telnet connection (COMTELNET=ON), where a
// scripted client negotiates as common clients do, types with CR NUL and CR LF
// and sends its window size, and the door must ask for character mode, refuse
// the rest once, keep every command out of the answers and double every 255 it
// sends; and a UTF-8 terminal (COMCHARSET=UTF8), which gets code page 437 as its
// glyphs and whose typing comes back as code page 437.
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

const std::string Will = "\xff\xfb", Wont = "\xff\xfc", Do = "\xff\xfd", Dont = "\xff\xfe";
const std::string Sb = "\xff\xfa", Se = "\xff\xf0";
constexpr char Echo = 1, Sga = 3, Ttype = 24, Naws = 31, Binary = 0, NewEnviron = 39;

std::string opt(const std::string& command, char option) { return command + option; }

e2e::RunOptions telnet_call() {
  e2e::RunOptions options = call_over();
  options.env.push_back({"COMTELNET", "ON"});
  return options;
}

TEST(Telnet, ScriptedClientReachesTheDoorInCharacterModeAndTypesCleanAnswers) {
  SystemDir dir;
  StandardSystem sys;
  sys.control.guest_name = "JOHN DOE";
  sys.welcome = "Caf\xff menu\r\n";
  sys.write_to(dir);
  DoorProcess door(dir, telnet_call());
  const std::string opening = opt(Will, Echo) + opt(Will, Sga) + opt(Will, Binary) + opt(Do, Binary);
  ASSERT_TRUE(door.wait_caller(opening));
  // A common client's first words: its own offers, then the answers to the door's requests.
  door.send(opt(Will, Ttype) + opt(Will, Naws) + opt(Will, NewEnviron) + opt(Do, Sga));
  door.send(opt(Do, Echo) + opt(Will, Sga) + opt(Do, Binary) + opt(Will, Binary));
  door.send(Sb + Naws + std::string("\0\x50\0\x19", 4) + Se);
  ASSERT_TRUE(door.wait_caller("What are your REAL First & Last Names? "));
  // Enter as CR NUL, a split command, and a NOP in the middle of the name.
  door.send("Jane \xff");
  door.send(std::string("\xf1Roe\r\0", 6));
  ASSERT_TRUE(door.wait_caller("Where are you calling from? "));
  door.send("Paris\r\n");
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  door.send("N\r\n");
  ASSERT_TRUE(door.exits_with(0));

  const std::string& seen = door.caller().all();
  EXPECT_NE(seen.find("Caf\xff\xff menu"), std::string::npos) << e2e::visible(seen);
  // Each refused option once; the client's agreement to the door's own requests needs no answer.
  for (char refused : {Ttype, Naws, NewEnviron}) {
    std::string refusal = opt(Dont, refused);
    EXPECT_EQ(door.caller().count(refusal), 1u) << static_cast<int>(refused) << e2e::visible(seen);
  }
  EXPECT_EQ(door.caller().count(opt(Will, Echo)), 1u) << e2e::visible(seen);
  EXPECT_EQ(door.caller().count(Wont), 0u) << e2e::visible(seen);
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("JANE ROE into The Zelvan at 14:05")), std::string::npos)
      << e2e::visible(log);
}

// Without the switch the line stays 8-bit clean: a 255 goes out as one byte and nothing is asked.
TEST(Telnet, OffByDefault) {
  SystemDir dir;
  StandardSystem sys;
  sys.welcome = "Caf\xff menu\r\n";
  sys.write_to(dir);
  DoorProcess door(dir, call_over());
  ASSERT_TRUE(door.wait_caller(Offer));
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(door.caller().all().find(opt(Will, Echo)), std::string::npos);
  EXPECT_NE(door.caller().all().find("Caf\xff menu"), std::string::npos);
}

// UTF-8 both ways, through telnet as well: a name typed with a glyph, an accent the kit's
// input filter drops, and an arrow key; a character code page 437 lacks is a '?'.
TEST(Utf8Caller, SeesGlyphsAndTypesCodePage437) {
  SystemDir dir;
  StandardSystem sys;
  sys.control.guest_name = "JOHN DOE";
  sys.welcome = "Caf\x82 \xB3\xDB\r\n";
  sys.write_to(dir);
  e2e::RunOptions options = telnet_call();
  options.env.push_back({"COMCHARSET", "utf8"});
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller("Caf\xC3\xA9 \xE2\x94\x82\xE2\x96\x88\r\n"));
  ASSERT_TRUE(door.wait_caller("What are your REAL First & Last Names? "));
  door.send("Jo\xE2\x96\x93\xC3\xA9 Rox\x1b[De\r\n");
  ASSERT_TRUE(door.wait_caller("Where are you calling from? "));
  door.send("\xE2\x82\xAC\xC2\xBD\r\n");
  ASSERT_TRUE(door.wait_caller("(Enter=yes) "));
  door.send("N\r\n");
  ASSERT_TRUE(door.exits_with(0));
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("JO\xB2 ROE into The Zelvan at 14:05")), std::string::npos)
      << e2e::visible(log);
  // The echo of the city is UTF-8 again.
  EXPECT_NE(door.caller().all().find("?\xC2\xBD\r\n"), std::string::npos)
      << e2e::visible(door.caller().all());
}

}  // namespace

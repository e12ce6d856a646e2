// The caller's line the bridge gives the door: the sysop's --local and --line
// over the drop file, DOOR32.SYS handles (-1 for standard input and output),
// and a DOOR.SYS port only with a COMDEV that names it; the refusals say what
// to give instead.
#include "tools/bridge/line_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how choose_line combines a drop file's call, the sysop's options and COMDEV into one line
// for the door, or refuses with an exit code and a message. The two builders below make the calls,
// and this predicate replaces the real descriptor check, so the outcome does not depend on what
// the test process has open. Descriptor 3 alone counts as open.
bool only_3_open(int fd) { return fd == 3; }

DropCall door32(std::int32_t handle) {
  DropCall call;
  call.kind = DropKind::Door32;
  call.line = DropLine::Handle;
  call.handle = handle;
  return call;
}

DropCall door_sys(std::int32_t port) {
  DropCall call;
  call.kind = DropKind::DoorSys;
  // Port 0 is how a COM0: call is written here, and it becomes a local line.
  call.line = port == 0 ? DropLine::Local : DropLine::Port;
  call.port = port;
  return call;
}

TEST(LineChoice, FromTheOptionsTheHandleOrTheEnvironment) {
  struct Case {
    const char* what;
    DropCall call;
    LineAsk ask;
    bool local;
    const char* comdev;
    // Kept apart from comdev: COM1: with --line stdio talks over stdio but still counts as a port.
    DropLine node_line;
  };
  // Handle -1 and --line fd:5 are accepted although the predicate reports both as closed; handle 7
  // in the next test is refused.
  const Case cases[] = {
      {"handle -1", door32(-1), {}, false, "stdio", DropLine::Handle},
      {"an open handle", door32(3), {.env_comdev = "/dev/ttyS0"}, false, "fd:3", DropLine::Handle},
      {"--line over the handle", door32(3), {.line_option = "tcp:h:23"}, false, "tcp:h:23", DropLine::Handle},
      {"--local over the handle", door32(-1), {.local_option = true}, true, "", DropLine::Local},
      {"--local for COM0:", door_sys(0), {.local_option = true}, true, "", DropLine::Local},
      {"COMn: with COMDEV",
       door_sys(2),
       {.env_comdev = "/dev/ttyUSB0"},
       false,
       "/dev/ttyUSB0",
       DropLine::Port},
      {"COMn: with --line", door_sys(1), {.line_option = "stdio"}, false, "stdio", DropLine::Port},
      {"COM0: with --line", door_sys(0), {.line_option = "fd:5"}, false, "fd:5", DropLine::Handle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh choice for each row, so no result carries over from the row before.
    LineChoice choice;
    const BridgeError e = choose_line(c.call, c.ask, only_3_open, choice);
    ASSERT_FALSE(e.failed()) << e.message;
    EXPECT_EQ(choice.local, c.local);
    EXPECT_EQ(choice.comdev, c.comdev);
    EXPECT_EQ(choice.node_line, c.node_line);
    EXPECT_FALSE(choice.reason.empty());
  }
}

TEST(LineChoice, RefusesALineItCannotFind) {
  struct Case {
    const char* what;
    DropCall call;
    LineAsk ask;
    int code;
    const char* message;
  };
  // COM0: alone is refused too: a local call is taken only when --local says so.
  const Case cases[] = {
      {"a handle not open", door32(7), {}, BridgeNoLine, "the caller's line, handle 7, is not open"},
      {"COMn: alone",
       door_sys(1),
       {},
       BridgeNoLine,
       "DOOR.SYS says COM1: but not which line of this host the caller is on: name it with --line"},
      {"COM0: alone", door_sys(0), {}, BridgeNoLine, "or give --local for a call at this host's keyboard"},
      {"both options", door32(3), {.line_option = "stdio", .local_option = true}, BridgeUsage, "cannot both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineChoice choice;
    const BridgeError e = choose_line(c.call, c.ask, only_3_open, choice);
    // The code separates options that contradict each other from a line that cannot be found.
    EXPECT_EQ(e.exit_code, c.code);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
  }
}

}  // namespace

// The sysop's words at the caller's prompts, over a socketpair: a protected
// screen shown after the right password and refused after a wrong one, a
// program run for the caller on descriptor 3 that leaves a report, and a chat
// request from another node announced to the caller.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace {

using e2e::DoorProcess;
using e2e::Offer;
using fixture::StandardSystem;
using fixture::SystemDir;

constexpr const char* MorePrompt = "More:";

// A batch file for jastek-command: a word to the caller's line, its arguments kept, a report left.
const char* const ReporterBat =
    "printf 'REPORTER ON THE LINE\\r\\n' >&3\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
    "printf 'REPORT: all done\\r\\n' > '$DOOR.RES'\n";

struct RequestCall {
  SystemDir dir;
  StandardSystem sys;
  RequestCall() {
    sys.welcome = e2e::long_welcome(60);
    sys.users[1].page_length = 10;
    sys.host_config[33] = "C:\\PCB\\FSEC.LST";
    sys.write_to(dir);
    dir.write("PCB/FSEC.LST", "C:\\DOOR,SECRET.TXT,0,Sesame\r\n");
    dir.write("DOOR/SECRET.TXT", "THE SECRET SCREEN\r\n");
    dir.write("WORK/VEXXMORE", "0 SECRET DISP- C:\\DOOR\\SECRET.TXT\r\n0 RUN EXEC- REPORTER\r\n");
    dir.write("WORK/REPORTER.BAT", ReporterBat);
  }
};

TEST(RequestTranslation, ProtectedScreensAndProgramsAtTheMorePrompt) {
  RequestCall call;
  e2e::RunOptions options = e2e::call_over();
  options.env = {{"COMSPEC", call.dir.link_program(ZELVAN_BUILD_DIR "/jastek-command", "COMMAND")}};
  DoorProcess door(call.dir, options);

  ASSERT_TRUE(door.wait_caller(MorePrompt));
  door.send("secret\r");
  ASSERT_TRUE(door.wait_caller("Enter password for (SECRET.TXT) access: "));
  door.send("sesame\r");
  ASSERT_TRUE(door.wait_caller("......"));
  ASSERT_TRUE(door.wait_caller("THE SECRET SCREEN"));

  ASSERT_TRUE(door.wait_caller(MorePrompt));
  door.send("secret\r");
  ASSERT_TRUE(door.wait_caller("Enter password for (SECRET.TXT) access: "));
  door.send("sesamy\r");
  ASSERT_TRUE(door.wait_caller("Incorrect password given for (SECRET.TXT)"));
  ASSERT_TRUE(door.wait_caller("Press (Enter) to continue:"));
  door.send("\r");
  ASSERT_TRUE(door.wait_caller("Rejected DISP request: C:\\DOOR\\SECRET.TXT"));
  EXPECT_EQ(door.caller().count("THE SECRET SCREEN"), 1u);

  ASSERT_TRUE(door.wait_caller(MorePrompt));
  door.send("run a;b `id` $(id) *.* ~ 'q' >x |y <z &\r");
  ASSERT_TRUE(door.wait_caller("REPORTER ON THE LINE"));
  ASSERT_TRUE(door.wait_caller("\aREPORT: all done"));
  // The call goes on: the answer "/" ends the welcome as any command would, then the offer.
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("n\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();

  EXPECT_EQ(call.dir.read("WORK/ARGS.TXT"), "A;B\n`ID`\n$(ID)\n*.*\n~\n'Q'\nX\nY\nZ\n&\n");
  EXPECT_FALSE(call.dir.exists("WORK/$DOOR.RES"));
  EXPECT_FALSE(call.dir.exists("WORK/X"));
  const std::string log = call.dir.read(fixture::files::caller_log);
  EXPECT_NE(log.find("Incorrect password given for (SECRET.TXT)"), std::string::npos) << log;
  for (const std::string& text : {log, door.caller().all(), door.console().all()}) {
    EXPECT_EQ(text.find("SESAMY"), std::string::npos);
    EXPECT_EQ(text.find("sesam"), std::string::npos);
  }
}

// A node status record of 53 bytes.
std::string node_record(const std::string& status, const std::string& node, const std::string& name) {
  return (status + "  ").substr(0, 2) + (node + "  ").substr(0, 2) + (name + std::string(25, ' ')).substr(0, 25) +
         std::string(24, ' ');
}

TEST(ChatRequest, ARequestFromAnotherNodeIsAnnounced) {
  SystemDir dir;
  StandardSystem sys;
  sys.host_config[41] = "C:\\PCB\\NODES.DAT";
  sys.host_config[90] = "-1";
  sys.host_config[91] = "1";
  sys.write_to(dir);
  dir.write("PCB/NODES.DAT", node_record("D", "1", "JOHN DOE") + node_record(" 1", "2", "JANE ASKER"));
  dir.write("WORK/VEXREQ", "Answer with CHAT at the main board.\r\n");
  DoorProcess door(dir, e2e::call_over());
  ASSERT_TRUE(door.wait_caller("(JANE ASKER) on node (2) wants to CHAT with you!\a"));
  ASSERT_TRUE(door.wait_caller("Answer with CHAT at the main board."));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("n\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  EXPECT_EQ(door.caller().count("wants to CHAT"), 1u);
}

}  // namespace

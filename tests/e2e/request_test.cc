// The sysop's words at the caller's prompts, over a socketpair: a protected
// screen shown after the right password and refused after a wrong one, a
// program run for the caller on descriptor 3 that leaves a report, and a chat
// request from another node announced to the caller.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// The user a host runs its doors as, without rights to the host's own files.
constexpr int Nobody = 65534;

// A node status record of 53 bytes.
std::string node_record(const std::string& status, const std::string& node, const std::string& name) {
  return (status + "  ").substr(0, 2) + (node + "  ").substr(0, 2) + (name + std::string(25, ' ')).substr(0, 25) +
         std::string(24, ' ');
}

// A network of two nodes in dir: this door on node 1, and JANE ASKER on node 2 asking it for a chat.
void write_node_asking_for_chat(SystemDir& dir) {
  StandardSystem sys;
  sys.host_config[41] = "C:\\PCB\\NODES.DAT";
  sys.host_config[90] = "-1";
  sys.host_config[91] = "1";
  sys.write_to(dir);
  dir.write("PCB/NODES.DAT", node_record("D", "1", "JOHN DOE") + node_record(" 1", "2", "JANE ASKER"));
}

TEST(ChatRequest, ARequestFromAnotherNodeIsAnnounced) {
  SystemDir dir;
  write_node_asking_for_chat(dir);
  dir.write("WORK/VEXREQ", "Answer with CHAT at the main board.\r\n");
  DoorProcess door(dir, e2e::call_over());
  ASSERT_TRUE(door.wait_caller("(JANE ASKER) on node (2) wants to CHAT with you!\a"));
  ASSERT_TRUE(door.wait_caller("Answer with CHAT at the main board."));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("n\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  EXPECT_EQ(door.caller().count("wants to CHAT"), 1u);
}

// The host owns the node status file and lets the door only read it (0644 for a door run as nobody; for
// a test not run as root, 0444 of its own): the chat request and the Alt-M listing come at once.
TEST(ChatRequest, AFileTheDoorMayOnlyReadIsRead) {
  SystemDir dir;
  write_node_asking_for_chat(dir);
  e2e::RunOptions options = e2e::call_over();
  options.console = e2e::Console::Pty;
  const std::string nodes = dir.path("PCB/NODES.DAT");
  if (geteuid() == 0) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.root()))
      ASSERT_EQ(lchown(entry.path().c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(chown(dir.root().c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(chown(nodes.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(nodes.c_str(), 0644), 0);
    options.run_as = Nobody;
  } else {
    ASSERT_EQ(chmod(nodes.c_str(), 0444), 0);
  }
  DoorProcess door(dir, options);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(door.wait_caller("(JANE ASKER) on node (2) wants to CHAT with you!\a", 5000))
      << door.transcript();
  ASSERT_TRUE(door.wait_caller(Offer));
  door.type_local("\x1bm");
  ASSERT_TRUE(door.wait_caller("Node          Status                     Caller", 5000)) << door.transcript();
  ASSERT_TRUE(door.wait_caller("Running a DOOR"));
  ASSERT_TRUE(door.wait_caller("JANE ASKER"));
  ASSERT_TRUE(door.wait_screen("JANE ASKER"));
  // No retries of a refused open (each a 3-second pause) came between.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  door.send("n\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  for (const std::string& text : {door.caller().all(), door.console().all()}) {
    EXPECT_EQ(text.find("DOS error"), std::string::npos) << e2e::visible(text);
    EXPECT_EQ(text.find("ccess denied"), std::string::npos) << e2e::visible(text);
  }
}

}  // namespace

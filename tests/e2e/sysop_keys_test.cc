// The sysop's keys at a real terminal console during a modem call: the time
// keys as the caller's next prompt shows them, disconnect and lock-out ending
// the call with their log lines and the files written back, chat typed from
// both ends, the shell, and a flood of keys and unknown sequences.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/fixtures/host_files.h"
#include "tests/fixtures/system_dir.h"

namespace {

using namespace e2e;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

// What an xterm sends for the keys.
constexpr const char* KeyUp = "\x1bOA";
constexpr const char* KeyF1 = "\x1bOP";
constexpr const char* KeyF2 = "\x1bOQ";
constexpr const char* KeyF5 = "\x1b[15~";
constexpr const char* KeyF8 = "\x1b[19~";
constexpr const char* KeyF10 = "\x1b[21~";
constexpr const char* KeyPgDn = "\x1b[6~";
constexpr std::size_t SecurityByte = 400 + 107;  // the caller is user 2

// A modem call (the door connects back to the host's unix socket) with the sysop at a terminal.
struct ConsoleCall {
  SystemDir dir;
  StandardSystem sys;
  std::unique_ptr<DoorProcess> door;

  // Starts the door and waits for the offer; `shell`: COMSPEC is the shipped command processor,
  // whose shell is /bin/sh.
  ::testing::AssertionResult start(bool shell = false) {
    sys.write_to(dir);
    RunOptions options = call_over(Line::Unix);
    options.console = Console::Pty;
    if (shell) {
      options.env.emplace_back("COMSPEC", dir.link_program(ZELVAN_BUILD_DIR "/jastek-command", "COMMAND"));
      options.env.emplace_back("SHELL", "/bin/sh");
    }
    door = std::make_unique<DoorProcess>(dir, options);
    return door->wait_caller(Offer);
  }
  std::string log() const { return dir.read(files::caller_log); }
  bool logged(const std::string& text) const {
    return log().find(fixture::kit_log_line(text)) != std::string::npos;
  }
};

TEST(SysopKeys, UpArrowAddsFiveMinutesAndF8Disconnects) {
  ConsoleCall call;
  ASSERT_TRUE(call.start());
  DoorProcess& door = *call.door;
  EXPECT_EQ(door.caller().count("(55 left) " + std::string(Offer)), 1u);
  door.type_local(KeyUp);
  door.pump(300);
  door.send("Y\r");
  ASSERT_TRUE(door.wait_caller("(60 left) Protocol Choice?"));
  door.type_local(KeyF8);
  ASSERT_TRUE(door.exits_with(0));
  std::string log = call.log();
  EXPECT_TRUE(call.logged("Automatic Disconnect Completed!")) << log;
  EXPECT_EQ(door.caller().count("Automatic Disconnect"), 0u);  // logged, not shown
  EXPECT_EQ(static_cast<std::uint8_t>(call.dir.read(files::users).at(SecurityByte)),
            call.sys.users[1].security);
}

TEST(SysopKeys, F2LocksTheCallerOut) {
  ConsoleCall call;
  ASSERT_TRUE(call.start());
  DoorProcess& door = *call.door;
  door.type_local(KeyF2);
  ASSERT_TRUE(door.wait_caller("Automatic Lock-Out completed!"));
  ASSERT_TRUE(door.exits_with(0));
  std::string users = call.dir.read(files::users);
  ASSERT_GT(users.size(), SecurityByte);
  EXPECT_EQ(users[SecurityByte], '\0');
  EXPECT_EQ(users.substr(0, 400), call.sys.users_bytes().substr(0, 400));  // the other user is untouched
  EXPECT_TRUE(call.logged("Automatic Lock-Out completed!")) << call.log();
}

// A lock-out while a question of the download is open, with the caller's letter already typed at the
// first: the batch script never runs, no result file is left and the call ends locked out.
TEST(SysopKeys, F2AtAQuestionOfTheDownloadNeverStartsTheTransfer) {
  struct Case {
    const char* name;
    const char* typed;     // the caller's keys before the lock-out
    const char* question;  // the question open when F2 comes
  } cases[] = {
      {"protocol choice", "Z", "Protocol Choice? "},
      {"last question", "Z\r", "(Enter)=continue? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCall call;
    call.dir.write("WORK/ZELVANZ.BAT", ": >RAN\nprintf 'Z  60000  2400 bps 1823 cps   0 errors\\r\\n' >\"$DSZLOG\"\n");
    call.sys.write_to(call.dir);
    RunOptions options = call_over(Line::Unix);
    options.console = Console::Pty;
    options.env.emplace_back("COMSPEC", call.dir.link_program(ZELVAN_BUILD_DIR "/jastek-command", "COMMAND"));
    options.env.emplace_back("DSZLOG", call.dir.root() + "/PCB/DSZLOG.TXT");
    call.door = std::make_unique<DoorProcess>(call.dir, options);
    DoorProcess& door = *call.door;
    ASSERT_TRUE(door.wait_caller(Offer));
    door.send("\r");
    ASSERT_TRUE(door.wait_caller("Protocol Choice? "));
    door.send(c.typed);
    if (std::string_view(c.question) != "Protocol Choice? ") {
      ASSERT_TRUE(door.wait_caller(c.question));
    }
    door.pump(200);
    door.type_local(KeyF2);
    ASSERT_TRUE(door.exits_with(0));
    EXPECT_FALSE(call.dir.exists("WORK/RAN"));
    EXPECT_FALSE(call.dir.exists("PCB/DSZLOG.TXT"));
    EXPECT_TRUE(call.logged("Automatic Lock-Out completed!")) << call.log();
    EXPECT_EQ(call.log().find("(D) "), std::string::npos) << call.log();
    EXPECT_EQ(door.caller().count("Start your transfer"), 0u);
  }
}

// A caller with colour: the caller's keys come back in white, the sysop's in green.
TEST(SysopKeys, ChatBothWaysThenThePromptAgain) {
  ConsoleCall call;
  call.sys.exchange.graphics_mode = 'Y';
  ASSERT_TRUE(call.start());
  DoorProcess& door = *call.door;
  door.type_local(KeyF10);
  ASSERT_TRUE(door.wait_caller("Sysop CHAT active at 14:05"));
  door.send("hi");
  ASSERT_TRUE(door.wait_caller("\x1b[0;1;37mh\x1b[0;1;37mi"));
  ASSERT_TRUE(door.wait_screen("hi"));
  door.type_local("yo");
  ASSERT_TRUE(door.wait_caller("\x1b[0;1;32my\x1b[0;1;32mo"));
  door.type_local("\x1b");  // a lone ESC: the sysop's way out
  ASSERT_TRUE(door.wait_caller("Sysop CHAT ended at 14:05"));
  ASSERT_TRUE(door.wait_caller(Offer));  // the interrupted prompt shows itself again
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  std::string log = call.log();
  EXPECT_TRUE(call.logged("Sysop CHAT active at 14:05")) << log;
  EXPECT_TRUE(call.logged("Sysop CHAT ended at 14:05")) << log;
}

TEST(SysopKeys, CallerHangsUpDuringChat) {
  ConsoleCall call;
  ASSERT_TRUE(call.start());
  DoorProcess& door = *call.door;
  door.type_local(KeyF10);
  ASSERT_TRUE(door.wait_caller("Sysop CHAT active at 14:05"));
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0));
  std::string log = call.log();
  EXPECT_TRUE(call.logged("Sysop CHAT ended at 14:05")) << log;
  EXPECT_NE(log.find("JOHN DOE Off"), std::string::npos) << log;
  EXPECT_EQ(call.dir.read(files::users).size(), call.sys.users_bytes().size());
}

// F5 runs the shipped command processor, which with no /C starts the sysop's shell on the terminal.
TEST(SysopKeys, F5ShellOnTheTerminalAndBack) {
  ConsoleCall call;
  ASSERT_TRUE(call.start(true));
  DoorProcess& door = *call.door;
  door.type_local(KeyF5);
  ASSERT_TRUE(door.wait_caller("Sysop exited to DOS at 14:05"));
  ASSERT_TRUE(door.wait_for(door.console(), "Type EXIT to return to"));
  // Shown on the terminal's own screen, after the door has left its alternate one.
  const std::string& shown = door.console().all();
  std::size_t left_alternate = shown.rfind("\x1b[?1049l", shown.find("Type EXIT to return to"));
  EXPECT_NE(left_alternate, std::string::npos) << visible(shown);
  door.pump(500);
  door.type_local("echo in the shell > shell.txt; exit\r");
  ASSERT_TRUE(door.wait_caller("Sysop back from DOS at 14:05"));
  ASSERT_TRUE(door.wait_caller(Offer));
  EXPECT_EQ(call.dir.read(std::string(files::work) + "/shell.txt"), "in the shell\n");
  EXPECT_EQ(door.caller().count("Type EXIT"), 0u);
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
}

// The caller hangs up while the sysop is in the shell: when the shell ends, the call ends cleanly.
TEST(SysopKeys, CallerHangsUpDuringTheShell) {
  ConsoleCall call;
  ASSERT_TRUE(call.start(true));
  DoorProcess& door = *call.door;
  door.type_local(KeyF5);
  ASSERT_TRUE(door.wait_for(door.console(), "Type EXIT to return to"));
  door.hang_up();
  door.pump(500);
  EXPECT_TRUE(door.running());  // the sysop's shell still has the terminal
  door.type_local("exit\r");
  ASSERT_TRUE(door.exits_with(0));
  std::string log = call.log();
  EXPECT_TRUE(call.logged("Sysop back from DOS at 14:05")) << log;
  EXPECT_NE(log.find("JOHN DOE Off"), std::string::npos) << log;
  EXPECT_EQ(call.dir.read(files::users).size(), call.sys.users_bytes().size());
}

// Keys with no action, page keys and sequences no key sends, in a flood at the prompt: the call goes on.
TEST(SysopKeys, AFloodOfKeysAndUnknownSequences) {
  ConsoleCall call;
  ASSERT_TRUE(call.start());
  DoorProcess& door = *call.door;
  std::string flood;
  for (int i = 0; i < 300; ++i) flood += std::string(KeyF1) + KeyPgDn + "\x1b[99~\x1b[Z\x1b[1;9Q\x1b[?25;1$y";
  door.type_local(flood);
  door.pump(1000);
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  EXPECT_EQ(call.log().find("Excessive"), std::string::npos);
}

}  // namespace

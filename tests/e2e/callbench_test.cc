// The caller's bench driven through a pty as a user's terminal: the door's
// code page 437 arrives as UTF-8, keys reach the door, a ZModem download lands
// in the folder named, the exit code and the caller log are shown, and the
// terminal is cooked again afterwards whether the door ended the call, the user
// pressed Ctrl-C or the door crashed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/e2e/scenario.h"

namespace {

using e2e::DoorProcess;
using e2e::Offer;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;

constexpr const char* Bench = ZELVAN_SOURCE_DIR "/tools/callbench/zelvan-callbench";

// The bench on a pty, run from a shell that shows the terminal's settings after it.
RunOptions bench_on_pty(const SystemDir& dir, const std::string& door) {
  RunOptions options;
  options.program = "/bin/sh";
  options.line = e2e::Line::None;
  options.console = e2e::Console::Pty;
  // The shell outlives a Ctrl-C (the bench's own way out) to show the settings.
  options.args = {"-c", std::string("trap : INT; '") + Bench + "' --samples '" + dir.root() + "' --door '" +
                            door + "' --download-dir '" + dir.root() + "/DOWNLOADS'; echo; stty -a"};
  return options;
}

// A cooked terminal again: canonical input and echo on.
void expect_terminal_restored(DoorProcess& bench) {
  ASSERT_TRUE(bench.wait_for(bench.console(), "speed")) << bench.transcript();
  bench.pump(300);
  const std::string settings = bench.console().unmatched();
  EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
  EXPECT_NE(settings.find("icanon"), std::string::npos) << settings;
}

struct BenchCall {
  SystemDir dir;
  StandardSystem sys;
  BenchCall() {
    sys.welcome = "Boxes \xC4\xCD\xB3 and a face \x01\r\n";
    sys.write_to(dir);
  }
  // A shell script standing in for the door; its path.
  std::string program(const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body);
    chmod(dir.path(name).c_str(), 0755);
    return dir.path(name);
  }
};

TEST(CallBench, TheUsersTerminalIsTheCallersTerminal) {
  BenchCall call;
  DoorProcess bench(call.dir, bench_on_pty(call.dir, ZELVAN_BINARY));
  ASSERT_TRUE(
      bench.wait_for(bench.console(), "Boxes \xE2\x94\x80\xE2\x95\x90\xE2\x94\x82 and a face \xE2\x98\xBA"))
      << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), Offer)) << bench.transcript();
  bench.type_local("N\r");
  ASSERT_TRUE(bench.wait_for(bench.console(), "the door closed the line; zelvan ended with exit code 0"));
  ASSERT_TRUE(bench.wait_for(bench.console(), "JOHN DOE into The Zelvan at"));
  expect_terminal_restored(bench);
  EXPECT_TRUE(bench.exits_with(0));
}

TEST(CallBench, CtrlCHangsUpAndTheDoorEndsTheCall) {
  BenchCall call;
  DoorProcess bench(call.dir, bench_on_pty(call.dir, ZELVAN_BINARY));
  ASSERT_TRUE(bench.wait_for(bench.console(), Offer)) << bench.transcript();
  bench.type_local("\x03");
  ASSERT_TRUE(bench.wait_for(bench.console(), "you hung up; zelvan ended with exit code 0"))
      << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "JOHN DOE Off")) << bench.transcript();
  expect_terminal_restored(bench);
}

TEST(CallBench, ADoorThatCrashesLeavesTheTerminalCooked) {
  BenchCall call;
  const std::string door = call.program("crash.sh", "printf 'about to fall over\\r\\n' >&3\nkill -SEGV $$\n");
  DoorProcess bench(call.dir, bench_on_pty(call.dir, door));
  ASSERT_TRUE(bench.wait_for(bench.console(), "about to fall over")) << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "zelvan ended with signal 11")) << bench.transcript();
  expect_terminal_restored(bench);
}

TEST(CallBench, AZModemDownloadLandsInTheFolderNamed) {
  BenchCall call;
  // A stand-in for the door's protocol script: ZModem on the caller's line, then a last word.
  const std::string door = call.program("send.sh", "sz -q '" + call.dir.path("FILES/ZELVAN.ZIP") +
                                                       "' <&3 >&3\nprintf 'sent: %s\\r\\n' $? >&3\n");
  DoorProcess bench(call.dir, bench_on_pty(call.dir, door));
  ASSERT_TRUE(bench.wait_for(bench.console(), "[ZModem download into " + call.dir.root() + "/DOWNLOADS]"))
      << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "[rz ended with exit code 0]", 30000)) << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "sent: 0")) << bench.transcript();
  expect_terminal_restored(bench);
  EXPECT_EQ(call.dir.read("DOWNLOADS/ZELVAN.ZIP"), call.sys.offered_file);
}

}  // namespace

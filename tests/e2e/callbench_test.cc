// The caller's bench driven through a pty as a user's terminal: the door's
// code page 437 arrives as UTF-8, keys reach the door, a ZModem download lands
// in the folder named, the exit code and the caller log are shown, and the
// terminal is cooked again afterwards whether the door ended the call, the user
// pressed Ctrl-C or the door crashed; a closed terminal ends the door's call.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/scenario.h"
#include "tests/support/command_output.h"

namespace {

using e2e::DoorProcess;
using e2e::Offer;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;

constexpr const char* Bench = ZELVAN_SOURCE_DIR "/tools/callbench/zelvan-callbench";

constexpr const char* Samples = ZELVAN_SOURCE_DIR "/samples";
constexpr const char* Command = ZELVAN_BUILD_DIR "/jastek-command";

// The bench on a pty with `samples` laid out and `more` options, run from a shell that goes on
// with `after`.
RunOptions bench_on_pty(const SystemDir& dir, const std::string& samples, const std::string& door,
                        const std::string& more, const std::string& after) {
  RunOptions options;
  options.program = "/bin/sh";
  options.line = e2e::Line::None;
  options.console = e2e::Console::Pty;
  // The shell outlives a Ctrl-C (the bench's own way out) and a closed terminal to carry on.
  options.args = {"-c", std::string("trap : INT HUP; '") + Bench + "' --samples '" + samples + "' --door '" +
                            door + "' --command '" + Command + "' --download-dir '" + dir.root() +
                            "/DOWNLOADS' " + more + "; " + after};
  return options;
}

// The bench on the test's system; the shell shows the terminal's settings after it.
RunOptions bench_on_pty(const SystemDir& dir, const std::string& door) {
  return bench_on_pty(dir, dir.root(), door, "", "echo; stty -a");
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

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A scratch folder with a short name, for the bench's throw-away systems: the door's COMSPEC
// and DSZLOG inside one must stay within 50 characters.
struct ShortFolder {
  std::string path;
  ShortFolder() {
    char name[] = "/tmp/zcXXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~ShortFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // The one folder in it whose name starts with `prefix`, or "".
  std::string only(const std::string& prefix) const {
    std::string found;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) {
        found = entry.path().string();
        ++count;
      }
    }
    return count == 1 ? found : "";
  }
};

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
  // A stand-in for the door's protocol script: ZModem on the caller's line, then a last word once
  // the caller has typed "go" (so that the word cannot reach rz before it has ended).
  const std::string door = call.program("send.sh", "sz -q '" + call.dir.path("FILES/ZELVAN.ZIP") +
                                                       "' <&3 >&3\ncode=$?\nsed -n '/go/q' <&3\n"
                                                       "printf 'sent: %s\\r\\n' $code >&3\n");
  DoorProcess bench(call.dir, bench_on_pty(call.dir, door));
  ASSERT_TRUE(bench.wait_for(bench.console(), "[ZModem download into " + call.dir.root() + "/DOWNLOADS]"))
      << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "[rz ended with exit code 0]", 30000)) << bench.transcript();
  bench.type_local("go\n");
  ASSERT_TRUE(bench.wait_for(bench.console(), "sent: 0")) << bench.transcript();
  expect_terminal_restored(bench);
  EXPECT_EQ(call.dir.read("DOWNLOADS/ZELVAN.ZIP"), call.sys.offered_file);
}

// The sample system's door offers its file, the caller picks ZModem, and the door's own protocol
// script sends it to the bench's rz.
TEST(CallBench, TheSampleDoorsZModemDownloadLandsInTheFolderNamed) {
  SystemDir dir;
  DoorProcess bench(dir, bench_on_pty(dir, Samples, ZELVAN_BINARY, "", "echo; stty -a"));
  for (const auto& [prompt, keys] :
       {std::pair{"Do you want to download SAMPLE.TXT?", "\r"}, std::pair{"Protocol Choice? ", "Z\r"},
        std::pair{"(A)bort Download, (Enter)=continue? ", "\r"}}) {
    ASSERT_TRUE(bench.wait_for(bench.console(), prompt)) << bench.transcript();
    bench.type_local(keys);
  }
  ASSERT_TRUE(bench.wait_for(bench.console(), "[ZModem download into " + dir.root() + "/DOWNLOADS]"))
      << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "[rz ended with exit code 0]", 30000)) << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "(D) SAMPLE.TXT  Completed using Z  T/E=0"))
      << bench.transcript();
  ASSERT_TRUE(
      bench.wait_for(bench.console(), "the door closed the line; zelvan ended with exit code 0", 20000))
      << bench.transcript();
  for (const char* logged :
       {"Caller log:", "JOHN CALLER into The Zelvan at", "(D) SAMPLE.TXT  Completed using Z"})
    ASSERT_TRUE(bench.wait_for(bench.console(), logged)) << bench.transcript();
  expect_terminal_restored(bench);
  EXPECT_TRUE(bench.exits_with(0));
  const std::string offered = file_bytes(std::string(Samples) + "/FILES/SAMPLE.TXT");
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(dir.read("DOWNLOADS/SAMPLE.TXT"), offered);
}

// The user's terminal window is closed while the door waits at the offer: the bench hangs up,
// waits for the door to end the call and leaves without a terminal to put back.
TEST(CallBench, ClosingTheTerminalEndsTheDoorsCall) {
  SystemDir dir;
  ShortFolder scratch;
  ASSERT_FALSE(scratch.path.empty());
  RunOptions options =
      bench_on_pty(dir, Samples, ZELVAN_BINARY, "--keep", "echo $? > '" + dir.root() + "/BENCH.EXIT'");
  options.env.emplace_back("TMPDIR", scratch.path);
  DoorProcess bench(dir, options);
  ASSERT_TRUE(bench.wait_for(bench.console(), "Do you want to download SAMPLE.TXT?")) << bench.transcript();
  bench.close_console();
  ASSERT_TRUE(bench.exits_with(0, 30000)) << bench.transcript();
  EXPECT_EQ(dir.read("BENCH.EXIT"), "0\n");  // the bench saw the door end with exit code 0
  const std::string system = scratch.only("zelvan-call.");
  ASSERT_FALSE(system.empty());
  const std::string log = file_bytes(system + "/PCB/CALLER");
  EXPECT_NE(log.find("JOHN CALLER into The Zelvan at"), std::string::npos) << log;
  const std::size_t lost = log.find("Carrier Lost");
  ASSERT_NE(lost, std::string::npos) << log;
  EXPECT_NE(log.find("JOHN CALLER Off Abnormally", lost), std::string::npos) << log;
}

// The sample door's other protocols: the bench reads the protocol the door announced and starts rz
// with its options (XModem needs the file's name, which the door shows too).
TEST(CallBench, TheSampleDoorsXModemAndYModemDownloadsLand) {
  const std::string offered = file_bytes(std::string(Samples) + "/FILES/SAMPLE.TXT");
  ASSERT_FALSE(offered.empty());
  for (const auto& [letter, label] :
       {std::pair{"X", "XModem CRC"}, std::pair{"O", "1K-XModem"}, std::pair{"Y", "YModem"}}) {
    SCOPED_TRACE(letter);
    SystemDir dir;
    DoorProcess bench(dir, bench_on_pty(dir, Samples, ZELVAN_BINARY, "", "echo; stty -a"));
    for (const auto& [prompt, keys] :
         {std::pair{"Do you want to download SAMPLE.TXT?", std::string("\r")},
          std::pair{"Protocol Choice? ", std::string(letter) + "\r"},
          std::pair{"(A)bort Download, (Enter)=continue? ", std::string("\r")}}) {
      ASSERT_TRUE(bench.wait_for(bench.console(), prompt)) << bench.transcript();
      bench.type_local(keys);
    }
    ASSERT_TRUE(bench.wait_for(bench.console(),
                               std::string("[") + label + " download into " + dir.root() + "/DOWNLOADS]"))
        << bench.transcript();
    ASSERT_TRUE(bench.wait_for(bench.console(), "[rz ended with exit code 0]", 30000)) << bench.transcript();
    ASSERT_TRUE(bench.wait_for(bench.console(), std::string("(D) SAMPLE.TXT  Completed using ") + letter))
        << bench.transcript();
    ASSERT_TRUE(bench.wait_for(bench.console(), "zelvan ended with exit code 0", 20000))
        << bench.transcript();
    expect_terminal_restored(bench);
    // XModem fills its last block (with Ctrl-Z): the file is there, followed by the padding at most.
    const std::string received = dir.read("DOWNLOADS/SAMPLE.TXT");
    EXPECT_EQ(received.substr(0, offered.size()), offered);
    EXPECT_EQ(received.find_first_not_of(std::string("\x1a", 1), offered.size()), std::string::npos);
  }
}

// Ctrl-X during a transfer cancels it: rz stops with the protocol's cancel, and the sender sees it.
TEST(CallBench, CtrlXCancelsATransfer) {
  BenchCall call;
  std::string big(4 << 20, 'z');
  call.dir.write("FILES/BIG.BIN", big);
  // ZModem through a pipe that passes 64 KB a second, so that the transfer lasts.
  const std::string door =
      call.program("send.sh", "sz --zmodem '" + call.dir.path("FILES/BIG.BIN") +
                                  "' <&3 | python3 -c 'import os, time\nwhile os.write(3, os.read(0, 4096) "
                                  "or b\"\"): time.sleep(0.06)'\n"
                                  "printf 'the sender is done\\r\\n' >&3\n");
  DoorProcess bench(call.dir, bench_on_pty(call.dir, door));
  ASSERT_TRUE(bench.wait_for(bench.console(), "[Ctrl-X cancels the transfer]")) << bench.transcript();
  bench.pump(1000);
  bench.type_local("\x18");
  ASSERT_TRUE(bench.wait_for(bench.console(), "[rz ended with exit code", 10000)) << bench.transcript();
  ASSERT_TRUE(bench.wait_for(bench.console(), "zelvan ended with", 20000)) << bench.transcript();
  expect_terminal_restored(bench);
  EXPECT_LT(call.dir.read("DOWNLOADS/BIG.BIN").size(), big.size());
}

// `make call` from the source tree names the build's programs relative to it; a door that is not
// there stops the bench at once with a word on it, and no throw-away system is left behind.
TEST(CallBench, ProgramsNamedRelativeToTheSourceTreeAndAMissingDoor) {
  const std::string build = std::filesystem::relative(ZELVAN_BUILD_DIR, ZELVAN_SOURCE_DIR).string();
  for (const auto& [door, shown] :
       {std::pair{build + "/zelvan", std::string("the door closed the line; zelvan ended with exit code 0")},
        std::pair{build + "/no-such-door",
                  "no zelvan found at " + build + "/no-such-door; name it with --door"}}) {
    SCOPED_TRACE(door);
    SystemDir dir;
    ShortFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    RunOptions options;
    options.program = "/bin/sh";
    options.line = e2e::Line::None;
    options.console = e2e::Console::Pty;
    options.env.emplace_back("TMPDIR", scratch.path);
    options.args = {"-c", std::string("cd '") + ZELVAN_SOURCE_DIR +
                              "' && tools/callbench/zelvan-callbench --door '" + door + "' --command '" +
                              build + "/jastek-command' --download-dir '" + dir.root() +
                              "/DOWNLOADS'; echo \"bench exit $?\""};
    DoorProcess bench(dir, options);
    const bool missing = door.find("no-such") != std::string::npos;
    if (!missing) {
      ASSERT_TRUE(bench.wait_for(bench.console(), "Do you want to download SAMPLE.TXT?"))
          << bench.transcript();
      bench.type_local("N\r");
      ASSERT_TRUE(bench.wait_for(bench.console(), shown, 20000)) << bench.transcript();
    }
    ASSERT_TRUE(bench.wait_for(bench.console(), missing ? "bench exit 1" : "bench exit 0"))
        << bench.transcript();
    EXPECT_TRUE(bench.exits_with(0)) << bench.transcript();
    if (missing) {
      EXPECT_NE(bench.stderr_text().find(shown), std::string::npos) << bench.transcript();
    }
    EXPECT_EQ(scratch.only("zelvan-call."), "");
  }
}

TEST(CallBench, HelpSaysWhatCancelsATransfer) {
  int status = -1;
  const std::string text = command_output(std::string("'") + Bench + "' --help", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("Ctrl-X cancels it"), std::string::npos) << text;
}

}  // namespace

// The sysop's terminal for real: the door in a tmux pane shows code page 437
// glyphs and PC colours (read back with capture-pane), a sysop terminal that
// goes away mid-call leaves the call going on headless, and a host that never
// reads the door's standard output costs the caller nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/scenario.h"
#include "tests/support/command_output.h"

namespace {

using e2e::call_over;
using e2e::DoorProcess;
using e2e::Line;
using e2e::Offer;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;

std::string run(const std::string& command) { return command_output(command); }

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A tmux server of its own running one pane of 80 x 25.
class Tmux {
 public:
  explicit Tmux(const std::string& command) : socket_("zelvan-test-" + std::to_string(getpid())) {
    run(tmux() + " -f /dev/null new-session -d -x 80 -y 25 " + quoted(command));
  }
  ~Tmux() { run(tmux() + " kill-server 2>/dev/null"); }
  std::string capture(bool escapes) { return run(tmux() + " capture-pane -p" + (escapes ? " -e" : "")); }
  void keys(const std::string& keys) { run(tmux() + " send-keys -l " + quoted(keys)); }
  // Waits until the pane shows text; false after `seconds`.
  bool wait_for(const std::string& text, int seconds = 10) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (capture(false).find(text) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }

 private:
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
};

TEST(SysopTerminal, ShowsCp437GlyphsAndPcColoursInARealTerminal) {
  SystemDir dir;
  StandardSystem sys;
  // (no 1Ah: a display file ends at a Ctrl-Z)
  sys.welcome =
      "\xC9\xCD\xCD\xBB \x01\x02\x03\x04\x05\x06 \x10\x11\x18\x19\x1D\x1E\x1F \xB0\xB1\xB2\xDB "
      "\x9B\x9C\xE0\xE3\r\n"
      "\x1b[1;33;44mYELLOW ON BLUE\x1b[0m \x1b[5;31mBLINKING RED\x1b[0m\r\n";
  sys.write_to(dir);
  std::string command = "cd " + quoted(dir.root() + "/WORK") + " && env -i PATH=/usr/bin:/bin LANG=C.UTF-8" +
                        " TERM=tmux-256color DOSDRIVE_C=" + quoted(dir.root()) + " " + ZELVAN_BINARY;
  for (const std::string& a : fixture::standard_args()) command += " " + quoted(a);
  command += " LOCAL; echo EXIT=$?; sleep 30";
  Tmux pane(command);
  ASSERT_TRUE(pane.wait_for("ZELVAN.ZIP")) << pane.capture(false);

  std::string text = pane.capture(false);
  EXPECT_NE(
      text.find(
          "\u2554\u2550\u2550\u2557 \u263A\u263B\u2665\u2666\u2663\u2660 "
          "\u25BA\u25C4\u2191\u2193\u2194\u25B2\u25BC \u2591\u2592\u2593\u2588 \u00A2\u00A3\u03B1\u03C0"),
      std::string::npos)
      << text;
  std::string colours = pane.capture(true);
  // Bright yellow (PC 14) on blue, then blinking red: as SGR from tmux.
  EXPECT_NE(colours.find("\x1b[93m\x1b[44mYELLOW ON BLUE"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[5m\x1b[31mBLINKING RED"), std::string::npos) << colours;

  pane.keys("N\r");
  EXPECT_TRUE(pane.wait_for("EXIT=0")) << pane.capture(false);
}

// The sysop closes the terminal window during a call over a socket: the door goes on headless.
TEST(SysopTerminal, ATerminalThatGoesAwayLeavesTheCallGoingOn) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  RunOptions options = call_over(Line::Socket);
  options.console = e2e::Console::Pty;
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller(Offer));
  ASSERT_TRUE(door.wait_screen(Offer));
  door.close_console();  // SIGHUP to the door, and its terminal hung up
  door.pump(500);
  ASSERT_TRUE(door.running());
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  EXPECT_EQ(door.stderr_text().find("Runtime error"), std::string::npos) << door.stderr_text();
  EXPECT_EQ(door.caller().all().find("Carrier"), std::string::npos);
  EXPECT_EQ(dir.read(fixture::files::caller_log).find("Carrier Lost"), std::string::npos);
}

// The kernel marks a terminal hung up before it sends the SIGHUP, so the door can see its terminal
// gone before the signal comes: that signal is still the console's, and the call goes on. A SIGHUP
// long after it is the host's: the carrier is lost.
TEST(SysopTerminal, ASighupSoonAfterTheTerminalWentIsItsOwnALaterOneTheHosts) {
  struct Case {
    int after_ms;
    bool call_goes_on;
  };
  for (const Case c : {Case{300, true}, Case{3000, false}}) {
    SCOPED_TRACE(c.after_ms);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    RunOptions options = call_over(Line::Socket);
    options.console = e2e::Console::Pty;
    options.console_controls = false;  // the signal comes from the test, when it chooses
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.wait_caller(Offer));
    ASSERT_TRUE(door.wait_screen(Offer));
    door.close_console();
    door.pump(c.after_ms);
    door.send_signal(SIGHUP);
    if (c.call_goes_on) {
      door.pump(300);
      ASSERT_TRUE(door.running()) << door.transcript();
      door.send("N\r");
    }
    ASSERT_TRUE(door.exits_with(0)) << door.transcript();
    const bool lost = dir.read(fixture::files::caller_log).find("Carrier Lost") != std::string::npos;
    EXPECT_EQ(lost, !c.call_goes_on);
  }
}

// A host that reads the door's standard output late: the long welcome still reaches the caller
// in full and the door goes on; once the host reads, the record notes how many bytes were lost
// (the offer among them, written while the record was full) and goes on from there.
TEST(HeadlessRecord, AHostThatNeverReadsTheRecordCostsTheCallerNothing) {
  constexpr int Lines = 5000;  // about 200 KB, far more than a pipe holds
  SystemDir dir;
  StandardSystem sys;
  sys.welcome = e2e::long_welcome(Lines);
  sys.users[1].page_length = 0;
  sys.write_to(dir);
  RunOptions options = call_over(Line::Socket);
  options.console = e2e::Console::UnreadPipe;
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller(e2e::welcome_line(Lines), 20000));
  ASSERT_TRUE(door.wait_caller(Offer));
  std::string first = door.drain_unread_console();  // the host reads at last, and from now on
  EXPECT_LT(first.find(e2e::welcome_line(1)), 20u) << first.substr(0, 200);
  std::string rest;
  for (int i = 0; i < 10; ++i) {
    door.pump(50);
    rest += door.drain_unread_console();
  }
  door.send("N\r");
  for (int i = 0; i < 200 && door.running(); ++i) {
    door.pump(50);
    rest += door.drain_unread_console();
  }
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  // The door writes on while the host reads, so the note can come in the first read already.
  const std::string read = first + rest + door.drain_unread_console();
  std::size_t note = read.find(" bytes lost, the reader fell behind]");
  ASSERT_NE(note, std::string::npos) << read.substr(read.size() > 300 ? read.size() - 300 : 0);
  EXPECT_EQ(read.find(e2e::welcome_line(Lines)), std::string::npos);  // the welcome's end was lost
  EXPECT_NE(read.find("]\r\nN\r\n", note), std::string::npos)
      << read.substr(note);  // the answer typed after it
}

// A local call at a terminal whose type terminfo lacks (a client's own TERM over ssh): the console
// takes a description that exists, says so once, and the sysop's keys answer the call.
TEST(SysopTerminal, AnUnknownTerminalTypeFallsBackToOneThatExists) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  RunOptions options = call_over(Line::None);
  options.args.push_back("LOCAL");
  options.console = e2e::Console::Pty;
  options.env.emplace_back("TERM", "xterm-no-such-terminal");
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_screen(Offer)) << door.transcript();
  door.type_local("N\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  const std::string note =
      "Terminal type xterm-no-such-terminal is unknown here: the console uses xterm-256color";
  EXPECT_NE(door.stderr_text().find(note), std::string::npos) << door.transcript();
  EXPECT_EQ(door.stderr_text().find(note), door.stderr_text().rfind(note)) << door.stderr_text();
}

// When no description at all can be found (terminfo's folders hidden in a mount namespace of its
// own), a local call is refused at once, saying why, instead of waiting for keys that cannot come.
TEST(SysopTerminal, ALocalCallWithoutAnyTerminalDescriptionIsRefusedAtOnce) {
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace here";
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.write("EMPTY/README", "");
  RunOptions options = call_over(Line::None);
  options.program = "/usr/bin/unshare";
  std::string hide;
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    hide += std::string("[ ! -d ") + folder + " ] || mount --bind " + quoted(dir.root() + "/EMPTY") + " " +
            folder + " || exit 9; ";
  options.args = {"-m", "sh", "-c", hide + "exec \"$0\" \"$@\"", ZELVAN_BINARY};
  for (const std::string& a : fixture::standard_args()) options.args.push_back(a);
  options.args.push_back("LOCAL");
  options.console = e2e::Console::Pty;
  options.env.emplace_back("TERM", "xterm-no-such-terminal");
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.exits_with(99, 5000)) << door.transcript();
  const std::string reason =
      "No console keys for a local call: terminal types xterm-no-such-terminal, xterm-256color, xterm and "
      "vt100 are unknown";
  EXPECT_NE(door.console().all().find(reason), std::string::npos) << door.transcript();
  EXPECT_NE(dir.read(fixture::files::error_log).find(reason), std::string::npos)
      << dir.read(fixture::files::error_log);
  EXPECT_EQ(door.console().all().find(Offer), std::string::npos) << door.transcript();
}

}  // namespace

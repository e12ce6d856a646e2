// Windowed execution: the window rules on the cells, and real children on a
// real pseudo-terminal: their output in the window, their result, the line as
// descriptor 3, local keys, signals, a hang-up, and children that misbehave.
#include "door/windowed_exec.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "kit/console/screen_window.h"
#include "platform/exec_caller.h"
#include "platform/line.h"
#include "platform/memory/memory_console.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "tests/support/kit_test.h"

namespace {

using WindowTest = KitTest;

// The window of these cases: columns 11 to 20, rows 5 to 7 (cells 10..19, 4..6 from 0).
constexpr int Left = 10;
constexpr int Top = 4;

void fill_screen_with_dots() {
  for (int r = 0; r < screen.rows; ++r) screen_put_run(screen, r, 0, std::string(80, '.'), 0x07);
}

std::string window_row(int row) {  // row counted from 1
  std::string text;
  for (int c = Left; c < Left + 10; ++c) text += static_cast<char>(screen_cell(screen, row - 1, c).ch);
  return text;
}

bool outside_untouched() {
  for (int r = 0; r < screen.rows; ++r)
    for (int c = 0; c < ScreenColumns; ++c) {
      bool inside = r >= Top && r <= Top + 2 && c >= Left && c < Left + 10;
      if (!inside && (screen_cell(screen, r, c).ch != '.' || screen_cell(screen, r, c).attr != 0x07))
        return false;
    }
  return true;
}

TEST_F(WindowTest, TheWindowRules) {
  struct Case {
    const char* what;
    int row;  // the hardware cursor before, from 0
    int col;
    std::string bytes;
    std::string rows[3];  // rows 5, 6, 7 of the window afterwards
    int cursor_row;
    int cursor_col;
  };
  const std::string dots(10, '.');
  const Case cases[] = {
      {"CR LF on the last row scrolls", 6, 10, "abc\r\nx", {dots, "abc.......", "x         "}, 6, 11},
      {"tab at left + 7 writes one blank", 4, 17, "\tZ", {"....... Z.", dots, dots}, 4, 19},
      {"tab at left + 8 writes eight", 4, 18, "\tZ", {"........  ", "      Z...", dots}, 5, 17},
      {"backspace at the left edge", 5, 10, "\b", {dots, dots, dots}, 5, 10},
      {"backspace blanks the cell to its left", 4, 10, "ab\b", {"a ........", dots, dots}, 4, 11},
      {"bell is never drawn", 4, 12, "\a", {dots, dots, dots}, 4, 12},
      {"escape sequences are glyphs", 4, 10, "\x1b[2J", {"\x1b[2J......", dots, dots}, 4, 14},
      {"wrap at the right edge", 4, 10, "0123456789AB", {"0123456789", "AB........", dots}, 5, 12},
      {"line feed keeps the column", 4, 10, "a\nb", {"a.........", ".b........", dots}, 5, 12},
      {"a cursor above and left is moved in", 0, 0, "q", {"q.........", dots, dots}, 4, 11},
      {"a cursor below and right is moved in", 20, 79, "q", {dots, ".........q", "          "}, 6, 10},
      {"a cursor left of the window", 5, 2, "q", {dots, "q.........", dots}, 5, 11},
      {"nothing written", 5, 13, "", {dots, dots, dots}, 5, 13},
      {"a glyph in the last cell scrolls", 6, 19, "xy", {dots, ".........x", "y         "}, 6, 11},
  };
  for (const Case& c : cases) {
    for (bool by_char : {false, true}) {
      reset_kit();
      fill_screen_with_dots();
      screen_set_cursor(screen, c.row, c.col);
      ScreenWindow w;
      ASSERT_TRUE(window_open(w, 11, 5, 20, 7, 0x0B));
      if (by_char) {
        for (char b : c.bytes) window_put_char(w, static_cast<std::uint8_t>(b));
      } else {
        window_put_bytes(w, c.bytes);
      }
      for (int r = 0; r < 3; ++r) EXPECT_EQ(window_row(5 + r), c.rows[r]) << c.what << " row " << 5 + r;
      EXPECT_EQ(screen.cursor_row, c.cursor_row) << c.what;
      EXPECT_EQ(screen.cursor_col, c.cursor_col) << c.what;
      EXPECT_EQ(w.cursor_row, c.cursor_row) << c.what;
      EXPECT_TRUE(outside_untouched()) << c.what;
    }
  }
}

TEST_F(WindowTest, CellsWrittenTakeTheWindowsAttribute) {
  ScreenWindow w;
  ASSERT_TRUE(window_open(w, 1, 14, 80, 21, 11));
  window_put_bytes(w, "ab\tc");
  EXPECT_EQ(screen_cell(screen, 13, 0).attr, 11);
  EXPECT_EQ(screen_cell(screen, 13, 5).attr, 11);  // a blank of the tab
  EXPECT_EQ(screen_cell(screen, 13, 8).ch, 'c');
  EXPECT_EQ(screen_cell(screen, 13, 9).attr, 0x07);
}

// ---- real children ----

class ChildTest : public KitTest {
 protected:
  // A script in the scratch directory, run by /bin/sh in the door's window 1,14 - 80,21.
  std::uint16_t run_script(const std::string& body, const std::string& args = "") {
    write_file("child.sh", body);
    return run_in_window("/bin/sh", dir + "/child.sh " + args, 1, 14, 80, 21, 11);
  }
  std::string row(int r) { return memory_console_row(r); }
};

TEST_F(ChildTest, OutputIsDrawnInTheWindowAndTheExitCodeComesBack) {
  screen_set_cursor(screen, 2, 5);  // above the window: the output starts on its top row
  std::uint16_t result = run_script("printf 'one\\ntwo\\t|\\n'; printf \"%s\" \"$1\"; exit 3", "arg1");
  EXPECT_EQ(result, 3);
  EXPECT_EQ(row(14), "     one");  // the cursor's column was inside the window already
  EXPECT_EQ(row(15), "two     |");
  EXPECT_EQ(row(16), "arg1");
  EXPECT_EQ(screen_cell(screen, 13, 5).attr, 11);
  EXPECT_EQ(screen_cell(screen, 13, 4).attr, 0x07);
  EXPECT_EQ(row(3), "");
  EXPECT_NE(memory_console.output.find("one\r\ntwo"), std::string::npos);  // the console's record has it too
}

TEST_F(ChildTest, TheResultOfEachWayAChildEnds) {
  struct Case {
    const char* program;
    std::string params;
    std::uint16_t result;
  };
  write_file("signal.sh", "kill -TERM $$\n");
  write_file("zero.sh", "printf ''\n");
  const Case cases[] = {
      {"/bin/sh", dir + "/zero.sh", 0},
      {"/bin/sh", dir + "/signal.sh", 0x100 | 15},
      {"/no/such/program", "", 2},
      {"/dev/null", "", 5},  // not executable
      {"sh", "-c true", 0},  // found on PATH
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_in_window(c.program, c.params, 1, 14, 80, 21, 11), c.result)
        << c.program << " " << c.params;
    EXPECT_EQ(row(14), "") << c.program;  // a zero-byte write draws nothing
  }
}

TEST_F(ChildTest, UnusableCornersRunNothing) {
  struct Corners {
    std::uint8_t x1, y1, x2, y2;
  };
  const Corners cases[] = {{0, 14, 80, 21}, {1, 0, 80, 21}, {10, 14, 9, 21}, {1, 22, 80, 21}};
  for (const Corners& c : cases) {
    EXPECT_EQ(run_in_window("/bin/sh", "-c touch " + dir + "/ran", c.x1, c.y1, c.x2, c.y2, 11), 99);
  }
  EXPECT_EQ(read_file("ran"), "");
  EXPECT_FALSE(std::ifstream(dir + "/ran").good());
}

TEST_F(ChildTest, ChildrenStartWithDefaultSignalsAndAnEmptyMask) {
  // The door ignores SIGPIPE, SIGINT and SIGQUIT and may block signals; none of that reaches the child.
  struct sigaction ignore = {}, old_pipe = {}, old_int = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe);
  sigaction(SIGINT, &ignore, &old_int);
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigprocmask(SIG_BLOCK, &blocked, &old_mask);
  std::uint16_t result = run_script(
      "grep -E '^Sig(Ign|Blk):' /proc/self/status | tr -d '\\t'; ps -o pgid= -p $$ | tr -d ' '; echo $$");
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGPIPE, &old_pipe, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  EXPECT_EQ(result, 0);
  // Signals 32 and 33 belong to the C library, which sets them up in every program it starts
  // (a sanitizer runtime in the door leaves them ignored, and the library refuses to change them).
  auto standard_signals = [](const std::string& hex) {
    return std::stoull(hex, nullptr, 16) & ~0x180000000ULL;
  };
  ASSERT_EQ(row(14).substr(0, 7), "SigBlk:");
  ASSERT_EQ(row(15).substr(0, 7), "SigIgn:");
  EXPECT_EQ(standard_signals(row(14).substr(7)), 0u) << row(14);
  EXPECT_EQ(standard_signals(row(15).substr(7)), 0u) << row(15);
  EXPECT_EQ(row(16), row(17));  // a process group of its own
}

TEST_F(ChildTest, LocalKeysReachTheChild) {
  memory_console.keys = "typed\r";
  EXPECT_EQ(run_script("read answer; echo \"got $answer\""), 0);
  EXPECT_EQ(row(14), "typed");  // the pty's echo
  EXPECT_EQ(row(15), "got typed");
}

// The caller's line, opened by the POSIX line layer on one end of a socket pair.
class LineChildTest : public ChildTest {
 protected:
  void SetUp() override {
    ChildTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    set_line_ops(nullptr);
    ASSERT_TRUE(line_open("fd:" + std::to_string(ends[0]), 1));
  }
  void TearDown() override {
    line_close();  // a line on fd:N is the host's descriptor: closing the line leaves it open
    for (int fd : ends)
      if (fd >= 0) close(fd);
    ChildTest::TearDown();
  }
  std::string caller_reads() {
    char buf[256];
    ssize_t n = recv(ends[1], buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  }
  int ends[2] = {-1, -1};
};

TEST_F(LineChildTest, TheLineIsDescriptorThreeAndStaysTheDoorsAfterwards) {
  ASSERT_EQ(send(ends[1], "Q", 1, 0), 1);
  std::uint16_t result = run_script(
      "printf 'to the caller' >&3; head -c 1 <&3 >got; echo \"$COMDEV\"; ls /proc/self/fd | wc -l | tr -d ' "
      "'");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(caller_reads(), "to the caller");
  EXPECT_EQ(read_file("got"), "Q");  // the door did not read the byte meant for the program
  EXPECT_EQ(row(14), "fd:3");
  EXPECT_EQ(row(15), "5");  // 0, 1, 2, 3 and the one ls opens to list them
  ASSERT_EQ(send(ends[1], "R", 1, 0), 1);
  std::uint8_t b = 0;
  int n = -1;
  for (int i = 0; i < 100 && n <= 0; ++i) {
    n = line_read(&b, 1);  // the line is non-blocking again for the door
    if (n == 0) usleep(10000);
  }
  EXPECT_EQ(n, 1);
  EXPECT_EQ(b, 'R');
}

TEST_F(LineChildTest, AHangUpEndsTheChildWithSignalsAFewSecondsApart) {
  struct Case {
    const char* traps;
    std::uint16_t result;
    double least_seconds;
  };
  const Case cases[] = {
      {"", 0x100 | 1, 0},                // SIGHUP
      {"trap '' HUP", 0x100 | 15, 2.5},  // then SIGTERM
  };
  for (const Case& c : cases) {
    // The program says when its traps are set, so the hang-up never comes before them.
    const std::string ready = dir + "/ready";
    std::remove(ready.c_str());
    write_file("hangup.sh", std::string(c.traps) + "\n: >'" + ready + "'\nexec sleep 30\n");
    auto start = std::chrono::steady_clock::now();
    std::thread caller([this, ready] {
      for (int i = 0; i < 1000 && !std::ifstream(ready).good(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      close(ends[1]);  // the caller hangs up while the program runs
    });
    std::uint16_t result = run_in_window("/bin/sh", dir + "/hangup.sh", 1, 14, 80, 21, 11);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    caller.join();
    ends[1] = -1;
    EXPECT_EQ(result, c.result) << c.traps;
    EXPECT_GE(seconds, c.least_seconds) << c.traps;
    EXPECT_LT(seconds, c.least_seconds + 2.5) << c.traps;
    line_close();
    close(ends[0]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_TRUE(line_open("fd:" + std::to_string(ends[0]), 1));
  }
}

// A program run for the caller is handed the line as the transfer's driver is: on a telnet line
// through the relay, its 255 doubled for the caller and the caller's doubled 255 one byte for it.
TEST_F(LineChildTest, AProgramRunForTheCallerGetsTheLineAsTheDriverDoes) {
  line_close();
  settings.comtelnet = true;
  ASSERT_TRUE(line_open("fd:" + std::to_string(ends[0]), 1));
  usleep(20000);
  caller_reads();  // the door's telnet offers
  ASSERT_EQ(send(ends[1], "\xff\xffQ", 3, 0), 3);
  write_file("caller.sh", "printf 'A\\377B' >&3; head -c 2 <&3 >got\n");
  EXPECT_EQ(run_for_caller("/bin/sh", dir + "/caller.sh"), 0);
  EXPECT_EQ(read_file("got"), "\xffQ");
  EXPECT_EQ(caller_reads(), "A\xff\xff" "B");
}

// The script ends at the hang-up's SIGHUP, but a helper it started ignores the polite signals: the
// group still gets the rest of the sequence on schedule, and the run ends once no process of it is left.
TEST_F(LineChildTest, TheHangUpSequenceReachesHelpersTheChildLeftBehind) {
  struct Case {
    const char* helper_traps;
    double least_seconds;  // the signal that ends the helper: SIGTERM at 3 s, SIGKILL at 6 s
  };
  const Case cases[] = {{"trap '' HUP", 2.5}, {"trap '' HUP TERM", 5.5}};
  for (const Case& c : cases) {
    const std::string ready = dir + "/ready";
    std::remove(ready.c_str());
    write_file("hangup.sh", std::string("(") + c.helper_traps + "; exec sleep 30) &\necho $! >'" + dir +
                                "/helper'\n: >'" + ready + "'\nwait\n");
    auto start = std::chrono::steady_clock::now();
    std::thread caller([this, ready] {
      for (int i = 0; i < 1000 && !std::ifstream(ready).good(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the helper's trap is set by now
      close(ends[1]);
    });
    std::uint16_t result = run_in_window("/bin/sh", dir + "/hangup.sh", 1, 14, 80, 21, 11);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    caller.join();
    ends[1] = -1;
    EXPECT_EQ(result, 0x100 | 1) << c.helper_traps;  // the script itself ended at the SIGHUP
    EXPECT_GE(seconds, c.least_seconds) << c.helper_traps;
    EXPECT_LT(seconds, c.least_seconds + 2.5) << c.helper_traps;
    int helper = std::atoi(read_file("helper").c_str());
    ASSERT_GT(helper, 0);
    EXPECT_NE(kill(helper, 0), 0) << c.helper_traps << ": the helper is still there";
    if (kill(helper, 0) == 0) kill(helper, SIGKILL);
    line_close();
    close(ends[0]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_TRUE(line_open("fd:" + std::to_string(ends[0]), 1));
  }
}

// CPU seconds the door itself used.
double own_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(ChildTest, ChildrenThatMisbehaveNeverBlockOrSpinTheDoor) {
  struct Case {
    const char* what;
    std::string body;
    std::uint16_t result;
    double most_seconds;  // the door returns when the child ends, not when its pty is let go
    double most_cpu;
  };
  const Case cases[] = {
      {"silent", "sleep 1; exit 7", 7, 3, 0.3},
      {"leaves a background process on the pty", "sleep 20 & exit 4", 4, 3, 0.3},
      {"closes its standard output early", "exec 1>&- 2>&-; sleep 1; exit 5", 5, 3, 0.3},
      {"floods its console", "head -c 19999960 /dev/zero | tr '\\0' 'x'; printf '\\nend'; exit 6", 6, 30, 30},
  };
  for (const Case& c : cases) {
    double cpu = own_cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_script(c.body), c.result) << c.what;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, c.most_seconds) << c.what;
    EXPECT_LT(own_cpu_seconds() - cpu, c.most_cpu) << c.what;
  }
  EXPECT_EQ(row(20), std::string(40, 'x'));  // the flood was drawn to its end
  EXPECT_EQ(row(21), "end");
}

}  // namespace

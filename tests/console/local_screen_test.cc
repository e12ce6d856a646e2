// The local screen over the console: the cursor followed from the bytes written,
// the run-time error on a failed console write, the key decoder's answers, and
// the POSIX console on a real pty (raw mode, key decoding, the lone-ESC timer,
// pass-through output) and headless.
#include "kit/console/local_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/console/output.h"
#include "kit/startup/door_state.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

using LocalScreenTest = KitTest;

TEST_F(LocalScreenTest, TheCursorFollowsTheBytesWritten) {
  struct Case {
    std::string first;
    std::string second;  // a second write (a sequence may go on in it)
    int x;
    int y;
  };
  const Case cases[] = {
      {"abc", "", 4, 1},
      {"abc\r", "", 1, 1},
      {"ab\n", "", 3, 2},
      {"ab\r\ncd", "", 3, 2},
      {"ab\b", "", 2, 1},
      {"\b\b", "", 1, 1},
      {"\a\x18", "", 1, 1},
      {"\x1b[1;31mab", "", 3, 1},
      {"\x1b[1;3", "1mxy", 3, 1},
      {"\x1b", "[Kz", 2, 1},
      {"\x1bHab", "", 2, 1},  // the byte after ESC is passed over: "a" ends the sequence
      {std::string(79, 'a'), "", 80, 1},
      {std::string(80, 'a'), "", 1, 2},
      {std::string(30, '\n'), "", 1, 23},  // the bottom row scrolls
  };
  for (const Case& c : cases) {
    reset_kit();
    local_ansi(c.first);
    local_ansi(c.second);
    EXPECT_EQ(where_x(), c.x) << c.first << c.second;
    EXPECT_EQ(where_y(), c.y) << c.first << c.second;
    EXPECT_EQ(memory_console.output, c.first + c.second);
  }
}

TEST_F(LocalScreenTest, LocalWriteLineEndsWithCrLf) {
  local_write_line("usage");
  EXPECT_EQ(memory_console.output, "usage\r\n");
  EXPECT_EQ(where_y(), 2);
}

TEST_F(LocalScreenTest, SavedAttributeIsTheScreensPresentColour) {
  save_attribute();
  EXPECT_EQ(door.saved_attribute, 0x07);  // light grey on black until start-up sets its colours
  normal_colours();
  save_attribute();
  EXPECT_EQ(door.saved_attribute, 0x0F);
}

TEST_F(LocalScreenTest, AFailedConsoleWriteEndsInTheRunTimeErrorPath) {
  door.exchange.bytes[ExDisplay] = '-';
  memory_console.fail_writes = true;
  EXPECT_EXIT(
      {
        put_text("x");
        std::exit(0);
      },
      [](int status) { return (WIFEXITED(status) && WEXITSTATUS(status) == 99) || WIFSIGNALED(status); }, "");
}

TEST(KeyDecoder, AnswersDoneNotMineOrNeedMore) {
  struct Case {
    std::string bytes;
    bool no_more;
    KeyDecode answer;
    int consumed;
    std::uint8_t scan;
  };
  const Case cases[] = {
      {"\x1bOP", false, KeyDecode::Done, 3, 0x3B},      // F1
      {"\x1b[[A", false, KeyDecode::Done, 4, 0x3B},     // F1, Linux console
      {"\x1b[21~", false, KeyDecode::Done, 5, 0x44},    // F10
      {"\x1b[1;2P", false, KeyDecode::Done, 6, 0x54},   // Shift-F1
      {"\x1b[21;2~", false, KeyDecode::Done, 7, 0x5D},  // Shift-F10
      {"\x1b[34~", false, KeyDecode::Done, 5, 0x5D},    // Shift-F10, Linux console
      {"\x1b[H", false, KeyDecode::Done, 3, 0x47},      // Home
      {"\x1b[A", false, KeyDecode::Done, 3, 0x48},      // Up
      {"\x1b[5~", false, KeyDecode::Done, 4, 0x49},     // PgUp
      {"\x1b[B", false, KeyDecode::Done, 3, 0x50},      // Down
      {"\x1b[6~", false, KeyDecode::Done, 4, 0x51},     // PgDn
      {"\x1bOPrest", false, KeyDecode::Done, 3, 0x3B},  // only the sequence is taken
      {"\x1b"
       "b",
       false, KeyDecode::Done, 2, 0x30},  // Alt-B
      {"\x1b"
       "f",
       false, KeyDecode::Done, 2, 0x21},            // Alt-F
      {"\x1bX", false, KeyDecode::Done, 2, 0x2D},   // Alt-X
      {"\x1b[1;5C", false, KeyDecode::Done, 6, 0},  // an unknown sequence is swallowed
      {"\x1b", false, KeyDecode::NeedMore, 0, 0},
      {"\x1b[", false, KeyDecode::NeedMore, 0, 0},
      {"\x1b[1;2", false, KeyDecode::NeedMore, 0, 0},
      {"\x1bO", false, KeyDecode::NeedMore, 0, 0},
      {"\x1b", true, KeyDecode::NotMine, 0, 0},   // a lone ESC is the key ESC
      {"\x1bO", true, KeyDecode::Done, 2, 0x18},  // Alt-O once no more comes
      {"\x1b[", true, KeyDecode::NotMine, 0, 0},
      {"\x1b\x1b", false, KeyDecode::NotMine, 0, 0},
      {"\x1bO\x1bOP", false, KeyDecode::Done, 2, 0x18},  // a following key is never swallowed
      {"\x1bO\r", false, KeyDecode::Done, 2, 0x18},
      {"\x1b[[\x1b", false, KeyDecode::Done, 3, 0},      // a broken sequence is dropped, the ESC kept
      {"a", false, KeyDecode::NotMine, 0, 0},
  };
  for (const Case& c : cases) {
    KeyDecodeResult r = key_decode(c.bytes, c.no_more);
    EXPECT_EQ(r.answer, c.answer) << c.bytes.substr(1);
    EXPECT_EQ(r.consumed, c.consumed) << c.bytes.substr(1);
    EXPECT_EQ(r.scan, c.scan) << c.bytes.substr(1);
  }
}

// Runs `child` in a process whose standard input and output are `in` and `out`;
// the child reports through `report` and its exit status comes back.
template <typename F>
pid_t spawn(int in, int out, int report, F child) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    set_console_ops(nullptr);
    std::string r = child();
    if (write(report, r.data(), r.size()) < 0) _exit(2);
    _exit(0);
  }
  return pid;
}

std::string read_some(int fd, int wait_ms) {
  std::string s;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, wait_ms) > 0) {
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

void send(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(PosixConsole, ARawTerminalGivesTheKitsKeyBytesAndPassesOutputUnchanged) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  constexpr std::size_t KeyCount = 8;
  pid_t pid = spawn(slave, slave, report[1], [] {
    console_open(false);
    std::string keys = console_headless() ? "headless" : "";
    console_write("OUT\r\n");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (keys.size() < KeyCount && std::chrono::steady_clock::now() < until) {
      if (console_key_ready()) {
        keys += static_cast<char>(console_read_key());
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    console_close();
    return keys;
  });
  close(slave);
  close(report[1]);
  EXPECT_EQ(read_some(master, 1000), "OUT\r\n");
  send(master, "x\x03\x1bOP");  // a letter, Ctrl-C (no signal in raw mode), F1
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  send(master, "\x1b");  // a lone ESC, decided by the timer
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  send(master,
       "\x1b"
       "b\r");  // Alt-B, Enter as CR
  std::string keys = read_some(report[0], 6000);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(keys, std::string("x\x03\0\x3B\x1b\0\x30\r", 8));
  EXPECT_EQ(read_some(master, 100), "");  // nothing typed was echoed
  close(master);
  close(report[0]);
}

TEST(PosixConsole, AHeadlessDoorWritesToALogButNeverToTheCallersLine) {
  struct Case {
    bool line_is_stdio;
    std::string reaches_stdout;
  };
  const Case cases[] = {{false, "log text"}, {true, ""}};
  for (const Case& c : cases) {
    int out[2];
    int report[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(report), 0);
    int devnull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devnull, 0);
    bool stdio = c.line_is_stdio;
    pid_t pid = spawn(devnull, out[1], report[1], [stdio] {
      console_open(stdio);
      bool ok = console_write("log text");
      std::string r = console_headless() ? "headless" : "console";
      r += console_key_ready() ? " key" : " nokey";
      r += ok ? " ok" : " failed";
      return r;
    });
    close(devnull);
    close(out[1]);
    close(report[1]);
    std::string r = read_some(report[0], 3000);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(r, "headless nokey ok");
    EXPECT_EQ(read_some(out[0], 100), c.reaches_stdout) << c.line_is_stdio;
    close(out[0]);
    close(report[0]);
  }
}

}  // namespace

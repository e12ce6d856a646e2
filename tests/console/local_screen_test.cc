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
#include <vector>

#include "kit/console/output.h"
#include "kit/host/call_state.h"
#include "platform/console.h"
#include "platform/memory/memory_console.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "tests/support/kit_test.h"

namespace {

using LocalScreenTest = KitTest;

// Adding ESC at run time keeps the hex escape apart from the text after it; in one literal, a
// letter such as the b of Alt-B would be read as another digit of \x1b.
std::string esc(std::string_view rest) { return "\x1b" + std::string(rest); }

// The cells as a plain grid of rows that scrolls by copying, the way video memory does: the
// screen's primitives must leave the same cells, also after whole rows changed places.
struct CellModel {
  std::vector<std::vector<ScreenCell>> rows;
  explicit CellModel(int n) : rows(n, std::vector<ScreenCell>(ScreenColumns)) {}
  void put_run(int row, int col, std::string_view bytes, std::uint8_t attr) {
    for (char c : bytes) {
      if (col >= 0 && col < ScreenColumns) rows[row][col] = ScreenCell{static_cast<std::uint8_t>(c), attr};
      ++col;
    }
  }
  void scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        rows[r][c] = r + lines <= bottom ? rows[r + lines][c] : ScreenCell{' ', attr};
  }
};

TEST(ScreenCells, WritesAndScrollsLeaveTheCellsAPlainGridWould) {
  struct Scroll {
    int top, left, bottom, right, lines;
  };
  const Scroll scrolls[] = {{0, 0, 24, 79, 1},  {3, 0, 20, 79, 4}, {0, 0, 24, 79, 1}, {5, 10, 12, 60, 2},
                            {0, 0, 24, 79, 30}, {2, 0, 9, 79, 1},  {0, 0, 24, 79, 7}};
  Screen& s = screen;
  screen_reset(s, 25);
  CellModel model(25);
  auto write_rows = [&](int round) {
    for (int r = 0; r < 25; ++r) {
      // Runs of every length around the 16-byte steps, from a column left of the screen to past its edge.
      std::string text(static_cast<std::size_t>((r * 7 + round * 13) % 100),
                       static_cast<char>('A' + (r + round) % 26));
      for (std::size_t i = 0; i < text.size(); i += 5) text[i] = static_cast<char>('0' + i % 10);
      const int col = (r + round) % 9 - 4;
      const auto attr = static_cast<std::uint8_t>(r * 11 + round);
      screen_put_run(s, r, col, text, attr);
      model.put_run(r, col, text, attr);
    }
  };
  for (int round = 0; round < static_cast<int>(std::size(scrolls)); ++round) {
    write_rows(round);
    const Scroll& sc = scrolls[round];
    const auto attr = static_cast<std::uint8_t>(0x10 + round);
    screen_scroll_up(s, sc.top, sc.left, sc.bottom, sc.right, sc.lines, attr);
    model.scroll_up(sc.top, sc.left, sc.bottom, sc.right, sc.lines, attr);
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < ScreenColumns; ++c) {
        const ScreenCell got = screen_cell(s, r, c);
        const ScreenCell& want = model.rows[r][c];
        ASSERT_TRUE(got.ch == want.ch && got.attr == want.attr)
            << "after scroll " << round << ", row " << r << " column " << c << ": '" << got.ch << "' "
            << int(got.attr) << " where '" << want.ch << "' " << int(want.attr);
        ASSERT_EQ(screen_row(s, r)[c].ch, got.ch);
      }
    }
  }
}

// A control byte anywhere in a run of glyphs, among glyphs below 14 that are not controls (a
// smiley face) and glyphs above 127, acts where it stands.
TEST_F(LocalScreenTest, ControlBytesActWhereverTheyStandInARun) {
  for (char control : {'\r', '\n'}) {
    for (int at = 0; at < 20; ++at) {
      SCOPED_TRACE("control " + std::to_string(control) + " at " + std::to_string(at));
      std::string glyphs(static_cast<std::size_t>(at), '\xB0');
      if (at % 4 == 3) glyphs[at / 2] = '\x01';
      clear_screen();
      local_plain_write(glyphs + control + "ABCDEFGHIJ");
      const int row = control == '\n' ? 1 : 0;
      const int col = control == '\n' ? at : 0;
      EXPECT_EQ(screen_cell(screen, row, col).ch, 'A');
      EXPECT_EQ(screen_cell(screen, row, col + 9).ch, 'J');
      EXPECT_EQ(screen.cursor_row, row);
      EXPECT_EQ(screen.cursor_col, col + 10);
      if (at % 4 == 3) {
        EXPECT_EQ(screen_cell(screen, 0, at / 2).ch, control == '\n' ? 0x01 : 'A' + at / 2);
      }
    }
  }
}

// Without a sysop console the cells are not kept: the cursor goes where it goes with them,
// through wrapped runs, line ends, backspaces, scrolls, ANSI moves and a window.
TEST_F(LocalScreenTest, WithoutItsCellsTheScreenKeepsTheSameCursor) {
  const std::string writes[] = {std::string(200, 'x'), "ab\r\ncd\b\bef", esc("[5;70H") + std::string(30, 'y'),
                                esc("[2J") + "top", std::string(30, '\n') + "after the scrolls", esc("[s") + "\r\n",
                                esc("[u") + esc("[3A") + esc("[12C") + "moved"};
  std::vector<std::pair<int, int>> kept;
  for (bool cells : {true, false}) {
    reset_kit();
    local_screen_init();
    screen.cells_kept = cells;
    window_rows(20);
    std::vector<std::pair<int, int>> cursor;
    for (const std::string& w : writes) {
      local_write(w);
      cursor.emplace_back(screen.cursor_row, screen.cursor_col);
    }
    if (cells) {
      kept = cursor;
      EXPECT_NE(memory_console_row(screen.cursor_row + 1).find("moved"), std::string::npos);
    } else {
      EXPECT_EQ(cursor, kept);
      for (int row = 0; row < screen.rows; ++row) EXPECT_EQ(memory_console_row(row + 1), "") << row;
    }
  }
  screen.cells_kept = true;
}

// What the interpreter leaves on the screen after a few writes.
TEST_F(LocalScreenTest, AnsiSequencesBecomeCellsCursorAndAttribute) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    int x;
    int y;
    std::uint8_t attr;
    std::string row1;  // row 1's text afterwards
    bool moved;
    bool monochrome = false;
  };
  const Case cases[] = {
      {"clear", {"abc", esc("[2J")}, 1, 1, 0x07, "", false},
      {"clear split after ESC", {"abc\x1b", "[2J"}, 1, 1, 0x07, "", false},
      {"row and column", {esc("[5;10H")}, 10, 5, 0x07, "", true},
      {"home", {"ab", esc("[H")}, 1, 1, 0x07, "ab", true},
      {"home from 0;0", {esc("[4;4H"), esc("[0;0H")}, 1, 1, 0x07, "", true},
      {"bright red on blue", {esc("[1;31;44m")}, 1, 1, 0x1C, "", false},
      {"reset", {esc("[1;31;44m"), esc("[0m")}, 1, 1, 0x07, "", false},
      {"split SGR, text after it", {esc("[1;3"), "1mxy"}, 3, 1, 0x0C, "xy", false},
      {"blink kept by an empty SGR", {esc("[5;32m"), esc("[m")}, 1, 1, 0x82, "", false},
      {"left past the edge", {esc("[1;5H"), esc("[99D")}, 1, 1, 0x07, "", true},
      {"up past the edge", {esc("[3;1H"), esc("[10A")}, 1, 1, 0x07, "", true},
      {"right past the edge stays", {esc("[1;2H"), esc("[255C")}, 2, 1, 0x07, "", true},
      {"down past the edge stays", {esc("[24;1H"), esc("[5B")}, 1, 24, 0x07, "", true},
      {"beyond the window stays", {esc("[3;3H"), esc("[30;90H")}, 3, 3, 0x07, "", true},
      {"digits past 255 wrap", {esc("[287C")}, 32, 1, 0x07, "", true},
      {"save and restore", {esc("[3;4H"), esc("[s"), "xyz\r\n", esc("[u")}, 4, 3, 0x07, "", true},
      {"ESC then a letter", {esc("Hab")}, 2, 1, 0x07, "b", false},
      {"unknown final", {esc("[5zq")}, 2, 1, 0x07, "q", false},
      {"hundreds of parameters", {esc("[" + std::string(600, ';') + "31m")}, 1, 1, 0x0F, "", false},
      {"eleventh parameter ignored", {esc("[0;0;0;0;0;0;0;0;0;1;31m")}, 1, 1, 0x0F, "", false},
      {"clear to end of line", {"abcdef", esc("[1;3H"), esc("[44m"), esc("[K")}, 3, 1, 0x17, "ab", true},
      {"monochrome background", {esc("[47m")}, 1, 1, 0x70, "", false, true},
      {"colour screen background", {esc("[47m")}, 1, 1, 0x77, "", false},
      {"control glyphs drawn", {"\x01\x03\x1a\t"}, 5, 1, 0x07, "\x01\x03\x1a\t", false},
      {"backspace and bell", {"ab\b\a"}, 2, 1, 0x07, "ab", false},
      {"line feed keeps the column", {"ab\ncd"}, 5, 2, 0x07, "ab", false},
      {"wrap after column 80", {std::string(81, 'w')}, 2, 2, 0x07, std::string(80, 'w'), false},
  };
  for (const Case& c : cases) {
    reset_kit();
    screen.monochrome = c.monochrome;
    std::string all;
    for (const std::string& w : c.writes) {
      local_ansi(w);
      all += w;
    }
    EXPECT_EQ(where_x(), c.x) << c.what;
    EXPECT_EQ(where_y(), c.y) << c.what;
    EXPECT_EQ(local_screen.text_attribute, c.attr) << c.what;
    EXPECT_EQ(memory_console_row(1), c.row1) << c.what;
    EXPECT_EQ(local_screen.cursor_moved, c.moved) << c.what;
    EXPECT_EQ(memory_console.output, all) << c.what;  // the record gets every byte unchanged
  }
}

TEST_F(LocalScreenTest, TextTakesTheAttributeAndTheBottomRowScrolls) {
  local_ansi(esc("[1;33;44mtop") + "\r\n");
  // screen_cell counts rows and columns from 0, where_x, where_y and memory_console_row from 1.
  EXPECT_EQ(screen_cell(screen, 0, 0).ch, 't');
  EXPECT_EQ(screen_cell(screen, 0, 0).attr, 0x1E);
  EXPECT_EQ(screen_cell(screen, 0, 3).attr, 0x07);  // untouched
  // The cursor stands on row 2, so 23 of the line feeds reach row 25 and the last one scrolls the
  // screen by one row.
  local_ansi(esc("[0m") + std::string(24, '\n') + "end");
  EXPECT_EQ(where_y(), 25);
  EXPECT_EQ(memory_console_row(25), "end");
  EXPECT_EQ(memory_console_row(1), "");  // the LF on row 25 scrolled "top" away
  local_ansi("\n");
  EXPECT_EQ(memory_console_row(25), "");
  EXPECT_EQ(memory_console_row(24), "end");
  EXPECT_EQ(screen_cell(screen, 24, 79).attr, 0x07);  // the new row in the present attribute
}

TEST_F(LocalScreenTest, WindowsHoldTheCursorTheTextAndTheClearing) {
  local_ansi(std::string(80 * 25 - 1, '.'));
  set_window(11, 5, 20, 7);
  EXPECT_EQ(where_x(), 1);
  EXPECT_EQ(where_y(), 1);
  local_ansi("0123456789ABCDEFGHIJ\r\nxy\r\nlast");        // wraps at column 20, scrolls at row 7
  EXPECT_EQ(memory_console_row(5), std::string(80, '.'));  // the window's old row 6
  EXPECT_EQ(memory_console_row(6), std::string(10, '.') + "xy        " + std::string(60, '.'));
  EXPECT_EQ(memory_console_row(7), std::string(10, '.') + "last      " + std::string(60, '.'));
  EXPECT_EQ(where_x(), 5);
  EXPECT_EQ(where_y(), 3);
  goto_xy(11, 1);  // beyond the window: no move
  EXPECT_EQ(where_x(), 5);
  goto_xy(-4, 2);
  EXPECT_EQ(where_x(), 1);
  EXPECT_EQ(where_y(), 2);
  clear_screen();
  EXPECT_EQ(memory_console_row(6), std::string(10, '.') + std::string(10, ' ') + std::string(60, '.'));
  EXPECT_EQ(memory_console_row(4), std::string(80, '.'));
  EXPECT_EQ(memory_console_row(8), std::string(80, '.'));
  set_window(20, 1, 10, 5);  // invalid: ignored
  set_window(1, 1, 81, 5);
  EXPECT_EQ(local_screen.window_x1, 11);
  full_window();
  EXPECT_EQ(local_screen.window_y2, 25);
  window_rows(23);
  EXPECT_EQ(local_screen.window_y2, 23);
}

// The kit's text window shares its writer with a program's window: a run through more rows than
// the window holds, and runs between controls, leave what writing byte by byte leaves; a bell rings
// and is not drawn, a backspace only moves back, a tab is a glyph.
TEST_F(LocalScreenTest, TheKitsWindowDrawsARunAsItsBytesOneByOne) {
  struct Case {
    const char* what;
    int x, y;  // the cursor in the window before
    std::string text;
    int bells;
  };
  const Case cases[] = {
      {"a run through more rows than the window", 4, 2, std::string(95, 'r'), 0},
      {"exactly the rows that scroll out", 1, 3, std::string(40, 's'), 0},
      {"controls between runs", 7, 1, "ab\acd\b\bX\t" + std::string(33, 'z') + "\r\n" + std::string(25, 'q'),
       1},
      {"a bell in a long run", 1, 1, std::string(17, 'b') + "\a\a" + std::string(64, 'c'), 2},
  };
  auto write = [](const Case& c, bool by_byte) {
    reset_kit();
    for (int r = 0; r < screen.rows; ++r) screen_put_run(screen, r, 0, std::string(80, '.'), 0x07);
    set_window(11, 5, 20, 7);
    goto_xy(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y));
    screen.bells = 0;
    if (by_byte) {
      for (char b : c.text) local_plain_write(std::string_view(&b, 1));
    } else {
      local_plain_write(c.text);
    }
    std::vector<ScreenCell> cells;
    for (int r = 0; r < screen.rows; ++r)
      for (int col = 0; col < ScreenColumns; ++col) cells.push_back(screen_cell(screen, r, col));
    return cells;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ScreenCell> by_byte = write(c, true);
    const int row = screen.cursor_row;
    const int col = screen.cursor_col;
    const std::vector<ScreenCell> whole = write(c, false);
    EXPECT_EQ(screen.bells, c.bells);
    EXPECT_EQ(screen.cursor_row, row);
    EXPECT_EQ(screen.cursor_col, col);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      const int r = static_cast<int>(i / ScreenColumns);
      const int cl = static_cast<int>(i % ScreenColumns);
      ASSERT_TRUE(whole[i].ch == by_byte[i].ch && whole[i].attr == by_byte[i].attr)
          << "row " << r << " column " << cl;
      const bool inside = r >= 4 && r <= 6 && cl >= 10 && cl <= 19;
      ASSERT_TRUE(inside || whole[i].ch == '.') << "outside the window, row " << r << " column " << cl;
    }
  }
  // The kit's rules for the three controls a program's window takes otherwise.
  write(Case{"controls", 1, 1, "abcd\b\bX\r\n\t\a", 0}, false);
  EXPECT_EQ(memory_console_row(5).substr(10, 10), "abXd......");   // the backspaces blanked nothing
  EXPECT_EQ(memory_console_row(6).substr(10, 10), "\t.........");  // the tab is a glyph
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(where_x(), 2);
}

TEST_F(LocalScreenTest, PresetsSavedAttributeAndHiddenCursor) {
  inverse_colours();
  EXPECT_EQ(local_screen.text_attribute, 0x70);
  save_attribute();
  blink_inverse_colours();
  EXPECT_EQ(local_screen.text_attribute, 0xF0);
  normal_colours();
  EXPECT_EQ(local_screen.text_attribute, 0x0F);
  restore_attribute();
  EXPECT_EQ(local_screen.text_attribute, 0x70);
  hide_cursor();
  EXPECT_EQ(screen.cursor_row, 25);  // row text_rows + 3 counted from 1: off the screen
  EXPECT_FALSE(screen_contains(screen, screen.cursor_row, screen.cursor_col));
  local_ansi("x");  // writing again brings the cursor back into the window
  EXPECT_EQ(screen_cell(screen, 24, 0).ch, 'x');
}

TEST_F(LocalScreenTest, TextRowsComeFromTheConsoleUnlessTheBiosPathIsAsked) {
  struct Case {
    int rows;
    const char* pcb;
    const char* ovcrt;
    int text_rows;
    bool direct;
  };
  const Case cases[] = {
      {25, "", "", 23, true},     {43, "", "", 41, true},   {50, "", "", 48, true},
      {10, "", "", 23, true},     {0, "", "", 23, true},    {50, "/BIO", "", 23, false},
      {50, "/bio", "", 48, true}, {50, "", "1", 23, false}, {300, "", "", 252, true},
  };
  for (const Case& c : cases) {
    reset_kit();
    memory_console.rows = c.rows;
    settings.pcb = c.pcb;
    settings.ovcrt = *c.ovcrt != '\0';
    local_screen_init();
    EXPECT_EQ(local_screen.text_rows, c.text_rows) << c.rows << c.pcb << c.ovcrt;
    EXPECT_EQ(local_screen.direct_video, c.direct) << c.rows << c.pcb << c.ovcrt;
    EXPECT_EQ(screen.rows, c.text_rows + 2);
    EXPECT_EQ(local_screen.window_y2, c.text_rows + 2);
  }
}

TEST_F(LocalScreenTest, LocalWriteLineEndsWithCrLf) {
  local_write_line("usage");
  EXPECT_EQ(memory_console.output, "usage\r\n");
  EXPECT_EQ(where_y(), 2);
}

TEST_F(LocalScreenTest, SavedAttributeIsTheScreensPresentColour) {
  save_attribute();
  EXPECT_EQ(local_screen.saved_attribute, 0x07);  // light grey on black until start-up sets its colours
  normal_colours();
  save_attribute();
  EXPECT_EQ(local_screen.saved_attribute, 0x0F);
}

TEST_F(LocalScreenTest, AFailedConsoleWriteEndsInTheRunTimeErrorPath) {
  call.exchange.bytes[ExDisplay] = '-';
  memory_console.fail_writes = true;
  EXPECT_EXIT(
      {
        put_text("x");
        std::exit(0);
      },
      [](int status) { return (WIFEXITED(status) && WEXITSTATUS(status) == 99) || WIFSIGNALED(status); }, "");
}

// Runs `child` in a process whose standard input and output are `in` and `out`;
// the child reports through `report` and its exit status comes back.
template <typename F>
pid_t spawn(int in, int out, int report, F child) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    // Drops the memory console inherited from the fixture, so the child's console calls work on
    // descriptors 0 and 1.
    set_console_ops(nullptr);
    std::string r = child();
    // Written by length, because a report of keys contains zero bytes. _exit keeps the child from
    // running the test program's exit handlers or flushing its inherited buffers a second time.
    if (write(report, r.data(), r.size()) < 0) _exit(2);
    _exit(0);
  }
  return pid;
}

// Collects until wait_ms pass without new data, or until end of file or an error; the wait starts
// afresh after each read.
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
  // A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(PosixConsole, ATerminalShowsTheCellsAndGivesTheKitsKeyBytes) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // Bytes, not keys: x, Ctrl-C, ESC and Enter give one each, and F1, Alt-B, Shift-F1 and Up give a
  // zero and a scan code each, 4 + 8 = 12.
  constexpr std::size_t KeyCount = 12;
  pid_t pid = spawn(slave, slave, report[1], [] {
    setenv("TERM", "xterm-256color", 1);
    console_open(false);
    // A wrong state is put into the report as a word, so the parent's comparison fails and shows
    // it.
    std::string keys = console_headless() ? "headless" : "";
    keys += console_rows() == 25 ? "" : "rows";
    screen_put_run(screen, 2, 10, "OUT", 0x1E);
    console_write("not on the terminal");
    console_present(true);
    // The deadline ends the child even when a key is lost, and it is shorter than the parent's
    // 6000 ms wait for the report.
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
  // While the parent held this end open, reading the report would not meet end of file and would
  // sit out its full wait.
  close(report[1]);
  // Waiting for the drawing also orders the test: console_open is then done, so the terminal is
  // raw before Ctrl-C and CR are sent.
  std::string drawn = read_some(master, 1000);
  EXPECT_NE(drawn.find("OUT"), std::string::npos);
  EXPECT_EQ(drawn.find("not on the terminal"), std::string::npos);
  send(master, "x\x03\x1bOP");  // a letter, Ctrl-C (no signal in raw mode), F1
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  send(master, "\x1b");  // a lone ESC, decided by the timer
  // The silence must outlast the decoder's wait, or the bytes sent next would arrive while the ESC
  // is still undecided.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  send(master,
       "\x1b"
       "b\r");                      // Alt-B, Enter as CR
  send(master, "\x1b[1;2P\x1bOA");  // Shift-F1, Up
  std::string keys = read_some(report[0], 6000);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(keys, std::string("x\x03\0\x3B\x1b\0\x30\r\0\x54\0\x48", KeyCount));
  std::string after = read_some(master, 300);
  EXPECT_EQ(after.find('x'), std::string::npos);  // nothing typed was echoed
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
      r += screen.cells_kept ? " cells" : "";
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

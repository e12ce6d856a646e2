// The window writer and run_in_window. The program runs on a pseudo-terminal
// (platform/exec); every byte it writes to its console comes back here and is
// drawn by the window's rules. No byte is interpreted beyond BEL, BS, TAB, LF
// and CR: escape sequences and other control codes are drawn as glyphs.
#include "door/windowed_exec.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/util/control_bytes.h"
#include "platform/console.h"
#include "platform/exec.h"
#include "platform/screen.h"

namespace {

constexpr std::size_t MostTextLength = 255;

// The one window of the program that runs.
ScreenWindow running;

void window_set_cursor(const ScreenWindow& w) { screen_set_cursor(screen, w.cursor_row, w.cursor_col); }

void window_scroll(const ScreenWindow& w) {
  screen_scroll_up(screen, w.top, w.left, w.bottom, w.right, 1, w.attribute);
}

// After a glyph at the right edge: the start of the next row, or scroll at the bottom row.
void window_wrap(ScreenWindow& w) {
  if (w.cursor_row < w.bottom) {
    ++w.cursor_row;
  } else {
    window_scroll(w);
    w.cursor_row = w.bottom;
  }
  w.cursor_col = w.left;
}

void window_line_feed(ScreenWindow& w) {
  if (w.cursor_row >= w.bottom) {
    window_scroll(w);  // the cursor stays where it is
    return;
  }
  ++w.cursor_row;
  window_set_cursor(w);
}

void window_backspace(ScreenWindow& w) {
  if (w.cursor_col <= w.left) return;
  --w.cursor_col;
  window_set_cursor(w);
  screen_put(screen, w.cursor_row, w.cursor_col, ' ', w.attribute);
}

// Blanks up to the next tab stop, every 8 columns from the window's left edge.
void window_tab(ScreenWindow& w) {
  int count = ((w.cursor_col - w.left + 8) & 0xF8) + w.left - w.cursor_col;
  for (int i = 0; i < count; ++i) {
    window_put_cell(w, ' ');
    window_set_cursor(w);
  }
}

bool is_glyph(std::uint8_t c) {
  return c != Bell && c != Backspace && c != Tab && c != LineFeed && c != CarriageReturn;
}

// A run that wraps through more rows than the window holds: the part that would scroll out of
// sight is never drawn; the window is blanked and the rest drawn from its top row, which leaves
// the cells and the cursor exactly as drawing every glyph would.
void window_skip_hidden(ScreenWindow& w, std::string_view& run) {
  std::size_t width = static_cast<std::size_t>(w.right - w.left + 1);
  std::size_t height = static_cast<std::size_t>(w.bottom - w.top + 1);
  std::size_t room = static_cast<std::size_t>(w.right - w.cursor_col + 1);
  if (run.size() <= room) return;
  std::size_t full_rows = (run.size() - room) / width;
  if (full_rows < height) return;
  run.remove_prefix(room + (full_rows - (height - 1)) * width);
  screen_fill(screen, w.top, w.left, w.bottom, w.right, ' ', w.attribute);
  w.cursor_row = w.top;
  w.cursor_col = w.left;
}

// A run of glyphs drawn a row piece at a time, as window_put_cell would draw them one by one.
void window_put_run(ScreenWindow& w, std::string_view run) {
  window_skip_hidden(w, run);
  while (!run.empty()) {
    std::size_t room = static_cast<std::size_t>(w.right - w.cursor_col + 1);
    std::size_t n = std::min(run.size(), room);
    screen_put_run(screen, w.cursor_row, w.cursor_col, run.substr(0, n), w.attribute);
    run.remove_prefix(n);
    if (n < room) {
      w.cursor_col = static_cast<std::uint8_t>(w.cursor_col + n);
    } else {
      window_wrap(w);
    }
  }
  window_set_cursor(w);
}

// The program's console output: into the window, and into the record of a headless door.
void draw_child_output(std::string_view bytes) {
  console_write(bytes);  // a record that fails is the record's loss, not the program's
  window_put_bytes(running, bytes);
}



}  // namespace

bool window_open(ScreenWindow& w, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t attribute) {
  if (x1 > x2 || y1 > y2 || x1 == 0 || y1 == 0) return false;
  w.attribute = attribute;
  w.left = static_cast<std::uint8_t>(x1 - 1);
  w.top = static_cast<std::uint8_t>(y1 - 1);
  w.right = static_cast<std::uint8_t>(x2 - 1);
  w.bottom = static_cast<std::uint8_t>(y2 - 1);
  int row = screen.cursor_row;
  int col = screen.cursor_col;
  if (row < w.top) row = w.top;
  if (col < w.left) col = w.left;
  if (row > w.bottom) row = w.bottom;
  if (col > w.right) col = w.right;
  w.cursor_row = static_cast<std::uint8_t>(row);
  w.cursor_col = static_cast<std::uint8_t>(col);
  window_set_cursor(w);
  return true;
}

void window_put_cell(ScreenWindow& w, std::uint8_t c) {
  screen_put(screen, w.cursor_row, w.cursor_col, c, w.attribute);
  if (w.cursor_col < w.right) {
    ++w.cursor_col;
  } else {
    window_wrap(w);
  }
}

void window_put_char(ScreenWindow& w, std::uint8_t c) {
  switch (c) {
    case Bell:
      return;
    case Backspace:
      window_backspace(w);
      return;
    case Tab:
      window_tab(w);
      return;
    case LineFeed:
      window_line_feed(w);
      return;
    case CarriageReturn:
      w.cursor_col = w.left;
      break;
    default:
      window_put_cell(w, c);
      break;
  }
  window_set_cursor(w);
}

void window_put_bytes(ScreenWindow& w, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = i;
    while (j < bytes.size() && is_glyph(static_cast<std::uint8_t>(bytes[j]))) ++j;
    if (j > i) window_put_run(w, bytes.substr(i, j - i));
    if (j < bytes.size()) window_put_char(w, static_cast<std::uint8_t>(bytes[j++]));
    i = j;
  }
}

std::uint16_t run_in_window(std::string_view program, std::string_view parameters, std::uint8_t x1,
                            std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute) {
  return run_in_window_until(program, parameters, x1, y1, x2, y2, attribute, nullptr);
}

std::uint16_t run_in_window_until(std::string_view program, std::string_view parameters, std::uint8_t x1,
                                  std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute,
                                  bool (*time_spent)()) {
  if (!window_open(running, x1, y1, x2, y2, attribute)) return WindowCornersUnusable;
  const PtyRunHooks hooks{draw_child_output, time_spent, true};
  ChildSetup setup;
  setup.program = std::string(program.substr(0, MostTextLength));
  setup.args = exec_split_words(parameters.substr(0, MostTextLength));
  console_present(true);
  return exec_in_pty(setup, running.bottom - running.top + 1, running.right - running.left + 1, hooks);
}

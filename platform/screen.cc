// The cell store of the local screen and its primitives. Every write is
// clipped to the screen and marks its rows changed for the console's drawing.
#include "platform/screen.h"

#include <algorithm>

// Changes cells in memory only, leaving a flag per row that terminal_draw reads and clears as it
// draws. Rectangles are narrowed by one shared clip step before cells are touched, and scrolling
// ends in a fill of the freed rows. All bounds checks rely on the row count that screen_reset
// keeps within the array.
Screen screen;

namespace {

// Clips a rectangle to the screen; false when nothing of it is left.
bool clip(const Screen& s, int& top, int& left, int& bottom, int& right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, s.rows - 1);
  right = std::min(right, ScreenColumns - 1);
  return top <= bottom && left <= right;
}

}  // namespace

void screen_reset(Screen& s, int rows) {
  s.rows = std::clamp(rows, 1, MaxScreenRows);
  for (auto& row : s.cells) std::fill(std::begin(row), std::end(row), ScreenCell{});
  screen_touch_all(s);
  s.cursor_row = 0;
  s.cursor_col = 0;
  s.cursor_changed = true;
  s.bells = 0;
}

bool screen_contains(const Screen& s, int row, int col) {
  return row >= 0 && row < s.rows && col >= 0 && col < ScreenColumns;
}

ScreenCell screen_cell(const Screen& s, int row, int col) {
  return screen_contains(s, row, col) ? s.cells[row][col] : ScreenCell{};
}

void screen_put(Screen& s, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (!screen_contains(s, row, col)) return;
  s.cells[row][col] = ScreenCell{ch, attr};
  s.row_changed[row] = true;
}

void screen_put_run(Screen& s, int row, int col, std::string_view bytes, std::uint8_t attr) {
  // A negative column is let through: its bytes use up columns unseen, so "ABCD" at column -2
  // shows C at column 0.
  if (row < 0 || row >= s.rows || col >= ScreenColumns) return;
  for (char c : bytes) {
    if (col >= ScreenColumns) break;
    if (col >= 0) s.cells[row][col] = ScreenCell{static_cast<std::uint8_t>(c), attr};
    ++col;
  }
  s.row_changed[row] = true;
}

void screen_fill(Screen& s, int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  if (!clip(s, top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r) {
    std::fill(&s.cells[r][left], &s.cells[r][right] + 1, ScreenCell{ch, attr});
    s.row_changed[r] = true;
  }
}

void screen_scroll_up(Screen& s, int top, int left, int bottom, int right, int lines, std::uint8_t attr) {
  if (lines <= 0 || !clip(s, top, left, bottom, right)) return;
  // Counted after clipping: rows 2 to 10 scrolled by 3 keep 6, so rows 5 to 10 move to 2 to 7 and
  // 8 to 10 are blanked.
  int keep = bottom - top + 1 - lines;
  // Going downwards reads each source row before it is overwritten.
  for (int r = top; r < top + keep; ++r) {
    std::copy(&s.cells[r + lines][left], &s.cells[r + lines][right] + 1, &s.cells[r][left]);
    s.row_changed[r] = true;
  }
  // With more lines than the rectangle has rows, keep is negative and the whole rectangle is
  // blanked.
  screen_fill(s, top + std::max(keep, 0), left, bottom, right, ' ', attr);
}

void screen_set_cursor(Screen& s, int row, int col) {
  if (s.cursor_row == row && s.cursor_col == col) return;
  s.cursor_row = row;
  s.cursor_col = col;
  s.cursor_changed = true;
}

// The view points into buffer80, which needs room for 80 bytes, gets no terminator and must
// outlive the view.
std::string_view screen_row_bytes(const Screen& s, int row, char* buffer80) {
  for (int c = 0; c < ScreenColumns; ++c) buffer80[c] = static_cast<char>(screen_cell(s, row, c).ch);
  return {buffer80, static_cast<std::size_t>(ScreenColumns)};
}

void screen_touch_all(Screen& s) {
  std::fill(std::begin(s.row_changed), std::end(s.row_changed), true);
  s.cursor_changed = true;
}

// The local screen's cells: what the PC's text-mode video memory was.
//
// The screen is 80 columns by `rows` rows (text_rows + 2: the text area and the
// two sysop status rows), each cell a code page 437 byte and a PC attribute
// (foreground in bits 0..3, background in bits 4..6, blink in bit 7). Rows and
// columns are counted from 0 here, as the video services count them; the kit's
// window and cursor operations (kit/console/local_screen.h) count from 1.
//
// This is the one place that stores cells. Everything that draws on the local
// screen (the window writer under the ANSI interpreter and a running program's
// window, the status rows) uses the primitives below; the console brings changed rows to
// the sysop's terminal when the kit next waits or polls. Writes outside the
// screen are ignored, so no caller can touch memory beyond it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int ScreenColumns = 80;
constexpr int MaxScreenRows = 254;  // text_rows + 2, with row text_rows + 3 still a byte
constexpr std::uint8_t BlankAttribute = 0x07;

struct ScreenCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = BlankAttribute;
};

// Screen row n kept in row n of the cells, as a fresh screen has it.
constexpr std::array<std::uint8_t, MaxScreenRows> screen_rows_in_order() {
  std::array<std::uint8_t, MaxScreenRows> order{};
  for (int r = 0; r < MaxScreenRows; ++r) order[r] = static_cast<std::uint8_t>(r);
  return order;
}

struct Screen {
  int rows = 25;  // rows in use, 1..MaxScreenRows
  // The cells, a row of storage per screen row in the order row_store gives: a scroll of the
  // screen's whole width moves the numbers, not the rows' cells.
  ScreenCell cells[MaxScreenRows][ScreenColumns];
  std::array<std::uint8_t, MaxScreenRows> row_store = screen_rows_in_order();  // each row's cells
  bool row_changed[MaxScreenRows] = {};  // not yet drawn on the terminal
  int cursor_row = 0;                    // the hardware cursor; outside the screen: hidden
  int cursor_col = 0;
  bool cursor_changed = true;
  bool monochrome = false;  // a display without colour (the PC's video mode 7)
  int bells = 0;            // bells rung and not yet sounded
  // False when nothing will ever read the cells (a door without a sysop console): the writes
  // then leave them alone, and only the cursor and the bells are kept.
  bool cells_kept = true;
};

// The one local screen of the process.
extern Screen screen;

// Blanks every cell (light grey on black), `rows` rows in use, cursor at the top left.
void screen_reset(Screen& s, int rows);

// Puts `rows` rows in use, keeping the cells of those already in use; the rows added are blank.
void screen_set_rows(Screen& s, int rows);

// True when row and column lie on the screen.
bool screen_contains(const Screen& s, int row, int col);

// The cells of a screen row (row on the screen).
inline const ScreenCell* screen_row(const Screen& s, int row) { return s.cells[s.row_store[row]]; }

// The cell at row and column; a blank cell outside the screen.
ScreenCell screen_cell(const Screen& s, int row, int col);

// Writes one cell (ignored outside the screen).
void screen_put(Screen& s, int row, int col, std::uint8_t ch, std::uint8_t attr);

// Writes a run of bytes along a row from a column, all with one attribute; stops at the right edge.
void screen_put_run(Screen& s, int row, int col, std::string_view bytes, std::uint8_t attr);

// Fills a rectangle (corners included, clipped to the screen) with a byte and an attribute.
void screen_fill(Screen& s, int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);

// Scrolls a rectangle up by `lines` rows; the rows scrolled in are blanks in `attr`.
void screen_scroll_up(Screen& s, int top, int left, int bottom, int right, int lines, std::uint8_t attr);

// Moves the hardware cursor (a place outside the screen hides it).
void screen_set_cursor(Screen& s, int row, int col);

// The text of a row as bytes (for tests and the console record), trailing blanks kept.
std::string_view screen_row_bytes(const Screen& s, int row, char* buffer80);

// Marks every row as changed, so the next drawing repaints the whole screen.
void screen_touch_all(Screen& s);

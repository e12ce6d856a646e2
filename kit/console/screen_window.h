// The window writer: text drawn into a rectangle of the screen's cells in one
// attribute, with its own cursor, wrapping at the right edge and scrolling at
// the bottom, so that nothing outside the rectangle changes. The local screen's
// text window and the window of a program run by the door both draw through it;
// they differ only in what BEL, BS and TAB do.
#pragma once

#include <cstdint>
#include <string_view>

// What a window does with BEL, BS and TAB; CR and LF act the same in both.
enum class WindowControls : std::uint8_t {
  Program,  // a program's console: BEL nothing, BS blanks the cell it moves back to, TAB to a stop of 8
  Kit,      // the kit's own text: BEL rings, BS only moves back, TAB is a glyph
};

// A window; corners and cursor are screen cells counted from 0.
struct ScreenWindow {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::uint8_t attribute = 0;  // of every cell written and of the blank rows scrolled in
  int cursor_row = 0;
  int cursor_col = 0;
  WindowControls controls = WindowControls::Program;
};

// Sets up the window from corners counted from 1 and moves the hardware cursor to the nearest
// cell inside it; false when the corners are unusable (x1 > x2, y1 > y2, x1 = 0 or y1 = 0).
bool window_open(ScreenWindow& w, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t attribute, WindowControls controls = WindowControls::Program);

// One byte: BEL, BS, TAB (as the window's controls say), LF and CR act, every other byte is drawn
// as its glyph. The hardware cursor follows the window's.
void window_put_char(ScreenWindow& w, std::uint8_t c);

// Draws one glyph at the cursor and moves on, wrapping at the right edge and scrolling at the bottom.
void window_put_cell(ScreenWindow& w, std::uint8_t c);

// Every byte as window_put_char would take it, runs of glyphs a row piece at a time.
void window_put_bytes(ScreenWindow& w, std::string_view bytes);

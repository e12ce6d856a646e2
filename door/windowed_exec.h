// Windowed program execution: a program runs with its console output drawn
// inside a rectangle of the local screen, in one colour, with its own cursor,
// wrapping and scrolling, so the door's frame and the status rows stay intact.
#pragma once

#include <cstdint>
#include <string_view>

// The window of a running program; corners and cursor are screen cells counted from 0.
struct ScreenWindow {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 0;
  std::uint8_t bottom = 0;
  std::uint8_t attribute = 0;  // of every cell written and of the blank rows scrolled in
  std::uint8_t cursor_row = 0;
  std::uint8_t cursor_col = 0;
};

// The result when the corners are unusable (nothing is run).
constexpr std::uint16_t WindowCornersUnusable = 99;

// Sets up the window from corners counted from 1 and moves the hardware cursor to the nearest
// cell inside it; false when the corners are unusable (x1 > x2, y1 > y2, x1 = 0 or y1 = 0).
bool window_open(ScreenWindow& w, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t attribute);

// One byte of the program's console: BEL nothing, BS, TAB, LF and CR act, every other byte
// is drawn as its glyph.
void window_put_char(ScreenWindow& w, std::uint8_t c);

// Draws one glyph at the cursor and moves on, wrapping at the right edge and scrolling at the bottom.
void window_put_cell(ScreenWindow& w, std::uint8_t c);

// A write of the program's console: every byte as window_put_char would take it.
void window_put_bytes(ScreenWindow& w, std::string_view bytes);

// Runs `program` with the command tail `parameters` (split at blanks into its arguments) in the
// window x1, y1 - x2, y2 (counted from 1) drawn in `attribute`. The 16-bit result: the exit code
// in the low byte and 0 in the high byte for a normal end; 1 in the high byte and the signal in
// the low byte for a program ended by a signal; a non-zero DOS error code for a program that
// could not be started; WindowCornersUnusable when the corners are unusable.
std::uint16_t run_in_window(std::string_view program, std::string_view parameters, std::uint8_t x1,
                            std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute);

// run_in_window with a check asked once a second while the program runs: when it says the time is
// spent, the program's process group is ended as at a hang-up (SIGHUP, SIGTERM, SIGKILL).
std::uint16_t run_in_window_until(std::string_view program, std::string_view parameters, std::uint8_t x1,
                                  std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute,
                                  bool (*time_spent)());

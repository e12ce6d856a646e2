// The local screen layer: the sysop's 80-column screen as the kit uses it.
//
// The cells themselves live in platform/screen.h (`screen`, with screen_put,
// screen_cell, screen_fill, screen_scroll_up and screen_set_cursor for code
// that draws cells directly). This layer adds what the run-time's screen
// driver gave the kit: a text window, the cursor counted from 1 within it,
// clearing, the present text attribute and its presets, plain text written
// with the window's wrapping and scrolling, and `local_ansi`, the ANSI
// interpreter behind the kit's standard output.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int AnsiParameterCount = 10;

// The ANSI interpreter's state between writes.
struct AnsiState {
  bool in_escape = false;                        // a sequence goes on in the next write
  bool skip_next = false;                        // the byte after ESC is still to be passed over
  std::uint8_t params[AnsiParameterCount] = {};  // 1 each when a sequence starts
  std::uint16_t count = 0;                       // parameters taken, 0..10
  std::uint8_t number = 0;                       // digits so far, modulo 256
  bool digits_seen = false;
  std::uint8_t foreground = 7;  // PC colours 0..7, changed only by SGR
  std::uint8_t background = 0;
  std::uint8_t saved_col = 1;  // ESC [ s, counted from 1
  std::uint8_t saved_row = 1;
};

// The local screen's state between writes.
struct LocalScreenState {
  std::uint8_t text_rows = 23;        // rows above the two status rows
  bool direct_video = true;           // false: PCB holds "/BIO" or OVCRT is set
  std::uint16_t saved_attribute = 0;  // kept by save_attribute and the @X00 code
  bool cursor_moved = false;          // the ANSI interpreter moved the cursor
  std::uint8_t text_attribute = 0x07; // the present text attribute (light grey on black)
  std::uint8_t window_x1 = 1;         // the text window, counted from 1
  std::uint8_t window_y1 = 1;
  std::uint8_t window_x2 = 80;
  std::uint8_t window_y2 = 25;
  AnsiState ansi;                     // the local ANSI interpreter between writes
};

extern LocalScreenState local_screen;

// Initialisation at program start: the output path (PCB "/BIO", OVCRT), the interpreter's
// colours from the present attribute, text_rows from the console, the full window.
void local_screen_init();

// True when the sysop's terminal has more rows than the screen.
bool local_screen_outgrown();

// A sysop terminal that has grown gets its rows: text_rows and the screen follow it, the rows added
// blank and the text kept where it is. True when it grew (the status rows are then to be moved).
bool local_screen_grow();

bool local_key_pressed();
// False when there is no sysop console: no local key can ever come.
bool local_keyboard_present();
std::uint8_t local_read_key();  // an extended key gives 0, then its scan code

// The text window, corners counted from 1; an invalid window is ignored.
void set_window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void full_window();                // 1, 1, 80, text_rows + 2
void window_rows(std::uint8_t n);  // 1, 1, 80, n

// The cursor within the window, counted from 1. Below 1 counts as 1; beyond the window: no move.
void goto_xy(std::int16_t x, std::int16_t y);
std::uint8_t where_x();
std::uint8_t where_y();

void clear_screen();  // the window, in the text attribute; cursor to its top left
void clear_eol();     // from the cursor to the window's right edge
void hide_cursor();   // one row below the screen

// Colour presets and the saved attribute (the @X00 and @XFF codes use the latter).
void normal_colours();         // white (15) on black
void inverse_colours();        // black on light grey
void blink_inverse_colours();  // blinking black on light grey
void save_attribute();         // saved_attribute := the present text attribute
void restore_attribute();      // the present text attribute := saved_attribute

// Plain text at the cursor in the text attribute, with the window's rules: CR, LF
// (scrolling at the bottom), BS and BEL act, every other byte is drawn as its glyph.
void local_plain_write(std::string_view text);

// The device function behind standard output: interprets ANSI for the local screen.
void local_ansi(std::string_view text);

// Writes to the kit's standard output (usage text, DOS error reports, the fatal heading).
void local_write(std::string_view text);
void local_write_line(std::string_view text);  // text, then CR LF

// The local screen layer over the cells of platform/screen: the text window,
// the cursor within it, plain text drawn by the window writer (screen_window)
// with the kit's rules for BEL, BS and TAB, the colour presets, and the ANSI
// interpreter that turns what the kit sends the caller back into cells for the
// sysop.
//
// Every byte the kit writes to its standard output reaches local_ansi; it is
// first handed unchanged to the console's record (the log of a headless door),
// then interpreted. The cursor is the screen's hardware cursor; the window is
// the run-time's, kept in local_screen.
#include "kit/console/local_screen.h"

#include <algorithm>

#include "kit/console/colours.h"
#include "kit/console/screen_window.h"
#include "kit/dos/text_file.h"
#include "kit/util/control_bytes.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/settings.h"

LocalScreenState local_screen;

namespace {

constexpr std::uint8_t WhiteOnBlack = 0x0F;
constexpr std::uint8_t BlackOnGrey = 0x70;
constexpr std::uint8_t Blink = 0x80;
constexpr std::uint8_t Bright = 0x08;
constexpr std::uint8_t LeastTextRows = 23;
constexpr std::uint8_t MostTextRows = MaxScreenRows - 2;

// The text rows the sysop's terminal has room for; text_rows as it is when the screen is written
// through the BIOS or there is no terminal.
std::uint8_t console_text_rows() {
  int rows = console_rows();
  if (!local_screen.direct_video || rows <= 0) return local_screen.text_rows;
  return static_cast<std::uint8_t>(std::clamp<int>(rows - 2, LeastTextRows, MostTextRows));
}

// The window as 0-based screen corners.
int win_left() { return local_screen.window_x1 - 1; }
int win_top() { return local_screen.window_y1 - 1; }
int win_right() { return local_screen.window_x2 - 1; }
int win_bottom() { return local_screen.window_y2 - 1; }

// The cursor put back inside the window (a cursor hidden or left elsewhere writes at the nearest cell).
void cursor_into_window() {
  int row = std::clamp(screen.cursor_row, win_top(), win_bottom());
  int col = std::clamp(screen.cursor_col, win_left(), win_right());
  screen_set_cursor(screen, row, col);
}

// ---- the ANSI interpreter ----

AnsiState& ansi() { return local_screen.ansi; }

void open_sequence() {
  AnsiState& a = ansi();
  std::fill(std::begin(a.params), std::end(a.params), 1);
  a.count = 0;
  a.number = 0;
  a.digits_seen = false;
  a.in_escape = true;
  a.skip_next = true;
}

// Takes the number as the next parameter when digits were seen and room is left.
void take_number() {
  AnsiState& a = ansi();
  if (a.count < AnsiParameterCount && a.digits_seen) a.params[a.count++] = a.number;
}

void move_cursor(int x, int y) {
  goto_xy(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  local_screen.cursor_moved = true;
}

void select_rendition() {
  AnsiState& a = ansi();
  bool bold = (local_screen.text_attribute & Bright) != 0;
  bool blink = (local_screen.text_attribute & Blink) != 0;
  for (int i = 0; i < a.count; ++i) {
    std::uint8_t p = a.params[i];
    if (p == 0) {
      a.foreground = 7;
      a.background = 0;
      bold = false;
      blink = false;
    } else if (p == 1) {
      bold = true;
    } else if (p == 5) {
      blink = true;
    } else if (p >= 30 && p <= 37) {
      a.foreground = AnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      a.background = AnsiToPc[p - 40];
    }
  }
  int attr = a.foreground + 16 * a.background;
  if (a.background != 0 && screen.monochrome) attr &= 0xF0;
  if (bold) attr += Bright;
  if (blink) attr += Blink;
  local_screen.text_attribute = static_cast<std::uint8_t>(attr);
}

// Runs the command named by a sequence's final letter.
void run_command(char letter) {
  AnsiState& a = ansi();
  int p1 = a.params[0];
  int p2 = a.params[1];
  switch (letter) {
    case 'A':
      move_cursor(where_x(), where_y() - p1);
      break;
    case 'B':
      move_cursor(where_x(), where_y() + p1);
      break;
    case 'C':
      move_cursor(where_x() + p1, where_y());
      break;
    case 'D':
      move_cursor(where_x() - p1, where_y());
      break;
    case 'H':
    case 'f':
      move_cursor(p2, p1);
      break;
    case 'J':
      clear_screen();
      break;
    case 'K':
      clear_eol();
      break;
    case 'm':
      select_rendition();
      break;
    case 's':
      a.saved_col = where_x();
      a.saved_row = where_y();
      break;
    case 'u':
      move_cursor(a.saved_col, a.saved_row);
      break;
    default:
      break;
  }
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Examines the bytes of an open sequence; returns how many were taken (the sequence may stay open).
std::size_t examine_sequence(std::string_view text) {
  AnsiState& a = ansi();
  std::size_t i = 0;
  if (a.skip_next && i < text.size()) {
    a.skip_next = false;
    ++i;
  }
  for (; i < text.size() && a.in_escape; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      a.number = static_cast<std::uint8_t>(a.number * 10 + (c - '0'));
      a.digits_seen = true;
    } else if (c == ';') {
      if (a.count < AnsiParameterCount) {
        take_number();
        if (!a.digits_seen) ++a.count;  // an empty parameter keeps its 1
        a.digits_seen = false;
        a.number = 0;
      }
    } else if (is_letter(c)) {
      take_number();
      a.in_escape = false;
      run_command(c);
    }
  }
  return i;
}

// Writes the record and runs the interpreter; the first failed record write ends in the run-time error.
void standard_output(std::string_view text) {
  static bool failed = false;
  if (!console_write(text) && !failed) {
    failed = true;  // the fatal path writes here too: it must not come back
    kit_io_error_exit(DeviceWriteFault, "");
  }
  while (!text.empty()) {
    if (ansi().in_escape) {
      text.remove_prefix(examine_sequence(text));
      continue;
    }
    std::size_t esc = text.find(static_cast<char>(Esc));
    local_plain_write(text.substr(0, esc));
    if (esc == std::string_view::npos) break;
    open_sequence();
    text.remove_prefix(esc + 1);
  }
  if (!local_screen.direct_video) console_present(true);
}

}  // namespace

void local_screen_init() {
  local_screen.direct_video = settings.pcb.find("/BIO") == std::string::npos && !settings.ovcrt;
  ansi().foreground = local_screen.text_attribute & 0x07;
  ansi().background = (local_screen.text_attribute >> 4) & 0x07;
  local_screen.text_rows = console_text_rows();
  screen_reset(screen, local_screen.text_rows + 2);
  full_window();
}

bool local_screen_outgrown() { return console_text_rows() > local_screen.text_rows; }

bool local_screen_grow() {
  const std::uint8_t rows = console_text_rows();
  if (rows <= local_screen.text_rows) return false;
  local_screen.text_rows = rows;
  screen_set_rows(screen, rows + 2);
  return true;
}

bool local_keyboard_present() { return !console_headless(); }

bool local_key_pressed() { return console_key_ready(); }

std::uint8_t local_read_key() { return console_read_key(); }

void set_window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > ScreenColumns || y2 > screen.rows) return;
  local_screen.window_x1 = x1;
  local_screen.window_y1 = y1;
  local_screen.window_x2 = x2;
  local_screen.window_y2 = y2;
  screen_set_cursor(screen, win_top(), win_left());
}

void full_window() { set_window(1, 1, ScreenColumns, static_cast<std::uint8_t>(local_screen.text_rows + 2)); }

void window_rows(std::uint8_t n) { set_window(1, 1, ScreenColumns, n); }

void goto_xy(std::int16_t x, std::int16_t y) {
  int col = std::max<int>(x, 1) - 1 + win_left();
  int row = std::max<int>(y, 1) - 1 + win_top();
  if (col > win_right() || row > win_bottom()) return;
  screen_set_cursor(screen, row, col);
}

std::uint8_t where_x() { return static_cast<std::uint8_t>(screen.cursor_col - win_left() + 1); }

std::uint8_t where_y() { return static_cast<std::uint8_t>(screen.cursor_row - win_top() + 1); }

void clear_screen() {
  screen_fill(screen, win_top(), win_left(), win_bottom(), win_right(), ' ', local_screen.text_attribute);
  screen_set_cursor(screen, win_top(), win_left());
}

void clear_eol() {
  cursor_into_window();
  screen_fill(screen, screen.cursor_row, screen.cursor_col, screen.cursor_row, win_right(), ' ',
              local_screen.text_attribute);
}

void hide_cursor() { screen_set_cursor(screen, local_screen.text_rows + 2, 0); }

void normal_colours() { local_screen.text_attribute = WhiteOnBlack; }

void inverse_colours() { local_screen.text_attribute = BlackOnGrey; }

void blink_inverse_colours() { local_screen.text_attribute = BlackOnGrey | Blink; }

void save_attribute() { local_screen.saved_attribute = local_screen.text_attribute; }

void restore_attribute() {
  local_screen.text_attribute = static_cast<std::uint8_t>(local_screen.saved_attribute);
}

void local_plain_write(std::string_view text) {
  if (text.empty()) return;
  ScreenWindow w;
  window_open(w, local_screen.window_x1, local_screen.window_y1, local_screen.window_x2,
              local_screen.window_y2, local_screen.text_attribute, WindowControls::Kit);
  window_put_bytes(w, text);
}

void local_ansi(std::string_view text) {
  if (!text.empty()) standard_output(text);
}

void local_write(std::string_view text) {
  if (!text.empty()) standard_output(text);
}

void local_write_line(std::string_view text) {
  local_write(text);
  local_write("\r\n");
}

// The ncursesw renderer and key reader of the sysop's terminal.
//
// ncurses is started with newterm on standard input and output, in raw mode
// without echo, keypad on and no waiting for keys. The lone-ESC wait is
// ncurses' own escape delay, kept short: an ESC with nothing after it within
// EscWaitMs is the key ESC, an ESC followed at once by a letter is Alt and
// that letter. The terminal's settings before the start and the strings that
// end ncurses' modes are kept so that an abrupt end (a fault inside the fatal
// path, SIGTERM) can put the terminal back with async-signal-safe calls only.
#include "platform/terminal_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/process.h"

namespace {

constexpr int EscWaitMs = 40;
constexpr int Esc = 27;

struct ScanKey {
  int key;  // ncurses key code
  std::uint8_t scan;
};

// Extended keys the kit knows, by the names terminfo gives them.
constexpr ScanKey ScanKeys[] = {
    {KEY_HOME, 0x47}, {KEY_UP, 0x48},   {KEY_PPAGE, 0x49}, {KEY_LEFT, 0x4B}, {KEY_RIGHT, 0x4D},
    {KEY_END, 0x4F},  {KEY_DOWN, 0x50}, {KEY_NPAGE, 0x51}, {KEY_IC, 0x52},   {KEY_DC, 0x53},
};

constexpr std::uint8_t F1Scan = 0x3B;       // F1..F10: 3Bh..44h
constexpr std::uint8_t ShiftF1Scan = 0x54;  // Shift-F1..F10: 54h..5Dh

// BIOS scan codes of the letters a..z (the keys' positions on a PC keyboard).
constexpr std::uint8_t LetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// ncurses colour numbers of the PC colours 0..7 (black, blue, green, cyan, red, magenta, brown, grey).
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Colours { None, Eight, Sixteen };

// Descriptions tried, in order, when terminfo lacks the terminal's own type (a client's TERM over
// ssh): the terminals a sysop's window program is most likely to stand in for.
constexpr const char* FallbackTerminals[] = {"xterm-256color", "xterm", "vt100"};

struct Terminal {
  bool probed = false;
  bool monochrome = false;
  bool started = false;
  bool stopped = false;
  SCREEN* curses = nullptr;
  Colours colours = Colours::None;
  int rows = 0;
  int shift_f1_as = 13;  // the function key number Shift-F1 arrives as (F11 on the Linux console)
  int view_top = 0;      // the screen row shown on the terminal's first row
  bool cursor_shown = true;
  bool suspended = false;  // lent to a program in the foreground
  termios saved{};
  bool saved_ok = false;
  char put_back[256] = {};  // the strings that end ncurses' modes, for an abrupt end
  std::size_t put_back_length = 0;
  const char* fallback = nullptr;  // the description used in place of an unknown TERM
  std::string probe_error;         // why no description could be found
};

Terminal tty;

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void choose_locale() {
  std::setlocale(LC_ALL, "");
  if (!utf8_locale()) std::setlocale(LC_ALL, "C.UTF-8");
}

// Only async-signal-safe calls: it runs when the process ends abruptly.
void put_back_abruptly() {
  if (tty.stopped) return;
  if (tty.started) {
    ssize_t ignored = write(STDOUT_FILENO, tty.put_back, tty.put_back_length);
    (void)ignored;
  }
  if (tty.saved_ok) tcsetattr(STDIN_FILENO, TCSANOW, &tty.saved);
}

// Leaves ncurses' modes (when it has drawn) and puts the terminal's settings back as they were found.
void give_back(bool drawn) {
  if (drawn) endwin();
  if (tty.saved_ok) tcsetattr(STDIN_FILENO, TCSANOW, &tty.saved);
}

// Until ncurses takes over, the terminal is raw all the same: no echo, no signals from keys.
void make_raw() {
  tty.saved_ok = tcgetattr(STDIN_FILENO, &tty.saved) == 0;
  if (!tty.saved_ok) return;
  termios t = tty.saved;
  cfmakeraw(&t);
  t.c_oflag |= OPOST;  // as ncurses keeps it
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void add_put_back(const char* capability) {
  char* s = tigetstr(capability);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(s);
  if (tty.put_back_length + n > sizeof tty.put_back) return;
  std::memcpy(tty.put_back + tty.put_back_length, s, n);
  tty.put_back_length += n;
}

// Colour pairs are numbered fg + 16 x bg (or fg + 8 x bg): every combination but black on
// black has a pair of its own, and pair 0 stays the terminal's default.
void init_colours() {
  if (!has_colors() || start_color() == ERR) return;
  int fgs = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
  if (COLORS < 8 || COLOR_PAIRS < 8 * fgs) return;
  tty.colours = fgs == 16 ? Colours::Sixteen : Colours::Eight;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < fgs; ++fg)
      if (fg + bg > 0)
        init_pair(static_cast<short>(fg + fgs * bg), static_cast<short>(PcToCurses[fg & 7] + (fg & 8)),
                  PcToCurses[bg]);
}

// The cell as ncurses draws it: the glyph, the colour pair and the attributes.
cchar_t cell_glyph(ScreenCell cell) {
  int fg = cell.attr & 0x0F;
  int bg = (cell.attr >> 4) & 0x07;
  char32_t glyph = cp437_to_unicode(cell.ch);
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  if (tty.colours != Colours::Sixteen && (fg & 8)) attrs |= A_BOLD;
  if (tty.colours == Colours::None && bg != 0) attrs |= A_REVERSE;
  if (tty.colours == Colours::Eight) fg &= 7;
  int fgs = tty.colours == Colours::Sixteen ? 16 : 8;
  if (tty.colours != Colours::None && fg + bg == 0) {  // black on black: nothing shows but the blank
    glyph = ' ';
    fg = 7;
  }
  short pair = tty.colours == Colours::None ? 0 : static_cast<short>(fg + fgs * bg);
  wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
  cchar_t c{};
  setcchar(&c, text, attrs, pair, nullptr);
  return c;
}

// The first screen row shown: the bottom rows stay in view on a short terminal.
int view_top_for(const Screen& s) { return std::max(0, s.rows - LINES); }

void draw_row(const Screen& s, int row) {
  int width = std::min(ScreenColumns, COLS);
  cchar_t line[ScreenColumns];
  const ScreenCell* cells = screen_row(s, row);
  for (int c = 0; c < width; ++c) line[c] = cell_glyph(cells[c]);
  mvadd_wchnstr(row - tty.view_top, 0, line, width);
}

void place_cursor(const Screen& s) {
  int row = s.cursor_row - tty.view_top;
  bool visible =
      screen_contains(s, s.cursor_row, s.cursor_col) && row >= 0 && row < LINES && s.cursor_col < COLS;
  if (visible != tty.cursor_shown) {
    curs_set(visible ? 1 : 0);
    tty.cursor_shown = visible;
  }
  if (visible) move(row, s.cursor_col);
}

// After a resize: ncurses knows the new size; everything is drawn again.
void resized() {
  tty.rows = LINES;
  tty.view_top = -1;
  clear();
}

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void add_scan(std::string& keys, std::uint8_t scan) {
  keys += '\0';
  keys += static_cast<char>(scan);
}

// The rest of a control sequence ncurses did not know (ESC [, parameters, a final byte): it came
// in one burst from the terminal, and no part of it may reach the input as typed text.
void skip_unknown_sequence() {
  constexpr int FirstFinal = 0x40;
  constexpr int LastFinal = 0x7E;
  for (int c = getch(); c != ERR; c = getch())
    if (c >= FirstFinal && c <= LastFinal) return;
}

// An ESC: Alt and a letter when the letter came with it, a sequence ncurses did not know when a
// '[' came with it, else the key ESC (the next key kept).
void take_escape(std::string& keys) {
  int next = getch();
  if (next == '[') return skip_unknown_sequence();
  if (is_letter(next)) {
    add_scan(keys, LetterScanCodes[(next >= 'a' ? next - 'a' : next - 'A')]);
    return;
  }
  keys += static_cast<char>(Esc);
  if (next != ERR) ungetch(next);
}

// A key code of ncurses as kit key bytes; keys the kit does not know are dropped.
void take_special(std::string& keys, int key) {
  if (key == KEY_BACKSPACE) {
    keys += '\b';
    return;
  }
  if (key == KEY_ENTER) {
    keys += '\r';
    return;
  }
  for (int n = 0; n < 10; ++n) {
    if (key == KEY_F(1 + n)) return add_scan(keys, static_cast<std::uint8_t>(F1Scan + n));
    if (key == KEY_F(tty.shift_f1_as + n)) return add_scan(keys, static_cast<std::uint8_t>(ShiftF1Scan + n));
  }
  for (const ScanKey& k : ScanKeys)
    if (k.key == key) return add_scan(keys, k.scan);
}

// Signals ncurses would take for itself are left as the program set them.
constexpr int KeptSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGTSTP};

// The terminal type TERM names, for messages.
std::string wanted_type() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' ? term : "(none)";
}

// Why no description fits: the type and every fallback named.
std::string no_description_text() {
  std::string text = "terminal types " + wanted_type();
  const std::size_t n = std::size(FallbackTerminals);
  for (std::size_t i = 0; i < n; ++i) {
    text += i + 1 < n ? ", " : " and ";
    text += FallbackTerminals[i];
  }
  return text + " are unknown";
}

// Looks TERM up, else the first fallback terminfo has (kept in tty.fallback); false when none.
bool set_up_description() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) == OK) return true;
  for (const char* name : FallbackTerminals) {
    if (setupterm(name, STDOUT_FILENO, &error) == OK) {
      tty.fallback = name;
      return true;
    }
  }
  tty.probe_error = no_description_text();
  return false;
}

// The fallback becomes TERM (for ncurses and for the programs the sysop runs) and is named once.
void take_fallback() {
  if (tty.fallback == nullptr) return;
  std::fprintf(stderr, "Terminal type %s is unknown here: the console uses %s\n", wanted_type().c_str(),
               tty.fallback);
  std::fflush(stderr);
  setenv("TERM", tty.fallback, 1);
}

}  // namespace

bool terminal_probe() {
  tty = Terminal{};  // a console opened again starts from the terminal as it is now
  if (!set_up_description()) return false;
  int colours = tigetnum("colors");
  tty.monochrome = colours < 8;
  tty.rows = tigetnum("lines");
  del_curterm(cur_term);
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) tty.rows = ws.ws_row;
  tty.probed = true;
  make_raw();
  process_on_abrupt_end(put_back_abruptly);
  std::atexit(terminal_stop);
  return true;
}

std::string_view terminal_probe_error() { return tty.probe_error; }

bool terminal_start() {
  if (tty.started) return !tty.stopped;
  if (!tty.probed) return false;
  choose_locale();
  give_back(false);  // ncurses keeps these settings as the terminal's own
  take_fallback();
  struct sigaction kept[std::size(KeptSignals)];
  for (std::size_t i = 0; i < std::size(KeptSignals); ++i) sigaction(KeptSignals[i], nullptr, &kept[i]);
  tty.curses = newterm(nullptr, stdout, stdin);
  for (std::size_t i = 0; i < std::size(KeptSignals); ++i) sigaction(KeptSignals[i], &kept[i], nullptr);
  tty.started = true;
  if (tty.curses == nullptr) {
    tty.stopped = true;
    return false;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(EscWaitMs);
  init_colours();
  const char* name = termname();
  tty.shift_f1_as = name != nullptr && std::strncmp(name, "linux", 5) == 0 ? 11 : 13;
  tty.view_top = -1;
  add_put_back("sgr0");
  add_put_back("cnorm");
  add_put_back("rmkx");
  add_put_back("rmcup");
  return true;
}

int terminal_rows() { return tty.rows; }

bool terminal_monochrome() { return tty.monochrome; }

void terminal_draw(Screen& s) {
  if (!terminal_start()) return;
  int top = view_top_for(s);
  bool all = top != tty.view_top;
  tty.view_top = top;
  for (int r = top; r < s.rows && r - top < LINES; ++r) {
    if (all || s.row_changed[r]) draw_row(s, r);
    s.row_changed[r] = false;
  }
  place_cursor(s);
  s.cursor_changed = false;
  for (; s.bells > 0; --s.bells) beep();
  refresh();
}

void terminal_read_keys(std::string& keys) {
  if (!terminal_start()) return;
  for (int key = getch(); key != ERR; key = getch()) {
    if (key == KEY_RESIZE) {
      resized();
    } else if (key == Esc) {
      take_escape(keys);
    } else if (key >= KEY_MIN) {
      take_special(keys, key);
    } else if (key != 0) {  // a NUL would read as the start of an extended key
      keys += static_cast<char>(key);
    }
  }
}

void terminal_keypad(bool on) {
  if (terminal_start()) keypad(stdscr, on ? TRUE : FALSE);
}

int terminal_read_raw(char* buffer, int max) {
  if (!terminal_start()) return 0;
  int n = 0;
  for (int key = 0; n < max && (key = getch()) != ERR;) {
    if (key == KEY_RESIZE) {
      resized();
    } else if (key < 256) {
      buffer[n++] = static_cast<char>(key);
    }
  }
  return n;
}

bool terminal_gone() {
  if (!tty.started || tty.stopped) return false;
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
  if (poll(p, 2, 0) <= 0) return false;
  return ((p[0].revents | p[1].revents) & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void terminal_stop() {
  if (tty.stopped || !tty.probed) return;
  bool was_drawn = tty.started;
  tty.started = true;  // a terminal given back is never taken over again
  tty.stopped = true;
  give_back(was_drawn);
}

void terminal_suspend() {
  if (!tty.started || tty.stopped || tty.suspended) return;
  give_back(true);
  tty.suspended = true;
}

void terminal_resume() {
  if (!tty.suspended) return;
  tty.suspended = false;
  if (tty.stopped) return;
  reset_prog_mode();
  flushinp();
  clearok(curscr, TRUE);
  tty.view_top = -1;  // the next drawing sends every row
}

void terminal_drop() {
  tty.started = true;  // never taken over again
  tty.stopped = true;
}

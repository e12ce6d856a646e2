// The window writer over the cells of platform/screen. The window keeps its own
// cursor and hands it to the hardware cursor after every byte or run, so that
// code reading the hardware cursor (the local screen's where_x, the console's
// drawing) always finds where the next byte goes.
#include "kit/console/screen_window.h"

#include <algorithm>

#include "kit/util/byte_scan.h"
#include "kit/util/control_bytes.h"
#include "platform/screen.h"

namespace {

constexpr int TabStop = 8;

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

// A program's backspace takes the glyph back; the kit's only moves the cursor.
void window_backspace(ScreenWindow& w) {
  if (w.cursor_col <= w.left) return;
  --w.cursor_col;
  window_set_cursor(w);
  if (w.controls == WindowControls::Program) screen_put(screen, w.cursor_row, w.cursor_col, ' ', w.attribute);
}

// Blanks up to the next tab stop, every 8 columns from the window's left edge.
void window_tab(ScreenWindow& w) {
  int count = ((w.cursor_col - w.left + TabStop) & ~(TabStop - 1)) + w.left - w.cursor_col;
  for (int i = 0; i < count; ++i) {
    window_put_cell(w, ' ');
    window_set_cursor(w);
  }
}

// The bytes that may act in some window: BEL, BS, TAB, LF and CR. Runs end at each of them; what
// one of them does in a given window (a TAB in the kit's is a glyph) window_put_char decides.
constexpr std::uint32_t ActingBytes =
    1u << Bell | 1u << Backspace | 1u << Tab | 1u << LineFeed | 1u << CarriageReturn;

bool may_act(std::uint8_t c) { return c <= CarriageReturn && ((ActingBytes >> c) & 1u) != 0; }

bool is_glyph(const ScreenWindow& w, std::uint8_t c) {
  return !may_act(c) || (c == Tab && w.controls == WindowControls::Kit);
}

// How many bytes from the start of text may not act: the search stops at every byte below 14,
// where the acting bytes are.
std::size_t plain_run_length(std::string_view text) {
  using BelowGlyphs = ByteClass<CarriageReturn + 1>;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t i = find_in_class<BelowGlyphs>(bytes, text.size());
  while (i < text.size() && !may_act(bytes[i])) {
    ++i;
    i += find_in_class<BelowGlyphs>(bytes + i, text.size() - i);
  }
  return i;
}

// A run that wraps through more rows than the window holds: the part that would scroll out of
// sight is never drawn; the window is blanked and the rest drawn from its top row, which leaves
// the cells and the cursor exactly as drawing every glyph would.
void window_skip_hidden(ScreenWindow& w, std::string_view& run) {
  const std::size_t room = static_cast<std::size_t>(w.right - w.cursor_col + 1);
  if (run.size() <= room) return;
  const std::size_t width = static_cast<std::size_t>(w.right - w.left + 1);
  const std::size_t height = static_cast<std::size_t>(w.bottom - w.top + 1);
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
      w.cursor_col += static_cast<int>(n);
    } else {
      window_wrap(w);
    }
  }
  window_set_cursor(w);
}

// The bytes from the first one that may act, `plain` bytes of glyphs before it.
void put_pieces(ScreenWindow& w, std::string_view bytes, std::size_t plain) {
  std::size_t i = 0;
  std::size_t j = plain;
  while (i < bytes.size()) {
    if (j > i) window_put_run(w, bytes.substr(i, j - i));
    if (j < bytes.size()) window_put_char(w, static_cast<std::uint8_t>(bytes[j++]));
    i = j;
    if (i < bytes.size()) j = i + plain_run_length(bytes.substr(i));
  }
}

}  // namespace

bool window_open(ScreenWindow& w, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t attribute, WindowControls controls) {
  if (x1 > x2 || y1 > y2 || x1 == 0 || y1 == 0) return false;
  w.attribute = attribute;
  w.controls = controls;
  w.left = x1 - 1;
  w.top = y1 - 1;
  w.right = x2 - 1;
  w.bottom = y2 - 1;
  w.cursor_row = std::clamp(screen.cursor_row, w.top, w.bottom);
  w.cursor_col = std::clamp(screen.cursor_col, w.left, w.right);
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
  if (is_glyph(w, c)) {
    window_put_cell(w, c);
    window_set_cursor(w);
    return;
  }
  switch (c) {
    case Bell:
      if (w.controls == WindowControls::Kit) ++screen.bells;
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
    default:  // CarriageReturn
      w.cursor_col = w.left;
      window_set_cursor(w);
      return;
  }
}

void window_put_bytes(ScreenWindow& w, std::string_view bytes) {
  if (bytes.empty()) return;
  std::size_t i = plain_run_length(bytes);
  // Most writes are a few glyphs that end before the right edge, or a line of them and its
  // CR LF: drawn at once, as the pieces would draw them.
  const std::string_view rest(bytes.data() + i, bytes.size() - i);
  if ((rest.empty() || rest == "\r\n") && i <= static_cast<std::size_t>(w.right - w.cursor_col)) {
    if (i > 0) {
      screen_put_run(screen, w.cursor_row, w.cursor_col, std::string_view(bytes.data(), i), w.attribute);
      w.cursor_col += static_cast<int>(i);
      window_set_cursor(w);
    }
    if (rest.empty()) return;
    w.cursor_col = w.left;
    window_set_cursor(w);
    window_line_feed(w);
    return;
  }
  put_pieces(w, bytes, i);
}

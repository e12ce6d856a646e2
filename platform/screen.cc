// The cell store of the local screen and its primitives. Every write is
// clipped to the screen and marks its rows changed for the console's drawing.
// A cell is its byte followed by its attribute, so that on x86 a row's cells
// are written sixteen bytes at a time.
#include "platform/screen.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Changes cells in memory only, leaving a flag per row that terminal_draw reads and clears as it
// draws. Rectangles are narrowed by one shared clip step before cells are touched, and scrolling
// ends in a fill of the freed rows. All bounds checks rely on the row count that screen_reset
// keeps within the array.
Screen screen;

namespace {

ScreenCell* row_cells(Screen& s, int row) { return s.cells[s.row_store[row]]; }

// Writes n cells of one byte and attribute.
void fill_cells(ScreenCell* at, int n, std::uint8_t ch, std::uint8_t attr) {
  int i = 0;
#if defined(__SSE2__)
  constexpr int CellsPerVector = sizeof(__m128i) / sizeof(ScreenCell);
  const __m128i cells = _mm_set1_epi16(static_cast<short>(ch | attr << 8));
  for (; i + CellsPerVector <= n; i += CellsPerVector)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), cells);
#endif
  for (; i < n; ++i) at[i] = ScreenCell{ch, attr};
}

// Writes n bytes as cells of one attribute; with SSE2 sixteen at a time, each byte paired with
// the attribute.
void put_cells(ScreenCell* at, const char* bytes, int n, std::uint8_t attr) {
  int i = 0;
#if defined(__SSE2__)
  constexpr int BytesPerVector = sizeof(__m128i);
  const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
  for (; i + BytesPerVector <= n; i += BytesPerVector) {
    const __m128i glyphs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), _mm_unpacklo_epi8(glyphs, attrs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i + BytesPerVector / 2),
                     _mm_unpackhi_epi8(glyphs, attrs));
  }
#endif
  for (; i < n; ++i) at[i] = ScreenCell{static_cast<std::uint8_t>(bytes[i]), attr};
}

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
  s.row_store = screen_rows_in_order();
  for (auto& row : s.cells) fill_cells(row, ScreenColumns, ' ', BlankAttribute);
  screen_touch_all(s);
  s.cursor_row = 0;
  s.cursor_col = 0;
  s.cursor_changed = true;
  s.bells = 0;
}

void screen_set_rows(Screen& s, int rows) {
  rows = std::clamp(rows, 1, MaxScreenRows);
  for (int r = s.rows; r < rows; ++r) fill_cells(row_cells(s, r), ScreenColumns, ' ', BlankAttribute);
  s.rows = rows;
  screen_touch_all(s);
  s.cursor_changed = true;
}

bool screen_contains(const Screen& s, int row, int col) {
  return row >= 0 && row < s.rows && col >= 0 && col < ScreenColumns;
}

ScreenCell screen_cell(const Screen& s, int row, int col) {
  return screen_contains(s, row, col) ? screen_row(s, row)[col] : ScreenCell{};
}

void screen_put(Screen& s, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (!s.cells_kept || !screen_contains(s, row, col)) return;
  row_cells(s, row)[col] = ScreenCell{ch, attr};
  s.row_changed[row] = true;
}

void screen_put_run(Screen& s, int row, int col, std::string_view bytes, std::uint8_t attr) {
  if (!s.cells_kept || row < 0 || row >= s.rows || col >= ScreenColumns) return;
  if (col < 0) {  // the bytes left of the screen are passed over
    if (bytes.size() <= static_cast<std::size_t>(-col)) return;
    bytes.remove_prefix(static_cast<std::size_t>(-col));
    col = 0;
  }
  const int n = static_cast<int>(std::min(bytes.size(), static_cast<std::size_t>(ScreenColumns - col)));
  put_cells(row_cells(s, row) + col, bytes.data(), n, attr);
  s.row_changed[row] = true;
}

void screen_fill(Screen& s, int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  if (!s.cells_kept || !clip(s, top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r) {
    fill_cells(row_cells(s, r) + left, right - left + 1, ch, attr);
    s.row_changed[r] = true;
  }
}

void screen_scroll_up(Screen& s, int top, int left, int bottom, int right, int lines, std::uint8_t attr) {
  if (!s.cells_kept || lines <= 0 || !clip(s, top, left, bottom, right)) return;
  int keep = bottom - top + 1 - lines;
  if (keep > 0 && left == 0 && right == ScreenColumns - 1) {
    // Whole rows: the rows scrolled out become the ones scrolled in.
    std::uint8_t* order = s.row_store.data() + top;
    std::uint8_t out[MaxScreenRows];
    std::memcpy(out, order, static_cast<std::size_t>(lines));
    std::memmove(order, order + lines, static_cast<std::size_t>(keep));
    std::memcpy(order + keep, out, static_cast<std::size_t>(lines));
    std::fill(s.row_changed + top, s.row_changed + top + keep, true);
  } else {
    for (int r = top; r < top + keep; ++r) {
      std::copy(row_cells(s, r + lines) + left, row_cells(s, r + lines) + right + 1, row_cells(s, r) + left);
      s.row_changed[r] = true;
    }
  }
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

// Fuzzes the two writers of the local screen's cells with any bytes: the ANSI
// interpreter behind standard output (local_ansi) inside a text window, and the
// window writer of a running program. The input is split into writes at the
// fuzzer's choice (a sequence may span writes). No cell outside the window may
// change, the cursor of the window writer never leaves its window, and the
// window writer's run-at-a-time path draws exactly what byte-at-a-time draws.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_kit.h"
#include "fuzz/fuzz_reads.h"
#include "kit/console/local_screen.h"
#include "kit/console/screen_window.h"
#include "platform/screen.h"

namespace {

// Every cell with a mark of its own, so any change shows.
void mark_screen() {
  for (int r = 0; r < screen.rows; ++r)
    for (int c = 0; c < ScreenColumns; ++c)
      screen_put(screen, r, c, static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(c * 3 + r));
}

bool marked(int r, int c) {
  ScreenCell cell = screen_cell(screen, r, c);
  return cell.ch == static_cast<std::uint8_t>(r * 7 + c) && cell.attr == static_cast<std::uint8_t>(c * 3 + r);
}

// Cells outside the 0-based rectangle are as marked.
void check_outside(int top, int left, int bottom, int right) {
  for (int r = 0; r < screen.rows; ++r)
    for (int c = 0; c < ScreenColumns; ++c)
      if (r < top || r > bottom || c < left || c > right) fuzz_check(marked(r, c));
}

// Writes of the lengths the input's first bytes choose.
template <typename Write>
void feed(std::string_view bytes, std::uint8_t split, Write write) {
  std::size_t step = 1 + split % 37;
  for (std::size_t i = 0; i < bytes.size(); i += step) write(bytes.substr(i, step));
}

void fuzz_ansi(std::string_view bytes, std::uint8_t x1, std::uint8_t y1, std::uint8_t split, bool mono) {
  fuzz_kit_reset(0);
  screen.monochrome = mono;
  mark_screen();
  std::uint8_t x2 = static_cast<std::uint8_t>(x1 + split % (81 - x1));
  std::uint8_t y2 = static_cast<std::uint8_t>(y1 + split % (26 - y1));
  set_window(x1, y1, x2, y2);
  feed(bytes, split, [](std::string_view w) { local_ansi(w); });
  fuzz_check(where_x() >= 1 && where_x() <= x2 - x1 + 1 && where_y() >= 1 && where_y() <= y2 - y1 + 1);
  check_outside(y1 - 1, x1 - 1, y2 - 1, x2 - 1);
}

void fuzz_window(std::string_view bytes, std::uint8_t x1, std::uint8_t y1, std::uint8_t split) {
  static ScreenCell by_run[MaxScreenRows][ScreenColumns];
  std::uint8_t x2 = static_cast<std::uint8_t>(x1 + split % (81 - x1));
  std::uint8_t y2 = static_cast<std::uint8_t>(y1 + split % (26 - y1));
  ScreenWindow run_window;
  for (int pass = 0; pass < 2; ++pass) {
    fuzz_kit_reset(0);
    mark_screen();
    screen_set_cursor(screen, split % 30, split % 90);
    ScreenWindow w;
    fuzz_check(window_open(w, x1, y1, x2, y2, static_cast<std::uint8_t>(split)));
    if (pass == 0) {
      feed(bytes, split, [&w](std::string_view part) { window_put_bytes(w, part); });
      std::memcpy(by_run, screen.cells, sizeof by_run);
      run_window = w;
    } else {
      for (char b : bytes) window_put_char(w, static_cast<std::uint8_t>(b));
      fuzz_check(std::memcmp(by_run, screen.cells, sizeof by_run) == 0);
      fuzz_check(w.cursor_row == run_window.cursor_row && w.cursor_col == run_window.cursor_col);
    }
    fuzz_check(w.cursor_row >= w.top && w.cursor_row <= w.bottom && w.cursor_col >= w.left &&
          w.cursor_col <= w.right);
    check_outside(y1 - 1, x1 - 1, y2 - 1, x2 - 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint8_t x1 = static_cast<std::uint8_t>(1 + data[0] % 80);
  std::uint8_t y1 = static_cast<std::uint8_t>(1 + data[1] % 25);
  std::uint8_t split = data[2];
  std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  if (data[3] & 1) {
    fuzz_window(bytes, x1, y1, split);
  } else {
    fuzz_ansi(bytes, x1, y1, split, (data[3] & 2) != 0);
  }
  return 0;
}

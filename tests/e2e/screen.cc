// The harness's terminal: a parser of the sequences that ncurses and the kit
// send, over a grid of cells holding one UTF-8 glyph each.
#include "tests/e2e/screen.h"

#include <algorithm>
#include <cstdlib>

namespace e2e {

// The scrolling region starts as the whole grid. Each cell is a string because one glyph may take
// several bytes.
Screen::Screen(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(rows, std::vector<std::string>(cols, " ")), bottom_(rows - 1) {}

// Cells are joined glyph by glyph, so after a multibyte glyph a byte offset in the result is no
// longer a column number.
std::string Screen::row(int r) const {
  std::string out;
  for (const std::string& g : cells_[r]) out += g;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Screen::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row(r) + "\n";
  return out;
}

// Parameter i, counted from 0, or `fallback` when it is absent, empty or zero. With "5;10", i = 1
// steps past the semicolon and gives 10; with ";7", i = 0 gives the fallback.
int Screen::param(std::size_t i, int fallback) const {
  std::size_t start = 0;
  for (std::size_t k = 0; k < i; ++k) {
    start = params_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  // Skips a prefix such as '?' but stops at ';', so an empty parameter never borrows the number of
  // the one after it.
  std::size_t pos = start;
  while (pos < params_.size() && (params_[pos] < '0' || params_[pos] > '9') && params_[pos] != ';') ++pos;
  if (pos >= params_.size() || params_[pos] == ';') return fallback;
  const int v = std::atoi(params_.c_str() + pos);
  return v == 0 ? fallback : v;
}

void Screen::erase(int r, int from, int to) {
  // Both ends are inclusive and clamped to the row, so a caller may pass a range that runs past
  // the edge.
  for (int c = std::max(0, from); c <= std::min(cols_ - 1, to); ++c) cells_[r][c].assign(1, ' ');
}

// The order of erase and insert keeps rows outside the region in place. With top 2 and bottom 5,
// erasing row 2 moves old row 6 to 5, and the blank inserted at 5 pushes it back to 6.
void Screen::scroll_up(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    cells_.erase(cells_.begin() + top);
    cells_.insert(cells_.begin() + bottom, std::vector<std::string>(cols_, " "));
  }
}

void Screen::scroll_down(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    cells_.erase(cells_.begin() + bottom);
    cells_.insert(cells_.begin() + top, std::vector<std::string>(cols_, " "));
  }
}

void Screen::line_feed() {
  wrap_pending_ = false;
  // Only the region's last row scrolls. A cursor below the region moves down and then stays on the
  // last row of the screen.
  if (r_ == bottom_) {
    scroll_up(top_, bottom_, 1);
  } else if (r_ < rows_ - 1) {
    ++r_;
  }
}

void Screen::reverse_index() {
  wrap_pending_ = false;
  if (r_ == top_) {
    scroll_down(top_, bottom_, 1);
  } else if (r_ > 0) {
    --r_;
  }
}

// Wrapping waits for the next glyph: the 80th glyph of a row leaves the cursor on column 79, and
// the 81st moves to the next row first. Without the delay, a full row followed by CR LF would
// leave an empty row behind it.
void Screen::put_glyph(const std::string& glyph) {
  if (wrap_pending_) {
    c_ = 0;
    line_feed();
  }
  cells_[r_][c_] = glyph;
  last_glyph_ = glyph;
  if (c_ == cols_ - 1) {
    wrap_pending_ = true;
  } else {
    ++c_;
  }
}

void Screen::csi(char f) {
  const bool private_mode = !params_.empty() && (params_[0] == '?' || params_[0] == '>');
  // A default of 1 suits motions and counts; cases with another default read their parameter
  // again.
  const int n = param(0, 1);
  wrap_pending_ = false;
  switch (f) {
    case 'A': r_ = std::max(0, r_ - n); break;
    case 'B': r_ = std::min(rows_ - 1, r_ + n); break;
    case 'C': c_ = std::min(cols_ - 1, c_ + n); break;
    case 'D': c_ = std::max(0, c_ - n); break;
    case 'E': r_ = std::min(rows_ - 1, r_ + n); c_ = 0; break;
    case 'F': r_ = std::max(0, r_ - n); c_ = 0; break;
    case 'G': c_ = std::clamp(n - 1, 0, cols_ - 1); break;
    case 'd': r_ = std::clamp(n - 1, 0, rows_ - 1); break;
    case 'H':
    case 'f':
      // Positions on the wire count from 1: "5;10H" goes to row 4, column 9, and a bare "H" goes
      // home.
      r_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
      c_ = std::clamp(param(1, 1) - 1, 0, cols_ - 1);
      break;
    case 'J': {
      const int mode = param(0, 0);
      if (mode == 0) {
        erase(r_, c_, cols_ - 1);
        for (int r = r_ + 1; r < rows_; ++r) erase(r, 0, cols_ - 1);
      } else if (mode == 1) {
        erase(r_, 0, c_);
        for (int r = 0; r < r_; ++r) erase(r, 0, cols_ - 1);
      } else {
        for (int r = 0; r < rows_; ++r) erase(r, 0, cols_ - 1);
      }
      break;
    }
    case 'K': {
      const int mode = param(0, 0);
      if (mode == 0) erase(r_, c_, cols_ - 1);
      else if (mode == 1) erase(r_, 0, c_);
      else erase(r_, 0, cols_ - 1);
      break;
    }
    case 'X': erase(r_, c_, c_ + n - 1); break;
    case '@': {
      auto& row = cells_[r_];
      // Each insertion drops the last cell, so the row keeps exactly cols_ cells, which the other
      // methods index without checking.
      for (int k = 0; k < n; ++k) {
        row.insert(row.begin() + c_, " ");
        row.pop_back();
      }
      break;
    }
    case 'P': {
      auto& row = cells_[r_];
      for (int k = 0; k < n && c_ < cols_; ++k) {
        row.erase(row.begin() + c_);
        row.push_back(" ");
      }
      break;
    }
    // Inserting or deleting lines is a scroll of the part of the region from the cursor down. With
    // the cursor on row 3 of a full-screen region, "2L" blanks rows 3 and 4 and drops the bottom
    // two.
    case 'L': if (r_ >= top_ && r_ <= bottom_) scroll_down(r_, bottom_, n); break;
    case 'M': if (r_ >= top_ && r_ <= bottom_) scroll_up(r_, bottom_, n); break;
    case 'S': scroll_up(top_, bottom_, n); break;
    case 'T': scroll_down(top_, bottom_, n); break;
    case 'b': {
      const std::string g = last_glyph_;
      for (int k = 0; k < n; ++k) put_glyph(g);
      break;
    }
    case 'r':
      // With a '?' prefix the same final letter restores terminal modes, which must not change the
      // region or move the cursor.
      if (!private_mode) {
        top_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
        bottom_ = std::clamp(param(1, rows_) - 1, top_, rows_ - 1);
        r_ = 0;
        c_ = 0;
      }
      break;
    case 's': saved_r_ = r_; saved_c_ = c_; break;
    case 'u': r_ = saved_r_; c_ = saved_c_; break;
    default: break;  // colours, modes, reports: nothing to draw
  }
}

void Screen::feed(std::string_view bytes) {
  // Parser state lives in members, so a sequence or glyph split between two calls carries on where
  // it stopped.
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::Escape:
        // Ground is set first, so an escape with no case here ends after one letter; the longer
        // sequences override it.
        state_ = State::Ground;
        switch (b) {
          case '[': state_ = State::Csi; params_.clear(); break;
          case ']': state_ = State::Osc; break;
          case '(': case ')': case '*': case '+': state_ = State::Charset; break;
          case '7': saved_r_ = r_; saved_c_ = c_; break;
          case '8': r_ = saved_r_; c_ = saved_c_; wrap_pending_ = false; break;
          case 'D': line_feed(); break;
          case 'M': reverse_index(); break;
          case 'E': c_ = 0; line_feed(); break;
          case 'c': *this = Screen(rows_, cols_); break;
          default: break;
        }
        continue;
      case State::Csi:
        // Bytes below the final one are collected: for "1;33m" the text "1;33" is kept and 'm'
        // goes to csi().
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Ground;
          csi(static_cast<char>(b));
        } else {
          params_ += static_cast<char>(b);
        }
        continue;
      case State::Osc:
        if (b == 7) state_ = State::Ground;
        else if (b == 0x1B) state_ = State::OscEscape;
        continue;
      // Swallows the byte after ESC, normally the backslash that ends the string.
      case State::OscEscape:
        state_ = State::Ground;
        continue;
      // The byte naming the character set is swallowed, or "ESC ( B" would draw a B.
      case State::Charset:
        state_ = State::Ground;
        continue;
      case State::Ground:
        break;
    }
    if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
      utf8_ += static_cast<char>(b);
      if (--utf8_left_ == 0) put_glyph(utf8_);
      continue;
    }
    // Any byte that does not continue a glyph abandons the unfinished one, and nothing is drawn
    // for it.
    utf8_left_ = 0;
    if (b >= 0xC0) {
      utf8_ = std::string(1, static_cast<char>(b));
      // Continuation bytes still to come: a lead byte of 0xE2 waits for two more before the glyph
      // is drawn.
      utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      continue;
    }
    switch (b) {
      case 0x1B: state_ = State::Escape; break;
      case '\r': c_ = 0; wrap_pending_ = false; break;
      case '\n': case 0x0B: case 0x0C: line_feed(); break;
      case '\b': if (c_ > 0) --c_; wrap_pending_ = false; break;
      case '\t': c_ = std::min(cols_ - 1, (c_ / 8 + 1) * 8); break;
      default:
        if (b >= 0x20 && b < 0x7F) put_glyph(std::string(1, static_cast<char>(b)));
        else if (b >= 0x80) put_glyph(std::string(1, '?'));  // a lone byte of no UTF-8 sequence
        break;
    }
  }
}

}  // namespace e2e

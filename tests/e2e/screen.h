// A small terminal for the harness: it draws what the door sends to a pty
// console (ncurses output or the kit's raw ANSI) on 25 rows of 80 cells, so a
// test can look for text on the sysop's screen the way a sysop would see it.
// It knows cursor motion, erasing, scrolling regions and insert/delete, and
// ignores colours and modes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class Screen {
 public:
  explicit Screen(int rows = 25, int cols = 80);
  void feed(std::string_view bytes);
  // One row as UTF-8 text, trailing blanks removed.
  std::string row(int r) const;
  // Every row, joined with line feeds.
  std::string text() const;

 private:
  enum class State { Ground, Escape, Csi, Osc, OscEscape, Charset };
  void put_glyph(const std::string& glyph);
  void line_feed();
  void reverse_index();
  void scroll_up(int top, int bottom, int n);
  void scroll_down(int top, int bottom, int n);
  void csi(char final_byte);
  void erase(int r, int from, int to);
  int param(std::size_t i, int fallback) const;

  int rows_, cols_;
  std::vector<std::vector<std::string>> cells_;
  int r_ = 0, c_ = 0, top_ = 0, bottom_;
  int saved_r_ = 0, saved_c_ = 0;
  bool wrap_pending_ = false;
  std::string last_glyph_ = " ";
  State state_ = State::Ground;
  std::string params_;
  std::string utf8_;
  int utf8_left_ = 0;
};

}  // namespace e2e

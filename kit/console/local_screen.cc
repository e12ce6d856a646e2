// The local screen and keyboard as the kit reaches them through the console,
// until the screen layer draws the cell buffer: local keys come from the
// console, everything written goes to console_write unchanged, and the cursor
// is followed from the bytes written (CR, LF, BS and printable characters, a
// wrap after column 80, escape sequences not counted) so that where_x and
// where_y answer as the screen would.
#include "kit/console/local_screen.h"

#include <algorithm>

#include "kit/console/text_file.h"
#include "kit/startup/door_state.h"
#include "platform/console.h"

namespace {

constexpr std::uint8_t ScreenColumns = 80;
constexpr std::uint8_t OutsideEscape = 0;
constexpr std::uint8_t AfterEscape = 1;
constexpr std::uint8_t InSequence = 2;
constexpr std::uint8_t WhiteOnBlack = 0x0F;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void cursor_down() {
  std::uint8_t rows = std::max<std::uint8_t>(door.text_rows, 1);
  if (door.cursor_y < rows) ++door.cursor_y;  // at the bottom the screen scrolls
}

// Follows one byte; the character after ESC is passed over, a letter ends the sequence.
void track_byte(char c) {
  if (door.cursor_escape == AfterEscape) {
    door.cursor_escape = InSequence;
    return;
  }
  if (door.cursor_escape == InSequence) {
    if (is_letter(c)) door.cursor_escape = OutsideEscape;
    return;
  }
  switch (static_cast<std::uint8_t>(c)) {
    case 27:
      door.cursor_escape = AfterEscape;
      return;
    case 13:
      door.cursor_x = 1;
      return;
    case 10:
      cursor_down();
      return;
    case 8:
      if (door.cursor_x > 1) --door.cursor_x;
      return;
    default:
      break;
  }
  if (static_cast<std::uint8_t>(c) < 32) return;
  if (++door.cursor_x > ScreenColumns) {
    door.cursor_x = 1;
    cursor_down();
  }
}

// Writes to the console; the first failure ends the program (later ones, made while
// the fatal path reports it, are dropped so that it cannot start again).
void console_out(std::string_view text) {
  static bool failed = false;
  for (char c : text) track_byte(c);
  if (console_write(text) || failed) return;
  failed = true;
  kit_io_error_exit(DeviceWriteFault);
}

}  // namespace

bool local_key_pressed() { return console_key_ready(); }

std::uint8_t local_read_key() { return console_read_key(); }

std::uint8_t where_x() { return door.cursor_x; }

std::uint8_t where_y() { return door.cursor_y; }

void local_ansi(std::string_view text) {
  if (!text.empty()) console_out(text);
}

void local_write(std::string_view text) {
  if (!text.empty()) console_out(text);
}

// Colour sequences are not interpreted until the screen layer exists, so the present
// attribute changes only through the colour presets.
void save_attribute() { door.saved_attribute = door.text_attribute; }

void normal_colours() { door.text_attribute = WhiteOnBlack; }

void local_write_line(std::string_view text) {
  local_write(text);
  local_write("\r\n");
}

// The line editor: edit_line builds an answer from get_key's keys, echoing it
// (or dots) to both screens, with delete, clear, tab stops every four columns,
// Ctrl-K, and a redisplay of the prompt after any interruption of the output.
#include <algorithm>

#include "kit/comm/serial.h"
#include "kit/console/between_texts.h"
#include "kit/console/colours.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"

namespace {

constexpr std::string_view RubOut = "\b \b";
constexpr std::string_view FullLine = "\a\x18\b \b";
constexpr std::string_view Flicker = "\x18\x18\x18\b\b\b   \b\b\b";
constexpr int TabWidth = 4;
constexpr std::int16_t RedisplayAbove = 3000;

// The codes 0..255 that may enter a line when the host does not accept all characters.
constexpr bool allowed_in_line(std::uint8_t c) {
  return c == 8 || c == 9 || c == 13 || (c >= 27 && c <= 29) || (c >= 31 && c <= 127) ||
         (c >= 169 && c <= 223) || (c >= 247 && c <= 250);
}

struct Editor {
  ShortString& buffer;
  int max_length;
  bool echo;
  ShortString saved;  // the prompt that stood on the line when editing began
};

void redisplay_prompt(const Editor& e) {
  set_text(output.type_ahead, "");
  put_char('\r');
  put_text(text_of(e.saved));
  output.line_counter = 1;
}

bool remove_last(Editor& e) {
  if (e.buffer.length == 0) return false;
  --e.buffer.length;
  e.buffer.chars[e.buffer.length] = 0;
  show_plain(RubOut);
  return true;
}

void add_key(Editor& e, std::uint8_t key) {
  std::uint8_t c = key;
  filter_input_char(c);
  if (c == 0) return;
  if (e.buffer.length >= e.max_length) {
    show_plain(FullLine);
    return;
  }
  if (where_x() > 79) new_line();
  add_char(e.buffer, static_cast<char>(c));
  put_char(e.echo ? static_cast<char>(c) : '.');
}

// At least one blank is tried, so a full line still answers with the bell.
void add_tab(Editor& e) {
  do {
    add_key(e, ' ');
  } while (e.buffer.length < e.max_length && e.buffer.length % TabWidth != 0);
}

// Acts on one key; false when the line is finished by a lost carrier.
bool act_on_key(Editor& e, std::uint8_t key) {
  switch (key) {
    case 13:
    case 10:
    case 255:
      return true;
    case 8:
    case 127:
      remove_last(e);
      return true;
    case 27:
      while (remove_last(e)) {
      }
      return true;
    case 9:
      add_tab(e);
      return true;
    case 11:
      cancel_output();
      return true;
    case NoCarrierCode:
      // The call is over. Only a lost carrier replaces the answer; when the time limit or
      // the time-out ended the call, the caller gets what was typed and tests logoff.
      service_step(Between::Carrier);
      if (!run.local_connect && !com_carrier()) set_text(e.buffer, std::string_view("\xE3", 1));
      return false;
    default:
      break;
  }
  if (key < 32) {
    show_plain(Flicker);
  } else {
    add_key(e, key);
  }
  return true;
}

}  // namespace

void filter_input_char(std::uint8_t& c) {
  if (!call.host.accept_all_chars && !allowed_in_line(c)) c = 0;
}

void edit_line(ShortString& buffer, std::int16_t max_length, bool echo) {
  Editor e{buffer, std::clamp<int>(max_length, 0, MaxText), echo, output.current_line};
  local_screen.cursor_moved = false;
  if (output.line_counter > RedisplayAbove) redisplay_prompt(e);
  output.line_counter = 1;
  default_colour();
  put_text(text_of(buffer));
  service_step(Between::Input);
  std::uint8_t key = 0;
  while (key != 13 && !run.logoff) {
    service_step(Between::Key);
    if (output.line_counter >= Aborted) {
      redisplay_prompt(e);
      default_colour();
      put_text(text_of(buffer));
    }
    key = get_key();
    default_colour();
    if (!act_on_key(e, key)) return;
  }
  // What stands on the line: the answer as echoed, dots for a hidden one (a password is never kept).
  set_text(output.current_line, text_of(e.saved));
  if (echo) {
    add_text(output.current_line, text_of(buffer));
  } else {
    for (int i = 0; i < buffer.length; ++i) add_char(output.current_line, '.');
  }
  local_screen.cursor_moved = false;
}

void get_line(ShortString& buffer, std::int16_t max_length) {
  set_text(buffer, "");
  edit_line(buffer, max_length, true);
}

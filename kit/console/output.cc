// The output pipeline: put_text hands every text to the caller's line, the
// debug capture, the printer echo and the local screen, in that order, and keeps
// current_line; before each text it runs the service step (a Ctrl-K's "^K", the
// local keyboard) and at each line's end the carrier check. The rest of the
// family (line ends, blanks, the bell, erasing the caller's line) is built on it.
#include "kit/console/output.h"

#include <algorithm>
#include <cstring>

#include "kit/comm/serial.h"
#include "kit/console/between_texts.h"
#include "kit/console/colours.h"
#include "kit/console/local_screen.h"
#include "kit/console/macros.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/util/control_bytes.h"

OutputState output;

namespace {

constexpr std::int16_t LastCountedLine = 999;
constexpr std::string_view ClearLine = "\r\x1b[K";
constexpr std::string_view LineEnd = "\r\n";

// The caller's alarm is off when the first character of its exchange field is a blank.
bool caller_alarm_off() { return call.exchange.bytes[ExCallerAlarm] == ' '; }

bool local_display_on() { return call.exchange.bytes[ExDisplay] == '-'; }

// put_text of a text of at most MaxText bytes that nothing else changes meanwhile.
void put_own_text(std::string_view t) {
  service_step(Between::Text);
  if (t.empty()) return;
  if (!run.local_connect) {
    com_send(t);
    service_step(Between::LineRead);
  }
  if (diagnostics.debug_capture) kit_text_write(diagnostics.capture, t);
  if (caller_log_state.printer_echo_on) printer_echo(t);
  if (t[0] == Bell && caller_alarm_off()) t.remove_prefix(1);
  if (t.empty()) return;
  if (t[0] == CarriageReturn) {
    set_text(output.current_line, "");
  } else {
    add_text(output.current_line, t);
  }
  if (local_display_on()) local_ansi(t);
}

}  // namespace

void put_text(std::string_view text) {
  // A copy of the text's bytes only: the text may be the call's state (the input line, the
  // current line) that the keys polled below or a Ctrl-K from the caller empty.
  char copy[MaxText];
  const std::size_t n = std::min<std::size_t>(text.size(), MaxText);
  if (n > 0) std::memcpy(copy, text.data(), n);
  put_own_text(std::string_view(copy, n));
}

void put_char(char c) { put_text(std::string_view(&c, 1)); }

namespace {

// After a line's end went out: current_line holds the line feed, as a CR and then a LF
// sent alone would leave it, and the line is counted. The count stops at 999: climbing
// on, it would read as the caller's No after a thousand lines shown without a pause.
void line_ended() {
  set_text(output.current_line, LineEnd.substr(1));
  if (output.line_counter != LastCountedLine) ++output.line_counter;
}

}  // namespace

void new_line() {
  com_wait_room();
  service_step(Between::Carrier);
  put_text(LineEnd);
  line_ended();
}

void show_plain(std::string_view text) { put_text(text); }

// The text and its line end go out as one text where they fit, a pass through the
// pipeline less for every line.
void show_plain_line(std::string_view text) {
  if (text.size() + LineEnd.size() > static_cast<std::size_t>(MaxText)) {
    show_plain(text);
    new_line();
    return;
  }
  char joined[MaxText];
  std::memcpy(joined, text.data(), text.size());
  std::memcpy(joined + text.size(), LineEnd.data(), LineEnd.size());
  com_wait_room();
  put_own_text(std::string_view(joined, text.size() + LineEnd.size()));
  service_step(Between::Carrier);
  line_ended();
}

void show_text(std::string_view text, const MacroArguments& arguments) {
  ShortString t = short_text(text);
  expand_macros(t, arguments);
  put_text(text_of(t));
}

void show_line(std::string_view text, const MacroArguments& arguments) {
  show_text(text, arguments);
  new_line();
}

void bell() { put_char(Bell); }

void put_spaces(std::uint8_t n) {
  if (n == 0) return;
  ShortString blanks;
  blanks.length = n;
  std::fill_n(blanks.chars, n, ' ');
  put_text(text_of(blanks));
}

void put_space() { put_spaces(1); }

void erase_line(std::int16_t extra) {
  if (caller_log_state.printer_echo_on) printer_echo("\n");
  int n = output.current_line.length;
  if (call.graphics) {
    show_plain(ClearLine);
  } else {
    put_char(CarriageReturn);
    put_spaces(static_cast<std::uint8_t>(std::clamp(n + extra, 0, MaxText)));
    put_char(CarriageReturn);
  }
  default_colour();
}

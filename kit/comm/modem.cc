// Talking to the modem after a call: reading its reply lines and taking it off
// hook with the host's configured command, so that no caller gets in while
// the host is not ready (an event is about to run, or the host asks for it).
#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/dos/dos_hooks.h"
#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/util/clocks.h"
#include "platform/line.h"

namespace {

constexpr std::int32_t ReplyQuietSeconds = 5;
constexpr int MostAttempts = 6;
constexpr std::int32_t DropDtrMs = 500;
constexpr std::int32_t RaiseDtrMs = 200;
// A modem that never falls quiet (rings, chatter, an endless echo) is listened to this long at most.
constexpr std::int32_t MostListenSeconds = 60;

bool reply_starts(char c) { return call.input_line.length > 0 && call.input_line.chars[0] == c; }

// More than the listening bound since `start`, or the clock gone back past midnight.
bool listened_too_long(std::int32_t start) {
  std::int32_t now = seconds_now();
  return now > start + MostListenSeconds || now < start;
}

// One received byte for the line being collected (work_line); a line feed ends a line of two or more.
void collect(std::uint8_t b) {
  if (b >= 32 && b <= 126) {
    add_char(call.work_line, static_cast<char>(b));
  } else if (b == 10 && call.work_line.length > 1) {
    call.input_line = call.work_line;
    set_text(call.work_line, "");
  }
}

// Drops DTR for a moment so that a modem still connected lets the line go.
void drop_connection() {
  com_lower_dtr();
  delay_ms(DropDtrMs);
  com_raise_dtr();
  delay_ms(RaiseDtrMs);
}

// One attempt: clear the modem's chatter, send the command, and read its answer past the echo;
// a modem that never stops talking is heard out for a bounded time only.
void offhook_attempt() {
  if (com_char_ready()) modem_reply();
  if (com_carrier()) drop_connection();
  com_send("\r");
  std::int32_t start = seconds_now();
  do modem_reply();
  while (!reply_starts('?') && !listened_too_long(start));
  com_send(stored_view(call.host.offhook_command));
  com_send("\r");
  start = seconds_now();
  do modem_reply();
  while (reply_starts('A') && !listened_too_long(start));
  hook_local_write(text_of(call.input_line));
  hook_local_write(" ");
}

}  // namespace

void modem_reply() {
  com_drain();
  std::int32_t start = seconds_now();
  set_text(call.work_line, "");
  set_text(call.input_line, "");
  while (call.input_line.length == 0) {
    std::int32_t now = seconds_now();
    if (now > start + ReplyQuietSeconds || now < start) {
      set_text(call.input_line, "?");
    } else if (com_char_ready()) {
      collect(com_read_char());
    } else {
      give_up_time();
    }
  }
}

void take_off_hook() {
  if (call.port_number == 0 || run.local_connect || line_is_stream()) return;  // a socket has no modem
  hook_local_write("Going Off-Hook ...");
  com_raise_dtr();
  for (int attempts = 1;; ++attempts) {
    offhook_attempt();
    if (call.input_line == "OK" || reply_starts('?') || attempts >= MostAttempts) break;
  }
  hook_local_write_line("");
}

// Sending and receiving through the serial driver, in direct mode through the
// rings and in BIOS mode byte by byte, and the waits for room and for draining.
//
// Every wait is bounded. When the caller's pause byte has held output for a
// minute, the pause lapses and output goes on. When no byte has left for a
// minute with output not paused (CTS held low, or a peer that takes nothing),
// the line counts as dead: what is queued is dropped and the carrier reads as
// lost, so the next carrier check ends the call. A carrier already gone ends
// the wait at once and drops what was queued for nobody.
#include <algorithm>

#include "kit/comm/serial.h"
#include "kit/comm/serial_internal.h"
#include "kit/comm/serial_state.h"
#include "kit/host/call_state.h"
#include "kit/util/clocks.h"
#include "platform/line.h"

namespace {

constexpr std::int32_t ComWaitMs = 60000;
// After a program had the line: the caller's bytes are dropped until none has come for this long ...
constexpr std::int32_t SettleQuietMs = 500;
// ... or for this long at most.
constexpr std::int32_t SettleMostMs = 5000;

// Runs the service step until at most `level` bytes are queued, within the bounds above.
void wait_for_output(std::int16_t level) {
  std::int32_t since = milliseconds_now();
  std::int16_t last_count = serial.tx.count;
  while (true) {
    com_service();
    if (serial.tx.count <= level) return;
    if (!com_carrier()) {
      ring_empty(serial.tx);
      return;
    }
    give_up_time();
    if (serial.tx.count < last_count) {
      last_count = serial.tx.count;
      since = milliseconds_now();
    } else if (ms_since(since) > ComWaitMs) {
      if (!serial.paused) {
        serial.line_stalled = true;
        ring_empty(serial.tx);
        return;
      }
      serial.paused = false;
      since = milliseconds_now();
    }
  }
}

// BIOS mode: each byte goes out as it comes; a line that takes nothing for the bound counts as dead.
void bios_send(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  int left = static_cast<int>(text.size());
  std::int32_t since = milliseconds_now();
  while (left > 0 && !serial.line_stalled) {
    int n = line_write(bytes, left);
    if (n < 0) return;
    if (n > 0) {
      bytes += n;
      left -= n;
      since = milliseconds_now();
      continue;
    }
    // Takes in what the caller sent meanwhile, so that the wait sleeps instead of waking at once on it.
    com_bios_poll();
    give_up_time();
    if (ms_since(since) > ComWaitMs) serial.line_stalled = true;
  }
}

}  // namespace

void com_send(std::string_view text) {
  serial.pause_char = 19;
  if (!com_has_port()) return;
  text = text.substr(0, std::min<std::size_t>(text.size(), MaxText));
  if (!com_direct()) {
    bios_send(text);
    return;
  }
  if (serial.tx.count > ComSendWaitAbove) com_wait_room();
  ring_put_bytes(serial.tx, text);
  com_service();
}

bool com_char_ready() {
  if (!com_has_port()) return false;
  if (com_direct()) {
    com_service();
  } else {
    com_bios_poll();
  }
  return serial.rx.count > 0;
}

std::uint8_t com_read_char() {
  if (!com_has_port()) return NoCarrierCode;
  if (!com_direct()) {
    while (!com_char_ready() && com_carrier()) give_up_time();
    return serial.rx.count > 0 ? ring_get(serial.rx) : NoCarrierCode;
  }
  while (true) {
    if (com_char_ready()) {
      std::uint8_t b = ring_get(serial.rx);
      return call.strip_high_bit ? static_cast<std::uint8_t>(b & 0x7F) : b;
    }
    give_up_time();
    if (!com_carrier()) {
      serial.paused = false;
      com_service();
      return NoCarrierCode;
    }
  }
}

// What the rings hold, then what the line gathered, reaches the caller.
void com_drain() {
  if (com_direct()) wait_for_output(0);
  if (com_has_port()) line_finish_output();
}

void com_discard_input() {
  if (!com_has_port()) return;
  std::int32_t started = milliseconds_now();
  std::int32_t quiet_since = started;
  while (ms_since(quiet_since) < SettleQuietMs && ms_since(started) < SettleMostMs) {
    std::uint8_t buffer[256];
    int n = line_read(buffer, sizeof buffer);
    if (n < 0) break;
    if (n > 0) {
      quiet_since = milliseconds_now();
    } else {
      give_up_time();
    }
  }
  ring_empty(serial.rx);
  serial.paused = false;
  set_text(serial.caller_sequence, "");
}

void com_wait_room() {
  if (com_direct() && serial.tx.count > ComRoomLevel) wait_for_output(ComRoomLevel);
}

// The serial driver's rings and its service step, which stands in for the
// UART's interrupt: it takes what the line has through the receive rules (the
// pause byte, Ctrl-K, the byte 227, a full ring) and hands the line what the
// transmit ring holds while CTS is on and output is not paused.
#include <algorithm>
#include <cstring>

#include "kit/comm/serial.h"
#include "kit/comm/serial_internal.h"
#include "kit/comm/serial_state.h"
#include "kit/host/call_state.h"
#include "kit/util/control_bytes.h"
#include "kit/util/reentry_guard.h"
#include "platform/line.h"

namespace {

// What one service step reads from the line at most, so a flood cannot hold it.
constexpr int ReadChunk = 256;
constexpr int ReadChunksPerStep = 16;

bool transmitting = false;  // transmit_step is under way

std::int16_t advance(std::int16_t pos, int by) { return static_cast<std::int16_t>((pos + by) % ComRingSize); }

// One received byte through the rules, first match wins.
void receive_byte(std::uint8_t b) {
  if (serial.paused) {
    serial.paused = false;  // any byte resumes output and is not kept
  } else if (b == serial.pause_char) {
    serial.paused = true;
  } else if (b == CtrlK) {
    com_cancel_output();
    serial.ctrl_k_pressed = true;
  } else if (b != NoCarrierCode) {
    ring_put(serial.rx, b);  // a full ring loses the byte
  }
}

void receive_step() {
  std::uint8_t buffer[ReadChunk];
  for (int round = 0; round < ReadChunksPerStep; ++round) {
    int n = line_read(buffer, ReadChunk);
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) receive_byte(buffer[i]);
  }
}

// Hands the line the oldest queued bytes, as far as it takes them.
void transmit_step() {
  ReentryGuard guard(transmitting);
  if (guard.held) return;
  while (serial.tx.count > 0 && !serial.paused && (call.ignore_cts || line_cts())) {
    int run = std::min<int>(serial.tx.count, ComRingSize - serial.tx.read_pos);
    int n = line_write(&serial.tx.data[serial.tx.read_pos], run);
    if (n <= 0) break;
    serial.tx.read_pos = advance(serial.tx.read_pos, n);
    serial.tx.count = static_cast<std::int16_t>(serial.tx.count - n);
    if (n < run) break;
  }
}

}  // namespace

void ring_empty(ComRing& ring) {
  ring.write_pos = 0;
  ring.read_pos = 0;
  ring.count = 0;
}

bool ring_put(ComRing& ring, std::uint8_t b) {
  if (ring.count >= ComRingSize) return false;
  ring.data[ring.write_pos] = b;
  ring.write_pos = advance(ring.write_pos, 1);
  ++ring.count;
  return true;
}

void ring_put_bytes(ComRing& ring, std::string_view bytes) {
  int left = std::min<int>(static_cast<int>(bytes.size()), ComRingSize - ring.count);
  const char* from = bytes.data();
  while (left > 0) {
    const int run = std::min(left, ComRingSize - ring.write_pos);
    std::memcpy(&ring.data[ring.write_pos], from, static_cast<std::size_t>(run));
    ring.write_pos = advance(ring.write_pos, run);
    ring.count = static_cast<std::int16_t>(ring.count + run);
    from += run;
    left -= run;
  }
}

std::uint8_t ring_get(ComRing& ring) {
  std::uint8_t b = ring.data[ring.read_pos];
  ring.read_pos = advance(ring.read_pos, 1);
  --ring.count;
  return b;
}

void com_service() {
  if (!com_direct()) return;
  receive_step();
  transmit_step();
}

void com_bios_poll() {
  std::uint8_t buffer[ReadChunk];
  int n = line_read(buffer, ReadChunk);
  for (int i = 0; i < n; ++i) ring_put(serial.rx, buffer[i]);
}

void com_cancel_output() {
  ring_empty(serial.tx);
  ring_empty(serial.rx);
}

bool com_take_ctrl_k() {
  if (!serial.ctrl_k_pressed) return false;
  serial.ctrl_k_pressed = false;
  return true;
}

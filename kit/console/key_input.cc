// get_key: the next key from the type-ahead, the sysop's input file, the local
// keyboard or the caller's line. While it waits it watches the time limit, the
// carrier and the keyboard time-out, whose bells and status-line refreshes run
// once per new second of the wait. The caller's terminal sends its cursor and
// function keys as ANSI sequences: they are taken as keys, never as typed text;
// a sequence left unfinished for a moment is taken as the keys its bytes are.
#include "kit/console/key_input.h"

#include <algorithm>

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/console/between_texts.h"
#include "kit/console/console_hooks.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/util/clocks.h"
#include "kit/util/control_bytes.h"
#include "platform/clock.h"
#include "platform/key_decoder.h"

KeyInputState key_input;

namespace {

constexpr std::uint8_t NothingToActOn = 255;
constexpr std::uint8_t NoPause = 255;
constexpr std::int32_t ClockJumpSeconds = 9999;
constexpr std::int32_t BellWindowSeconds = 90;
constexpr int MsPerSecond = 1000;

// The seconds of each waited minute at which the status line is refreshed and the bell may ring.
constexpr int TickSeconds[] = {2, 30, 55, 58};

bool is_tick_second(std::int32_t elapsed) {
  for (int s : TickSeconds)
    if (elapsed % 60 == s) return true;
  return false;
}

// A key from the local keyboard: a sysop key or a local 227 gives nothing to act on.
std::uint8_t local_key() {
  key_input.key_from_caller = false;
  std::uint8_t k = local_read_key();
  if (k == 0) {
    hook_sysop_key();
    return NothingToActOn;
  }
  return k == NoCarrierCode ? NothingToActOn : k;
}

// How long the rest of a sequence may take after its ESC before the bytes count as typed.
constexpr std::int32_t SequenceWaitMs = 150;
constexpr std::uint8_t LeftScan = 0x4B;

// The key a caller's cursor or function key stands for in the line editor: the left
// arrow takes back the last character; the others have nothing to act on.
std::uint8_t sequence_key(std::uint8_t scan) { return scan == LeftScan ? Backspace : NothingToActOn; }

bool sequence_timed_out() { return ms_since(serial.caller_sequence_ms) > SequenceWaitMs; }

// Takes the first byte of a queue of keys (the pending sequence, the type-ahead); it must not be empty.
std::uint8_t take_first_byte(ShortString& keys) {
  auto k = static_cast<std::uint8_t>(keys.chars[0]);
  delete_chars(keys, 0, 1);
  return k;
}

// Decides the pending bytes: true with *key when they make a key (or a byte is given up as
// typed), false while a sequence may still be coming.
bool decide_sequence(std::uint8_t* key) {
  ShortString& seq = serial.caller_sequence;
  std::string_view bytes = text_of(seq);
  // Only CSI and SS3 sequences are keys: ESC and a letter from a caller are two typed keys.
  bool csi_or_ss3 = bytes.size() < 2 || bytes[1] == '[' || bytes[1] == 'O';
  KeyDecodeResult r = csi_or_ss3 ? key_decode(bytes, sequence_timed_out()) : KeyDecodeResult{};
  if (r.answer == KeyDecode::NeedMore) return false;
  if (r.answer == KeyDecode::NotMine) {
    *key = take_first_byte(seq);
    return true;
  }
  delete_chars(seq, 0, static_cast<std::uint8_t>(r.consumed));
  *key = sequence_key(r.scan);
  return true;
}

// The next byte from the caller: false when none came. *key is 227 when the carrier is gone.
bool caller_byte(std::uint8_t* key) {
  if (!com_carrier()) {
    service_step(Between::Carrier);
    if (!com_carrier()) {
      *key = NoCarrierCode;
      return true;
    }
  }
  const bool ready = com_char_ready();
  service_step(Between::LineRead);
  if (!ready) return false;
  std::uint8_t k = com_read_char();
  service_step(Between::LineRead);
  if (k == NoCarrierCode) return false;  // the next pass looks at the carrier
  *key = k;
  return true;
}

// A key from the caller's line; false when none came. *key is 227 when the carrier is gone.
bool caller_key(std::uint8_t* key) {
  key_input.key_from_caller = true;
  ShortString& seq = serial.caller_sequence;
  while (true) {
    if (seq.length > 0 && decide_sequence(key)) return true;
    std::uint8_t b = 0;
    if (!caller_byte(&b)) return false;
    if (b == NoCarrierCode) {
      set_text(seq, "");
      *key = b;
      return true;
    }
    if (seq.length == 0 && b != Esc) {
      *key = b;
      return true;
    }
    if (seq.length == 0) serial.caller_sequence_ms = milliseconds_now();
    add_char(seq, static_cast<char>(b));
  }
}

// Milliseconds until the wait has something to do without input: the next whole second, or
// sooner the moment an unfinished sequence from the caller counts as typed.
int ms_until_due() {
  int ms = MsPerSecond - clock_now().hundredths * 10;
  // The clock counts in hundredths: a step of it more, so that the sequence has timed out then.
  if (serial.caller_sequence.length > 0)
    ms = std::min<int>(ms, SequenceWaitMs + 10 - ms_since(serial.caller_sequence_ms));
  return std::max(ms, 1);
}

struct KeyWait {
  std::int32_t start = 0;
  std::int32_t last_elapsed = 0;
  std::int32_t limit = 0;  // seconds of the keyboard time-out, 0 for none
};

// The work of one new second of the wait; true when the time-out has ended the call.
bool new_second(KeyWait& w, std::int32_t elapsed) {
  if (w.limit > 0 && elapsed >= w.limit) {
    keyboard_time_expired();
    return true;
  }
  if (is_tick_second(elapsed)) {
    hook_status_line();
    if (elapsed >= 55 && key_input.chat_active)
      w.start = seconds_now();  // the time-out waits while the sysop chats
    if (w.limit > 0 && w.limit - elapsed < BellWindowSeconds) bell();
  } else if (local_screen_outgrown()) {
    hook_status_line();  // a terminal that has grown gets its rows at once
  }
  w.last_elapsed = elapsed;
  return false;
}

std::uint8_t wait_for_key() {
  com_drain();
  serial.pause_char = NoPause;  // a Ctrl-S typed now is a key
  KeyWait w;
  w.start = seconds_now();
  w.limit = 60 * static_cast<std::int32_t>(call.host.keyboard_timeout);
  for (;;) {
    service_step(Between::KeyWait);  // also takes a Ctrl-K the drain above took in
    if (run.logoff) return NoCarrierCode;
    if (local_key_pressed()) return local_key();
    if (output.line_counter >= Aborted) return CtrlK;
    std::uint8_t key = 0;
    if (!run.local_connect && caller_key(&key)) return key;
    std::int32_t now = seconds_now();
    std::int32_t elapsed = now - w.start;
    if (elapsed < 0 || elapsed > ClockJumpSeconds) {  // midnight passed or the clock was set
      elapsed = 0;
      w.start = now;
    }
    if (elapsed == w.last_elapsed) {
      // Nothing is due before the next second (the time limit, the carrier, the time-out and
      // the status line are checked once a second) or the end of a caller's unfinished
      // sequence; a key, a caller's byte or a signal ends the wait at once.
      idle_wait(ms_until_due());
      continue;
    }
    if (new_second(w, elapsed)) return NoCarrierCode;
  }
}

// The key of the sysop's input file; false when the file has ended (it is then closed).
bool file_key(std::uint8_t* key) {
  if (kit_text_eof(key_input.input_file)) {
    kit_text_close(key_input.input_file);
    key_input.input_from_file = false;
    return false;
  }
  key_input.key_from_caller = false;
  *key = static_cast<std::uint8_t>(kit_text_read_byte(key_input.input_file));
  return true;
}

std::uint8_t next_key() {
  // The caller's bytes after an ESC that began no key were typed before anything still to come.
  if (serial.caller_sequence.length > 0 && serial.caller_sequence.chars[0] != static_cast<char>(Esc)) {
    key_input.key_from_caller = true;
    return take_first_byte(serial.caller_sequence);
  }
  if (output.type_ahead.length > 0) {
    key_input.key_from_caller = false;  // the type-ahead holds local keys and the sysop's macros
    return take_first_byte(output.type_ahead);
  }
  std::uint8_t key = 0;
  if (key_input.input_from_file && file_key(&key)) return key;
  return wait_for_key();
}

}  // namespace

std::uint8_t get_key() {
  char letter = time_accounting.activity_letter;
  std::uint8_t key = next_key();
  set_activity_letter(letter);
  return key;
}

void keyboard_time_expired() {
  new_line();
  log_line("Keyboard Time Expired!", true);
  run.logoff = true;
}

void interrupt_output() {
  set_text(output.type_ahead, "");
  output.line_counter = Aborted;
}

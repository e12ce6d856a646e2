// Direct mode: the receive rules, the transmit rules, the 2700/2400 thresholds
// and the bounds on waiting for the line.
#include <string>

#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/console/output.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "tests/comm/com_fixture.h"

namespace {

using DirectTest = ComTest;

// One row of receive rules: the bytes are fed in at once, and both the keys handed on and the
// pause state left behind are checked.
struct ReceiveCase {
  const char* name;
  std::uint8_t pause_char;
  std::string from_caller;
  std::string keys;  // what com_read_char hands on
  bool paused;       // output held afterwards
};

TEST_F(DirectTest, ReceiveRules) {
  // Traced for "\x13Xb" with pause byte 19: 0x13 pauses, X resumes and is thrown away, and b is
  // the only key. The 227 row splits its literal because b is a hex digit and would otherwise join
  // the escape.
  const ReceiveCase cases[] = {
      {"plain bytes", 19, "ab\r", "ab\r", false},
      {"Ctrl-S pauses and is not kept", 19, "a\x13", "a", true},
      {"any byte resumes and is not kept", 19, "\x13Xb", "b", false},
      {"XON only resumes", 19, "\x13\x11q", "q", false},
      {"XON without a pause is a key", 19, "\x11", "\x11", false},
      {"227 never arrives", 19,
       "a\xE3"
       "b",
       "ab", false},
      {"pause byte 255: Ctrl-S is a key", 255, "\x13", "\x13", false},
      {"pause byte 255: 255 pauses, the next byte only resumes", 255, "\xFFzq", "q", false},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_kit();
    open_port(true);
    serial.pause_char = c.pause_char;
    memory_line.to_door = c.from_caller;
    EXPECT_EQ(received(), c.keys);
    EXPECT_EQ(serial.paused, c.paused);
  }
}

TEST_F(DirectTest, CtrlKEmptiesBothRingsAndIsReportedOnce) {
  open_port(true);
  memory_line.cts = false;  // keeps the output queued
  com_send("a long text still queued for the caller");
  set_text(output.type_ahead, "typed");
  set_text(call.input_line, "ANSWER");
  output.line_counter = 5;
  // The Ctrl-K, 0x0B, discards the x and y received before it along with the queued output.
  memory_line.to_door = std::string("xy\x0Bz");
  com_service();
  EXPECT_EQ(serial.tx.count, 0);
  EXPECT_EQ(ring_text(serial.rx), "z");  // bytes after the Ctrl-K are kept
  // The console's state is the console's to change when it takes the report.
  EXPECT_EQ(output.line_counter, 5);
  EXPECT_EQ(output.type_ahead, "typed");
  EXPECT_EQ(call.input_line, "ANSWER");
  // Taking the report clears it, so the second call returns false until another Ctrl-K arrives.
  EXPECT_TRUE(com_take_ctrl_k());
  EXPECT_FALSE(com_take_ctrl_k());
  memory_line.cts = true;
  com_send("next");
  // Only the new text goes out once CTS returns, which proves the queued text was dropped and not
  // merely delayed.
  EXPECT_EQ(memory_line.from_door, "next");
}

TEST_F(DirectTest, FullRingDropsBytesButStillActsOnControlBytes) {
  open_port(true);
  // The ring is exactly full when b arrives, so b is lost. The Ctrl-S after it needs no room,
  // because control bytes are acted on before anything is stored.
  memory_line.to_door = std::string(ComRingSize, 'a') + "b\x13";
  com_service();
  EXPECT_EQ(serial.rx.count, ComRingSize);
  EXPECT_EQ(ring_text(serial.rx).find('b'), std::string::npos);
  EXPECT_TRUE(serial.paused);
  EXPECT_EQ(received(), std::string(ComRingSize, 'a'));
  memory_line.to_door = "c";  // room again; this byte only resumes output
  memory_line.to_door += "d";
  EXPECT_EQ(received(), "d");
}

TEST_F(DirectTest, SevenBitCallerLosesBitSeven) {
  open_port(true);
  call.strip_high_bit = true;
  memory_line.to_door = "\xC1\x80";
  // Clearing bit 7 turns 0xC1 into 0x41 and 0x80 into 0x00. The explicit length is needed because
  // the expected text ends in a zero byte, which is still delivered as a key.
  EXPECT_EQ(received(), std::string("\x41\x00", 2));
}

TEST_F(DirectTest, TransmitHonoursCtsUnlessIgnored) {
  open_port(true);
  memory_line.cts = false;
  // com_send queues the text and runs a service step itself; with CTS low that step writes nothing
  // and the text stays in the ring.
  com_send("hello");
  EXPECT_EQ(memory_line.from_door, "");
  EXPECT_EQ(ring_text(serial.tx), "hello");
  memory_line.cts = true;
  com_char_ready();  // testing for input runs the service step
  EXPECT_EQ(memory_line.from_door, "hello");

  memory_line.cts = false;
  call.ignore_cts = true;
  com_send(" world");
  EXPECT_EQ(memory_line.from_door, "hello world");
}

TEST_F(DirectTest, PauseHoldsOutputUntilTheNextByte) {
  open_port(true);
  memory_line.to_door = "\x13";
  com_service();
  com_send("held");
  EXPECT_EQ(memory_line.from_door, "");
  EXPECT_EQ(serial.pause_char, 19);
  memory_line.to_door = "k";
  // A single service step takes in the resuming byte and sends the held text. The k is used up by
  // the resume and never becomes a key.
  com_service();
  EXPECT_EQ(memory_line.from_door, "held");
  EXPECT_EQ(received(), "");
}

TEST_F(DirectTest, SendsAsMuchAsTheLineTakesAndKeepsTheRest) {
  open_port(true);
  memory_line.accept_per_write = 3;
  // com_send makes one write here and returns with the rest queued; it does not wait for the ring
  // to empty. com_drain below does, once the limit is lifted with -1.
  com_send("abcdefgh");
  EXPECT_EQ(memory_line.from_door, "abc");
  EXPECT_EQ(ring_text(serial.tx), "defgh");
  memory_line.accept_per_write = -1;
  com_drain();
  EXPECT_EQ(memory_line.from_door, "abcdefgh");
}

TEST_F(DirectTest, RingWrapsAround) {
  open_port(true);
  std::string sent;
  for (int i = 0; i < 40; ++i) {
    // Forty chunks of 200 bytes pass 8000 bytes through the ring. The letter changes with each
    // chunk, so lost, repeated or reordered bytes show up in the comparison.
    std::string chunk(200, static_cast<char>('A' + i % 26));
    com_send(chunk);
    sent += chunk;
  }
  EXPECT_EQ(memory_line.from_door, sent);
  EXPECT_EQ(serial.tx.count, 0);
}

// Queues `queued` bytes directly, as if the line had taken nothing yet.
void preload_tx(int queued) {
  for (int i = 0; i < queued; ++i) {
    serial.tx.data[i] = '.';
  }
  serial.tx.read_pos = 0;
  // The positions and the count must agree, as they would after real sends. Keep queued below
  // ComRingSize, or write_pos would lie beyond the last slot.
  serial.tx.write_pos = static_cast<std::int16_t>(queued);
  serial.tx.count = static_cast<std::int16_t>(queued);
}

TEST_F(DirectTest, SendWaitsForRoomOnlyAbove2700) {
  struct Case {
    // At 2700 com_send queues at once. At 2701 it first waits for the count to reach 2400 or less:
    // at 100 bytes a write, three writes leave 2401, so a fourth is needed and 2301 remain.
    int queued;
    std::size_t sent_before_queuing;  // bytes the line took while com_send waited
  } cases[] = {{2700, 0}, {2701, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    reset_kit();
    open_port(true);
    preload_tx(c.queued);
    memory_line.accept_per_write = 100;
    com_send(std::string(255, 'x'));
    // The final service step after queuing takes another 100.
    EXPECT_EQ(memory_line.from_door.size(), c.sent_before_queuing + 100);
    // For 2701 this is 2701 - 400 + 255 - 100 = 2456; for 2700 it is 2700 + 255 - 100 = 2855.
    EXPECT_EQ(serial.tx.count, c.queued - static_cast<int>(c.sent_before_queuing) + 255 - 100);
    // The ring is first in, first out, so the preloaded dots go first and no x can have left yet.
    EXPECT_EQ(memory_line.from_door.find('x'), std::string::npos);
  }
}

TEST_F(DirectTest, WaitRoomStopsAt2400) {
  open_port(true);
  preload_tx(2900);
  // One byte a write makes the stopping point exact: 500 writes bring 2900 down to 2400, with no
  // overshoot to hide a wrong threshold.
  memory_line.accept_per_write = 1;
  com_wait_room();
  EXPECT_EQ(serial.tx.count, 2400);
}

TEST_F(DirectTest, PauseLapsesAfterAMinuteAndOutputGoesOn) {
  open_port(true);
  memory_line.to_door = "\x13";
  com_service();
  com_send("after the pause");
  // The caller never sends a resuming byte, so the drain waits out the pause, about 60 seconds on
  // the memory clock, and then sends everything. A lapsed pause must not mark the line as stalled.
  com_drain();
  EXPECT_EQ(memory_line.from_door, "after the pause");
  EXPECT_FALSE(serial.paused);
  EXPECT_FALSE(serial.line_stalled);
  EXPECT_GE(memory_clock_waited_ms(), 60000);
  EXPECT_LT(memory_clock_waited_ms(), 61000);
}

TEST_F(DirectTest, StalledLineCountsAsCarrierLossAfterAMinute) {
  struct Case {
    const char* name;
    bool cts;
    int accept;
  } cases[] = {{"CTS held low", false, -1}, {"peer takes nothing", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_kit();
    open_port(true);
    memory_line.cts = c.cts;
    memory_line.accept_per_write = c.accept;
    com_send("nobody reads this");
    com_drain();
    EXPECT_GE(memory_clock_waited_ms(), 60000);
    EXPECT_LT(memory_clock_waited_ms(), 61000);
    EXPECT_EQ(serial.tx.count, 0);
    // The line's own carrier flag was not touched here; the stall alone makes com_carrier report a
    // loss, which check_carrier then turns into a logoff.
    EXPECT_FALSE(com_carrier());
    run.mode_letter = '-';
    check_carrier();
    EXPECT_TRUE(run.logoff);
  }
}

TEST_F(DirectTest, LostCarrierEndsTheWaitAtOnceAndDropsTheOutput) {
  open_port(true);
  memory_line.cts = false;
  com_send("for nobody");
  memory_line.carrier = false;
  com_drain();
  // A real carrier loss needs no minute of patience, unlike a stall; the wait ends at once and the
  // queue is emptied.
  EXPECT_LT(memory_clock_waited_ms(), 100);
  EXPECT_EQ(serial.tx.count, 0);
}

TEST_F(DirectTest, ReadWithoutCarrierGivesNoCarrierCodeAndResumesOutput) {
  open_port(true);
  memory_line.to_door = "\x13";
  com_service();
  memory_line.carrier = false;
  // The Ctrl-S was already consumed by the service step, so nothing is left to read and the code
  // is returned. The pause is lifted too, since no caller remains to resume it.
  EXPECT_EQ(com_read_char(), NoCarrierCode);
  EXPECT_FALSE(serial.paused);
}

}  // namespace

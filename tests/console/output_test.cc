// The output pipeline: put_text's destinations and their order, the BEL filter,
// the Ctrl-K acknowledgement, the local keyboard poll, new_line and erase_line.
#include "kit/console/output.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "platform/console.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "tests/support/kit_test.h"

namespace {

// What the other destinations held at the moment the local screen was written.
struct Snapshot {
  // Holds only the bytes of this one screen write, while the other three fields hold all that
  // their destination had received by then.
  std::string screen;
  std::string line;
  std::string capture;
  std::string printer;
};

// Kept at namespace scope because snapshot_write is a plain function pointer and cannot reach a
// test object. The test clears it before installing the console.
std::vector<Snapshot> snapshots;
std::string printer_path;

// A file that cannot be opened reads as an empty string, so a printer file not yet created shows
// up as a mismatch in the comparison, not as a crash.
std::string read_all(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// Runs in place of the console's write, so it sees the other destinations exactly when the
// screen's turn comes. The capture file is still open, so its text is taken from the buffer up to
// position; the printer's is read back from disk.
bool snapshot_write(std::string_view bytes) {
  std::string capture(reinterpret_cast<const char*>(diagnostics.capture.buffer),
                      diagnostics.capture.position);
  snapshots.push_back({std::string(bytes), memory_line.from_door, capture, read_all(printer_path)});
  memory_console.output.append(bytes);
  return true;
}
bool no_key() { return false; }
std::uint8_t none() { return 0xFF; }
const ConsoleOps SnapshotConsole = memory_console_with(snapshot_write, no_key, none);

class OutputTest : public KitTest {
 protected:
  // '-' in ExDisplay turns the local screen on, and '-' in ExCallerAlarm lets the BEL through to
  // it. Tests put a blank in either field to get the opposite.
  void SetUp() override {
    KitTest::SetUp();
    call.exchange.bytes[ExDisplay] = '-';
    call.exchange.bytes[ExCallerAlarm] = '-';
  }
  // The printer test leaves its printer file open, so it is closed here, before the base class
  // tears down the rest.
  void TearDown() override {
    printer_close();
    KitTest::TearDown();
  }
};

TEST_F(OutputTest, EveryDestinationHasTheTextBeforeTheLocalScreenWhichGoesWithoutTheBel) {
  open_memory_line();
  diagnostics.debug_capture = true;
  kit_text_assign(diagnostics.capture, "CAPTURE.TXT");
  ASSERT_TRUE(kit_text_rewrite(diagnostics.capture));
  printer_path = dir + "/PRN.TXT";
  settings.lpt[0] = printer_path;
  // Printer numbers count from 1 and settings.lpt from 0, so printer 1 writes to the path in
  // lpt[0].
  call.host.printer_number = 1;
  caller_log_state.printer_echo_on = true;
  call.exchange.bytes[ExCallerAlarm] = ' ';
  snapshots.clear();
  set_console_ops(&SnapshotConsole);

  put_text("\aHello");
  // One snapshot means the text reached the screen in a single write, with the BEL removed
  // beforehand and not sent separately.
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].screen, "Hello");
  EXPECT_EQ(snapshots[0].line, "\aHello");
  EXPECT_EQ(snapshots[0].capture, "\aHello");
  EXPECT_EQ(snapshots[0].printer, "\aHello");
  EXPECT_EQ(output.current_line, "Hello");

  // A lone BEL reaches the caller, capture and printer, but not the screen or current_line.
  put_text("\a");
  EXPECT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(output.current_line, "Hello");
  // Draining first keeps the comparison independent of whether the second BEL is still waiting in
  // the transmit ring.
  com_drain();
  EXPECT_EQ(memory_line.from_door, "\aHello\a");
  // Closing puts the buffered text into the file before it is read. Capturing is then switched off
  // so that no later output goes to the closed file.
  kit_text_close(diagnostics.capture);
  diagnostics.debug_capture = false;
  EXPECT_EQ(read_file("CAPTURE.TXT"), "\aHello\a");
  EXPECT_EQ(read_all(printer_path), "\aHello\a");
}

// current_line follows the BEL filter but not the display switch: with the alarm on it keeps "\a",
// and it gains "B" although the screen stays dark.
TEST_F(OutputTest, CallerAlarmOnKeepsTheBelAndDisplayOffKeepsTheScreenDark) {
  put_text("\aA");
  EXPECT_EQ(memory_console.output, "\aA");
  call.exchange.bytes[ExDisplay] = ' ';
  put_text("B");
  EXPECT_EQ(memory_console.output, "\aA");
  EXPECT_EQ(output.current_line, "\aAB");
}

TEST_F(OutputTest, LocalConnectSendsNothingToTheLine) {
  put_text("abc");
  EXPECT_EQ(memory_line.from_door, "");
  EXPECT_EQ(memory_console.output, "abc");
}

TEST_F(OutputTest, CurrentLineIsEmptiedOnlyByATextStartingWithCr) {
  put_text("Name? ");
  put_text("Bob");
  EXPECT_EQ(output.current_line, "Name? Bob");
  put_text("x\ry");
  EXPECT_EQ(output.current_line, "Name? Bobx\ry");
  // new_line sends CR LF. The leading CR empties current_line and the LF is then stored, which
  // leaves "\n". The CR inside "x\ry" above was stored like any other character.
  new_line();
  EXPECT_EQ(output.current_line, "\n");
  EXPECT_EQ(output.line_counter, 1);
  std::string long_text(200, 'z');
  put_text(long_text);
  put_text(long_text);
  // 1 + 200 + 200 characters would make 401; the excess is dropped at the ShortString limit of
  // 255.
  EXPECT_EQ(output.current_line.length, 255);
}

TEST_F(OutputTest, PendingCtrlKIsAcknowledgedOnALineOfItsOwn) {
  output.line_counter = AbortRequested;
  put_text("abc");
  EXPECT_EQ(memory_console.output, "^K\r\nabc");
  // The counter has left AbortRequested, which is why the next text goes out without a second
  // "^K".
  EXPECT_EQ(output.line_counter, 2001);
  put_text("d");  // acknowledged once only
  EXPECT_EQ(memory_console.output, "^K\r\nabcd");
}

TEST_F(OutputTest, TheKeyboardIsPolledOnceEvenForAnEmptyText) {
  struct Case {
    std::string keys;
    std::string type_ahead;
    std::string keys_left;
  };
  const Case cases[] = {
      {"x", "x", ""},
      {"xy", "x", "y"},  // one key per call
      {"\xE3", "", ""},  // a local 227 is dropped
  };
  for (const Case& c : cases) {
    // Each case needs an empty type-ahead buffer. The reset also undoes SetUp, so the display has
    // to be switched on again.
    reset_kit();
    call.exchange.bytes[ExDisplay] = '-';
    memory_console.keys = c.keys;
    put_text("");
    EXPECT_EQ(output.type_ahead, c.type_ahead) << c.keys;
    EXPECT_EQ(memory_console.keys, c.keys_left) << c.keys;
    EXPECT_EQ(memory_console.output, "") << c.keys;
  }
}

TEST_F(OutputTest, TypeAheadKeepsAtMost128Keys) {
  set_text(output.type_ahead, std::string(128, 'k'));
  memory_console.keys = "z";
  put_text("");
  // The buffer was full, so the new key is dropped; the last place still holds 'k', so nothing
  // older was pushed out for it.
  EXPECT_EQ(output.type_ahead.length, 128);
  EXPECT_EQ(output.type_ahead.chars[127], 'k');
}

TEST_F(OutputTest, CtrlKOfEitherSideEmptiesTheQueuedOutputAtOnce) {
  for (bool from_caller : {false, true}) {
    SCOPED_TRACE(from_caller ? "the caller's" : "local");
    reset_kit();
    open_memory_line();
    memory_line.cts = false;  // hold output in the transmit ring
    put_text("queued text");
    // Proves that something is really queued; without it the zero count below would also hold if
    // the text had already been sent.
    EXPECT_GT(serial.tx.count, 0);
    set_text(output.type_ahead, "ab");
    set_text(call.input_line, "YES");
    // The local key is polled before a text; the caller's comes in while one is sent.
    if (from_caller) {
      memory_line.to_door = "\x0b";
      put_text("x");
    } else {
      memory_console.keys = "\x0b";
      put_text("");
    }
    // With CTS still low nothing can have left the ring, so in the caller's case the "x" is
    // discarded together with the queued text.
    EXPECT_EQ(serial.tx.count, 0);
    EXPECT_EQ(output.line_counter, AbortRequested);
    EXPECT_EQ(output.type_ahead, "");
    EXPECT_EQ(call.input_line, "");
  }
}

TEST_F(OutputTest, EraseLineBlanksWhatTheCallerSees) {
  struct Case {
    bool graphics;
    int typed;  // characters on the line; -1 for the state right after new_line
    std::int16_t extra;
    std::string sent;
  };
  // Without colour the blanks number current_line's length plus extra, at most 255: 5 + 2 gives 7,
  // and 200 + 100 is cut to 255. After new_line the line holds "\n", so one blank is sent. With
  // colour the clear-to-end sequence replaces the blanks, whatever the length.
  const Case cases[] = {
      {false, -1, 0, "\r \r"},
      {false, 200, 100, "\r" + std::string(255, ' ') + "\r"},
      {false, 5, 2, "\r" + std::string(7, ' ') + "\r"},
      {false, 0, 0, "\r\r"},
      {true, 40, 0, "\r\x1b[K"},
  };
  for (const Case& c : cases) {
    reset_kit();
    call.exchange.bytes[ExDisplay] = '-';
    call.graphics = c.graphics;
    if (c.typed < 0) {
      new_line();
    } else {
      set_text(output.current_line, std::string(static_cast<std::size_t>(c.typed), 'x'));
    }
    memory_console.output.clear();
    erase_line(c.extra);
    // With colour only the start is compared, so further output may follow the clear sequence;
    // without colour the next check demands an exact match.
    EXPECT_TRUE(memory_console.output.starts_with(c.sent)) << c.typed << "+" << c.extra;
    if (!c.graphics) {
      EXPECT_EQ(memory_console.output, c.sent) << c.typed << "+" << c.extra;
    }
  }
}

TEST_F(OutputTest, PutSpacesSendsBlanksOrNothing) {
  put_spaces(0);
  EXPECT_EQ(memory_console.output, "");
  // 255 is the most a ShortString can hold, so this covers the longest run of blanks that fits in
  // one.
  put_spaces(255);
  EXPECT_EQ(memory_console.output, std::string(255, ' '));
}

}  // namespace

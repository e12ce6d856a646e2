// Key input and the line editor: get_key's sources in order and its immediate
// answers, the keyboard time-out's bells, the editing keys of edit_line, and
// the low-time warning.
#include "kit/console/key_input.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/console/output.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/util/clocks.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "tests/support/kit_test.h"

namespace {

constexpr std::int16_t LoginMinute = 14 * 60 + 5;  // the fixture's clock

// The local keyboard of the memory console; when its keys run out the call ends, so a
// test whose keys do not finish the input cannot hang.
struct Watch {
  std::int32_t start = 0;           // seconds_now when the wait began
  std::vector<std::int32_t> bells;  // seconds of the wait at which a BEL was shown
  std::int32_t key_at = -1;         // a 'q' is typed at this second of the wait
  long polls = 0;
};
Watch watch;

bool watch_write(std::string_view bytes) {
  for (char c : bytes)
    if (c == '\a') watch.bells.push_back(seconds_now() - watch.start);
  memory_console.output.append(bytes);
  return true;
}
bool watch_key_ready() {
  if (++watch.polls > 5'000'000) run.logoff = true;  // a broken wait fails instead of hanging
  if (watch.key_at >= 0 && seconds_now() - watch.start >= watch.key_at && memory_console.keys.empty()) {
    memory_console.keys = "q";
    watch.key_at = -1;
  }
  return !memory_console.keys.empty();
}
std::uint8_t watch_read_key() {
  auto k = static_cast<std::uint8_t>(memory_console.keys[0]);
  memory_console.keys.erase(0, 1);
  return k;
}
const ConsoleOps WatchConsole = memory_console_with(watch_write, watch_key_ready, watch_read_key);

// A typist: the next key of memory_console.keys is pressed only once the kit has waited
// since the last one, so keys never pile up in type_ahead during output. When the keys
// have run out the call ends, so a test whose keys do not finish the input cannot hang.
struct Typist {
  long waited = -1;
  bool pressed = false;
};
Typist typist;

bool typed_key_ready() {
  if (typist.pressed) return true;
  if (memory_clock_waited_ms() == typist.waited) return false;
  typist.waited = memory_clock_waited_ms();
  if (memory_console.keys.empty()) {
    run.logoff = true;
    return false;
  }
  typist.pressed = true;
  return true;
}
std::uint8_t typed_read_key() {
  typist.pressed = false;
  return watch_read_key();
}
const ConsoleOps TypedConsole = memory_console_with(watch_write, typed_key_ready, typed_read_key);

class KeyInputTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    fresh();
  }
  // A fresh kit with the local screen on, the alarm on and an hour left.
  void fresh(std::int16_t minutes_allowed = 60) {
    reset_kit();
    call.exchange.bytes[ExDisplay] = '-';
    call.exchange.bytes[ExCallerAlarm] = '-';
    set_record_word(call.exchange.bytes, ExLoginMinute, LoginMinute);
    set_record_word(call.exchange.bytes, ExMinutesAllowed, static_cast<std::uint16_t>(minutes_allowed));
    watch = Watch{};
  }
  // Runs edit_line on the typed keys after the prompt; the console output after the prompt.
  std::string edit(const std::string& keys, ShortString& buffer, std::int16_t max, bool echo = true,
                   const std::string& prompt = "? ") {
    put_text(prompt);
    typist = Typist{};
    typist.waited = memory_clock_waited_ms();
    set_console_ops(&TypedConsole);
    memory_console.output.clear();
    memory_console.keys = keys;
    edit_line(buffer, max, echo);
    return memory_console.output;
  }
};

TEST_F(KeyInputTest, LocalSourcesComeInOrderTypeAheadFileKeyboard) {
  set_text(output.type_ahead, "a");
  write_file("KEYS.TXT", "b");
  kit_text_assign(key_input.input_file, "KEYS.TXT");
  ASSERT_TRUE(kit_text_reset(key_input.input_file));
  key_input.input_from_file = true;
  memory_console.keys = "c";
  key_input.key_from_caller = true;

  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(get_key(), 'b');
  EXPECT_FALSE(key_input.key_from_caller);
  EXPECT_TRUE(key_input.input_from_file);
  EXPECT_EQ(get_key(), 'c');  // the file has ended: closed, then the keyboard
  EXPECT_FALSE(key_input.input_from_file);
  EXPECT_EQ(key_input.input_file.handle, -1);
}

TEST_F(KeyInputTest, ALocalKeyComesBeforeTheCallersAndKeyFromCallerTellsWhich) {
  open_memory_line();
  memory_line.to_door = "d";
  memory_console.keys = "c";
  EXPECT_EQ(get_key(), 'c');
  EXPECT_FALSE(key_input.key_from_caller);
  EXPECT_EQ(get_key(), 'd');
  EXPECT_TRUE(key_input.key_from_caller);
  EXPECT_EQ(serial.pause_char, 255);  // a Ctrl-S typed during the wait is a key
}

TEST_F(KeyInputTest, ImmediateAnswersOfTheWait) {
  struct Case {
    const char* what;
    std::string keys;
    bool logoff;
    std::int16_t line_counter;
    std::uint8_t key;
  };
  const Case cases[] = {
      {"call ended", "", true, 1, NoCarrierCode},
      {"output aborted", "", false, Aborted, 11},
      {"local 227", "\xE3", false, 1, 255},
      {"sysop key", std::string("\0\x3B", 2), false, 1, 255},
  };
  for (const Case& c : cases) {
    fresh();
    memory_console.keys = c.keys;
    run.logoff = c.logoff;
    output.line_counter = c.line_counter;
    EXPECT_EQ(get_key(), c.key) << c.what;
  }
}

TEST_F(KeyInputTest, LostCarrierGives227) {
  open_memory_line();
  memory_line.carrier = false;
  EXPECT_EQ(get_key(), NoCarrierCode);
}

// The wait wakes once a second for its checks, not more: a door at a prompt costs nothing.
TEST_F(KeyInputTest, KeyboardTimeOutRingsAtTheLastSecondsOfEachMinuteAndEndsTheCall) {
  call.host.keyboard_timeout = 3;
  set_console_ops(&WatchConsole);
  watch.start = seconds_now();
  const long waits = memory_clock_waits();
  EXPECT_EQ(get_key(), NoCarrierCode);
  EXPECT_EQ(watch.bells, (std::vector<std::int32_t>{115, 118, 122, 150, 175, 178}));
  EXPECT_EQ(seconds_now() - watch.start, 180);
  EXPECT_LE(memory_clock_waits() - waits, 2 * 180);
  EXPECT_TRUE(run.logoff);
  EXPECT_NE(memory_console.output.find("Keyboard Time Expired!"), std::string::npos);
}

TEST_F(KeyInputTest, TheTimeOutWaitsWhileTheSysopChats) {
  call.host.keyboard_timeout = 3;
  key_input.chat_active = true;
  set_console_ops(&WatchConsole);
  watch.start = seconds_now();
  watch.key_at = 400;
  EXPECT_EQ(get_key(), 'q');
  EXPECT_FALSE(run.logoff);
  EXPECT_TRUE(watch.bells.empty());
}

TEST_F(KeyInputTest, EditingKeys) {
  struct Case {
    const char* what;
    std::string keys;
    std::int16_t max;
    bool echo;
    std::string buffer;
    std::string shown;  // must appear in what was sent after the prompt
  };
  const std::string rubout = "\b \b";
  const Case cases[] = {
      {"plain", "abc\r", 25, true, "abc", "abc"},
      {"backspace", "abc\b\r", 25, true, "ab", "abc" + rubout},
      {"delete", "abc\x7f\r", 25, true, "ab", "abc" + rubout},
      {"backspace on empty", "\b\r", 25, true, "", ""},
      {"escape", "abc\x1b\r", 25, true, "", "abc" + rubout + rubout + rubout},
      {"tab from 0", "\t\r", 25, true, "    ", "    "},
      {"tab from 6", "abcdef\t\r", 25, true, "abcdef  ", "abcdef  "},
      {"tab at max 1", "\t\r", 1, true, " ", " "},
      {"full line", "abc\r", 2, true, "ab", "ab\a\x18\b \b"},
      {"control key", "a\x13\r", 25, true, "a", "a\x18\x18\x18\b\b\b   \b\b\b"},
      {"echo off", "abc\r", 20, false, "abc", "..."},
      {"filtered",
       "a\x80\xE0\xFF"
       "b\r",
       25, true, "ab", "ab"},
      {"high letters pass", "\xA9\xDF\r", 25, true, "\xA9\xDF", "\xA9\xDF"},
  };
  for (const Case& c : cases) {
    fresh();
    ShortString buffer;
    std::string out = edit(c.keys, buffer, c.max, c.echo);
    EXPECT_EQ(buffer, c.buffer) << c.what;
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.what << ": " << out;
    if (!c.echo) {
      EXPECT_EQ(out.find("abc"), std::string::npos) << c.what;
    }
    // The line holds what was sent: dots for a hidden answer, which is never kept.
    EXPECT_EQ(output.current_line, "? " + (c.echo ? c.buffer : std::string(c.buffer.size(), '.'))) << c.what;
  }
}

TEST_F(KeyInputTest, EnterOnAnEmptyBufferSendsNothing) {
  ShortString buffer;
  EXPECT_EQ(edit("\r", buffer, 25), "");
  EXPECT_EQ(buffer, "");
  EXPECT_EQ(output.line_counter, 1);
}

TEST_F(KeyInputTest, EditingStartsFromTheBuffersContentAndAcceptsAllWhenTheHostSays) {
  call.host.accept_all_chars = true;
  ShortString buffer = short_text("ab");
  std::string out = edit("\x80\r", buffer, 25);
  EXPECT_EQ(buffer, "ab\x80");
  EXPECT_TRUE(out.starts_with("ab"));
}

TEST_F(KeyInputTest, ALineReachingColumn80MovesToTheNextLine) {
  ShortString buffer;
  std::string out = edit("abc\r", buffer, 25, true, std::string(78, '>'));
  EXPECT_EQ(buffer, "abc");
  EXPECT_EQ(out, "a\r\nbc");
}

TEST_F(KeyInputTest, AnEndedCallKeepsWhatWasTypedALostCarrierGives227) {
  ShortString buffer;
  edit("ab", buffer, 25);  // the keys run out: the call ends
  EXPECT_EQ(buffer, "ab");
  EXPECT_TRUE(run.logoff);

  fresh();
  open_memory_line();
  put_text("? ");
  memory_console.keys = "ab";
  memory_line.carrier = false;
  set_text(buffer, "");
  edit_line(buffer, 25, true);
  EXPECT_EQ(buffer, "\xE3");
}

TEST_F(KeyInputTest, CtrlKShowsThePromptAndTheTypedTextAgain) {
  open_memory_line();
  ShortString buffer;
  std::string out = edit(
      "ab\x0b"
      "c\r",
      buffer, 25, true, "Name? ");
  EXPECT_EQ(buffer, "abc");
  EXPECT_NE(out.find("ab^K\r\n\rName? abc"), std::string::npos) << out;
  EXPECT_EQ(output.line_counter, 1);
}

TEST_F(KeyInputTest, LowTimeWarningInterruptsTheLineOncePerMinute) {
  struct Case {
    std::int16_t allowed;
    char mode;
    std::string warning;  // empty: no warning
  };
  const Case cases[] = {
      {3, '-', "Warning: Automatic disconnect in (3) minutes! \r\n\a"},
      {1, '-', "Warning: Automatic disconnect in (1) minute! \r\n\a"},
      {5, '-', ""},
      {3, 'K', ""},
  };
  for (const Case& c : cases) {
    fresh(c.allowed);
    run.mode_letter = c.mode;
    ShortString buffer;
    std::string out = edit("ab\r", buffer, 25, true, "Name? ");
    EXPECT_EQ(buffer, "ab") << c.allowed;
    if (c.warning.empty()) {
      EXPECT_EQ(out, "ab") << c.mode << c.allowed;
      continue;
    }
    // Erased with blanks (no colour), warned, and the prompt shown again once.
    std::string expected = "\r      \r" + c.warning + "\rName? ab";
    EXPECT_EQ(out, expected) << c.allowed;
  }
}

}  // namespace

namespace {

// The caller's bytes as they arrive over time: each chunk once the door's clock has waited its time.
struct TimedBytes {
  long at_ms;
  std::string bytes;
};
std::vector<TimedBytes> arrivals;
long arrivals_start = 0;

int timed_read(std::uint8_t* buffer, int max) {
  while (!arrivals.empty() && memory_clock_waited_ms() - arrivals_start >= arrivals.front().at_ms) {
    memory_line.to_door += arrivals.front().bytes;
    arrivals.erase(arrivals.begin());
  }
  return memory_line_ops()->read(buffer, max);
}

// The caller's bytes end an idle wait when they arrive, as the line's poll does.
void arrival_wait(int max_ms) {
  long wait = max_ms;
  if (!arrivals.empty())
    wait = std::clamp<long>(arrivals.front().at_ms - (memory_clock_waited_ms() - arrivals_start), 0, max_ms);
  memory_clock_ops()->idle_wait(static_cast<int>(wait));
}

// The caller's cursor and function keys are keys, never text: the left arrow takes back a
// character, the rest do nothing; a sequence split across reads is still one key; an ESC
// with nothing after it clears the line once the moment has passed; ESC and a letter are two keys.
TEST_F(KeyInputTest, CallersKeySequencesAreKeysNotText) {
  struct Case {
    const char* what;
    std::vector<TimedBytes> caller;
    std::string buffer;
  };
  const Case cases[] = {
      {"left arrow", {{0, "ab\x1b[Dc\r"}}, "ac"},
      {"left arrow, SS3", {{0, "ab\x1bODc\r"}}, "ac"},
      {"other keys do nothing",
       {{0, "ab\x1b[A\x1b[B\x1b[C\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[3~\x1b[2~\x1bOP\x1b[15~\x1b[1;2Pc\r"}},
       "abc"},
      {"split sequence", {{0, "ab\x1b"}, {20, "["}, {40, "Dc\r"}}, "ac"},
      {"lone escape", {{0, "ab\x1b"}, {1000, "c\r"}}, "c"},
      {"escape and a letter", {{0, "ab\x1bx\r"}}, "x"},
      {"half sequence given up", {{0, "ab\x1b["}, {1000, "c\r"}}, "[c"},
  };
  LineOps timed = *memory_line_ops();
  timed.read = timed_read;
  ClockOps waits_for_arrivals = *memory_clock_ops();
  waits_for_arrivals.idle_wait = arrival_wait;
  for (const Case& c : cases) {
    fresh();
    set_line_ops(&timed);
    set_clock_ops(&waits_for_arrivals);
    open_memory_line();
    set_console_ops(&WatchConsole);
    arrivals = c.caller;
    arrivals_start = memory_clock_waited_ms();
    ShortString buffer;
    edit_line(buffer, 25, true);
    EXPECT_EQ(buffer, c.buffer) << c.what;
    EXPECT_FALSE(run.logoff) << c.what;
  }
  set_line_ops(memory_line_ops());
  set_clock_ops(memory_clock_ops());
}

}  // namespace

// Reading the modem's replies and taking it off hook, with scripted modems on
// the in-memory line.
#include <string>

#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "platform/line.h"
#include "tests/comm/com_fixture.h"

namespace {

// Scripted modems: each sees what the door wrote and answers into to_door.
std::string modem_heard;
int commands_heard = 0;
const char* answer = "";  // the modem's answer to the off-hook command

// Collects bytes across writes until a carriage return, so a command split over several writes
// still matches. Only an exact ATH1 counts; an empty or different line is forgotten without an
// answer.
void modem_hears(std::string_view bytes) {
  for (char c : bytes) {
    if (c != '\r') {
      modem_heard += c;
      continue;
    }
    if (modem_heard == "ATH1") {
      ++commands_heard;
      // The answer joins whatever the line already holds for the door, so the door meets it on a
      // later read, after any earlier bytes.
      memory_line.to_door += answer;
    }
    modem_heard.clear();
  }
}

class ModemTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ready_port();
  }

  // A port in direct mode after the caller has gone, with the off-hook command configured.
  void ready_port() {
    open_port(true);
    savestr(call.host.offhook_command, "ATH1");
    // Without carrier, take_off_hook has no connection to break first, so the tests that keep this
    // setting expect no DTR drop.
    memory_line.carrier = false;  // the caller has gone
  }

  // A fresh kit whose scripted modem answers `reply` to each off-hook command.
  void scripted_modem(const char* reply) {
    reset_kit();
    ready_port();
    memory_line.on_write = modem_hears;
    // These globals belong to the test file and outlive a case, so reset_kit does not clear them.
    // Half a command left here would spoil the match of the next one.
    modem_heard.clear();
    commands_heard = 0;
    answer = reply;
  }
};

struct ReplyCase {
  const char* name;
  std::string from_modem;
  const char* reply;
  long least_ms;  // time waited at least
};

TEST_F(ModemTest, ReplyIsOneLineOrAQuestionMarkAfterFiveQuietSeconds) {
  // A reply needs its line feed: "OK\r" alone runs into the five-second limit and gives the
  // question mark, just as silence does.
  const ReplyCase cases[] = {
      {"OK", "OK\r\n", "OK", 0},
      {"blank lines first", "\r\n\r\nCONNECT 2400\r\n", "CONNECT 2400", 0},
      {"control and high bytes dropped", "O\x07K\xB0\r\n", "OK", 0},
      {"numeric result code ignored", "0\r\n", "?", 5000},
      {"nothing", "", "?", 5000},
      {"no line feed yet", "OK\r", "?", 5000},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_kit();
    open_port(true);
    memory_line.to_door = c.from_modem;
    modem_reply();
    EXPECT_EQ(text_of(call.input_line), c.reply);
    EXPECT_GE(memory_clock_waited_ms(), c.least_ms);
    // The 1100 ms of slack keeps the two outcomes apart: an immediate reply must take under 1.1
    // seconds, a timeout between 5 and 6.1 seconds.
    EXPECT_LT(memory_clock_waited_ms(), c.least_ms + 1100);
  }
}

TEST_F(ModemTest, ReplyEndsAtMidnight) {
  // Two seconds before midnight, so a wait that ends with the day takes about 2000 ms and stays
  // under the 3000 checked below, while the usual five seconds would not.
  memory_clock_set(LocalTime{1991, 11, 28, 23, 59, 58, 0});
  modem_reply();
  EXPECT_EQ(text_of(call.input_line), "?");
  EXPECT_LT(memory_clock_waited_ms(), 3000);
}

struct OffHookCase {
  const char* name;
  const char* answer;
  int commands;
  const char* screen;  // what the local screen shows
};

TEST_F(ModemTest, TakeOffHook) {
  // Silence and refusal differ: no answer ends the sequence after one command, while ERROR has the
  // command repeated up to six times, each reply being added to the screen line.
  const OffHookCase cases[] = {
      {"answers OK at once", "OK\r\n", 1, "Going Off-Hook ...OK \r\n"},
      {"echoes the command first", "ATH1\r\r\nOK\r\n", 1, "Going Off-Hook ...OK \r\n"},
      {"never answers", "", 1, "Going Off-Hook ...? \r\n"},
      {"answers ERROR: six attempts", "ERROR\r\n", 6,
       "Going Off-Hook ...ERROR ERROR ERROR ERROR ERROR ERROR \r\n"},
  };
  for (const OffHookCase& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_modem(c.answer);
    take_off_hook();
    EXPECT_EQ(commands_heard, c.commands);
    EXPECT_EQ(memory_console.output, c.screen);
    EXPECT_TRUE(memory_line.dtr);
    EXPECT_EQ(memory_line.dtr_drops, 0);
  }
}

TEST_F(ModemTest, StillConnectedModemHasDtrDroppedBeforeTheCommand) {
  // Overrides the lost carrier from SetUp. The modem still holds a call, so DTR must fall once and
  // be up again at the end.
  memory_line.carrier = true;
  memory_line.on_write = modem_hears;
  answer = "OK\r\n";
  commands_heard = 0;
  take_off_hook();
  EXPECT_EQ(memory_line.dtr_drops, 1);
  EXPECT_TRUE(memory_line.dtr);
  EXPECT_EQ(commands_heard, 1);
}

TEST_F(ModemTest, EarlierChatterIsSwallowedBeforeTheCommand) {
  // If this old line were still waiting when the command went out, it would be taken as the reply
  // and shown in place of OK.
  memory_line.to_door = "NO CARRIER\r\n";
  memory_line.on_write = modem_hears;
  answer = "OK\r\n";
  take_off_hook();
  EXPECT_EQ(memory_console.output, "Going Off-Hook ...OK \r\n");
  // The carriage return in front ends anything half typed at the modem, so ATH1 starts on a fresh
  // line.
  EXPECT_EQ(memory_line.from_door, "\rATH1\r");
}

// A modem that never falls quiet: one more line every second of the door's
// waiting (before the command, and once it has heard the command), for at most
// `chatter_left` lines.
const char* chatter_before = "";
const char* chatter_after = "";
int chatter_left = 0;
long next_line_at = 0;  // waited milliseconds

// Stands in for the line's read and adds a due line before delegating, so the same call can
// already return it. The next line is due 1000 ms after this one was added, and an empty text
// keeps that phase silent.
int chatty_read(std::uint8_t* buffer, int max) {
  const char* line = commands_heard > 0 ? chatter_after : chatter_before;
  if (memory_clock_waited_ms() >= next_line_at && *line != 0 && chatter_left > 0) {
    --chatter_left;
    memory_line.to_door += line;
    next_line_at = memory_clock_waited_ms() + 1000;
  }
  return memory_line_ops()->read(buffer, max);
}

TEST_F(ModemTest, ModemThatNeverFallsQuietStillEndsTheSequence) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
    const char* answer;
    int commands;
    const char* screen;
  } cases[] = {
      {"rings before the command", "RING\r\n", "", "OK\r\n", 1, "Going Off-Hook ...OK \r\n"},
      {"echoes the command for ever", "", "ATH1\r\n", "", 6,
       "Going Off-Hook ...ATH1 ATH1 ATH1 ATH1 ATH1 ATH1 \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_modem(c.answer);
    chatter_before = c.before;
    chatter_after = c.after;
    // More than can be used: at one line a second, the 15-minute bound below allows about 900, so
    // the chatter cannot run dry and end the wait by itself.
    chatter_left = 100000;
    next_line_at = 0;
    // A copy of the memory line's table with only read replaced. It is local to this pass of the
    // loop, so the normal table is put back before it goes out of scope.
    LineOps chatty = *memory_line_ops();
    chatty.read = chatty_read;
    set_line_ops(&chatty);
    take_off_hook();
    set_line_ops(memory_line_ops());
    EXPECT_LT(memory_clock_waited_ms(), 15 * 60 * 1000) << "the door waited for the modem to fall quiet";
    EXPECT_EQ(commands_heard, c.commands);
    EXPECT_EQ(memory_console.output, c.screen);
  }
}

TEST_F(ModemTest, NothingWithoutAModem) {
  const struct {
    const char* name;
    bool local;
    int port;
    bool stream;
  } cases[] = {{"local call", true, 1, false}, {"no port", false, 5, false}, {"a socket", false, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_kit();
    memory_line.stream = c.stream;
    open_port(true, c.port);
    // Set after opening, because com_open with this flag set already clears the port number; here
    // the flag itself has to stop the command.
    run.local_connect = c.local;
    take_off_hook();
    EXPECT_EQ(memory_console.output, "");
    EXPECT_EQ(memory_line.from_door, "");
    // No time may pass either, which shows that no reply was waited for.
    EXPECT_EQ(memory_clock_waited_ms(), 0);
  }
}

}  // namespace

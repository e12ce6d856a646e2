// The door's flow: the control file, the guest test, the arrival line, the
// offer loop's ways out, the guest's time credit and the goodbye countdown.
#include "door/door_flow.h"

#include <algorithm>
#include <string>

#include "door/door_state.h"
#include "kit/console/output.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/startup/startup.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "tests/door/call_fixture.h"

namespace {

class DoorVisit : public CallTest {
 protected:
  // Runs door_main on a local call with the keys typed at the local keyboard; the door must end with 0.
  void visit(std::string_view keys, const char* output_pattern = "") {
    lay_out_and_init({"LOCAL"});
    std::string typed(keys);
    EXPECT_EXIT(
        {
          use_echo_console(typed);
          door_main();
        },
        testing::ExitedWithCode(0), output_pattern);
  }
  bool logged(std::string_view text) {
    return caller_log().find(fixture::kit_log_line(text)) != std::string::npos;
  }
};

TEST_F(DoorVisit, DecliningReturnsToTheHost) {
  visit("N\r", "Do you want to download ZELVAN.ZIP\\? \\(Enter=yes\\)");
  EXPECT_TRUE(logged("SYSOP into The Zelvan at 14:05")) << caller_log();
}

TEST_F(DoorVisit, ShowsTheWelcomeAndOfferDisplays) {
  system.welcome = "Welcome, @FIRST@.\r\n";
  system.offer = "Take the file.\r\n";
  visit("N\r", "Welcome, SYSOP\\..*Take the file\\..*Do you want to download");
}

TEST_F(DoorVisit, GuestTest) {
  struct Case {
    const char* guest_name;
    const char* record_name;
    bool guest;
    const char* logged_as;
  };
  const Case cases[] = {
      {"NUL", "SYSOP", false, "SYSOP"},
      {"nul", "nul", false, "NUL"},  // upper-cased first, so lower-case nul disables the account too
      {"sysop", "SYSOP", true, "TYPED NAME "},
      {"SYSOP", "sysop", false, "SYSOP"},  // the record is compared as stored
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXY", true, "TYPED NAME "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guest_name);
    sys_dir.remove(fixture::files::caller_log);
    system.control.guest_name = c.guest_name;
    system.users[0].name = c.record_name;
    visit(c.guest ? "  typed name \rsomewhere\rN\r" : "N\r",
          c.guest
              ? "What are your REAL First & Last Names\\?.*Where are you calling from\\?.*Thanks for calling"
              : "");
    EXPECT_TRUE(logged(std::string(c.logged_as) + " into The Zelvan at 14:05")) << caller_log();
  }
}

TEST_F(DoorVisit, AcceptingRunsTheProtocolMenuAndTheEstimate) {
  visit("\rQ\rz\rA\r\rN\r", "Protocol Choice\\?.*Protocol Choice\\?.*Protocol Type:  ZModem.*\\(A\\)bort Download");
  EXPECT_TRUE(logged("Estimated Transfer Time: 0.55 minutes")) << caller_log();
}

TEST_F(DoorVisit, GuestChoosingNoProtocolIsThankedAndLoggedOff) {
  system.control.guest_name = "SYSOP";
  visit("guest\rtown\rY\rN\r", "Protocol Choice\\?.*Thanks for calling ZELVAN TEST BBS");
  EXPECT_FALSE(logged("Estimated Transfer Time"));
}

TEST_F(DoorVisit, MissingControlFileIsARuntimeError) {
  system.write_to(sys_dir);
  sys_dir.remove(fixture::files::control);
  lay_out_and_init({"LOCAL"});
  sys_dir.remove(fixture::files::control);
  EXPECT_EXIT(door_main(), testing::ExitedWithCode(99), "");
  EXPECT_NE(sys_dir.read(fixture::files::error_log).find(" Runtime error: 2 PC="), std::string::npos)
      << sys_dir.read(fixture::files::error_log);
}

// A blank or a tab inside the offered file's name or its folder would split the command tail: the door
// refuses it at start-up, naming the setting; trailing blanks are no part of the name.
TEST_F(DoorVisit, ABlankInTheOfferedNameIsRefusedAtStartUp) {
  struct Case {
    const char* offer_file;
    const char* download_dir;
    const char* message;  // "" when the door runs
  };
  const Case cases[] = {
      {"MY FILE.ZIP", "C:\\FILES",
       " Error: A blank or a tab in control file line 2 (the offered file): MY FILE.ZIP"},
      {"ZELVAN.ZIP", "C:\\MY\tFILES",
       " Error: A blank or a tab in control file line 3 (its folder): C:\\MY\tFILES"},
      {"ZELVAN.ZIP  ", "C:\\FILES ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offer_file);
    sys_dir.remove(fixture::files::error_log);
    system.control.offer_file = c.offer_file;
    system.control.download_dir = c.download_dir;
    if (c.message[0] == '\0') {
      visit("N\r");
      continue;
    }
    lay_out_and_init({"LOCAL"});
    EXPECT_EXIT(door_main(), testing::ExitedWithCode(99), "");
    EXPECT_NE(sys_dir.read(fixture::files::error_log).find(std::string(c.message) + "\r\n"),
              std::string::npos)
        << sys_dir.read(fixture::files::error_log);
  }
}

class DoorParts : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    lay_out_and_init({"LOCAL"});
    kit_start();
  }
  int count_dots() {
    const std::string& out = memory_console.output;
    auto from = out.find("to cancel.");
    return from == std::string::npos ? -1
                                     : static_cast<int>(std::count(out.begin() + from, out.end(), '.')) - 1;
  }
};

// A clock for the countdown: time passes only in idle waits, and the sysop's keys arrive during
// the first wait, as they would while the door sits in its 990 ms delay.
std::string keys_during_wait;
long countdown_ms = 0;
LocalTime countdown_now() {
  long ms = countdown_ms;
  return LocalTime{1991,
                   11,
                   28,
                   14,
                   5 + static_cast<int>(ms / 60000),
                   static_cast<int>(ms / 1000 % 60),
                   static_cast<int>(ms / 10 % 100)};
}
void countdown_wait(int max_ms) {
  countdown_ms += max_ms;
  memory_console.keys += keys_during_wait;
  keys_during_wait.clear();
}
const ClockOps CountdownClock{countdown_now, countdown_wait, countdown_wait};

TEST_F(DoorParts, GoodbyeCountdown) {
  struct Case {
    const char* keys;
    std::int16_t line_counter;
    int dots;
    bool offer_again;
  };
  const Case cases[] = {
      {"", 0, 11, false},    // runs out: the caller is disconnected
      {"h", 0, 1, false},    // hang up now
      {"\x0b", 0, 1, true},  // Ctrl-K: back to the offer
      {"x", 0, 11, false},   // any other key is used up; the countdown ends by itself
      {"", 1000, 0, false},  // output stopped: no dots, no wait
  };
  set_clock_ops(&CountdownClock);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    memory_console.output.clear();
    keys_during_wait = c.keys;
    countdown_ms = 0;
    output.line_counter = c.line_counter;
    door.offer_again = !c.offer_again;
    goodbye_countdown();
    EXPECT_NE(memory_console.output.find("Goodbye in 10 seconds.  (H)angup now or (Ctrl-K) to cancel."),
              std::string::npos);
    EXPECT_EQ(count_dots(), c.dots);
    EXPECT_EQ(door.offer_again, c.offer_again);
    EXPECT_GE(countdown_ms, c.dots * 990L);
    EXPECT_LT(countdown_ms, (c.dots + 1) * 990L);
    if (c.line_counter == 0) {
      EXPECT_TRUE(memory_console.keys.empty());
    }
  }
}

TEST_F(DoorParts, GuestTimeCreditIncludingAcrossMidnight) {
  struct Case {
    std::int32_t start_seconds;
    LocalTime now;
    bool guest;
    int credited;
  };
  const Case cases[] = {
      {50000, {1991, 11, 28, 14, 5, 0, 0}, true, 11},  // 700 seconds
      {86390, {1991, 11, 29, 0, 0, 50, 0}, true, 1},   // 60 seconds across midnight
      {50000, {1991, 11, 28, 14, 5, 0, 0}, false, 0},  // a caller from the user file pays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_seconds);
    set_record_word(call.exchange.bytes, ExCreditMinutes, 0);
    memory_clock_set(c.now);
    door.door_start_seconds = c.start_seconds;
    door.name_from_host = !c.guest;
    credit_door_time();
    EXPECT_EQ(static_cast<std::int16_t>(record_word(call.exchange.bytes, ExCreditMinutes)), c.credited);
  }
}

TEST_F(DoorParts, NameFromTheUserRecord) {
  set_record_text(call.user.bytes, UsName, 25, "JOHN DOE");
  set_record_text(call.user.bytes, UsCity, 24, "SPRINGFIELD, IL");
  take_name_from_user_record();
  EXPECT_EQ(text_of(door.real_name), "JOHN DOE");
  EXPECT_EQ(text_of(door.city), "SPRINGFIELD, IL");
  EXPECT_TRUE(door.name_from_host);
}

}  // namespace

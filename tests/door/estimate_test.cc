// The transfer estimate: the minutes, the blocks, the connection speed, the
// summary and the refusal before the scheduled event.
#include "door/estimate.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/door_state.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/startup/startup.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"
#include "platform/memory/memory_console.h"
#include "tests/door/call_fixture.h"

namespace {

// The width of 5 pads short numbers on the left, so "0.00" arrives with a blank that trim_left
// removes. It is only a minimum: 1562.50 comes through whole.
std::string minutes_text(double minutes) {
  ShortString t = real_to_text(minutes, 5, 2);
  trim_left(t);
  return std::string(text_of(t));
}

TEST(Estimate, MinutesAndBlocksOfTheWorkedExamples) {
  struct Case {
    std::int32_t bytes;
    std::int32_t speed;
    char letter;
    const char* minutes;
    std::int32_t blocks;
  };
  // The X rows fit 192 bytes a second at 2400 bps: 60000 / 192 = 312.5 seconds, or 5.21 minutes.
  // Blocks are whole ones only, the remainder dropped: 60000 / 128 = 468.75 gives 468, and 60000 /
  // 1024 gives 58.
  const Case cases[] = {
      {60000, 2400, 'X', "5.21", 468}, {60000, 2400, 'Z', "4.39", 58},
      {60000, 2400, 'Y', "4.63", 58},  {0, 2400, 'X', "0.00", 0},
      {60000, 19200, 'O', "0.61", 58}, {9000000, 1200, 'X', "1562.50", 70312},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + std::to_string(c.bytes));
    const Protocol* p = find_protocol(c.letter);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(minutes_text(transfer_minutes(c.bytes, c.speed, *p)), c.minutes);
    EXPECT_EQ(c.bytes / p->block_size, c.blocks);
  }
  // N is the menu's way out and has no protocol entry. The lookup is case-sensitive, so callers
  // must upper-case the letter first and check for null.
  EXPECT_EQ(find_protocol('N'), nullptr);
  EXPECT_EQ(find_protocol('z'), nullptr);
  EXPECT_EQ(find_protocol('F')->name, "1K-XModem /G");
}

TEST(Estimate, ConnectSpeedFromItsDigits) {
  // Digits are gathered wherever they stand and everything else is skipped, so "14K4 " reads as
  // 144. A field without digits counts as 19200.
  const std::pair<const char*, std::int32_t> cases[] = {{"Local", 19200}, {"2400 ", 2400},  {" 2400", 2400},
                                                        {"14K4 ", 144},   {"     ", 19200}, {"38400", 38400}};
  for (auto [field, speed] : cases) {
    SCOPED_TRACE(field);
    set_record_text(call.exchange.bytes, ExConnectSpeed, 5, field);
    EXPECT_EQ(connect_speed_bps(), speed);
  }
}

class EstimateCall : public CallTest {
 protected:
  // A local call whose connection the test then sets to 2400 bps, with an event at `event`.
  void start(const char* event = nullptr) {
    // The event must be in host_config before lay_out_and_init, which writes the system to disk
    // and then starts the kit from it.
    if (event != nullptr) {
      system.host_config[112] = "-1";
      system.host_config[113] = event;
      system.host_config[114] = "0";
    }
    lay_out_and_init({"LOCAL"});
    kit_start();
    // door_main does not run here, so the fields that estimate_transfer reads are filled by hand.
    set_text(door.download_dir, "C:\\FILES");
    set_text(door.offer_file, "ZELVAN.ZIP");
    // Without this the local call would be estimated at 19200 bps, and the minutes expected below
    // would not hold.
    set_record_text(call.exchange.bytes, ExConnectSpeed, 5, "2400 ");
  }
};

TEST_F(EstimateCall, ShowsTheSummaryAndLogsTheEstimate) {
  start();
  estimate_transfer('X');
  EXPECT_EQ(door.file_size, 60000);
  const std::string& out = memory_console.output;
  for (const char* line :
       {"Checking file transfer request.  Please wait...", "Download Time:  5.21 minutes (approximate) FREE",
        "Download Size:  60000 bytes (468 blocks)", "Total Will Be:  60000 bytes",
        "Protocol Type:  XModem CRC", "File Selected:  ZELVAN.ZIP"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_NE(caller_log().find(fixture::kit_log_line("Estimated Transfer Time: 5.21 minutes")),
            std::string::npos)
      << caller_log();
}

TEST_F(EstimateCall, EqualMinutesStillFitBeforeTheEvent) {
  // 57600 bytes / 192 a second = 300 seconds, exactly the time from the test clock's 14:05 to the
  // event at 14:10.
  system.offered_file = std::string(57600, 'z');  // exactly 5.00 minutes with X at 2400 bps
  start("14:10");
  estimate_transfer('X');
  EXPECT_EQ(door.file_size, 57600);
  EXPECT_NE(memory_console.output.find("Download Time:  5.00 minutes"), std::string::npos)
      << memory_console.output;
}

TEST_F(EstimateCall, TooLittleTimeBeforeTheEventEndsTheVisit) {
  // One byte more takes 300.005 seconds. That still prints as 5.00, so the refusal must compare
  // the unrounded minutes.
  system.offered_file = std::string(57601, 'z');
  start("14:10");
  EXPECT_EXIT(
      {
        use_echo_console();
        estimate_transfer('X');
      },
      testing::ExitedWithCode(0),
      "Sorry, Insufficient Time before nightly event to Transfer File!.*"
      "Please call back at a later time to complete your transfer");
}

TEST_F(EstimateCall, GuestRefusedBeforeTheEventIsThankedAndLoggedOff) {
  // The event falls on the clock's own minute, so no time is left and even the fastest protocol is
  // refused.
  start("14:05");
  door.name_from_host = false;
  EXPECT_EXIT(
      {
        use_echo_console();
        estimate_transfer('Z');
      },
      testing::ExitedWithCode(0), "Insufficient Time.*Thanks for calling ZELVAN TEST BBS");
}

// A file of 600 MiB at 2400 bps takes about 46,000 minutes: every digit of its size and blocks is shown,
// and with no event configured nothing refuses it for an event.
TEST_F(EstimateCall, ABigFileIsShownWholeAndNeedsNoEvent) {
  start();
  // Resized only after start(), which lays the file out at its standard size.
  std::filesystem::resize_file(sys_dir.path("FILES/ZELVAN.ZIP"), 629145600);
  // A refusal would end the program with code 0: only the summary's way on reaches code 7.
  EXPECT_EXIT(
      {
        use_echo_console();
        estimate_transfer('Z');
        std::_Exit(door.file_size == 629145600 ? 7 : 8);
      },
      testing::ExitedWithCode(7),
      "Download Time:  45990.18 minutes \\(approximate\\) FREE.*"
      "Download Size:  629145600 bytes \\(614400 blocks\\).*"
      "Total Will Be:  629145600 bytes");
}

TEST_F(EstimateCall, MissingOfferedFileIsARuntimeError) {
  start();
  set_text(door.offer_file, "GONE.ZIP");
  EXPECT_EXIT(estimate_transfer('X'), testing::ExitedWithCode(99), "");
  // The child's memory is gone after the exit, but the error log it wrote remains on disk.
  std::string err = sys_dir.read("WORK/$door.err");
  EXPECT_NE(err.find(" Runtime error: 2 PC="), std::string::npos) << err;
}

}  // namespace

// The return to the host: the logoff bookkeeping, the Off line, the event
// hand-over, the host's exit request and what is written back.
#include "kit/startup/shutdown.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "tests/door/call_fixture.h"

namespace {

// Sets up a call that process_logoff can end without kit_start having run: the fields it works
// from are written straight into the exchange and user records, and each test then changes just
// the ones it is about.
class Logoff : public CallTest {
 protected:
  // A modem caller, JOHN DOE, who logged in at `login` minutes and leaves at hour:minute.
  void SetUp() override {
    CallTest::SetUp();
    lay_out_and_init();
    savestr(caller_log_state.caller_log_path, "C:\\PCB\\CALLER");
    set_text(call.full_name, "JOHN DOE");
    set_record_text(call.exchange.bytes, ExLoginTime, 5, "23:50");
    // Must agree with the text above: 23 * 60 + 50 = 1430.
    set_record_word(call.exchange.bytes, ExLoginMinute, 1430);
    for (int field : {ExCreditMinutes, ExAddedMinutes, ExPriorMinutes})
      set_record_word(call.exchange.bytes, field, 0);
    set_record_word(call.exchange.bytes, ExMinutesAllowed, 60);
    // The same date as the clock set below, so the 30 minutes already used count as today's and
    // are added to.
    set_record_text(call.user.bytes, UsLastDateOn, 6, "911129");
    set_record_word(call.user.bytes, UsMinutesToday, 30);
    // Ten minutes past midnight, 20 minutes after the login on the evening before.
    memory_clock_set(LocalTime{1991, 11, 29, 0, 10, 0, 0});
  }
  // The word is read as signed, so a count below zero would show as negative and not as a number
  // near 65535.
  int minutes_today() { return static_cast<std::int16_t>(record_word(call.user.bytes, UsMinutesToday)); }
};

// From 23:50 to 00:10 is 20 minutes, and the log shows 21 because one is added. Of these, the 10
// since midnight and the added one belong to the new day, so the record goes from 30 to 41.
TEST_F(Logoff, MinutesAcrossMidnightCountOnlyTodayTowardTheDay) {
  process_logoff();
  EXPECT_EQ(minutes_today(), 30 + 11);
  EXPECT_EQ(record_text(call.user.bytes, UsLastTimeOn, 5), "23:50");
  EXPECT_EQ(run.exit_state, -85);
  std::string log = caller_log();
  EXPECT_NE(log.find(fixture::kit_log_line("Minutes Used: 21")), std::string::npos) << log;
  EXPECT_NE(log.find(fixture::caller_log_line("11-29-91 (00:10)  JOHN DOE Off Abnormally") +
                     fixture::asterisk_line()),
            std::string::npos)
      << log;
}

// The stored date is the day before, so the 30 minutes on record are dropped and the count starts
// from zero. The 4 credited minutes are then taken off the 11 used today, which leaves 7.
TEST_F(Logoff, NewDayStartsAtZeroAndCreditsAreNotCharged) {
  set_record_text(call.user.bytes, UsLastDateOn, 6, "911128");
  set_record_word(call.exchange.bytes, ExCreditMinutes, 4);
  process_logoff();
  EXPECT_EQ(record_text(call.user.bytes, UsLastDateOn, 6), "911129");
  EXPECT_EQ(minutes_today(), 11 - 4);
}

TEST_F(Logoff, OffLineWordFollowsTheModeLetter) {
  const std::pair<char, const char*> cases[] = {
      {'G', "Automatically"}, {'-', "Abnormally"}, {'N', "Abnormally"}};
  for (auto [mode, word] : cases) {
    SCOPED_TRACE(mode);
    // The log is removed for each case, since the line of an earlier one would otherwise satisfy
    // the search.
    sys_dir.remove(fixture::files::caller_log);
    run.mode_letter = mode;
    report_minutes_used(3);
    EXPECT_NE(caller_log().find(std::string("JOHN DOE Off ") + word), std::string::npos) << caller_log();
  }
}

TEST_F(Logoff, DueEventMovesEventSysToEventBat) {
  call.host.event_active = true;
  // Equal to the clock, which is enough for the event to be due; the next test sets it one minute
  // later and nothing is moved.
  set_text(call.host.event_time, "00:10");
  sys_dir.write("PCB/EVENT.SYS", "echo nightly\r\n");
  process_logoff();
  EXPECT_TRUE(run.event_ran);
  EXPECT_FALSE(sys_dir.exists("PCB/EVENT.SYS"));
  EXPECT_EQ(sys_dir.read("PCB/EVENT.BAT"), "echo nightly\r\n");
  EXPECT_NE(
      caller_log().find(fixture::kit_log_line("Scheduled Event ran at 00:10") + fixture::asterisk_line()),
      std::string::npos)
      << caller_log();
}

TEST_F(Logoff, EventNotDueLeavesEventSys) {
  call.host.event_active = true;
  set_text(call.host.event_time, "00:11");
  sys_dir.write("PCB/EVENT.SYS", "echo nightly\r\n");
  process_logoff();
  EXPECT_FALSE(run.event_ran);
  EXPECT_TRUE(sys_dir.exists("PCB/EVENT.SYS"));
}

// Only an 'X' already in the record makes the ENDPCB file. The exit switch turns a blank into 'X'
// for the host to find but makes no file in the same logoff, and it does not overwrite another
// request such as 'N'.
TEST_F(Logoff, HostExitRequest) {
  struct Case {
    char sysop_next;
    bool exit_after_call;
    char after;
    bool endpcb;
  };
  const Case cases[] = {
      {'X', false, 'X', true}, {' ', true, 'X', false}, {'N', true, 'N', false}, {' ', false, ' ', false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.sysop_next) + (c.exit_after_call ? " exit switch" : ""));
    // Each case logs off again on the same records, so the file left by the first one has to go.
    sys_dir.remove("PCB/ENDPCB");
    call.exchange.bytes[ExSysopNext] = static_cast<std::uint8_t>(c.sysop_next);
    call.host.exit_after_call = c.exit_after_call;
    process_logoff();
    EXPECT_EQ(call.exchange.bytes[ExSysopNext], c.after);
    EXPECT_EQ(sys_dir.exists("PCB/ENDPCB"), c.endpcb);
  }
}

// The console output builds up over both logoffs, so Q has to come first: after the G the text
// would be there in either case.
TEST_F(Logoff, QuickLogoffSkipsTheGoodbyeScreen) {
  sys_dir.write("PCB/GOODBYE", ";Thanks for the visit\r\n");
  savestr(call.host.goodbye_display, "C:\\PCB\\GOODBYE");
  set_text(call.input_line, "Q");
  process_logoff();
  EXPECT_EQ(memory_console.output.find("Thanks for the visit"), std::string::npos);
  set_text(call.input_line, "G");
  process_logoff();
  EXPECT_NE(memory_console.output.find("Thanks for the visit"), std::string::npos) << memory_console.output;
}

using ReturnToHost = CallTest;

// No PCBOARD.SYS is laid out, so finding one afterwards would mean that the local call had written
// it. The changed count is set before the exit check, whose child process starts with a copy of
// this memory and writes the record to the shared disk.
TEST_F(ReturnToHost, LocalCallWritesTheUserRecordButNotPcboardSys) {
  system.write_exchange = false;
  lay_out_and_init({"LOCAL"});
  kit_start();
  run.logoff = true;
  set_record_word(call.user.bytes, UsTimesOn, 4321);
  EXPECT_EXIT(return_to_host(false), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(sys_dir.exists(fixture::files::exchange));
  std::string users = sys_dir.read(fixture::files::users);
  // Stops here if the file is too short for the read below. The local caller is user record 1, the
  // first in the file, so the field offset is also the file offset.
  ASSERT_GE(users.size(), 400u);
  EXPECT_EQ(fixture::read_le16(users, UsTimesOn), 4321);
  EXPECT_EQ(caller_log().find("Minutes Used"), std::string::npos);
}

// Without run.logoff the caller is only going back to the host, so the call is not booked as
// ended: the log gets no minutes line, and the size and the first 100 bytes of the record stay as
// they were.
TEST_F(ReturnToHost, CallerBackToTheHostKeepsPcboardSys) {
  lay_out_and_init();
  kit_start();
  std::string before = sys_dir.read(fixture::files::exchange);
  EXPECT_EXIT(return_to_host(false), testing::ExitedWithCode(0), "");
  std::string after = sys_dir.read(fixture::files::exchange);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 100), before.substr(0, 100));
  EXPECT_EQ(caller_log().find("Minutes Used"), std::string::npos);
}

TEST_F(ReturnToHost, EndingCallBlanksPcboardSysAndLogsOff) {
  lay_out_and_init();
  kit_start();
  run.logoff = true;
  EXPECT_EXIT(return_to_host(false), testing::ExitedWithCode(0), "");
  std::string after = sys_dir.read(fixture::files::exchange);
  ASSERT_GE(after.size(), 128u);
  // Bytes 9 to 127 are blanked, 9 + 119 = 128; the first nine are not checked here.
  EXPECT_EQ(after.substr(9, 119), std::string(119, ' '));
  EXPECT_NE(caller_log().find("Minutes Used: "), std::string::npos) << caller_log();
}

// A full disk at each write of the end of a call (the disk given more and more room, 8 bytes at a time,
// until the call can end): the call ends normally or through the fatal path, the caller log holds
// whole 64-byte lines only, and PCBOARD.SYS and the user file are the old bytes or the new ones.
TEST_F(ReturnToHost, AFullDiskAtEachWriteLeavesEveryFileWhole) {
  lay_out_and_init();
  kit_start();
  run.logoff = true;
  const std::string exchange_before = sys_dir.read(fixture::files::exchange);
  const std::string users_before = sys_dir.read(fixture::files::users);
  const std::string log_before = caller_log();
  std::string exchange_after;
  int room = 0;
  for (; room <= 4096; room += 8) {
    SCOPED_TRACE(room);
    // An earlier attempt may have added log lines before it ran out of room, so both files are put
    // back before each one.
    sys_dir.write(fixture::files::exchange, exchange_before);
    sys_dir.write(fixture::files::caller_log, log_before);
    // Each attempt runs in its own process: the planned fault and the exit end with the child, and
    // the parent keeps the state it had just after kit_start for the next attempt.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      fault_disk_space(room);
      // The child has to exit inside this call; if it came back, it would go on into the parent's
      // checks.
      return_to_host(false);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // Death by a signal is a failure as well, and the exit code means something only after a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 99) << code;
    const std::string log = caller_log();
    EXPECT_EQ(0u, log.size() % 64) << log;
    // What the log held before must still be its beginning, so new lines may only be added at the
    // end.
    EXPECT_EQ(log_before, log.substr(0, log_before.size()));
    const std::string exchange = sys_dir.read(fixture::files::exchange);
    EXPECT_EQ(exchange_before.size(), exchange.size());
    EXPECT_EQ(users_before.size(), sys_dir.read(fixture::files::users).size());
    // The first amount of room that lets the call end normally finishes the loop, and its record
    // is kept for the last check.
    if (code == 0) {
      exchange_after = exchange;
      break;
    }
    EXPECT_EQ(exchange_before, exchange);  // a call that ended in the fatal path writes nothing back
  }
  // If no attempt succeeds, the loop leaves room at 4104 and this fails. The check below makes
  // sure that at least the attempt with no room at all took the fatal path.
  EXPECT_LT(room, 4096) << "the end of the call never found room enough";
  EXPECT_GT(room, 0);
  EXPECT_NE(exchange_after, exchange_before);
}

}  // namespace

// Time accounting: minutes used and left across midnight, the scheduled event,
// the time limit, credits and the download allowance.
#include "kit/console/time_limits.h"

#include <string>

#include "kit/console/console_hooks.h"
#include "kit/console/key_input.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/host/user_record.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

class TimeLimits : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    init_with_args({"Z.CNF", "C:\\PCB", "LOCAL"});
    for (int field : {ExAddedMinutes, ExCreditMinutes, ExPriorMinutes}) set(field, 0);
  }
  void at(int hour, int minute) { memory_clock_set(LocalTime{1991, 11, 28, hour, minute, 0, 0}); }
  void set(int offset, int value) {
    set_record_word(call.exchange.bytes, offset, static_cast<std::uint16_t>(value));
  }
  int get(int offset) { return static_cast<std::int16_t>(record_word(call.exchange.bytes, offset)); }
  void event_at(const char* hhmm, int minutes_before) {
    call.host.event_active = true;
    set_text(call.host.event_time, hhmm);
    call.host.event_minutes = static_cast<std::int16_t>(minutes_before);
  }
  int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

TEST_F(TimeLimits, MinutesUsedAndLeftAcrossMidnight) {
  set(ExLoginMinute, 1430);
  set(ExMinutesAllowed, 60);
  set(ExAddedMinutes, 5);
  set(ExCreditMinutes, 2);
  set(ExPriorMinutes, -1);
  // The clock now shows less than the login minute, which means midnight has passed: 10 - 1430 +
  // 1440 = 20.
  at(0, 10);
  EXPECT_EQ(minutes_used(), 20);
  EXPECT_EQ(minutes_remaining(), 60 - 20 + 5 + 2 - 1);
  // minutes_remaining also stores its result, 60 - 20 + 5 + 2 - 1 = 46, in the exchange record.
  EXPECT_EQ(get(ExMinutesLeft), 46);
}

TEST_F(TimeLimits, MinutesToEvent) {
  set(ExLoginMinute, 23 * 60);
  at(23, 30);
  // 9999 stands for no active event, so check_event has nothing to limit.
  EXPECT_EQ(minutes_to_event(), 9999);
  EXPECT_FALSE(check_event(true));
  event_at("01:00", 5);
  // 01:00 is earlier than 23:30 and so belongs to the next day: 60 + 1440 = 1500. The 5 minutes
  // kept free before the event leave 85.
  EXPECT_EQ(minutes_to_event(), 1500 - (1410 + 5));
  event_at("xx:30", 0);  // an unreadable hour is midnight, taken as the next day
  EXPECT_EQ(minutes_to_event(), 1440 + 30 - 1410);
}

TEST_F(TimeLimits, EventShortensTheCallAndSaysSoOnce) {
  set(ExLoginMinute, 14 * 60);
  set(ExMinutesAllowed, 65);
  at(14, 5);             // 60 minutes left
  event_at("14:25", 0);  // event in 20 minutes
  EXPECT_TRUE(check_event(true));
  EXPECT_EQ(minutes_remaining(), 20);
  EXPECT_NE(
      memory_console.output.find("Time limit reduced from (60) because an event is scheduled in 20 minutes."),
      std::string::npos)
      << memory_console.output;
  at(14, 6);
  set(ExCreditMinutes, 10);  // time given back runs past the event again
  EXPECT_TRUE(check_event(true));
  // At 14:06 the event is 19 minutes away, so the 10 credited minutes are cut off again.
  EXPECT_EQ(minutes_remaining(), 19);
  // The second cut is silent; the caller is told about the first.
  EXPECT_EQ(count(memory_console.output, "Time limit reduced"), 1);
}

// A login inside the minutes before the event, or when it is due, is told the minutes the event
// leaves, never a count wrapped round below zero.
TEST_F(TimeLimits, TheEventNoticeNeverCountsBelowZero) {
  struct Case {
    const char* event;
    int minutes_before;
    const char* shown;
  };
  const Case cases[] = {{"14:10", 8, "0"}, {"14:05", 0, "0"}, {"14:07", 0, "2"}, {"14:10", 3, "2"}};
  for (const Case& c : cases) {
    set(ExLoginMinute, 14 * 60);
    set(ExMinutesAllowed, 65);
    set(ExAddedMinutes, 0);
    at(14, 5);
    event_at(c.event, c.minutes_before);
    time_accounting.event_notice_pending = true;
    memory_console.output.clear();
    check_event(true);
    const std::string notice =
        std::string("Time limit reduced from (60) because an event is scheduled in ") + c.shown + " minutes.";
    EXPECT_NE(memory_console.output.find(notice), std::string::npos) << c.event << "\n" << memory_console.output;
  }
}

TEST_F(TimeLimits, EventDueAtLogoffAndExemption) {
  set(ExLoginMinute, 14 * 60);
  set(ExMinutesAllowed, 65);
  at(14, 5);
  event_at("14:05", 0);
  EXPECT_TRUE(check_event(false));
  event_at("14:06", 0);
  EXPECT_FALSE(check_event(false));
  call.host.no_event_reduction = true;
  set(ExAddedMinutes, 0);
  event_at("14:25", 0);
  EXPECT_TRUE(check_event(true));  // the event limits the call, but the time is not reduced
  EXPECT_EQ(minutes_remaining(), 60);
}

TEST_F(TimeLimits, TimeLimitEndsTheCallOnlyInEnforcingModes) {
  struct Case {
    char mode;
    bool chat;
    bool ends;
  };
  const Case cases[] = {
      {'-', false, true}, {'N', false, true}, {'R', false, false}, {'K', false, false}, {'-', true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + (c.chat ? " chat" : ""));
    run.logoff = false;
    run.mode_letter = c.mode;
    key_input.chat_active = c.chat;
    set(ExLoginMinute, 14 * 60);
    set(ExMinutesAllowed, 3);
    at(14, 5);  // two minutes over
    check_time_limit();
    EXPECT_EQ(run.logoff, c.ends);
  }
  key_input.chat_active = false;
}

TEST_F(TimeLimits, CreditSecondsTruncatesTowardZero) {
  // Division drops the fraction on both sides of zero: 90 seconds give 1, and -59 give 0 where
  // rounding down would give -1.
  const std::pair<int, int> cases[] = {{-60, -1}, {90, 1}, {59, 0}, {-59, 0}, {-300, -5}, {3600, 60}};
  for (auto [seconds, minutes] : cases) {
    SCOPED_TRACE(seconds);
    set(ExCreditMinutes, 7);
    credit_seconds(seconds);
    EXPECT_EQ(get(ExCreditMinutes), 7 + minutes);
  }
}

TEST_F(TimeLimits, CreditNeverReachesPastTheEvent) {
  set(ExLoginMinute, 14 * 60);
  set(ExMinutesAllowed, 15);
  at(14, 5);             // 10 left
  event_at("14:25", 0);  // event in 20
  // Thirty minutes on top of the 10 left would make 40, which is cut to the 20 before the event.
  credit_seconds(30 * 60);
  EXPECT_EQ(minutes_remaining(), 20);
}

// The sysop's Up arrow, pressed while the credit's own event notice goes out, comes back into
// credit_seconds: the nested credit is not given.
TEST_F(TimeLimits, ACreditGivenWhileACreditRunsIsNotGiven) {
  set(ExLoginMinute, 14 * 60);
  set(ExMinutesAllowed, 15);
  at(14, 5);             // 10 left
  event_at("14:25", 0);  // event in 20
  call.exchange.bytes[ExDisplay] = '-';
  console_hooks.sysop_key = [] { credit_seconds(5 * 60); };
  memory_console.keys = std::string(1, '\0');
  credit_seconds(60 * 60);
  EXPECT_EQ(memory_console.keys, "");  // the key was taken inside the notice
  EXPECT_EQ(count(memory_console.output, "Time limit reduced"), 1);
  EXPECT_EQ(get(ExCreditMinutes), 60);
  EXPECT_EQ(minutes_remaining(), 20);
}

TEST_F(TimeLimits, KbytesLeft) {
  struct Case {
    int download_k;
    int extra_k;
    double bytes_today;
    int left;
  };
  const Case cases[] = {
      {1024, 0, 524288, 512}, {1024, 0, 2097152, 0},    {1024, 100, 0, 1124},
      {32767, 0, 9e9, 32767}, {32767, 40000, 0, 65535},
      // Corrupt counts far outside the allowance still give a clamped answer, never a wrapped one.
      {1024, 0, -2147483000.0, 65535}, {-32768, 0, 2147000000.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.download_k);
    set(ExDownloadK, c.download_k);
    set_record_word(call.user.bytes, UsExtraDownloadK, static_cast<std::uint16_t>(c.extra_k));
    real_to_mbf_double(double_to_real6(c.bytes_today), call.user.bytes + UsBytesToday);
    EXPECT_EQ(kbytes_left(), c.left);
  }
}

}  // namespace

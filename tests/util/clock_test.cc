// Date and time texts, clocks and delays on the settable clock, and the POSIX clock's idle wait.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>

#include "kit/util/clocks.h"
#include "kit/util/dates.h"
#include "platform/memory/memory_clock.h"
#include "tests/support/kit_test.h"

namespace {

// Checks the date texts, the counts from midnight and the delays against a memory clock that the
// tests set themselves, so most results are exact. reset_kit, memory_clock_set and
// memory_clock_install choose the moment, memory_clock_advance_ms moves it, and
// memory_clock_waited_ms tells how long the code under test waited. The last group takes that
// clock away and runs on the system's own, with a pipe in place of the caller's line, so its
// limits leave room for a slow machine.
TEST(DatesTest, TwoDigitsKeepsTensAndUnits) {
  // Only the last two digits count and the sign is dropped: 124 gives "24" and -5 gives "05".
  struct Case {
    int n;
    const char* out;
  } const cases[] = {{7, "07"}, {124, "24"}, {0, "00"}, {99, "99"}, {-5, "05"}};
  for (const auto& c : cases) EXPECT_EQ(text_of(two_digits(static_cast<std::int16_t>(c.n))), c.out) << c.n;
}

TEST(DatesTest, TextsFollowTheClockAcrossTheCentury) {
  reset_kit(LocalTime{1999, 12, 31, 23, 59, 58, 50});
  EXPECT_EQ(text_of(date_year()), "99");
  EXPECT_EQ(text_of(system_date()), "12-31-99");
  EXPECT_EQ(text_of(system_time()), "23:59");
  EXPECT_EQ(text_of(today_yymmdd()), "991231");

  // 23:59:58.50 plus two seconds is 00:00:00.50, so day, month, year and century all turn over in
  // one step.
  memory_clock_advance_ms(2000);
  EXPECT_EQ(text_of(date_year()), "00");
  EXPECT_EQ(text_of(date_month()), "01");
  EXPECT_EQ(text_of(date_day()), "01");
  EXPECT_EQ(text_of(system_date()), "01-01-00");
  EXPECT_EQ(text_of(system_time()), "00:00");
  EXPECT_EQ(text_of(today_yymmdd()), "000101");

  memory_clock_set(LocalTime{2001, 3, 5, 9, 7, 0, 0});
  EXPECT_EQ(text_of(system_date()), "03-05-01");
  EXPECT_EQ(text_of(system_time()), "09:07");
  EXPECT_EQ(text_of(today_yymmdd()), "010305");
}

TEST(DatesTest, YymmddToDateReordersAndLeavesBlanksForMissingDigits) {
  EXPECT_EQ(text_of(yymmdd_to_date("910312")), "03-12-91");
  EXPECT_EQ(text_of(yymmdd_to_date("000101")), "01-01-00");
  // Digits are taken by position as year, month, day, so a missing day leaves two blanks between
  // the dashes.
  EXPECT_EQ(text_of(yymmdd_to_date("9103")), "03-  -91");
  EXPECT_EQ(text_of(yymmdd_to_date("")), "  -  -  ");
}

TEST(ClocksTest, CountFromMidnight) {
  reset_kit(LocalTime{1991, 11, 28, 13, 45, 30, 25});
  // 13 * 3600 + 45 * 60 + 30 = 49530. The 25 hundredths add 250 ms to the millisecond count, and
  // the minutes are 13 * 60 + 45 = 825.
  EXPECT_EQ(seconds_now(), 49530);
  EXPECT_EQ(milliseconds_now(), 49530250);
  EXPECT_EQ(minutes_now(), 825);
  memory_clock_set(LocalTime{1991, 11, 28, 23, 59, 59, 99});
  EXPECT_EQ(milliseconds_now(), 86399990);
  // One hundredth short of midnight, so 10 ms brings every count back to 0. A later reading can
  // therefore be smaller than an earlier one.
  memory_clock_advance_ms(10);
  EXPECT_EQ(milliseconds_now(), 0);
  EXPECT_EQ(seconds_now(), 0);
  EXPECT_EQ(minutes_now(), 0);
}

TEST(ClocksTest, MemoryClockMovesIntoTheNextDate) {
  // 1900 divides by 100 but not by 400 and so has no 29 February: twelve hours after noon on the
  // 28th is 1 March. The last case crosses several midnights in one advance.
  struct Case {
    LocalTime from;
    long advance_ms;
    int year, month, day;
  } const cases[] = {
      {{2000, 2, 28, 23, 59, 59, 99}, 20, 2000, 2, 29},  // 2000 is a leap year
      {{1900, 2, 28, 12, 0, 0, 0}, 12L * 3600000, 1900, 3, 1},
      {{2001, 12, 31, 23, 0, 0, 0}, 3600000, 2002, 1, 1},
      {{1991, 4, 30, 0, 0, 0, 0}, 3L * 86400000, 1991, 5, 3},
  };
  for (const auto& c : cases) {
    memory_clock_install(c.from);
    memory_clock_advance_ms(c.advance_ms);
    const LocalTime t = clock_now();
    // Packs the date into one number, 20000229 for 29 February 2000, so a single comparison covers
    // all three parts.
    EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, c.year * 10000 + c.month * 100 + c.day)
        << c.from.year << "-" << c.from.month << "-" << c.from.day;
  }
}

TEST(ClocksTest, DelayWaitsAtLeastItsTimeGivingUpTheSlice) {
  reset_kit(LocalTime{1991, 11, 28, 10, 0, 0, 0});
  const std::int32_t start = milliseconds_now();
  delay_ms(1000);
  // The delay ends only when the clock has passed start + 1000, not when it equals it. The
  // overshoot is limited below to less than 50 ms.
  EXPECT_GT(milliseconds_now(), start + 1000);
  EXPECT_GE(memory_clock_waited_ms(), 1000);
  EXPECT_LT(memory_clock_waited_ms(), 1050);
}

TEST(ClocksTest, DelayOfZeroOrLessStillYieldsOnce) {
  for (std::int32_t n : {0, -100}) {
    reset_kit(LocalTime{1991, 11, 28, 10, 0, 0, 0});
    delay_ms(n);
    EXPECT_GT(memory_clock_waited_ms(), 0) << n;
    EXPECT_LE(memory_clock_waited_ms(), 10) << n;
  }
}

TEST(ClocksTest, DelayEndsAtMidnight) {
  // The end time, 23:59:59 plus 5000 ms, is a count the clock never reaches because it falls to 0
  // first; the delay must stop there, after about 1000 ms. With the largest n, start + n does not
  // even fit in 32 bits.
  for (std::int32_t n : {5000, std::numeric_limits<std::int32_t>::max()}) {
    reset_kit(LocalTime{1991, 11, 28, 23, 59, 59, 0});
    delay_ms(n);
    EXPECT_GE(memory_clock_waited_ms(), 1000) << n;
    EXPECT_LT(memory_clock_waited_ms(), 1050) << n;
    EXPECT_LT(milliseconds_now(), 50) << n;
    EXPECT_EQ(clock_now().day, 29) << n;
  }
}

TEST(ClocksTest, GiveUpTimeDetectsOnceAndWaitsAShortSlice) {
  reset_kit();
  EXPECT_EQ(multitasker.multitasker_kind, 3);
  give_up_time();
  // The kind changes at the first give_up_time and not before, so detection is left until a slice
  // is first given up.
  EXPECT_EQ(multitasker.multitasker_kind, 2);
  const long first = memory_clock_waited_ms();
  EXPECT_GT(first, 0);
  EXPECT_LE(first, 10);
  give_up_time();
  // The second call adds exactly the same slice as the first.
  EXPECT_EQ(memory_clock_waited_ms(), 2 * first);
}

// The POSIX clock: local time, and a wait that ends early when the line has input.
class PosixClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_kit();
    // Has to follow reset_kit, which sets up the memory clock; clearing the ops afterwards leaves
    // the POSIX clock in charge.
    set_clock_ops(nullptr);
    ASSERT_EQ(pipe(fds), 0);
  }
  void TearDown() override {
    // The idle wait lets go of the pipe before it is closed, so it never watches a descriptor that
    // is closed or reused.
    set_idle_line_fd(-1);
    close(fds[0]);
    close(fds[1]);
    reset_kit();
  }
  // gtest runs TearDown even when SetUp fails, and closing -1 is then a harmless error.
  int fds[2] = {-1, -1};
};

// Falls back to 0 at midnight; the caller uses that to see whether the day changed between two
// readings.
int seconds_of_day(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

TEST_F(PosixClockTest, NowIsTheLocalTime) {
  const std::time_t before = std::time(nullptr);
  const LocalTime t = clock_now();
  const std::time_t after = std::time(nullptr);
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(t.year, local.tm_year + 1900);
  EXPECT_EQ(t.month, local.tm_mon + 1);
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LE(t.hundredths, 99);
  const int now = t.hour * 3600 + t.minute * 60 + t.second;
  if (seconds_of_day(after) >= seconds_of_day(before)) {  // not across midnight
    // time() may trail the precise clock by a tick, so allow one second on top.
    EXPECT_GE(now, seconds_of_day(before));
    EXPECT_LE(now, seconds_of_day(after) + 1);
  }
}

TEST_F(PosixClockTest, IdleWaitSleepsUntilLineInput) {
  using Clock = std::chrono::steady_clock;
  set_idle_line_fd(fds[0]);
  auto t0 = Clock::now();
  idle_wait(60);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(50));  // no input: the whole wait

  // The byte is never read, so the pipe stays readable when idle_wait starts.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  t0 = Clock::now();
  idle_wait(10000);
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));  // input waiting: back at once
}

}  // namespace

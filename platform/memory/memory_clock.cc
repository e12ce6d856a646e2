// The settable clock of the tests: time stands still until a test moves it,
// and every idle wait moves it forward by the time waited, so a long pause
// costs no real time. Moving past midnight goes on to the next date.
#include "platform/memory/memory_clock.h"

namespace {

constexpr long DayMs = 86400000L;

struct MemoryClock {
  int year = 1991;
  int month = 1;
  int day = 1;
  long ms_of_day = 0;  // kept to the millisecond; the kit reads hundredths
  long waited_ms = 0;
  long waits = 0;
};

MemoryClock clock_state;

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 31;
  return (m == 2 && leap_year(y)) ? 29 : Days[m - 1];
}

void next_day(MemoryClock& c) {
  if (++c.day <= days_in_month(c.year, c.month)) return;
  c.day = 1;
  if (++c.month <= 12) return;
  c.month = 1;
  ++c.year;
}

void normalise(MemoryClock& c) {
  while (c.ms_of_day >= DayMs) {
    c.ms_of_day -= DayMs;
    next_day(c);
  }
}

LocalTime memory_now() {
  const MemoryClock& c = clock_state;
  LocalTime t;
  t.year = c.year;
  t.month = c.month;
  t.day = c.day;
  t.hour = static_cast<int>(c.ms_of_day / 3600000);
  t.minute = static_cast<int>(c.ms_of_day / 60000 % 60);
  t.second = static_cast<int>(c.ms_of_day / 1000 % 60);
  t.hundredths = static_cast<int>(c.ms_of_day % 1000 / 10);
  return t;
}

void memory_idle_wait(int max_ms) {
  ++clock_state.waits;
  if (max_ms <= 0) return;
  clock_state.waited_ms += max_ms;
  memory_clock_advance_ms(max_ms);
}

constexpr ClockOps MemoryClockOps = {
    .now = memory_now,
    .idle_wait = memory_idle_wait,
    .sleep_wait = memory_idle_wait,
};

}  // namespace

void memory_clock_install(const LocalTime& t) {
  clock_state = MemoryClock{};
  memory_clock_set(t);
  set_clock_ops(&MemoryClockOps);
}

void memory_clock_set(const LocalTime& t) {
  MemoryClock& c = clock_state;
  c.year = t.year;
  c.month = t.month;
  c.day = t.day;
  c.ms_of_day = ((t.hour * 60L + t.minute) * 60L + t.second) * 1000L + t.hundredths * 10L;
  if (c.ms_of_day < 0) c.ms_of_day = 0;
  normalise(c);
}

void memory_clock_advance_ms(long ms) {
  if (ms <= 0) return;
  clock_state.ms_of_day += ms;
  normalise(clock_state);
}

long memory_clock_waited_ms() { return clock_state.waited_ms; }

long memory_clock_waits() { return clock_state.waits; }

const ClockOps* memory_clock_ops() { return &MemoryClockOps; }

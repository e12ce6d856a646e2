// Clocks counted from midnight, the delay and the idle time slice.
//
// None of the clocks knows the date: each falls back to 0 at midnight, and a
// delay that would run past midnight ends there. Waiting is done by polling the
// clock and giving up the time slice on every pass, never by a timer.
#include "kit/util/clocks.h"

#include <cstdint>

#include "platform/clock.h"

MultitaskerState multitasker;

namespace {

constexpr std::uint8_t MultitaskerUnknown = 3;
constexpr std::uint8_t MultitaskerNone = 2;
// One idle slice: short enough that a wait ends close to its time, long enough to cost no CPU.
constexpr int SliceMs = 5;

}  // namespace

std::int32_t seconds_now() {
  const LocalTime t = clock_now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

std::int32_t milliseconds_now() {
  const LocalTime t = clock_now();
  return t.hour * 3600000 + t.minute * 60000 + t.second * 1000 + t.hundredths * 10;
}

std::int32_t ms_since(std::int32_t start) {
  const std::int32_t d = milliseconds_now() - start;
  return d < 0 ? d + MsPerDay : d;  // the clock wraps at midnight
}

std::int16_t minutes_now() {
  const LocalTime t = clock_now();
  return static_cast<std::int16_t>(t.hour * 60 + t.minute);
}

void delay_ms(std::int32_t n) {
  const std::int32_t start = milliseconds_now();
  // 64 bits: a long delay late in the day must not wrap the end time.
  const std::int64_t end = std::int64_t{start} + n;
  for (;;) {
    // A slice of sleep, not give_up_time: a delay reads neither the line nor the keys,
    // and waking on input nobody reads would only spin.
    sleep_wait(SliceMs);
    const std::int32_t now = milliseconds_now();
    if (now > end || now < start) return;
  }
}

void give_up_time() {
  if (multitasker.multitasker_kind == MultitaskerUnknown) detect_multitasker();
  // With no multitasker to call, the slice is given to the system: a short poll of line and console.
  idle_wait(SliceMs);
}

void detect_multitasker() { multitasker.multitasker_kind = MultitaskerNone; }

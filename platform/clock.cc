// The POSIX clock and idle wait behind the kit's clock seam.
//
// The time is the local time of the real-time clock with its hundredths. The
// idle wait blocks in poll(2) on the console's key descriptor and the caller's
// line, so a waiting door uses no CPU and still answers a key at once. Waits
// use poll only, never timers or condition variables, so that a faked clock
// (libfaketime) can speed them up.
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include "platform/console.h"
#include "platform/line.h"

namespace {

int idle_line_fd = -1;

// The broken-down local time of one second: the kit asks for the time at every line it shows.
struct SecondCache {
  time_t second = -1;
  tm local{};
};
SecondCache last_second;

// The local time of the fine real-time clock, worked out once per tick of the coarse monotonic
// one (a few milliseconds, finer than the hundredths the kit reads): the kit asks for the time
// several times for every line it shows, and the fine clock costs seven times the coarse one.
// Within a tick the time read stands still, a little behind the real one, so a wait measured
// from it never ends early.
LocalTime posix_now() {
  static timespec tick{-1, 0};
  static LocalTime at_tick;
  timespec coarse{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
  if (coarse.tv_sec == tick.tv_sec && coarse.tv_nsec == tick.tv_nsec) return at_tick;
  tick = coarse;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != last_second.second) {
    localtime_r(&ts.tv_sec, &last_second.local);
    last_second.second = ts.tv_sec;
  }
  const tm& local = last_second.local;
  LocalTime& t = at_tick;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  // A leap second reads as the last second of its minute, as the kit's clock never shows 60.
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

// Output the line still holds is handed on first; while some is left, room for it ends the wait too.
void posix_idle_wait(int max_ms) {
  console_present(true);  // the kit waits: the sysop sees the screen as it stands
  pollfd fds[3];
  nfds_t n = 0;
  for (int fd : {console_key_fd(), idle_line_fd}) {
    if (fd < 0) continue;
    fds[n++] = pollfd{fd, POLLIN, 0};
  }
  int out_fd = line_flush();
  if (out_fd >= 0) fds[n++] = pollfd{out_fd, POLLOUT, 0};
  // An interrupted poll simply ends the wait early, as input would.
  poll(n ? fds : nullptr, n, max_ms < 0 ? 0 : max_ms);
}

void posix_sleep_wait(int max_ms) {
  console_present(true);  // a fixed delay is a wait too: the screen and its record as they stand
  int out_fd = line_flush();
  pollfd room{out_fd, POLLOUT, 0};
  poll(out_fd >= 0 ? &room : nullptr, out_fd >= 0 ? 1 : 0, max_ms < 0 ? 0 : max_ms);
}

constexpr ClockOps PosixClockOps = {
    .now = posix_now,
    .idle_wait = posix_idle_wait,
    .sleep_wait = posix_sleep_wait,
};
const ClockOps* ops = &PosixClockOps;

}  // namespace

LocalTime clock_now() { return ops->now(); }
void idle_wait(int max_ms) { ops->idle_wait(max_ms); }
void sleep_wait(int max_ms) { ops->sleep_wait(max_ms); }
void set_clock_ops(const ClockOps* new_ops) { ops = new_ops ? new_ops : &PosixClockOps; }

void set_idle_line_fd(int fd) { idle_line_fd = fd; }

// The real-time clock and the idle wait, as the kit sees them.
//
// Dates and times are local time. The wait blocks in poll(2) on the caller's
// line and the console, so a door waiting for a key uses no CPU and still
// answers at once. Tests swap in a settable clock whose waits take no time.
#pragma once

struct LocalTime {
  int year = 1991;   // four digits
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;      // 0..23
  int minute = 0;    // 0..59
  int second = 0;    // 0..59
  int hundredths = 0;  // 0..99
};

// The local date and time now.
LocalTime clock_now();

// Waits at most max_ms milliseconds, returning early when the caller's line
// or the local keyboard has input.
void idle_wait(int max_ms);

// Sleeps max_ms milliseconds whatever arrives: for the kit's fixed delays, which
// read neither the line nor the keys and would only spin on input left unread.
void sleep_wait(int max_ms);

// The clock seam: the three functions above, the POSIX clock by default, a settable one in tests
// (see docs/layers.md, "The seams").
struct ClockOps {
  LocalTime (*now)();
  void (*idle_wait)(int max_ms);
  void (*sleep_wait)(int max_ms);
};

// Installs a clock; nullptr restores the POSIX clock.
void set_clock_ops(const ClockOps* ops);

// The descriptor the POSIX clock's idle_wait polls besides the console: the POSIX line's, which it
// sets as it opens, loses its carrier and closes; -1 for none. No part of the seam: a settable clock
// waits for nothing.
void set_idle_line_fd(int fd);

// A settable clock for tests: time stands still until a test moves it, and
// every idle wait moves it forward by the time waited, so a 3-second pause
// costs no real time.
#pragma once

#include "platform/clock.h"

// Installs the settable clock, starting at t.
void memory_clock_install(const LocalTime& t);

// Sets the clock to t.
void memory_clock_set(const LocalTime& t);

// Moves the clock forward (across midnight into the next day as a real clock would).
void memory_clock_advance_ms(long ms);

// Total milliseconds the kit has waited in idle_wait since install.
long memory_clock_waited_ms();

// The idle and sleep waits since install: each is a wake-up of the real door.
long memory_clock_waits();

// The settable clock's operations, for a test that changes one of them.
const ClockOps* memory_clock_ops();

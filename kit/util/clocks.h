// Clocks counted from midnight, and the waits that give up time while they wait.
#pragma once

#include <cstdint>

// The multitasker the waits give time to.
struct MultitaskerState {
  std::uint8_t multitasker_kind = 3;  // 3 until detected; 2 = none (always so on Linux)
};

extern MultitaskerState multitasker;

// The clocks wrap at midnight after a day of these.
constexpr std::int32_t MinutesPerDay = 1440;
constexpr std::int32_t SecondsPerDay = 86400;
constexpr std::int32_t MsPerDay = 86400000;

std::int32_t seconds_now();       // h*3600 + m*60 + s
std::int32_t milliseconds_now();  // to 10 ms
// Milliseconds from `start` (a milliseconds_now reading) to now, across midnight.
std::int32_t ms_since(std::int32_t start);
std::int16_t minutes_now();       // h*60 + m

// Waits n milliseconds, giving up time on each pass; ends at midnight.
void delay_ms(std::int32_t n);

// Gives the rest of the time slice away (a short poll of the line and the console).
void give_up_time();

// Sets the multitasker kind (on Linux: none).
void detect_multitasker();

// Windowed program execution: a program runs with its console output drawn
// inside a rectangle of the local screen, in one colour, with its own cursor,
// wrapping and scrolling (the window writer of kit/console/screen_window.h), so
// the door's frame and the status rows stay intact.
#pragma once

#include <cstdint>
#include <string_view>

// The result when the corners are unusable (nothing is run).
constexpr std::uint16_t WindowCornersUnusable = 99;

// Runs `program` with the command tail `parameters` (split at blanks into its arguments) in the
// window x1, y1 - x2, y2 (counted from 1) drawn in `attribute`. The 16-bit result: the exit code
// in the low byte and 0 in the high byte for a normal end; 1 in the high byte and the signal in
// the low byte for a program ended by a signal; a non-zero DOS error code for a program that
// could not be started; WindowCornersUnusable when the corners are unusable.
std::uint16_t run_in_window(std::string_view program, std::string_view parameters, std::uint8_t x1,
                            std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute);

// run_in_window with a check asked once a second while the program runs: when it says the time is
// spent, the program's process group is ended as at a hang-up (SIGHUP, SIGTERM, SIGKILL).
std::uint16_t run_in_window_until(std::string_view program, std::string_view parameters, std::uint8_t x1,
                                  std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute,
                                  bool (*time_spent)());

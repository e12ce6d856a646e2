// The state of one display while display_file shows it, shared by the display
// engine and the help-topic handlers that run inside it.
#pragma once

#include <cstdint>

#include "kit/util/macro_arguments.h"
#include "kit/util/short_string.h"

constexpr int TopicCapacity = 40;

struct DisplayState {
  std::int16_t mode = 1;           // DisplayNormal .. DisplayResults; "$HELPFILE$" turns 1 into 4
  std::int16_t handle = -1;        // the open file
  std::uint8_t* buffer = nullptr;  // DOS memory block of `size` bytes
  std::uint16_t size = 0;
  std::int16_t count = 0;  // bytes in the buffer; 0 ends the display
  std::int16_t index = 1;  // the next byte, counted from 1
  ShortString line;        // the line being collected
  bool macros_on = true;   // toggled by "$NOMACS$"
  bool displaying = true;  // false while a help topic is searched
  bool stopped = false;    // the pager or the caller ended the display (not the end of the file)
  bool continued = false;  // part of the present line was already sent (a line over 250 characters)
  bool markers = true;     // the line may hold a '$' or '@' (false: the whole-line step found none)
  ShortString topic;       // the help topic (40)
  MacroArguments arguments;  // the values of $2$ to $8S$ in the file's lines
};

// Shows the file again from its first byte: back to offset 0 and a refill at the next byte.
void display_rewind(DisplayState& d);

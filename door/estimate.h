// The transfer estimate and the refusal before the scheduled event.
#pragma once

#include <cstdint>
#include <string_view>

struct Protocol {
  char letter;
  std::string_view name;       // at most 15 characters
  std::uint16_t block_size;
  std::uint8_t efficiency;     // percent
};

// The protocol of a letter (X, O, F, Y, G, Z); nullptr for any other.
const Protocol* find_protocol(char letter);

// Measures the offered file, estimates, refuses before the event or shows the summary.
void estimate_transfer(char letter);

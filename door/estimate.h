// The transfer estimate and the refusal before the scheduled event.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct Protocol {
  char letter;
  std::string_view name;  // at most 15 characters
  std::uint16_t block_size;
  std::uint8_t efficiency;      // percent
  std::string_view menu_label;  // as the protocol menu shows it
  bool error_corrected_only;    // offered (and accepted) only on an error-correcting connection
};

// Every protocol, in the order of the protocol menu.
std::span<const Protocol> protocols();

// The protocol of a letter (X, O, F, Y, G, Z); nullptr for any other.
const Protocol* find_protocol(char letter);

// The caller's connection speed in bits per second from the exchange record; 19200 without digits.
std::int32_t connect_speed_bps();

// Minutes a file of `bytes` takes at `speed` bits per second with the protocol's efficiency.
double transfer_minutes(std::int32_t bytes, std::int32_t speed, const Protocol& protocol);

// Measures the offered file, estimates, refuses before the event or shows the summary.
void estimate_transfer(char letter);

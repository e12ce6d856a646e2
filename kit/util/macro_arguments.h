// The values of a message's argument macros, handed to the call that shows, logs or reports it.
//
// One message text serves every case: "[$5W$] Can't open: $3$" is shown with
// {.text3 = name, .word5 = code}. A message without arguments passes none
// (NoArguments), and a name it has no value for becomes the empty text or 0.
//
// The texts of $2$, $3$ and $4$ are put in as they stand, their first MacroArgumentCapacity
// characters, and never scanned for macros: the place for a caller's text or a host path in a
// message. They are views: the record is built in the call, while the texts it names live.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int MacroArgumentCapacity = 128;

struct MacroArguments {
  std::string_view text2;                  // $2$
  std::string_view text3;                  // $3$
  std::string_view text4;                  // $4$
  std::uint16_t word5 = 0;                 // $5W$
  std::uint16_t word6 = 0;                 // $6W$
  std::int32_t long7 = 0;                  // $7L$
  std::array<std::uint8_t, 4> single8{};  // $8S$, a host single real (MBF)
};

inline constexpr MacroArguments NoArguments{};

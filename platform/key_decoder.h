// The escape-sequence decoder of a caller's terminal: turns what it sends for
// function, cursor and Alt keys into the BIOS scan codes the kit expects.
//
// The decoder looks only at the bytes it is given and answers whether they are
// a whole key (Done), cannot start one (NotMine) or may still become one
// (NeedMore). It never waits: the console's timer decides when no more bytes
// are coming, and then asks again with `no_more` set, so a lone ESC is a key.
#pragma once

#include <cstdint>
#include <string_view>

enum class KeyDecode : std::uint8_t { Done, NotMine, NeedMore };

struct KeyDecodeResult {
  KeyDecode answer = KeyDecode::NotMine;
  int consumed = 0;       // bytes taken when Done
  std::uint8_t scan = 0;  // BIOS scan code when Done; 0 for a sequence that is swallowed
};

// Decodes the sequence at the start of `input`.
KeyDecodeResult key_decode(std::string_view input, bool no_more);

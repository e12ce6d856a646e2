// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/util/numbers.h"

// Each function ignores its arguments and returns a value-initialised result: 0 for the numeric
// ones and, through ShortString's member initialisers, length 0 with zeroed characters for the
// text ones. kbytes_text does not read through its pointer, so null is accepted.
ShortString int_to_text(std::int16_t n) { return {}; }
ShortString word_to_text(std::uint16_t n) { return {}; }
ShortString long_to_text(std::int32_t n) { return {}; }
ShortString hex_word(std::uint16_t n) { return {}; }
ShortString real_to_text(double value, std::int16_t width, std::int16_t decimals) { return {}; }
double text_to_real(std::string_view text) { return {}; }
std::int32_t digits_to_long(std::string_view text) { return {}; }
std::int16_t digits_to_int(std::string_view text) { return {}; }
std::uint16_t digits_to_word(std::string_view text) { return {}; }
ShortString kbytes_text(const std::uint8_t* mbf_double) { return {}; }

// The host's Microsoft Binary Format numbers and their conversions to the kit's
// 6-byte real, to counters and to text.
#pragma once

#include <cstdint>

#include "kit/util/real6.h"
#include "kit/util/short_string.h"

Real6 mbf_double_to_real(const std::uint8_t* mbf8);
void real_to_mbf_double(const Real6& r, std::uint8_t* mbf8);
std::int32_t mbf_double_to_long(const std::uint8_t* mbf8);
Real6 mbf_single_to_real(const std::uint8_t* mbf4);
std::int32_t mbf_single_to_long(const std::uint8_t* mbf4);
ShortString mbf_single_to_text(const std::uint8_t* mbf4);

// Adds bytes to an MBF double byte counter (its whole value, the fraction dropped), stored back.
void add_to_mbf_counter(std::uint8_t* mbf8, std::int32_t bytes);

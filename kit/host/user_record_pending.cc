// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/host/user_record.h"

void read_user_record() {}
void write_user_record() {}
Real6 mbf_double_to_real(const std::uint8_t* mbf8) { return {}; }
void real_to_mbf_double(const Real6& r, std::uint8_t* mbf8) {}
std::int32_t mbf_double_to_long(const std::uint8_t* mbf8) { return {}; }
Real6 mbf_single_to_real(const std::uint8_t* mbf4) { return {}; }
std::int32_t mbf_single_to_long(const std::uint8_t* mbf4) { return {}; }
ShortString mbf_single_to_text(const std::uint8_t* mbf4) { return {}; }
void add_to_mbf_counter(std::uint8_t* mbf8, std::int32_t bytes) {}

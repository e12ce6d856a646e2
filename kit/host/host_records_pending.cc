// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/host/host_records.h"

std::string_view record_text(const std::uint8_t* record, int offset, int width) { return {}; }
std::uint16_t record_word(const std::uint8_t* record, int offset) { return {}; }
void set_record_word(std::uint8_t* record, int offset, std::uint16_t value) {}
void set_record_text(std::uint8_t* record, int offset, int width, std::string_view text) {}
bool record_flag(const std::uint8_t* record, int offset) { return {}; }

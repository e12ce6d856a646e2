// Field access for the host's byte-for-byte records: fixed-width blank-padded
// texts, little-endian words and the two-character "-1" / " 0" flags. The
// records keep every byte they were read with; these helpers touch only the
// bytes of the field named.
#include "kit/host/host_records.h"

#include <algorithm>
#include <cstring>

std::string_view record_text(const std::uint8_t* record, int offset, int width) {
  if (width <= 0) return {};
  return std::string_view(reinterpret_cast<const char*>(record + offset), static_cast<std::size_t>(width));
}

std::uint16_t record_word(const std::uint8_t* record, int offset) {
  return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

void set_record_word(std::uint8_t* record, int offset, std::uint16_t value) {
  record[offset] = static_cast<std::uint8_t>(value & 0xFF);
  record[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void set_record_text(std::uint8_t* record, int offset, int width, std::string_view text) {
  if (width <= 0) return;
  std::memset(record + offset, ' ', static_cast<std::size_t>(width));
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  if (n > 0) std::memcpy(record + offset, text.data(), n);  // an empty view may have no data at all
}

bool record_flag(const std::uint8_t* record, int offset) { return record[offset] == '-'; }

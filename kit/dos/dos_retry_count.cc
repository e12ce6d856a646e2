// The retry count of opens and reads, taken once at program start from the
// environment variable RETRY_COUNT by the run-time's integer reader.
#include <optional>

#include "kit/dos/dos_calls.h"
#include "platform/settings.h"

namespace {

constexpr std::int16_t DefaultRetryCount = 5;

int dos_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The run-time's integer reader: leading blanks, an optional sign, then decimal digits or '$' and
// hexadecimal digits, and nothing after them. No value for anything else or a number out of range;
// hexadecimal takes the 16-bit pattern ($FFFF is -1).
std::optional<std::int16_t> dos_read_integer(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return std::nullopt;
  const int base = hex ? 16 : 10;
  const long limit = hex ? 0xFFFF : (negative ? 32768 : 32767);
  long value = 0;
  for (; i < text.size(); ++i) {
    int digit = dos_hex_digit(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  if (negative) value = -value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace

void dos_init_retry_count() {
  std::optional<std::int16_t> n = dos_read_integer(settings.retry_count);
  dos.retry_count = (n && *n != 0) ? *n : DefaultRetryCount;
}

// Fuzzes the decoder of a UTF-8 caller's bytes: split into reads as the first
// four bytes plan, the code page 437 text must be the same as decoded at once,
// each read must stay within its room (count + 1), and ASCII input passes as it is.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_reads.h"
#include "platform/cp437.h"

namespace {

std::string decode(const std::uint8_t* bytes, std::size_t size, std::uint32_t plan) {
  Utf8Decoder d;
  std::string out;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t n = fuzz_next_read(plan, size - at, 7);
    std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[n + 1]);
    int kept = utf8_to_cp437(d, bytes + at, static_cast<int>(n), room.get());
    fuzz_check(kept >= 0 && static_cast<std::size_t>(kept) <= n + 1);
    out.append(reinterpret_cast<const char*>(room.get()), static_cast<std::size_t>(kept));
    at += n;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t plan = 0;
  std::memcpy(&plan, data, 4);
  data += 4;
  size -= 4;
  const std::string whole = decode(data, size, 0);
  fuzz_check(decode(data, size, plan | 1) == whole);
  fuzz_check(whole.size() <= size);
  bool ascii = true;
  for (std::size_t i = 0; i < size; ++i) ascii = ascii && data[i] < 0x80;
  if (ascii) fuzz_check(whole == std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

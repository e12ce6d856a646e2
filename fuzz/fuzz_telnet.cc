// Fuzzes the telnet session of a raw telnet line with a hostile client's bytes,
// split into reads as the first four bytes plan. Whatever the split, the data
// the kit gets and the answers the door sends must be the same, the data never
// grows, and the answers stay bounded by what was asked (no reply loops).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_reads.h"
#include "platform/telnet.h"

namespace {

struct Result {
  std::string data;
  std::string replies;
};

Result decode(const std::uint8_t* bytes, std::size_t size, std::uint32_t plan, bool keys) {
  TelnetLink link;
  std::string opening;
  telnet_begin(link, opening);
  link.keys = keys;
  Result r;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t n = fuzz_next_read(plan, size - at, 13);
    std::string chunk(reinterpret_cast<const char*>(bytes + at), n);
    int kept =
        telnet_decode(link, reinterpret_cast<std::uint8_t*>(chunk.data()), static_cast<int>(n), r.replies);
    fuzz_check(kept >= 0 && static_cast<std::size_t>(kept) <= n);
    r.data.append(chunk, 0, static_cast<std::size_t>(kept));
    at += n;
  }
  telnet_end(link);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::uint32_t plan = 0;
  std::memcpy(&plan, data, 4);
  const bool keys = (data[4] & 1) != 0;
  data += 5;
  size -= 5;
  const Result whole = decode(data, size, 0, keys);
  const Result split = decode(data, size, plan | 1, keys);
  fuzz_check(whole.data == split.data);
  fuzz_check(whole.replies == split.replies);
  // Every answer is three bytes for a request of at least three.
  fuzz_check(whole.replies.size() <= size);
  return 0;
}

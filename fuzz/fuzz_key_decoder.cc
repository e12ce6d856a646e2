// Fuzzes the local keyboard's escape-sequence decoder the way the console feeds it:
// terminal bytes arrive in reads of 1 to 8 bytes, ESC-led bytes are decoded from the
// pending buffer, and between reads the escape timer may lapse. Every answer must
// stay inside the bytes it was given (each call sees an exact-size copy, so a read
// past the end meets the address sanitizer), a decoded key must be a BIOS scan code
// of a key the kit knows, a sequence never swallows the ESC of the next one or a
// typed control key, and once the timer has lapsed with nothing more to come no
// byte is left pending.
// Without lapses the keys must not depend on how the bytes were split into reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_reads.h"
#include "platform/key_decoder.h"

namespace {

constexpr char Esc = 27;

struct ScanRange {
  std::uint8_t first, last;
};

// The keys the kit reads as extended keys: Alt letters, F1..F10, the cursor block, Shift-F1..F10.
constexpr ScanRange KeyScans[] = {
    {0x10, 0x19}, {0x1E, 0x26}, {0x2C, 0x32}, {0x3B, 0x44},
    {0x47, 0x49}, {0x4B, 0x4B}, {0x4D, 0x4D}, {0x4F, 0x5D},
};

bool is_key_scan(std::uint8_t scan) {
  for (const ScanRange& r : KeyScans)
    if (scan >= r.first && scan <= r.last) return true;
  return false;
}

KeyDecodeResult checked_decode(const std::string& pending, bool no_more) {
  const std::size_t size = pending.size();
  std::unique_ptr<char[]> copy(new char[size]);
  std::memcpy(copy.get(), pending.data(), size);
  const KeyDecodeResult r = key_decode(std::string_view(copy.get(), size), no_more);
  switch (r.answer) {
    case KeyDecode::NeedMore:
      fuzz_check(!no_more);  // a lapsed timer must settle every sequence
      fuzz_check(r.consumed == 0 && r.scan == 0);
      break;
    case KeyDecode::NotMine:
      fuzz_check(r.consumed == 0 && r.scan == 0);
      break;
    case KeyDecode::Done:
      // ESC and at least one byte: a lone ESC is a key of its own, never swallowed.
      fuzz_check(r.consumed >= 2 && static_cast<std::size_t>(r.consumed) <= size);
      // The ESC of the next sequence or a typed control key (Enter, Ctrl-K) is never swallowed.
      for (int i = 1; i < r.consumed; ++i) fuzz_check(static_cast<unsigned char>(copy[i]) >= 0x20);
      fuzz_check(r.scan == 0 || is_key_scan(r.scan));
      break;
    default:
      fuzz_check(false);
  }
  return r;
}

// The console's pending terminal bytes and the kit key bytes decoded from them.
struct Feed {
  std::string pending;
  std::string keys;
};

// Moves decoded keys out of the pending bytes, as the console does after each read.
void decode_pending(Feed& feed, bool no_more) {
  while (!feed.pending.empty()) {
    const char first = feed.pending[0];
    if (first != Esc) {
      if (first != 0) feed.keys += first;
      feed.pending.erase(0, 1);
      continue;
    }
    const KeyDecodeResult r = checked_decode(feed.pending, no_more);
    if (r.answer == KeyDecode::NeedMore) return;
    if (r.answer == KeyDecode::NotMine) {
      feed.keys += Esc;
      feed.pending.erase(0, 1);
      continue;
    }
    if (r.scan != 0) {
      feed.keys += '\0';
      feed.keys += static_cast<char>(r.scan);
    }
    feed.pending.erase(0, static_cast<std::size_t>(r.consumed));
  }
}

// Feeds bytes in reads whose sizes (and, with lapses, timer lapses after them) come
// from the bits of `plan`; at the end the timer lapses with nothing more to come.
std::string decode_in_reads(std::string_view bytes, std::uint32_t plan, bool lapses) {
  Feed feed;
  std::uint32_t bits = plan;
  while (!bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 1 + (bits & 7));
    const bool lapsed = lapses && (bits & 8) != 0;
    bits = bits * 1103515245u + 12345u;
    feed.pending.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    decode_pending(feed, false);
    if (lapsed) decode_pending(feed, true);
  }
  decode_pending(feed, true);
  fuzz_check(feed.pending.empty());
  return feed.keys;
}

// All the bytes in one read, then the timer lapses.
std::string decode_at_once(std::string_view bytes) {
  Feed feed;
  feed.pending.assign(bytes);
  decode_pending(feed, false);
  decode_pending(feed, true);
  fuzz_check(feed.pending.empty());
  return feed.keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t plan = 0;
  std::memcpy(&plan, data, 4);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string whole = decode_at_once(bytes);
  fuzz_check(decode_in_reads(bytes, plan, false) == whole);
  decode_in_reads(bytes, plan, true);
  return 0;
}

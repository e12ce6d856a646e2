// DOS memory blocks: the large, short-lived buffers of the display, copy and
// line-reader code, taken outside the kit's own stored texts and given back as
// soon as the work is done. On this platform they are zero-filled heap blocks;
// the largest-block figure is fixed, since the kit only sizes buffers from it.
#include <cstdlib>

#include "kit/dos/dos_calls.h"
#include "kit/dos/dos_hooks.h"
#include "kit/util/numbers.h"
#include "platform/process.h"

namespace {

constexpr std::int32_t LargestFreeBlock = 512 * 1024;
std::int32_t reported_free_block = -1;  // set by a test; -1: LargestFreeBlock

// The refusal: what could not be had and what is left, then the program stops.
[[noreturn]] void dos_getmem_failed(std::uint16_t size) {
  hook_local_write_line("");
  ShortString line = short_text("dos_getmem: Can't allocate ");
  add_text(line, text_of(word_to_text(size)));
  add_text(line, " bytes.");
  hook_local_write_line(text_of(line));
  line = short_text("Largest available block is ");
  add_text(line, text_of(long_to_text(dos_maxavail())));
  add_text(line, " bytes.");
  hook_local_write(text_of(line));
  hook_close_line();
  process_exit(FatalExitCode);
}

}  // namespace

std::int32_t dos_maxavail() { return reported_free_block >= 0 ? reported_free_block : LargestFreeBlock; }

void dos_set_maxavail(std::int32_t bytes) { reported_free_block = bytes; }

void dos_getmem(std::uint8_t*& block, std::uint16_t size) {
  // A whole block of `size` bytes, also above 65520 bytes, where a 16-bit paragraph count would wrap.
  // calloc rather than new: a refusal is this layer's own message, not the heap-overflow report.
  block = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
  if (block == nullptr) dos_getmem_failed(size);
}

void dos_freemem(std::uint8_t*& block) {
  if (block == nullptr) return;
  std::free(block);
  block = nullptr;
}

// Stored texts: long-lived texts kept on the heap in exactly length + 1 bytes,
// the length byte followed by the characters.
//
// Only savestr, appendstr and freestr allocate or free a block. A failed
// allocation is the run-time error "heap overflow" (203).
#include "kit/dos/stored_text.h"

#include <cstdlib>
#include <cstring>

#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/util/short_string.h"
#include "platform/process.h"

namespace {

constexpr int AppendCapacity = 128;

StoredTextAllocator allocator = nullptr;

void* allocate(std::size_t size) { return allocator ? allocator(size) : std::malloc(size); }

// The warning a sysop sees before the run-time error, naming the text that did not fit.
[[noreturn]] void heap_overflow(const ShortString& text) {
  ShortString line = short_text("out of heap, savestr: [");
  add_text(line, text_of(text));
  add_text(line, "]");
  write_diagnostic_line(text_of(line));
  runtime_error_exit(RuntimeHeapOverflow, 0);
}

}  // namespace

std::string_view stored_view(const StoredText& p) {
  if (p == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
}

void savestr(StoredText& p, std::string_view text) {
  // Copied first: text may point into the block that is freed next.
  const ShortString copy = short_text(text);
  freestr(p);
  auto* block = static_cast<std::uint8_t*>(allocate(copy.length + 1u));
  if (block == nullptr) heap_overflow(copy);
  block[0] = copy.length;
  std::memcpy(block + 1, copy.chars, copy.length);
  p = block;
}

void appendstr(StoredText& p, std::string_view text) {
  // A null pointer counts as the empty text rather than being read through.
  ShortString joined = short_text(stored_view(p));
  add_text(joined, text_of(short_text(text, AppendCapacity)));
  savestr(p, text_of(joined));
}

void freestr(StoredText& p) {
  if (p == nullptr) return;
  std::free(p);
  p = nullptr;
}

void set_stored_text_allocator(StoredTextAllocator alloc) { allocator = alloc; }

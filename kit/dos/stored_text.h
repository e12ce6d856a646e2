// Stored texts: long-lived configuration texts kept on the heap in exactly
// length + 1 bytes (the length byte, then the characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Pointer to a heap block holding a length byte and that many characters; null means no text.
using StoredText = std::uint8_t*;

// The characters of a stored text; the empty view for a null pointer.
std::string_view stored_view(const StoredText& p);

// Frees the old block, then keeps a copy of text (at most 255 characters) in a fresh block.
// A failed allocation is warned about on diagnostic_output and ends in the run-time error 203.
void savestr(StoredText& p, std::string_view text);

// savestr of the stored text followed by text (at most 128 characters).
void appendstr(StoredText& p, std::string_view text);

// Frees the block and sets the pointer to null; a null pointer is left alone.
void freestr(StoredText& p);

// The allocator of the blocks: malloc unless a test installs one that can fail; nullptr restores malloc.
using StoredTextAllocator = void* (*)(std::size_t size);
void set_stored_text_allocator(StoredTextAllocator alloc);

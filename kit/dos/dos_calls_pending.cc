// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/dos/dos_calls.h"

// Inert bodies for calls of the DOS layer: none touches a file, the clock or the heap, and each
// `return {}` yields zero, false or an empty view.
void dos_init_retry_count() {}
// Yields 0 rather than -1, so a caller that tests for -1 carries on with handle 0.
std::int16_t dos_open(std::string_view name, int access) { return {}; }
std::int16_t dos_create(std::string_view name) { return {}; }
int dos_read(std::int16_t handle, void* buffer, std::uint16_t count) { return {}; }
int dos_write(std::int16_t handle, const void* buffer, std::uint16_t count) { return {}; }
void dos_lseek(std::int16_t handle, std::int32_t offset, int method) {}
void dos_rseek(std::int16_t handle, std::uint16_t record, std::uint16_t size, int method) {}
std::int32_t dos_position() { return {}; }
void dos_seek_eof_mark(std::int16_t handle) {}
void dos_close(std::int16_t handle) {}
void dos_delete(std::string_view name) {}
bool dos_exists(std::string_view name) { return {}; }
std::int32_t dos_maxavail() { return {}; }
// The caller's pointer keeps the value it came with.
void dos_getmem(std::uint8_t*& block, std::uint16_t size) {}
void dos_freemem(std::uint8_t*& block) {}
void tick_delay(std::int32_t ms) {}
std::string_view dos_handle_name(std::int16_t handle) { return {}; }
// Storage for the header's extern record; its member initialisers set retry_count to 5 before any
// call.
DosLayer dos;
void dos_lock_append(std::int16_t handle) {}
void write_diagnostic_line(std::string_view text) {}
bool dos_rename(std::string_view from, std::string_view to) { return {}; }

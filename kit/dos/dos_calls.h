// The DOS call layer: every file and memory request of the kit goes through
// these operations, which report each failure on one line of the diagnostic
// output, pause 3 seconds and retry where the kit retries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/util/short_string.h"

// A DOS name holds at most this many characters.
constexpr int DosNameCapacity = 64;

// Process-wide state of the layer (the kit's one DOS request block).
struct DosLayer {
  std::int16_t last_error = 0;   // DOS error of the last call (0 after a success)
  ShortString current_name;      // the name of the last open/create/delete/exists (64)
  ShortString handle_names[9];   // names of handles 2..10
  bool short_write = false;      // the last dos_write wrote fewer bytes than asked
  std::int16_t retry_count = 5;  // RETRY_COUNT, 5 when unset, not a number or 0
  std::int32_t position = 0;     // DX:AX of the last seek
};

extern DosLayer dos;

// Reads RETRY_COUNT once at program start.
void dos_init_retry_count();

// The access modes of dos_open.
constexpr int DosOpenRead = 0;
constexpr int DosOpenReadWrite = 2;
// True for the failures of an open that another try may mend: another program holds the file or a
// lock on it, or the process is out of handles for a moment. Access denied is, on this platform, a
// permission, a read-only file system or a directory, and a missing folder stays missing: an open
// that meets one of those fails after its one report.
bool dos_error_may_clear(int code);
std::int16_t dos_open(std::string_view name, int access);                     // handle or -1
// The DOS error of the last failed dos_open; file not found when it made no call (no name, no tries).
std::int16_t dos_open_error();
std::int16_t dos_create(std::string_view name);                               // handle or -1
// Creates a file that does not exist yet; -1 with last_error DosFileExists, unreported, when it does.
std::int16_t dos_create_new(std::string_view name);
int dos_read(std::int16_t handle, void* buffer, std::uint16_t count);         // bytes, or -1
int dos_write(std::int16_t handle, const void* buffer, std::uint16_t count);  // bytes, or -1
void dos_lseek(std::int16_t handle, std::int32_t offset, int method);
void dos_rseek(std::int16_t handle, std::uint16_t record, std::uint16_t size, int method);
std::int32_t dos_position();
void dos_seek_eof_mark(std::int16_t handle);
void dos_close(std::int16_t handle);
// Sets the length of an open file (DOS: a write of 0 bytes at that position); false when that failed.
bool dos_set_length(std::int16_t handle, std::int32_t length);
// Deletes a file; false when it could not be deleted (no report: a missing file is common).
bool dos_delete(std::string_view name);
bool dos_exists(std::string_view name);
// Renames a file (DOS function 56h); false when that failed (the target exists, another drive...).
bool dos_rename(std::string_view from, std::string_view to);
std::int32_t dos_maxavail();
// Test seam: dos_maxavail reports `bytes` from now on; a negative figure gives back the platform's own.
void dos_set_maxavail(std::int32_t bytes);
void dos_getmem(std::uint8_t*& block, std::uint16_t size);
void dos_freemem(std::uint8_t*& block);
void tick_delay(std::int32_t ms);

// Holds an exclusive lock on the file until the handle is closed (appends from several nodes).
void dos_lock_append(std::int16_t handle);

// " Host path [...]": where the door looked for a DOS name, for a sysop matching it to the host's folders.
std::string host_path_line(std::string_view dos_name);

// Writes a line to diagnostic_output (the console's standard output, or the capture file while it is open).
void write_diagnostic_line(std::string_view text);

// The name recorded for a handle of 2..10 (the report name), else the current name.
std::string_view dos_handle_name(std::int16_t handle);

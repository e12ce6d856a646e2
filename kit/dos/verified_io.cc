// The verifying file operations: opens, reads, writes and record access whose
// every failure is fatal, with a message naming the file, the counts and the
// position, so that no caller ever sees a failure result.
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"

namespace {

constexpr int ReadAccess = 0;
constexpr int ReadWriteAccess = 2;
constexpr std::uint16_t ReadRecordOpenCode = 9999;
constexpr std::uint16_t WriteRecordOpenCode = 9998;

// The number of whole records in the open file, leaving the position at its end.
std::int32_t record_count(std::int16_t handle, std::uint16_t size) {
  dos_lseek(handle, 0, 2);
  std::int32_t bytes = dos_position();
  return (size == 0 || bytes < 0) ? 0 : bytes / size;
}

// A failure on an open file: its name is $4$ and the file the failure concerns, the counts $5W$ and
// $6W$, the position $7L$.
[[noreturn]] void handle_failure_exit(std::string_view message, std::int16_t handle, std::uint16_t word5,
                                      std::uint16_t word6, std::int32_t long7 = 0) {
  const std::string_view name = dos_handle_name(handle);
  file_error_exit(message, name, {.text4 = name, .word5 = word5, .word6 = word6, .long7 = long7});
}

[[noreturn]] void beyond_eof_exit(std::string_view message, std::int16_t handle, std::uint16_t record,
                                  std::int32_t records) {
  handle_failure_exit(message, handle, record, static_cast<std::uint16_t>(records));
}

[[noreturn]] void write_failure_exit(std::int16_t handle, int written, std::uint16_t count) {
  handle_failure_exit("WRITE FAILURE, FN=$4$ AX=$5W$ CX=$6W$", handle, static_cast<std::uint16_t>(written),
                      count);
}

}  // namespace

std::int16_t open_or_exit(std::string_view name, int access, std::uint16_t code) {
  std::int16_t handle = dos_open(name, access);
  if (handle == -1) cant_open_exit(code);
  return handle;
}

void write_exact(std::int16_t handle, const void* buffer, std::uint16_t count) {
  int written = dos_write(handle, buffer, count);
  if (dos.short_write) write_failure_exit(handle, written, count);
}

// DOS sets a file's length with a write of no bytes at that position: a failure is that write's.
void set_length_exact(std::int16_t handle, std::int32_t length) {
  if (!dos_set_length(handle, length)) write_failure_exit(handle, -1, 0);
}

void read_exact(std::int16_t handle, void* buffer, std::uint16_t count) {
  const std::int32_t position = dos_position();
  int n = dos_read(handle, buffer, count);
  if (n == count) return;
  handle_failure_exit("READ FAILURE, FN=$4$ B=$5W$ N=$6W$ P=$7L$", handle, count,
                      static_cast<std::uint16_t>(n), position);
}

void read_record(std::string_view name, std::uint16_t record, void* buffer, std::uint16_t size) {
  std::int16_t handle = open_or_exit(name, ReadAccess, ReadRecordOpenCode);
  // Compared in full: a file of 65536 records or more holds every 16-bit record number.
  std::int32_t records = record_count(handle, size);
  if (record > records)
    beyond_eof_exit("ATTEMPTED READ BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$", handle, record, records);
  dos_rseek(handle, record, size, 0);
  read_exact(handle, buffer, size);
  dos_close(handle);
}

void write_record(std::int16_t handle, std::uint16_t record, const void* buffer, std::uint16_t size) {
  std::int32_t records = record_count(handle, size);
  if (record > records)
    beyond_eof_exit("ATTEMPTED WRITE BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$", handle, record, records);
  dos_rseek(handle, record, size, 0);
  write_exact(handle, buffer, size);
}

void write_record_named(std::string_view name, std::uint16_t record, const void* buffer, std::uint16_t size) {
  std::int16_t handle = open_or_exit(name, ReadWriteAccess, WriteRecordOpenCode);
  write_record(handle, record, buffer, size);
  dos_close(handle);
}

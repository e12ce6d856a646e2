// Copying and moving files through the DOS layer.
//
// The copy buffer comes from DOS memory, 32768 bytes or what is free less 2048.
// A full disk shows as a write that puts down fewer bytes than were read: the
// partial copy is deleted and the failure logged. A moved file gets the current
// date and time, as the copy it replaces would have had.
#include "kit/display/file_copy.h"

#include <algorithm>
#include <cstdint>

#include "kit/dos/dos_calls.h"
#include "kit/host/caller_log.h"
#include "kit/util/short_string.h"

namespace {

constexpr std::int32_t CopyBufferSize = 32768;
constexpr std::int32_t MemoryKeptFree = 2048;
constexpr int NameCapacity = 65;

constexpr std::string_view NoBufferText = "Can't allocate COPY_FILE buffer!";
constexpr std::string_view DiskFullText = "Sorry, no disk space for ";

// The result of the copying loop.
enum class CopyEnd { Complete, DiskFull, ReadFailed };

// Moves the whole source into the destination through the buffer.
CopyEnd copy_blocks(std::int16_t source, std::int16_t destination, std::uint8_t* buffer, std::uint16_t size) {
  for (;;) {
    int got = dos_read(source, buffer, size);
    // The DOS layer has reported the failed read; nothing more is written.
    if (got < 0) return CopyEnd::ReadFailed;
    int put = dos_write(destination, buffer, static_cast<std::uint16_t>(got));
    if (put != got) return CopyEnd::DiskFull;
    if (put < size) return CopyEnd::Complete;
  }
}

// Gives the file the current date and time by writing its first byte back; an empty or
// unwritable file keeps its date.
void touch_file(std::string_view name) {
  std::int16_t handle = dos_open(name, DosOpenReadWrite);
  if (handle == -1) return;
  std::uint8_t first = 0;
  if (dos_read(handle, &first, 1) == 1) {
    dos_lseek(handle, 0, 0);
    dos_write(handle, &first, 1);
  }
  dos_close(handle);
}

}  // namespace

bool copy_file(std::string_view source, std::string_view destination) {
  source = source.substr(0, NameCapacity);
  destination = destination.substr(0, NameCapacity);
  std::int16_t from = dos_open(source, DosOpenRead);
  if (from == -1) return false;
  std::int16_t to = dos_create(destination);
  if (to == -1) {
    dos_close(from);
    return false;
  }
  std::int32_t size = std::min(CopyBufferSize, dos_maxavail() - MemoryKeptFree);
  if (size < 1) {
    dos_close(from);
    dos_close(to);
    dos_delete(destination);
    log_line(NoBufferText, true);
    return false;
  }
  std::uint8_t* buffer = nullptr;
  dos_getmem(buffer, static_cast<std::uint16_t>(size));
  CopyEnd end = copy_blocks(from, to, buffer, static_cast<std::uint16_t>(size));
  dos_freemem(buffer);
  dos_close(from);
  dos_close(to);
  if (end == CopyEnd::Complete) return true;
  dos_delete(destination);
  if (end == CopyEnd::DiskFull) {
    ShortString text = short_text(DiskFullText);
    add_text(text, destination);
    log_line(text_of(text), true);
  }
  return false;
}

void move_file(std::string_view source, std::string_view destination) {
  source = source.substr(0, NameCapacity);
  destination = destination.substr(0, NameCapacity);
  if (dos_rename(source, destination)) {
    touch_file(destination);
    return;
  }
  if (copy_file(source, destination)) dos_delete(source);
}

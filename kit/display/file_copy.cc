// Moving files, interim form: a rename, or when that fails (the target exists,
// another drive) a copy followed by deleting the source; a copy that cannot be
// completed leaves the source in place and removes the partial target.
#include "kit/display/file_copy.h"

#include <cstdint>
#include <vector>

#include "kit/dos/dos_calls.h"

namespace {

constexpr std::uint16_t CopyBufferSize = 32768;

// Copies from into to; false (and no target) when a file cannot be opened or the disk is full.
bool copy_whole_file(std::string_view from, std::string_view to) {
  std::int16_t source = dos_open(from, 0);
  if (source == -1) return false;
  std::int16_t target = dos_create(to);
  if (target == -1) {
    dos_close(source);
    return false;
  }
  std::vector<std::uint8_t> buffer(CopyBufferSize);
  bool complete = true;
  for (;;) {
    int got = dos_read(source, buffer.data(), CopyBufferSize);
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    int put = dos_write(target, buffer.data(), static_cast<std::uint16_t>(got));
    if (put != got) {
      complete = false;
      break;
    }
  }
  dos_close(source);
  dos_close(target);
  if (!complete) dos_delete(to);
  return complete;
}

}  // namespace

void move_file(std::string_view from, std::string_view to) {
  if (dos_rename(from, to)) return;
  if (copy_whole_file(from, to)) dos_delete(from);
}

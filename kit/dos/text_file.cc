// The kit's text-file driver: binds a KitTextFile to a DOS name and maps
// reading, writing, appending and closing onto the DOS layer, with one
// 128-byte buffer per file. Written bytes reach the disk only when the buffer
// fills or the file is closed. A failed write or refill ends the program in the
// run-time error report, as the run-time's own text files did.
#include "kit/dos/text_file.h"

#include <algorithm>
#include <cstdint>

#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/util/control_bytes.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// A file variable copied from another (a copy of the record that holds it) would point into the other's
// buffer; a file with the standard buffer therefore always uses its own.
bool opened(KitTextFile& f, std::int16_t handle, TextMode mode) {
  if (f.buffer_size == TextBufferSize) f.buffer = f.own_buffer;
  f.position = 0;
  f.end = 0;
  if (handle < 0) {
    f.handle = -1;
    f.mode = TextMode::Closed;
    f.io_result = dos_open_error();
    return false;
  }
  f.handle = handle;
  f.mode = mode;
  f.io_result = 0;
  return true;
}

// Closes the file first, so that the fatal path that follows cannot meet it again.
[[noreturn]] void fail_file(KitTextFile& f, int dos_error) {
  if (f.handle >= 0) dos_close(f.handle);
  f.handle = -1;
  f.mode = TextMode::Closed;
  f.position = 0;
  f.end = 0;
  kit_io_error_exit(dos_error, text_of(f.name));
}

// Writes the buffered bytes; a failed or short write is fatal. What such a write left of a line is
// taken back first (a full disk would otherwise leave a cut line, and the next line glued to it).
void flush_buffer(KitTextFile& f) {
  if (f.position == 0) return;
  int written = dos_write(f.handle, f.buffer, f.position);
  if (written != f.position) {
    dos_set_length(f.handle, f.whole_to);
    fail_file(f, written < 0 && dos.last_error != 0 ? dos.last_error : DiskWriteError);
  }
  f.flushed_to += written;
  f.whole_to = f.line_end;
  f.position = 0;
}

// A file opened for writing at `at`: nothing of it is to be taken back before that.
void start_writing_at(KitTextFile& f, std::int32_t at) {
  f.flushed_to = at;
  f.line_end = at;
  f.whole_to = at;
}

// Refills the buffer when it is used up; false at the end of the file.
bool fill_buffer(KitTextFile& f) {
  if (f.mode != TextMode::Reading) return false;
  if (f.position < f.end) return true;
  f.position = 0;
  f.end = 0;
  int n = dos_read(f.handle, f.buffer, f.buffer_size);
  if (n < 0) fail_file(f, dos.last_error != 0 ? dos.last_error : DiskReadError);
  f.end = static_cast<std::uint16_t>(std::min<int>(n, f.buffer_size));
  return f.end > 0;
}

// The next byte without taking it; -1 at the end.
int peek_byte(KitTextFile& f) {
  if (!fill_buffer(f)) return -1;
  return static_cast<std::uint8_t>(f.buffer[f.position]);
}

}  // namespace

[[noreturn]] __attribute__((noinline)) void kit_io_error_exit(int dos_error, std::string_view dos_name) {
  runtime_file_error_exit(dos_error, code_address(__builtin_return_address(0)), dos_name);
}

void kit_text_assign(KitTextFile& f, std::string_view name) {
  set_text(f.name, name, DosNameCapacity);
  set_text(dos.current_name, name, DosNameCapacity);
  f.handle = -1;
  f.mode = TextMode::Closed;
  f.buffer = f.own_buffer;
  f.buffer_size = TextBufferSize;
  f.position = 0;
  f.end = 0;
  f.io_result = 0;
}

bool kit_text_reset(KitTextFile& f) { return opened(f, dos_open(text_of(f.name), DosOpenRead), TextMode::Reading); }

bool kit_text_rewrite(KitTextFile& f) {
  start_writing_at(f, 0);
  return opened(f, dos_create(text_of(f.name)), TextMode::Writing);
}

// The lock is taken before the seek to the end and held until the close, so lines of
// several nodes never interleave. Only a missing file is created, and without truncating:
// an existing one that cannot be opened is never emptied, and of two nodes creating the
// same log at once the one that loses the race opens the other's file.
bool kit_text_append(KitTextFile& f) {
  std::string_view name = text_of(f.name);
  std::int16_t handle = dos_exists(name) ? dos_open(name, DosOpenReadWrite) : dos_create_new(name);
  if (handle < 0 && dos.last_error == DosFileExists) handle = dos_open(name, DosOpenReadWrite);
  if (!opened(f, handle, TextMode::Writing)) return false;
  dos_lock_append(handle);
  dos_seek_eof_mark(handle);
  if (dos_position() < 0) {
    // The end was not found (the failure is reported): a line written where the file stands would
    // overwrite what other lines and nodes wrote before it.
    dos_close(handle);
    opened(f, -1, TextMode::Writing);
    return false;
  }
  start_writing_at(f, dos_position());
  return true;
}

int kit_text_read_byte(KitTextFile& f) {
  int c = peek_byte(f);
  if (c >= 0) ++f.position;
  return c;
}

// A line ends at CR (a following LF is taken with it), at LF, or before a Ctrl-Z.
bool kit_text_read_line(KitTextFile& f, ShortString& line, int capacity) {
  line.length = 0;
  line.chars[0] = 0;
  if (kit_text_eof(f)) return false;
  for (;;) {
    int c = peek_byte(f);
    if (c < 0 || c == CtrlZ) break;
    ++f.position;
    if (c == '\n') break;
    if (c == '\r') {
      if (peek_byte(f) == '\n') ++f.position;
      break;
    }
    add_char(line, static_cast<char>(c), capacity);
  }
  return true;
}

// The end of the data, or a Ctrl-Z, which marks the end of a text file.
bool kit_text_eof(KitTextFile& f) {
  int c = peek_byte(f);
  return c < 0 || c == CtrlZ;
}

void kit_text_write(KitTextFile& f, std::string_view text) {
  if (f.mode != TextMode::Writing) return;
  while (!text.empty()) {
    std::size_t room = f.buffer_size - f.position;
    std::size_t n = std::min(room, text.size());
    std::copy_n(text.data(), n, f.buffer + f.position);
    f.position = static_cast<std::uint16_t>(f.position + n);
    text.remove_prefix(n);
    if (f.position == f.buffer_size) flush_buffer(f);
  }
}

void kit_text_write_line(KitTextFile& f, std::string_view text) {
  kit_text_write(f, text);
  kit_text_write(f, "\r\n");
  if (f.mode == TextMode::Writing) f.line_end = f.flushed_to + f.position;
}

void kit_text_close(KitTextFile& f) {
  if (f.mode == TextMode::Writing) flush_buffer(f);
  if (f.handle >= 0) dos_close(f.handle);
  f.handle = -1;
  f.mode = TextMode::Closed;
  f.position = 0;
  f.end = 0;
}

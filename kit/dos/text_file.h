// The kit's text-file driver: every text file of the kit (control file,
// configuration lines, caller log, capture, fatal-error log) is read and written
// through the DOS layer with a 128-byte buffer, as the kit's own device functions did.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/short_string.h"

constexpr int TextBufferSize = 128;

enum class TextMode : std::uint8_t { Closed, Reading, Writing };

struct KitTextFile {
  ShortString name;          // DOS name, at most 64 characters
  std::int16_t handle = -1;  // DOS handle, -1 when none
  TextMode mode = TextMode::Closed;
  std::uint8_t own_buffer[TextBufferSize] = {};
  std::uint8_t* buffer = own_buffer;  // a reader may substitute a bigger buffer
  std::uint16_t buffer_size = TextBufferSize;
  std::uint16_t position = 0;  // next byte to read or write in the buffer
  std::uint16_t end = 0;       // bytes valid in the buffer (reading)
  std::int16_t io_result = 0;  // 0, or the DOS error of the last failed open
  // Writing: file offsets that keep a full disk from leaving a cut line behind.
  std::int32_t flushed_to = 0;  // just past the bytes written to the file (where buffer[0] goes)
  std::int32_t line_end = 0;    // just past the last whole line given, perhaps still in the buffer
  std::int32_t whole_to = 0;    // just past the last line that is on the file whole
};

// Binds the file variable to a name (at most 64 characters) with the kit's device functions.
void kit_text_assign(KitTextFile& f, std::string_view name);

// Opens for reading; false (io_result set) when the file cannot be opened.
bool kit_text_reset(KitTextFile& f);

// Creates (empties) the file for writing; false when it cannot be created.
bool kit_text_rewrite(KitTextFile& f);

// Opens for appending at the end, backing up to a Ctrl-Z in the last 128-byte block; creates a missing file.
bool kit_text_append(KitTextFile& f);

// Next byte of a file open for reading; -1 at the end of the data.
int kit_text_read_byte(KitTextFile& f);

// Reads one line (CR LF or LF ended) of at most `capacity` characters; the rest of a longer line is skipped.
// False at the end of the file with nothing read.
bool kit_text_read_line(KitTextFile& f, ShortString& line, int capacity = MaxText);

// True when no byte is left to read.
bool kit_text_eof(KitTextFile& f);

// Buffers text for writing; the buffer goes to disk when full and at close.
void kit_text_write(KitTextFile& f, std::string_view text);

// Writes text followed by CR LF.
void kit_text_write_line(KitTextFile& f, std::string_view text);

// Flushes what is buffered (writing) and closes the handle.
void kit_text_close(KitTextFile& f);

// The run-time error code of a failed text read that left no DOS error.
constexpr int DiskReadError = 100;
// DOS error code for a write that moved fewer bytes than asked without a DOS error (a full disk).
constexpr int DiskWriteError = 101;
// DOS error code for a write that a character device (the console) refused.
constexpr int DeviceWriteFault = 29;

// Ends the program in the run-time error report for an I/O error on the file of that DOS name (empty:
// the console), the DOS error code as the error code.
[[noreturn]] void kit_io_error_exit(int dos_error, std::string_view dos_name);

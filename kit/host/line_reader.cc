// The READBAS line reader: one configuration file at a time (PCBOARD.DAT, the
// download-security list, the request-translation file), read as whole lines or
// comma-separated fields through an 8704-byte DOS memory buffer. The end of the
// file, or a Ctrl-Z anywhere in it, is never an error: every read from there on
// gives EndMark, so a short file reads as zeros, false flags and Ctrl-Z texts.
#include "kit/host/line_reader.h"

#include <algorithm>

#include "kit/dos/dos_calls.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"

LineReaderState line_reader;

namespace {

constexpr std::uint16_t ReaderBufferSize = 8704;
constexpr std::uint16_t RawLineMax = 256;
constexpr std::uint16_t FieldDirMax = 65;
constexpr std::uint16_t FieldNumberMax = 10;
constexpr std::uint16_t IntLineSize = 10;    // lines of at most 9 characters
constexpr std::uint16_t HeapLineSize = 255;  // texts of at most 254 characters
constexpr int NoByte = -1;

bool reader_is_open() { return line_reader.reader_buffer != nullptr && line_reader.reader_file.handle >= 0; }

// One DOS read of the buffer's size; false when no data is left. An I/O error is a run-time error.
bool refill(KitTextFile& file) {
  int got = dos_read(file.handle, file.buffer, file.buffer_size);
  if (got < 0) kit_io_error_exit(dos.last_error != 0 ? dos.last_error : DiskReadError, text_of(file.name));
  file.position = 0;
  file.end = static_cast<std::uint16_t>(got);
  return got > 0;
}

// The next byte of the file without taking it; NoByte at the end of the data.
int peek_byte(KitTextFile& file) {
  if (file.handle < 0 || file.buffer == nullptr) return NoByte;
  if (file.position >= file.end && !refill(file)) return NoByte;
  return file.buffer[file.position];
}

void take_byte(KitTextFile& file) { ++file.position; }

// The next character for field reading; a Ctrl-Z (left in place, so the end stays the end) at the end.
int next_field_char() {
  int c = peek_byte(line_reader.reader_file);
  if (c == NoByte || c == EndMarkChar) return EndMarkChar;
  take_byte(line_reader.reader_file);
  return c;
}

// Drops the rest of the physical line, its LF included.
void skip_rest_of_line() {
  for (int c = next_field_char(); c != '\n' && c != EndMarkChar; c = next_field_char()) {
  }
}

// A whole text read as one 16-bit decimal number: leading blanks, an optional sign, digits, nothing else.
std::int16_t decimal_or_zero(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  std::int32_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > 32767) return 0;
  return static_cast<std::int16_t>(value);
}

void set_end_mark(ShortString& out, std::uint16_t size) { set_text(out, EndMark, std::max(0, size - 1)); }

}  // namespace

void readbas_open(std::string_view name) {
  if (name.empty()) {
    line_reader.reader_ok = false;
    return;
  }
  if (line_reader.reader_buffer != nullptr) {
    ShortString warning = short_text("?READBAS: openfile ");
    add_text(warning, name.substr(0, 65));
    add_text(warning, " during ");
    add_text(warning, text_of(line_reader.reader_name));
    add_text(warning, "!");
    log_line(text_of(warning), true);
    // The first file cannot be read any further; closing it keeps its handle and buffer from being lost.
    readbas_close();
  }
  set_text(line_reader.reader_name, name, 50);
  kit_text_assign(line_reader.reader_file, name.substr(0, 65));
  line_reader.reader_ok = kit_text_reset(line_reader.reader_file);
  if (!line_reader.reader_ok) return;
  dos_getmem(line_reader.reader_buffer, ReaderBufferSize);
  KitTextFile& file = line_reader.reader_file;
  file.buffer = line_reader.reader_buffer;
  file.buffer_size = ReaderBufferSize;
  file.position = 0;
  file.end = 0;
  line_reader.reader_line_number = 1;
}

bool readbas_eof() {
  if (!reader_is_open()) return true;
  int c = peek_byte(line_reader.reader_file);
  return c == NoByte || c == EndMarkChar;
}

void readbas_close() {
  KitTextFile& file = line_reader.reader_file;
  if (file.mode != TextMode::Closed) kit_text_close(file);
  file.buffer = file.own_buffer;
  file.buffer_size = TextBufferSize;
  file.position = 0;
  file.end = 0;
  dos_freemem(line_reader.reader_buffer);
}

void raw_read_line(KitTextFile& file, ShortString& out, std::uint16_t max) {
  const int room = std::min<int>(max - 1, MaxText);
  out.length = 0;
  for (;;) {
    int c = peek_byte(file);
    if (c == NoByte || c == EndMarkChar) {
      // The Ctrl-Z stays unread: everything after it is past the end of the text.
      if (out.length == 0) set_text(out, EndMark);
      break;
    }
    take_byte(file);
    if (c == '\r') continue;
    if (c == '\n') break;
    if (out.length >= room) break;  // the byte after a full line is dropped
    out.chars[out.length++] = static_cast<char>(c);
  }
  out.chars[out.length] = 0;
}

void readbas_line(ShortString& out, std::uint16_t size) {
  if (readbas_eof()) {
    set_end_mark(out, size);
    return;
  }
  ShortString line;
  raw_read_line(line_reader.reader_file, line, RawLineMax);
  ++line_reader.reader_line_number;
  set_text(out, text_of(line), std::max(0, size - 1));
}

void readbas_commented_line(ShortString& out, std::uint16_t size) {
  readbas_line(out, size);
  if (out == EndMark) return;
  trim_left(out);
  std::int16_t comment = char_pos(line_reader.comment_char, text_of(out));
  if (comment > 0) {
    cut_text(out, comment - 1);
    trim_right(out);
  }
}

void readbas_field(ShortString& out, std::uint16_t max) {
  const int room = std::min<int>(max, MaxText);
  for (;;) {
    if (readbas_eof()) {
      set_text(out, EndMark);
      return;
    }
    set_text(out, "");
    int c = next_field_char();
    while (c == ' ') c = next_field_char();
    if (c == line_reader.comment_char) {
      skip_rest_of_line();
      continue;
    }
    // LF ends a field too, so files written with bare LF line ends read the same as CR LF ones.
    while (c != ',' && c != '\r' && c != '\n' && c != EndMarkChar) {
      add_char(out, static_cast<char>(c), room);
      c = next_field_char();
    }
    if (c == '\r' && peek_byte(line_reader.reader_file) == '\n') take_byte(line_reader.reader_file);
    return;
  }
}

void readbas_dir_field(ShortString& out) {
  readbas_field(out, FieldDirMax);
  upcase_text(out);
  if (out.length > 0 && out.chars[out.length - 1] == '\\') cut_text(out, out.length - 1);
}

void readbas_number_field(std::int16_t& out) {
  ShortString field;
  readbas_field(field, FieldNumberMax);
  out = digits_to_int(text_of(field));
}

// Numbers, flags and stored texts are read whole: only the lines read as commented text lose a comment,
// so a '#' in a board name or a path is part of the value.
void readbas_int(std::int16_t& out) {
  ShortString line;
  readbas_line(line, IntLineSize);
  out = decimal_or_zero(text_of(line));
}

void readbas_flag(bool& out) {
  ShortString line;
  readbas_line(line, RawLineMax);
  out = line.length > 0 && (line.chars[0] == '-' || line.chars[0] == 'Y');
}

void readbas_heap_text(StoredText& out) {
  ShortString line;
  readbas_line(line, HeapLineSize);
  savestr(out, text_of(line));
}

void readbas_skip(std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) readbas_commented_line(call.work_line, RawLineMax);
}

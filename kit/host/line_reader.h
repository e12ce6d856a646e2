// The line reader for PCBOARD.DAT and the kit's other list files: whole lines,
// comment removal, comma fields, and an end marker instead of an error.
//
// One file at a time. Past the end, at a Ctrl-Z, or with no file open, every read
// gives EndMark (numbers 0, flags false). A read error of the disk does not come
// back: it ends in the run-time error report.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/dos/stored_text.h"
#include "kit/dos/text_file.h"
#include "kit/util/short_string.h"

// The one file the reader has open.
struct LineReaderState {
  KitTextFile reader_file;
  std::uint8_t* reader_buffer = nullptr;  // 8704 bytes while a file is open
  ShortString reader_name;
  bool reader_ok = false;
  std::uint16_t reader_line_number = 0;
  char comment_char = '#';
};

extern LineReaderState line_reader;

// The one-character text holding Ctrl-Z, read at the end of a file.
constexpr char EndMarkChar = 0x1A;
constexpr std::string_view EndMark{"\x1A", 1};

// Opens the file (name cut to 65) with an 8704-byte buffer; reader_ok false when it cannot be
// opened. A file still open is closed first, after logging and showing "?READBAS: openfile ...".
void readbas_open(std::string_view name);
bool readbas_eof();
void readbas_close();  // nothing when no file is open
// The next line, size - 1 characters at most, CR dropped.
void readbas_line(ShortString& out, std::uint16_t size);
// readbas_line without leading blanks, cut before the comment character and the blanks before it.
void readbas_commented_line(ShortString& out, std::uint16_t size);
// The next comma field (max characters at most, leading blanks skipped), ended by a comma or the
// line's end; a line that starts with the comment character is passed over.
void readbas_field(ShortString& out, std::uint16_t max);
// A field of 65 characters at most, in upper case, a trailing backslash dropped.
void readbas_dir_field(ShortString& out);
void readbas_number_field(std::int16_t& out);  // the field's digits as a number
// A whole line as a 16-bit decimal number; 0 for anything else.
void readbas_int(std::int16_t& out);
void readbas_flag(bool& out);             // true for a line beginning with - or Y
void readbas_heap_text(StoredText& out);  // a line of 254 characters at most
void readbas_skip(std::uint16_t count);   // count commented lines, through work_line
// A line of `file`, max - 1 characters at most (255), CR dropped; EndMark when nothing is left. Of
// a longer line the byte at the cut is lost and the rest comes as the next line.
void raw_read_line(KitTextFile& file, ShortString& out, std::uint16_t max);

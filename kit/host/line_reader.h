// The line reader for PCBOARD.DAT and the kit's other list files: whole lines,
// comment removal, comma fields, and an end marker instead of an error.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/console/text_file.h"
#include "kit/util/short_string.h"
#include "kit/util/stored_text.h"

// The one-character text holding Ctrl-Z, read at the end of a file.
constexpr char EndMarkChar = 0x1A;
constexpr std::string_view EndMark{"\x1A", 1};

void readbas_open(std::string_view name);
bool readbas_eof();
void readbas_close();
void readbas_line(ShortString& out, std::uint16_t size);
void readbas_commented_line(ShortString& out, std::uint16_t size);
void readbas_field(ShortString& out, std::uint16_t max);
void readbas_dir_field(ShortString& out);
void readbas_number_field(std::int16_t& out);
void readbas_int(std::int16_t& out);
void readbas_flag(bool& out);
void readbas_heap_text(StoredText& out);
void readbas_skip(std::uint16_t count);
void raw_read_line(KitTextFile& file, ShortString& out, std::uint16_t max);

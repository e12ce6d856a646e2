// The caller log (62-column lines), the printer echo and the work-file names.
#pragma once

#include <cstdint>
#include <string_view>

void log_line(std::string_view text, bool show);
void write_caller_log(std::string_view text);
void printer_echo(std::string_view text);
void put_fixed_field(char* field, std::string_view text, std::int16_t width);
void build_work_file_names();

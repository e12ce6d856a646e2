// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/host/caller_log.h"

void log_line(std::string_view text, bool show) {}
void write_caller_log(std::string_view text) {}
void printer_echo(std::string_view text) {}
void put_fixed_field(char* field, std::string_view text, std::int16_t width) {}
void build_work_file_names() {}

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/host/line_reader.h"

void readbas_open(std::string_view name) {}
// The empty braces give false, meaning more data is left, so a loop that waits for true does not
// end.
bool readbas_eof() { return {}; }
void readbas_close() {}
void readbas_line(ShortString& out, std::uint16_t size) {}
void readbas_commented_line(ShortString& out, std::uint16_t size) {}
void readbas_field(ShortString& out, std::uint16_t max) {}
void readbas_dir_field(ShortString& out) {}
void readbas_number_field(std::int16_t& out) {}
// The caller's number stays as it was; it is not reset to 0.
void readbas_int(std::int16_t& out) {}
void readbas_flag(bool& out) {}
void readbas_heap_text(StoredText& out) {}
void readbas_skip(std::uint16_t count) {}
// Takes no byte from the file and leaves out's earlier text in place.
void raw_read_line(KitTextFile& file, ShortString& out, std::uint16_t max) {}

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/console/text_file.h"

void kit_text_assign(KitTextFile& f, std::string_view name) {}
bool kit_text_reset(KitTextFile& f) { return {}; }
bool kit_text_rewrite(KitTextFile& f) { return {}; }
bool kit_text_append(KitTextFile& f) { return {}; }
// The empty braces give 0, which a caller takes as a NUL byte, since the end of the data is -1.
int kit_text_read_byte(KitTextFile& f) { return {}; }
bool kit_text_read_line(KitTextFile& f, ShortString& line, int capacity) { return {}; }
bool kit_text_eof(KitTextFile& f) { return {}; }
void kit_text_write(KitTextFile& f, std::string_view text) {}
void kit_text_write_line(KitTextFile& f, std::string_view text) {}
void kit_text_close(KitTextFile& f) {}

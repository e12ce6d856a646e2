// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/util/text.h"

void trim_right(ShortString& s) {}
void trim_left(ShortString& s) {}
void upcase_text(ShortString& s) {}
ShortString pad_to(std::string_view text, std::int16_t width) { return {}; }
void replace_all(ShortString& s, std::string_view old_text, std::string_view new_text) {}
std::int16_t char_pos(char c, std::string_view text) { return {}; }
ShortString insert_commas(std::string_view text) { return {}; }
bool env_on(std::string_view name) { return {}; }
bool bits_set(std::uint16_t a, std::uint16_t b) { return {}; }

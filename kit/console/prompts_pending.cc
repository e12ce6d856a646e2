// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/console/prompts.h"

void show_prompt(std::string_view prompt, std::string_view hint) {}
void read_answers(std::int16_t erase_width) {}
void ask(std::string_view prompt, std::string_view hint) {}
void ask_default_none(std::string_view prompt) {}
void ask_more(std::string_view prompt, std::string_view hint) {}
void wait_for_enter() {}
void force_more() {}
void pause_if_needed() {}
bool more_check() { return {}; }
ShortString split_word(ShortString& text) { return {}; }
void next_word() {}
void unget_word() {}

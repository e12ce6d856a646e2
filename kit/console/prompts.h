// Prompts, stacked answers and the More pager.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/short_string.h"

void show_prompt(std::string_view prompt, std::string_view hint);
void read_answers(std::int16_t erase_width);
void ask(std::string_view prompt, std::string_view hint);
void ask_default_none(std::string_view prompt);
void ask_more(std::string_view prompt, std::string_view hint);
void wait_for_enter();
void force_more();
void pause_if_needed();
bool more_check();  // true: output must stop now
ShortString split_word(ShortString& text);
void next_word();
void unget_word();

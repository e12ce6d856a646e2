// Request translation: the sysop's own words at every prompt, from the table
// VEXXMORE (or VEXXMORE + the caller's language), turning the first word of an
// answer into replacement text, a display request or a command run for the caller.
#pragma once

#include <string_view>

// The table every answer of ask_more is translated through.
constexpr std::string_view TranslationTable = "VEXXMORE";

// Translates the first word of input_line through the table: the first line whose level the
// caller reaches and whose word equals the answer's first word decides.
void translate_request(std::string_view table);

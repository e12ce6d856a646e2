// Display files.
#pragma once

#include <cstdint>
#include <string_view>

// Shows a display file (graphics, language and security variants, macros, paging).
void display_file(std::string_view name, std::int16_t kind);

// Shows a display file by name; an empty name shows nothing.
void show_display(std::string_view name);

// Copying and moving files.
#pragma once

#include <string_view>

// Renames, or copies and deletes when renaming fails.
void move_file(std::string_view from, std::string_view to);

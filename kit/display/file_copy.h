// Copying and moving files.
#pragma once

#include <string_view>

// Copies source to destination; true when the copy is complete. A copy that cannot be completed
// (no buffer, a full disk, a failed read) leaves no destination file behind.
bool copy_file(std::string_view source, std::string_view destination);

// Renames source to destination, or copies it and deletes the source when renaming fails (the
// destination exists, another file system). A failed copy leaves the source in place.
void move_file(std::string_view source, std::string_view destination);

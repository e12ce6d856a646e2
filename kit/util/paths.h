// DOS path texts: splitting, joining and wildcard matching, with capacity 50.
#pragma once

#include <string_view>

#include "kit/util/short_string.h"

constexpr int PathCapacity = 50;

// The file name and extension of a path that starts with a drive or a '\'; other texts unchanged.
ShortString strip_path(std::string_view path);

// Everything up to and including the last '\' or ':', then one trailing '\' removed.
ShortString dir_part(std::string_view path);

// directory + '\' (unless it ends in one) + name, upper-cased, cut to 50.
ShortString join_path(std::string_view directory, std::string_view name);

// a + b + c upper-cased, cut to 50.
ShortString join_upper(std::string_view a, std::string_view b, std::string_view c);

// The kit's DOS wildcard match, pattern first (patterns are expected upper case).
bool wildcard_match(std::string_view pattern, std::string_view name);

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/util/paths.h"

ShortString strip_path(std::string_view path) { return {}; }
ShortString dir_part(std::string_view path) { return {}; }
ShortString join_path(std::string_view directory, std::string_view name) { return {}; }
ShortString join_upper(std::string_view a, std::string_view b, std::string_view c) { return {}; }
bool wildcard_match(std::string_view pattern, std::string_view name) { return {}; }

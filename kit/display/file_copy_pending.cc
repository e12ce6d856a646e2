// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/display/file_copy.h"

void move_file(std::string_view from, std::string_view to) {}

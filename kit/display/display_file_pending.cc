// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/display/display_file.h"

void display_file(std::string_view name, std::int16_t kind) {}
void show_display(std::string_view name) {}

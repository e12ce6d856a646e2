// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/memory/memory_line.h"

void memory_line_install() {}
MemoryLine memory_line;

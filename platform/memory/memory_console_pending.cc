// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/memory/memory_console.h"

void memory_console_install() {}
MemoryConsole memory_console;

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/printer.h"

bool printer_put(int printer_number, std::uint8_t c) { return {}; }
void printer_close() {}

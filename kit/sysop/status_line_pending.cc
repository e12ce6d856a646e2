// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/sysop/status_line.h"

void status_line_open() {}
void status_line_close() {}
void status_line_update() {}

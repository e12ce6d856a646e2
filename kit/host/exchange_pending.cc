// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/host/exchange.h"

void read_exchange() {}
void write_exchange() {}
void blank_and_write_exchange() {}

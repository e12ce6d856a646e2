// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/comm/carrier.h"

void check_carrier() {}
void hang_up() {}
void take_off_hook() {}
void modem_reply() {}

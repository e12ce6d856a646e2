// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "door/estimate.h"

const Protocol* find_protocol(char letter) { return {}; }
void estimate_transfer(char letter) {}

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/startup/startup.h"

void program_init(int argc, char** argv) {}
void init_kit_state(int argc, char** argv) {}
void kit_start() {}
void start_local() {}
void read_driver_line() {}

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/sysop/node_status.h"

void create_empty_file(std::string_view name) {}
void chat_request_poll() {}

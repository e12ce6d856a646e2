// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/comm/serial.h"

void com_open() {}
void com_close() {}
void com_send(std::string_view text) {}
bool com_char_ready() { return {}; }
std::uint8_t com_read_char() { return {}; }
bool com_carrier() { return {}; }
void com_drain() {}
void com_wait_room() {}
void com_lower_dtr() {}
void com_raise_dtr() {}
void com_cancel_output() {}
void com_service() {}

// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/console.h"

void console_open(bool line_is_stdio) {}
void console_close() {}
bool console_write(std::string_view bytes) { return {}; }
bool console_key_ready() { return {}; }
std::uint8_t console_read_key() { return {}; }
bool console_headless() { return {}; }
int console_key_fd() { return {}; }
void set_console_ops(const ConsoleOps* ops) {}

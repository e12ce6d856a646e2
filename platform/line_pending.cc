// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/line.h"

bool line_open(std::string_view comdev, int port_number) { return {}; }
void line_close() {}
int line_read(std::uint8_t* buffer, int max) { return {}; }
int line_write(const std::uint8_t* buffer, int count) { return {}; }
bool line_carrier() { return {}; }
bool line_cts() { return {}; }
void line_set_dtr(bool on) {}
bool line_is_stream() { return {}; }
bool line_is_stdio() { return {}; }
int line_fd() { return {}; }
void set_line_ops(const LineOps* ops) {}

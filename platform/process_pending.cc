// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/process.h"

std::string env_get(std::string_view name) { return {}; }
[[noreturn]] void process_exit(int code) { std::abort(); }
void install_runtime_traps(RuntimeErrorHandler handler) {}
bool hangup_received() { return {}; }
std::uint32_t code_address(const void* pc) { return {}; }

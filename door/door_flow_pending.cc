// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "door/door_flow.h"

[[noreturn]] void door_main() { std::abort(); }
void ask_caller_name() {}
void take_name_from_user_record() {}
void credit_door_time() {}
void goodbye_countdown() {}

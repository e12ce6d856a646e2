// The one CallState of the process.
#include "kit/host/call_state.h"

CallState call;

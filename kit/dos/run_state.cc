// The one RunState of the process.
#include "kit/dos/run_state.h"

RunState run;

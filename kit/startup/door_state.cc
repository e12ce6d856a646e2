// The one process-wide DoorState.
#include "kit/startup/door_state.h"

DoorState door;

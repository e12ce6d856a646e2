// The door's one DoorState, and the reset of every record for the tests.
#include "door/door_state.h"

#include "kit/startup/startup.h"

DoorState door;

void reset_door_state() {
  reset_kit_state();
  door = DoorState{};
}

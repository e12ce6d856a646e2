// Running the door for the host. The door gets a process group of its own
// (the foreground one when the bridge's terminal is the caller's), so that the
// host's SIGHUP, SIGTERM and SIGINT, which such hosts send to the bridge alone,
// reach it: the bridge passes each on to the door's group and waits, so the
// door ends the call as on a lost carrier and the bridge still writes the drop
// file back. A bridge that is killed outright leaves the door a SIGHUP.
#pragma once

#include <string>
#include <vector>

// Runs argv (the door and its words) and waits for it: its exit code, or 128 + the signal that ended
// it; -1 with *start_error set when it could not be started.
int run_door(std::vector<std::string> argv, int* start_error);

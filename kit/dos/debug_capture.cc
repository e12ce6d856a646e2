// The debug capture file: everything shown to the caller, and the kit's
// diagnostics, while it is open.
#include "kit/dos/failure.h"
#include "kit/dos/text_file.h"
#include "kit/startup/door_state.h"

void capture_open() {
  kit_text_assign(door.capture, text_of(door.capture_file));
  door.debug_capture = kit_text_append(door.capture);
  if (door.debug_capture) door.diagnostic_output = &door.capture;
}

void capture_close() {
  if (!door.debug_capture) return;
  // Later reports go back to the console rather than to a closed file.
  if (door.diagnostic_output == &door.capture) door.diagnostic_output = nullptr;
  kit_text_close(door.capture);
  door.debug_capture = false;
}

// The debug capture file: everything shown to the caller, and the kit's
// diagnostics, while it is open.
#include "kit/dos/diagnostics.h"
#include "kit/dos/failure.h"
#include "kit/dos/text_file.h"

DiagnosticsState diagnostics;

void capture_open() {
  kit_text_assign(diagnostics.capture, text_of(diagnostics.capture_file));
  diagnostics.debug_capture = kit_text_append(diagnostics.capture);
  if (diagnostics.debug_capture) diagnostics.diagnostic_output = &diagnostics.capture;
}

void capture_close() {
  if (!diagnostics.debug_capture) return;
  // Later reports go back to the console rather than to a closed file.
  if (diagnostics.diagnostic_output == &diagnostics.capture) diagnostics.diagnostic_output = nullptr;
  kit_text_close(diagnostics.capture);
  diagnostics.debug_capture = false;
}

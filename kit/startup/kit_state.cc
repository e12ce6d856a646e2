// The reset of every record of the kit, for the tests' fresh kit.
#include "kit/comm/serial_state.h"
#include "kit/console/colours.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/line_reader.h"
#include "kit/startup/startup.h"
#include "kit/sysop/node_status.h"
#include "kit/sysop/status_line.h"
#include "kit/util/clocks.h"

// Assigns a newly built value to each record, so fields return to their declared defaults and
// nothing from an earlier run carries over. The tables console_hooks and dos_hooks are not touched
// here and keep their functions.
void reset_kit_state() {
  multitasker = MultitaskerState{};
  run = RunState{};
  dos = DosLayer{};
  diagnostics = DiagnosticsState{};
  input_guards = InputGuards{};
  call = CallState{};
  caller_log_state = CallerLogState{};
  work_files = WorkFileNames{};
  // This sets the raw pointer reader_buffer to null without freeing it, so a list file still open
  // needs readbas_close first.
  line_reader = LineReaderState{};
  serial = SerialState{};
  local_screen = LocalScreenState{};
  output = OutputState{};
  colours = ColourState{};
  key_input = KeyInputState{};
  time_accounting = TimeAccounting{};
  status_line_state = StatusLineState{};
  node_status = NodeStatusState{};
}

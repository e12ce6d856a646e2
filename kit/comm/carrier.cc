// The carrier watch and the hang-up at the end of a call.
//
// A carrier seen absent ends the call (logoff) even when it comes back within
// the second the watch waits; only a loss that lasts the second, in the modes
// that log, leaves "Carrier Lost ..." in the caller log (or, for a line given up
// because the caller stopped reading while the carrier stayed, "Line Stalled"). A stream line (a socket,
// a pipe) has no modem: its carrier never comes back and nothing holds data that
// is still to be sent, so neither the second nor the hang-up's waits are spent.
#include "kit/comm/carrier.h"

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/dos/dos_hooks.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/util/clocks.h"
#include "kit/util/reentry_guard.h"
#include "platform/line.h"

namespace {

constexpr std::int32_t CarrierGraceMs = 1000;
constexpr std::int32_t HangUpWaitMs = 500;
constexpr std::int32_t SpeedChangeWaitMs = 5000;  // the modem still holds data sent at the port speed

constexpr std::string_view CarrierLost = "Carrier Lost ...";
bool carrier_check_running = false;  // check_carrier is under way: the lost carrier's line end comes back in

constexpr std::string_view LineStalled = "Line Stalled: the caller took no output for 60 s";

bool logs_carrier_loss() { return run.mode_letter == '-' || run.mode_letter == 'N'; }

// A line given up because nothing left it for a minute while the carrier is still there: the caller
// stopped reading, which the log says as it is.
bool stalled_with_carrier() { return serial.line_stalled && line_carrier(); }

void note_carrier_loss() {
  if (!run.logoff && run.exit_state != LogoffDone) {
    if (!line_is_stream()) delay_ms(CarrierGraceMs);
    if (!com_carrier() && logs_carrier_loss()) {
      hook_caller_new_line();
      log_line(stalled_with_carrier() ? LineStalled : CarrierLost, true);
    }
  }
  run.logoff = true;
}

}  // namespace

void check_carrier() {
  ReentryGuard guard(carrier_check_running);
  if (guard.held) return;
  // Before the line is set up there is no caller on it to lose (a fatal error of the start-up).
  if (serial.com_set_up && !run.local_connect && !com_carrier()) note_carrier_loss();
}

void hang_up() {
  com_drain();
  if (line_is_stream()) {
    com_lower_dtr();
    return;
  }
  bool speeds_differ =
      record_text(call.exchange.bytes, ExPortSpeed, 5) != record_text(call.exchange.bytes, ExConnectSpeed, 5);
  delay_ms(!run.local_connect && speeds_differ ? SpeedChangeWaitMs : HangUpWaitMs);
  com_lower_dtr();
  delay_ms(HangUpWaitMs);
}

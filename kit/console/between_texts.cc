// The service step: what runs between two texts, in one place and in the order
// each point of the console needs it, and what a Ctrl-K does to the console.
#include "kit/console/between_texts.h"

#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/console/console_hooks.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/util/control_bytes.h"
#include "platform/process.h"

namespace {

constexpr std::int16_t AcknowledgeAbove = 8000;  // line_counter of a Ctrl-K not yet acknowledged

// The console's part of a Ctrl-K.
void abort_output() {
  output.line_counter = AbortRequested;
  set_text(output.type_ahead, "");
  set_text(call.input_line, "");
}

// The caller's Ctrl-K, which the driver took in during its last service steps.
void take_caller_ctrl_k() {
  if (com_take_ctrl_k()) abort_output();
}

void acknowledge_ctrl_k() {
  if (output.line_counter <= AcknowledgeAbove) return;
  output.line_counter = Aborted;
  show_line("^K");
}

// Takes one waiting local key: a sysop key, a Ctrl-K, or a key for type_ahead.
void poll_local_key() {
  if (!local_key_pressed()) return;
  std::uint8_t k = local_read_key();
  if (k == 0) {
    hook_sysop_key();
  } else if (k == CtrlK) {
    cancel_output();
  } else if (k != NoCarrierCode) {
    add_char(output.type_ahead, static_cast<char>(k), TypeAheadSize);  // a full type-ahead drops the key
  }
}

void check_host_hangup() {
  if (!host_hangup_requested()) return;
  if (run.local_connect) {
    run.logoff = true;  // a local call has no line to lose
  } else {
    check_carrier();
  }
}

}  // namespace

void service_step(Between at) {
  take_caller_ctrl_k();
  switch (at) {
    case Between::LineRead:
      return;
    case Between::Text:
      acknowledge_ctrl_k();
      poll_local_key();
      return;
    case Between::Carrier:
      check_carrier();
      return;
    case Between::KeyWait:
      check_time_limit();
      check_host_hangup();
      return;
    case Between::Input:
      hook_before_input();
      return;
    case Between::Key:
      check_disconnect_warning();
      return;
    case Between::Page:
      check_time_limit();
      return;
  }
}

void cancel_output() {
  com_cancel_output();
  abort_output();
}

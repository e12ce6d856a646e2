// The sysop function keys. Every extended key the local keyboard delivers comes
// here as its BIOS scan code, wherever the kit happened to look at the keyboard
// (between two texts of the output, or in a key wait); the key is consumed, its
// action runs, and the status line is drawn again on the page the key chooses.
// Keys that end the call (F2, F8) only set logoff; the kit's loops wind it up.
#include "kit/sysop/function_keys.h"

#include <string>

#include "kit/comm/serial.h"
#include "kit/console/between_texts.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/console/time_limits.h"
#include "kit/display/display_file.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/sysop/chat.h"
#include "kit/sysop/node_status.h"
#include "kit/sysop/status_line.h"
#include "kit/util/control_bytes.h"
#include "platform/files.h"
#include "platform/memory_use.h"
#include "platform/shell.h"

namespace {

constexpr std::int32_t FiveMinutes = 300;
constexpr std::int32_t OneMinute = 60;

// A two-character flag of the exchange record: "-1" on, " 0" off.
void toggle_flag(int offset) {
  set_record_text(call.exchange.bytes, offset, 2, record_flag(call.exchange.bytes, offset) ? " 0" : "-1");
}

// sysop_next: `mark` turns into a blank, anything else into `mark`.
void toggle_next(char mark) {
  std::uint8_t& next = call.exchange.bytes[ExSysopNext];
  next = next == static_cast<std::uint8_t>(mark) ? ' ' : static_cast<std::uint8_t>(mark);
}

void disconnect() {
  log_line("Automatic Disconnect Completed!", false);
  show_display("VEXDUMP");
  run.logoff = true;
}

void chat_key() {
  sysop_chat();
  interrupt_output();
}

void node_listing_key() {
  node_listing();
  interrupt_output();
}

void down_key() {
  std::int16_t left = static_cast<std::int16_t>(record_word(call.exchange.bytes, ExMinutesLeft));
  credit_seconds(left >= 5 ? -FiveMinutes : -OneMinute);
}

// The memory line: free memory, the door's resident and peak resident bytes, its minor and
// major page faults, then the stack in use and the heap's free bytes.
void memory_line() {
  MemoryUse m = memory_use();
  std::string line = "[A" + std::to_string(m.available) + "/B" + std::to_string(m.resident) + "/R" +
                     std::to_string(m.peak_resident) + "/T" + std::to_string(m.minor_faults) + "/L" +
                     std::to_string(m.major_faults) + "]" + std::to_string(m.stack_used) + "/" +
                     std::to_string(m.heap_free);
  local_write_line(line);
}

void capture_key() {
  if (diagnostics.debug_capture) {
    capture_close();
  } else {
    capture_open();
  }
}

// The printer echo carries no colour codes: turning it on turns the caller's colour off.
void printer_echo_key() {
  caller_log_state.printer_echo_on = !caller_log_state.printer_echo_on;
  if (!caller_log_state.printer_echo_on) return;
  call.graphics = false;
  call.exchange.bytes[ExGraphicsMode] = 'N';
}

// Shift-F1..F10: the sysop's macro n, with a CR, takes the place of the type-ahead.
// A 227 would read as the end of the call, and the keyboard never gives one; it is left out.
void macro_key(std::uint8_t scan) {
  std::string_view macro = stored_view(call.host.sysop_macros[scan - ScanShiftF1]);
  set_text(output.type_ahead, "");
  for (char c : macro)
    if (static_cast<std::uint8_t>(c) != NoCarrierCode) add_char(output.type_ahead, c, TypeAheadSize);
  add_char(output.type_ahead, CarriageReturn, TypeAheadSize);
}

struct SysopKey {
  std::uint8_t first_scan;
  std::uint8_t last_scan;
  void (*action)(std::uint8_t scan);  // nullptr: the key only chooses a page
  std::uint8_t page;                  // the status-line page drawn after the key
};

// Each key's action, in the order of the sysop's key summary.
constexpr SysopKey SysopKeys[] = {
    {ScanF2, ScanF2, [](std::uint8_t) { lock_out(); }, NormalPage},
    {ScanF3, ScanF3, [](std::uint8_t) { toggle_flag(ExPrinter); }, NormalPage},
    {ScanF4, ScanF4, [](std::uint8_t) { toggle_flag(ExPageBell); }, NormalPage},
    {ScanF5, ScanF5, [](std::uint8_t) { dos_shell(); }, NormalPage},
    {ScanF7, ScanF7, [](std::uint8_t) { toggle_flag(ExCallerAlarm); }, NormalPage},
    {ScanF8, ScanF8, [](std::uint8_t) { disconnect(); }, NormalPage},
    {ScanF9, ScanF9, [](std::uint8_t) { toggle_flag(ExDisplay); }, NormalPage},
    {ScanF10, ScanF10, [](std::uint8_t) { chat_key(); }, NormalPage},
    {ScanUp, ScanUp, [](std::uint8_t) { credit_seconds(FiveMinutes); }, NormalPage},
    {ScanDown, ScanDown, [](std::uint8_t) { down_key(); }, NormalPage},
    {ScanAltB, ScanAltB, [](std::uint8_t) { memory_line(); }, NormalPage},
    {ScanAltF, ScanAltF, [](std::uint8_t) { capture_key(); }, NormalPage},
    {ScanAltI, ScanAltI, [](std::uint8_t) { sysop_input_from_file(); }, NormalPage},
    {ScanAltM, ScanAltM, [](std::uint8_t) { node_listing_key(); }, NormalPage},
    {ScanAltN, ScanAltN, [](std::uint8_t) { toggle_next('N'); }, NormalPage},
    {ScanAltP, ScanAltP, [](std::uint8_t) { printer_echo_key(); }, NormalPage},
    {ScanAltX, ScanAltX, [](std::uint8_t) { toggle_next('X'); }, NormalPage},
    {ScanShiftF1, ScanShiftF10, macro_key, NormalPage},
    {ScanHome, ScanHome, nullptr, HelpPage},
    {ScanPgUp, ScanPgUp, nullptr, ConferencePage},
    {ScanPgDn, ScanPgDn, nullptr, CallerPage},
};

}  // namespace

void poll_sysop_key() { sysop_key(local_read_key()); }

void sysop_key(std::uint8_t scan) {
  count_input_error(0);
  std::uint8_t page = NormalPage;
  for (const SysopKey& k : SysopKeys) {
    if (scan < k.first_scan || scan > k.last_scan) continue;
    if (k.action) k.action(scan);
    page = k.page;
    break;
  }
  status_line(page);
}

void lock_out() {
  if (run.local_connect) return;
  call.user.bytes[UsSecurityLevel] = 0;
  log_line("Automatic Lock-Out completed!", true);
  run.logoff = true;
}

void dos_shell() {
  full_window();
  clear_screen();
  new_line();
  new_line();
  log_line("Sysop exited to DOS at @SYSTIME@", true);
  com_drain();
  service_step(Between::LineRead);
  ShortString back = short_text("Type EXIT to return to ");
  add_text(back, text_of(run.program_name));
  // A shell that cannot start ends at once, as if the sysop left it.
  shell_run(text_of(call.comspec), text_of(back));
  file_change_dir(text_of(call.start_dir));
  clear_screen();
  output.line_counter = 1;
  new_line();
  new_line();
  log_line("Sysop back from DOS at @SYSTIME@", true);
  new_line();
  interrupt_output();
}

void sysop_input_from_file() {
  if (key_input.input_from_file) {
    key_input.input_from_file = false;
    kit_text_close(key_input.input_file);
    return;
  }
  new_line();
  ask_more("Input from what file:", NoneHint);
  if (call.input_line.length == 0) return;
  if (dos_exists(text_of(call.input_line))) {
    kit_text_assign(key_input.input_file, text_of(call.input_line));
    key_input.input_from_file = kit_text_reset(key_input.input_file);
  }
  set_text(call.input_line, "");
}

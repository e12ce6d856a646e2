// The transfer estimate: the offered file is measured, the time it takes at the
// caller's speed with the chosen protocol is estimated, a transfer that would
// run into the scheduled event is refused (and the program ends), and otherwise
// the caller sees a five-line summary. The file's size goes on to the counters.
#include "door/estimate.h"

#include "door/door_flow.h"
#include "door/door_state.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/startup/shutdown.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"

namespace {

constexpr Protocol ProtocolTable[] = {
    {'X', "XModem CRC", 128, 80, "XModem CRC", false},     {'O', "1K-XModem", 1024, 85, "1K-Xmodem", false},
    {'F', "1K-XModem /G", 1024, 85, "1K-XModem /G", true}, {'Y', "YModem", 1024, 90, "YModem", false},
    {'G', "YModem /G", 1024, 95, "YModem /G", true},       {'Z', "ZModem", 1024, 95, "ZModem (DSZ)", false},
};

// A local connection reports no digits ("Local") and counts as this speed.
constexpr std::int32_t LocalSpeed = 19200;

// The size of download_dir\offer_file; an I/O error ends through the run-time error report.
std::int32_t measure_offered_file() {
  ShortString name = door.download_dir;
  add_text(name, "\\");
  add_text(name, text_of(door.offer_file));
  std::int16_t handle = dos_open(text_of(name), DosOpenRead);
  if (handle == -1) kit_io_error_exit(dos_open_error(), text_of(name));
  dos_lseek(handle, 0, 2);
  std::int32_t size = dos_position();
  dos_close(handle);
  return size;
}

[[noreturn]] void refuse_before_event() {
  new_line();
  show_line("@X0E@BEEP@Sorry, Insufficient Time before nightly event to Transfer File!");
  new_line();
  show_line("@X0FPlease call back at a later time to complete your transfer");
  new_line();
  if (!door.name_from_host) run.logoff = true;
  thank_caller_if_leaving();
  credit_door_time();
  return_to_host(false);
}

void show_field(std::string_view label_and_colour, std::string_view value, std::string_view tail = {}) {
  ShortString line;
  set_text(line, label_and_colour);
  add_text(line, value);
  add_text(line, tail);
  show_line(text_of(line));
}

void show_summary(const Protocol& protocol, std::string_view minutes_text, std::int32_t blocks) {
  ShortString size = long_to_text(door.file_size);
  show_field("@X0EDownload Time:  @X0A", minutes_text, " minutes (approximate) FREE");
  ShortString size_line = size;
  add_text(size_line, " bytes (");
  add_text(size_line, text_of(long_to_text(blocks)));
  add_text(size_line, " blocks)");
  show_field("@X0EDownload Size:  @X0A", text_of(size_line));
  show_field("@X0ETotal Will Be:  @X0C", text_of(size), " bytes");
  show_field("@X0EProtocol Type:  @X0B", protocol.name);
  show_field("@X0EFile Selected:  @X0F", text_of(door.offer_file));
}

}  // namespace

std::span<const Protocol> protocols() { return ProtocolTable; }

const Protocol* find_protocol(char letter) {
  for (const Protocol& p : ProtocolTable) {
    if (p.letter == letter) return &p;
  }
  return nullptr;
}

std::int32_t connect_speed_bps() {
  ShortString field;
  set_text(field, record_text(call.exchange.bytes, ExConnectSpeed, 5));
  trim_left(field);
  std::int32_t speed = digits_to_long(text_of(field));
  return speed == 0 ? LocalSpeed : speed;
}

double transfer_minutes(std::int32_t bytes, std::int32_t speed, const Protocol& protocol) {
  return ((bytes / (speed / 10.0)) / 60.0) / (protocol.efficiency / 100.0);
}

void estimate_transfer(char letter) {
  const Protocol* protocol = find_protocol(letter);
  if (protocol == nullptr) return;  // the menu passes only letters of the table
  new_line();
  show_line("@X0FChecking file transfer request.  Please wait...");
  door.file_size = measure_offered_file();
  double minutes = transfer_minutes(door.file_size, connect_speed_bps(), *protocol);
  std::int32_t blocks = door.file_size / protocol->block_size;
  // Equal minutes still fit before the event; without an event nothing is refused for one.
  if (call.host.event_active && static_cast<double>(minutes_to_event()) < minutes) refuse_before_event();
  ShortString minutes_text = real_to_text(minutes, 5, 2);
  trim_left(minutes_text);
  ShortString log_text;
  set_text(log_text, "Estimated Transfer Time: ");
  add_text(log_text, text_of(minutes_text));
  add_text(log_text, " minutes");
  log_line(text_of(log_text), false);
  show_summary(*protocol, text_of(minutes_text), blocks);
}

// PCBOARD.DAT: the host's configuration, one value per line in a fixed order.
// The kit reads the lines it needs by number into HostConfig (the table below,
// in file order) and skips the others by count, so a file of another host
// version still reads, with a warning on the local screen.
#include "kit/host/host_config.h"

#include "kit/dos/dos_hooks.h"
#include "kit/dos/failure.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/line_reader.h"
#include "kit/util/paths.h"

namespace {

constexpr std::uint16_t CantOpenConfig = 108;
constexpr std::uint16_t LastLine = 150;
constexpr std::uint16_t LastLine145 = 180;
constexpr std::uint16_t LineSize = 256;
constexpr std::string_view VersionWarning = "Warning: not tested with this version of PCBoard!";
constexpr std::string_view DefaultArchiveExt = ".ZIP";

// Line 1: the version the file was written by, in characters 21 and 22 ("14") and 24 (the minor version).
void read_version_line() {
  readbas_commented_line(call.work_line, LineSize);
  HostConfig& host = call.host;
  host.version_line = call.work_line;
  std::string_view line = text_of(call.work_line);
  if (line.size() < 22 || line.substr(20, 2) != "14") hook_local_write_line(VersionWarning);
  host.format_145 = line.size() >= 24 && static_cast<unsigned char>(line[23]) >= '5';
}

// Line 52, "COM1".."COM8" or "NONE": the port is its fourth character's digit value, 0 for NONE.
void read_port_line() {
  readbas_skip(1);
  std::string_view line = text_of(call.work_line);
  char c = line.size() >= 4 ? line[3] : 'E';
  call.port_number = (c >= '0' && c <= '9') ? static_cast<std::int16_t>(c - '0') : 0;
}

// Line 96, the archive extension as written (four characters, no comment removal).
void read_archive_ext() {
  readbas_line(call.host.archive_ext, 5);
  if (call.host.archive_ext.length == 0 || call.host.archive_ext == EndMark) {
    set_text(call.host.archive_ext, DefaultArchiveExt);
  }
}

// Lines 97 to 106, the sysop's ten macro texts for Shift-F1 to Shift-F10.
void read_sysop_macros() {
  for (StoredText& macro : call.host.sysop_macros) readbas_heap_text(macro);
}

// Line 111, the intensity code; with line 110's colour code it makes the host's default colour,
// which the local screen takes at once.
void read_default_colour() {
  HostConfig& host = call.host;
  readbas_line(host.intensity_code, 5);
  if (host.intensity_code == "1") set_text(host.intensity_code, "0;1");
  ShortString entry = host.intensity_code;
  add_text(entry, ";", 12);
  add_text(entry, text_of(host.colour_code), 12);
  hook_default_colour_code(text_of(entry));
  ShortString sequence = short_text("\x1B[");
  add_text(sequence, text_of(entry));
  add_text(sequence, "m");
  hook_local_write(text_of(sequence));
}

struct ConfigLine {
  std::uint16_t number;  // the first line the entry reads
  std::uint16_t count;   // how many lines it reads
  void (*read)();
};

// The lines the kit takes, in file order.
constexpr ConfigLine ConfigLines[] = {
    {2, 1, [] { readbas_heap_text(call.host.sysop_name); }},
    {5, 1, [] { readbas_flag(call.host.local_graphics); }},
    {29, 1, [] { readbas_heap_text(call.host.users_path); }},
    {30, 1, [] { readbas_heap_text(caller_log_state.caller_log_path); }},
    {33, 1, [] { readbas_heap_text(call.host.download_security_path); }},
    {41, 1, [] { readbas_heap_text(call.host.node_status_path); }},
    {47, 1, [] { readbas_heap_text(call.host.goodbye_display); }},
    {52, 1, read_port_line},
    {56, 1, [] { readbas_heap_text(call.host.offhook_command); }},
    {57, 1, [] { readbas_flag(call.ignore_cts); }},
    {61, 1, [] { readbas_flag(call.host.offhook_at_logoff); }},
    {71, 1, [] { readbas_flag(call.host.accept_all_chars); }},
    {78, 1, [] { readbas_flag(call.host.exit_after_call); }},
    {81, 1, [] { readbas_flag(call.host.enforce_expiration); }},
    {82, 1, [] { readbas_flag(call.host.escape_switch); }},
    {89, 1, [] { readbas_int(call.host.keyboard_timeout); }},
    {90, 1, [] { readbas_flag(call.host.network); }},
    {91, 1, [] { readbas_heap_text(call.host.node_text); }},
    {93, 1, [] { readbas_int(call.host.chat_poll_seconds); }},
    {94, 1, [] { readbas_heap_text(call.host.board_name); }},
    {96, 1, read_archive_ext},
    {97, 10, read_sysop_macros},
    {110, 1, [] { readbas_line(call.host.colour_code, 11); }},
    {111, 1, read_default_colour},
    {112, 1, [] { readbas_flag(call.host.event_active); }},
    {113, 1, [] { readbas_commented_line(call.host.event_time, 8); }},
    {114, 1, [] { readbas_int(call.host.event_minutes); }},
    {116, 1, [] { readbas_flag(call.host.no_event_reduction); }},
    {119, 1, [] { readbas_int(call.host.printer_number); }},
};

}  // namespace

void read_host_config() {
  readbas_open(text_of(join_path(text_of(call.system_dir), "PCBOARD.DAT")));
  if (!line_reader.reader_ok) cant_open_exit(CantOpenConfig);
  read_version_line();
  std::uint16_t next = 2;
  for (const ConfigLine& entry : ConfigLines) {
    readbas_skip(static_cast<std::uint16_t>(entry.number - next));
    entry.read();
    next = static_cast<std::uint16_t>(entry.number + entry.count);
  }
  readbas_skip(static_cast<std::uint16_t>(LastLine + 1 - next));
  if (call.host.format_145) readbas_skip(LastLine145 - LastLine);
  readbas_close();
  // An empty line means no caller log: the node's number alone would name a file in the door's folder.
  if (call.host.network && !stored_view(caller_log_state.caller_log_path).empty())
    appendstr(caller_log_state.caller_log_path, stored_view(call.host.node_text));
  call.strip_high_bit = call.exchange.bytes[ExGraphicsMode] == '7';
  call.host.highest_conference = 0;
}

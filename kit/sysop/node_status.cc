// Node status and chat requests.
//
// The kit only reads the node status file; the host and the other nodes keep
// it. It is opened shared and read in blocks of 20 records, a piece shorter
// than a record at the end is ignored, and a read error ends the reading as if
// the file ended there. The chat poll reads it at most once per poll interval
// and stops for the rest of the run after its first announcement.
#include "kit/sysop/node_status.h"

#include <algorithm>
#include <cstring>

#include "kit/console/colours.h"
#include "kit/console/key_input.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/display/display_file.h"
#include "kit/dos/dos_calls.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/util/clocks.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"

NodeStatusState node_status;

namespace {

constexpr std::uint32_t LargestRecordBuffer = 0xFE00;

constexpr std::string_view ListingHeading = "Node          Status                     Caller";
constexpr std::string_view ListingRule = "----   ---------------------   -------------------------";
constexpr std::string_view ChatRequestNotice = "$RED$($3$) on node ($5W$) wants to CHAT with you!";
constexpr std::string_view ChatRequestDisplay = "VEXREQ";
constexpr std::int16_t StatusTextWidth = 21;

struct NodeStatusText {
  char letter;
  std::string_view text;
};

// What the listing shows for each status letter.
constexpr NodeStatusText NodeStatusTexts[] = {
    {' ', "No caller online"},     {'A', "Available for Chat"}, {'D', "Running a DOOR"},
    {'E', "Entering a Message"},   {'G', "Group Chat"},         {'L', "Logoff Pending"},
    {'O', "Logging Into System"},  {'P', "Paging the Sysop"},   {'R', "Chat Request Sent"},
    {'T', "Transfering a File"},   {'U', "Unavailable for Chat"}, {'X', "Drop to DOS Pending"},
    {'@', "Node going down"},
};
constexpr std::string_view ChattingText = "Chatting with node";

std::string_view status_text(char letter) {
  for (const NodeStatusText& s : NodeStatusTexts)
    if (s.letter == letter) return s.text;
  return ChattingText;
}

using NodeRecord = std::uint8_t[NodeRecordSize];

// A text field without its trailing blanks and control characters.
ShortString trimmed_field(const NodeRecord& record, int offset, int width) {
  ShortString s = short_text(record_text(record, offset, width));
  trim_right(s);
  return s;
}

// Fills the buffer with the next block; false when no whole record came (the end, or a read error).
bool record_file_fill(RecordFile& reader) {
  reader.first_record = static_cast<std::uint16_t>(reader.first_record + reader.records_in_buffer);
  reader.next_index = 0;
  reader.records_in_buffer = 0;
  if (reader.handle == -1 || reader.buffer == nullptr) return false;
  const auto bytes = static_cast<std::uint16_t>(reader.records_per_buffer * reader.record_size);
  int got = dos_read(reader.handle, reader.buffer, bytes);
  if (got <= 0) return false;
  reader.records_in_buffer = static_cast<std::uint16_t>(got / reader.record_size);
  return reader.records_in_buffer > 0;
}

// Opens the node status file; false when it cannot be opened.
bool node_status_open(RecordFile& reader) {
  record_file_open(reader, stored_view(call.host.node_status_path), NodeRecordsPerBuffer, NodeRecordSize);
  return !node_status.record_file_end;
}

// Reads on to the next record in use (a blank node number marks one that is not); false at the end.
bool next_node_in_use(RecordFile& reader, NodeRecord& record) {
  do {
    record_file_read(reader, record);
    if (node_status.record_file_end) return false;
  } while (record[NodeNumberField] == ' ');
  return true;
}

void node_listing_line(const NodeRecord& record) {
  show_text("$RED$ $2$    ", {.text2 = record_text(record, NodeNumberField, 2)});
  ShortString status = short_text("$GREEN$");
  add_text(status, text_of(pad_to(status_text(static_cast<char>(record[NodeStatusField])), StatusTextWidth)));
  show_text(text_of(status));
  show_text("   $CYAN$$3$", {.text3 = text_of(trimmed_field(record, NodeNameField, NodeNameWidth))});
  ShortString city = trimmed_field(record, NodeCityField, NodeCityWidth);
  if (city.length > 0 && city.chars[0] != ' ') {
    ShortString shown = short_text(" - ");
    add_text(shown, text_of(city));
    show_plain(text_of(shown));
  }
  clear_to_eol();
  new_line();
}

void announce_chat_request(const NodeRecord& record, std::uint16_t node) {
  const ShortString name = trimmed_field(record, NodeNameField, NodeNameWidth);
  // The notice and the sysop's chat-request screen both name the requester and the node.
  const MacroArguments requester{.text3 = text_of(name), .word5 = node};
  erase_line(0);
  show_text(ChatRequestNotice, requester);
  bell();
  new_line();
  show_display(ChatRequestDisplay, requester);
  node_status.chat_request_armed = false;
  interrupt_output();
}

}  // namespace

void record_file_open(RecordFile& reader, std::string_view name, std::uint16_t records_per_buffer,
                      std::uint16_t record_size) {
  reader = RecordFile{};
  reader.record_size = std::max<std::uint16_t>(record_size, 1);
  const std::uint32_t fit = LargestRecordBuffer / reader.record_size;
  reader.records_per_buffer = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(records_per_buffer, 1, fit));
  reader.handle = dos_open(name.substr(0, DosNameCapacity), DosOpenRead);
  node_status.record_file_end = reader.handle == -1;
  if (node_status.record_file_end) return;
  dos_getmem(reader.buffer, static_cast<std::uint16_t>(reader.records_per_buffer * reader.record_size));
}

void record_file_read(RecordFile& reader, std::uint8_t* destination) {
  if (reader.next_index >= reader.records_in_buffer && !record_file_fill(reader)) {
    node_status.record_file_end = true;
    return;
  }
  std::memcpy(destination, reader.buffer + reader.next_index * reader.record_size, reader.record_size);
  ++reader.next_index;
}

std::uint16_t record_file_position(const RecordFile& reader) {
  return static_cast<std::uint16_t>(reader.first_record + reader.next_index);
}

void record_file_close(RecordFile& reader) {
  if (reader.buffer == nullptr) return;
  dos_close(reader.handle);
  dos_freemem(reader.buffer);
  reader.handle = -1;
}

void create_empty_file(std::string_view name) {
  std::int16_t handle = dos_create(name.substr(0, DosNameCapacity));
  if (handle != -1) dos_close(handle);
}

void node_listing() {
  RecordFile reader;
  if (!node_status_open(reader)) return;
  new_line();
  show_line(ListingHeading);
  show_plain_line(ListingRule);
  bool stopped = false;
  NodeRecord record;
  while (next_node_in_use(reader, record)) {
    if (stopped) continue;
    // Once the caller stops the listing, the rest of the file is read but not shown.
    stopped = more_check();
    if (!stopped) node_listing_line(record);
  }
  record_file_close(reader);
}

void chat_request_poll() {
  if (!call.host.network || !node_status.chat_request_armed) return;
  std::int32_t now = seconds_now();
  if (now < node_status.last_chat_poll) now += SecondsPerDay;
  if (node_status.last_chat_poll + call.host.chat_poll_seconds > now) return;
  node_status.last_chat_poll = now;

  RecordFile reader;
  if (!node_status_open(reader)) return;
  const std::int16_t own = digits_to_int(stored_view(call.host.node_text));
  NodeRecord record;
  while (next_node_in_use(reader, record)) {
    // A status without digits (a letter, blanks) names no node: nodes are numbered from 1.
    std::int16_t wanted = digits_to_int(record_text(record, NodeStatusField, 2));
    if (wanted == 0 || wanted != own) continue;
    announce_chat_request(record, record_file_position(reader));
  }
  record_file_close(reader);
}

// Node status and chat requests: the shared node status file that every node
// of a multi-node host keeps one record in, read by a small buffered record
// reader for the sysop's node listing and for chat requests addressed to this
// node; and the empty marker files the shutdown leaves for the host.
#pragma once

#include <cstdint>
#include <string_view>

// Node status and chat requests between two polls.
struct NodeStatusState {
  bool record_file_end = false;       // the last record-file open or read found nothing
  bool chat_request_armed = true;     // cleared once a chat request has been announced
  std::int32_t last_chat_poll = 0;    // seconds since midnight (plus 86400 past midnight) of the last poll
};

extern NodeStatusState node_status;

// The node status file's records: 53 bytes each, record k for node k + 1.
constexpr std::uint16_t NodeRecordSize = 53;
constexpr std::uint16_t NodeRecordsPerBuffer = 20;
constexpr int NodeStatusField = 0;  // 2 bytes: a status letter, or the node wanted for chat
constexpr int NodeNumberField = 2;  // 2 bytes: the node number; a blank first byte marks a record not in use
constexpr int NodeNameField = 4;    // the caller's name
constexpr int NodeNameWidth = 25;
constexpr int NodeCityField = 29;   // the caller's city
constexpr int NodeCityWidth = 24;

// A buffered reader of fixed-size records, the buffer taken from DOS memory.
struct RecordFile {
  std::int16_t handle = -1;                // -1 when the open failed
  std::uint16_t record_size = 0;
  std::uint16_t records_per_buffer = 0;    // limited to FE00h bytes of buffer
  std::uint8_t* buffer = nullptr;
  std::uint16_t first_record = 0;          // record number of the buffer's first record
  std::uint16_t next_index = 0;            // the next record within the buffer
  std::uint16_t records_in_buffer = 0;
};

// Opens a file of records for reading (shared); record_file_end is set when it cannot be opened.
void record_file_open(RecordFile& reader, std::string_view name, std::uint16_t records_per_buffer,
                      std::uint16_t record_size);
// Copies the next record to destination; sets record_file_end (copying nothing) when there is none.
void record_file_read(RecordFile& reader, std::uint8_t* destination);
// The number of records read so far (the record number of the next record).
std::uint16_t record_file_position(const RecordFile& reader);
// Closes the file and frees the buffer; nothing when the buffer was never taken.
void record_file_close(RecordFile& reader);

// Creates a file, or empties an existing one, and closes it at once (ENDPCB and the like).
void create_empty_file(std::string_view name);

// The sysop's node listing (Alt-M): every node in use, to the caller and the local screen.
void node_listing();

// Called before every line of input: announces chat requests from other nodes to this node's caller.
void chat_request_poll();

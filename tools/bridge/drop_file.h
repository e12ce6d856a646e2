// The host's drop file as the bridge reads it: the 52-line DOOR.SYS and the
// 11-line DOOR32.SYS, taken apart into one DropCall, and put back together with
// the time left (and, in DOOR.SYS, the download counts) the door leaves.
//
// Hosts write these files in many hands: CR LF or LF, a Ctrl-Z at the end,
// blanks around values, the lines after the ones they know left off. The reader
// takes all of that; what it cannot use (a missing line it needs, a number that
// is not one, a name that does not fit the host's records) comes back as a
// BridgeError with a one-line message and the exit code the host can log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Exit codes of the bridge's own refusals; after a run it ends with the door's code.
constexpr int BridgeUsage = 64;        // the bridge's command line is wrong
constexpr int BridgeBadDropFile = 65;  // the drop file cannot be used
constexpr int BridgeNoInput = 66;      // the drop file or the template cannot be read
constexpr int BridgeNoLine = 69;       // the caller's line the drop file names is not open
constexpr int BridgeNoDoor = 71;       // the door could not be started
constexpr int BridgeCantWrite = 73;    // the node's files cannot be written

struct BridgeError {
  int exit_code = 0;  // 0: no error
  std::string message;
  bool failed() const { return exit_code != 0; }
};

enum class DropKind { DoorSys, Door32 };

// How the caller reaches the door according to the drop file. Hosts write DOOR32.SYS comm type 0
// and DOOR.SYS COM0: for remote callers too, so none of these is taken as a local call by itself.
enum class DropLine {
  Local,   // DOOR.SYS COM0:, which names no line
  Port,    // serial port COMn (DOOR.SYS)
  Handle,  // DOOR32.SYS: a descriptor the host left open, or -1 for standard input and output
};

// The longest caller name the host's records hold.
constexpr std::size_t CallerNameWidth = 25;

// What the bridge takes from a drop file; texts are in code page 437.
struct DropCall {
  DropKind kind = DropKind::DoorSys;
  DropLine line = DropLine::Local;
  std::int32_t port = 0;           // COMn for DropLine::Port
  std::int32_t handle = -1;        // the descriptor for DropLine::Handle; -1: standard input and output
  bool telnet = false;             // DOOR32.SYS comm type 2
  std::int32_t connect_speed = 0;  // bits per second; 0 when the host gives none
  std::int32_t port_speed = 0;     // computer to modem; 0: as the connect speed
  std::int32_t node = 1;
  std::string name;       // as given (case kept), cut to 25 characters
  std::string full_name;  // as given, before the cut
  std::string city, home_phone, data_phone;
  std::int32_t security = 0;  // 0..255
  std::int32_t times_on = 0;
  std::string last_date_on;  // YYMMDD, empty when unknown
  std::string last_time_on;  // HH:MM, empty when unknown
  std::int32_t seconds_left = 0;
  std::int32_t minutes_left = 0;
  char graphics = 'N';  // 'Y' colour, 'N' plain, '7' seven-bit caller
  std::int32_t page_length = 23;
  bool expert = false;
  bool display = true, printer = false, page_bell = false, caller_alarm = true;
  bool error_corrected = false;
  std::int32_t files_uploaded = 0, files_downloaded = 0;
  std::int32_t k_today = 0;                       // kilobytes downloaded today
  std::int32_t k_limit = -1;                      // daily download limit in kilobytes; -1: none given
  std::int32_t k_uploaded = 0, k_downloaded = 0;  // totals in kilobytes
};

// The file's lines without their ends, and how it ended them, so a rewrite keeps the host's form.
struct DropText {
  std::vector<std::string> lines;
  std::string line_end = "\r\n";
  bool ctrl_z = false;  // a Ctrl-Z after the last line
};

DropText drop_split(std::string_view bytes);
std::string drop_join(const DropText& text);

// Reads the drop file's text into call; which of the two forms it is comes from line 1.
BridgeError drop_parse(const DropText& text, DropCall& call);

// What the door leaves for the host to take back.
struct DropResult {
  std::int32_t seconds_left = 0;
  std::int32_t files_added = 0;  // files downloaded in the door
  std::int32_t k_added = 0;      // their kilobytes, rounded up
};

// The drop file with the time left and the download counts in the host's own lines.
void drop_update(DropText& text, DropKind kind, const DropResult& result);

// A name or city as the host gave it (code page 437, or UTF-8 when it reads as such) in code page 437;
// a character that code page 437 lacks becomes '?'.
std::string to_cp437(std::string_view text);

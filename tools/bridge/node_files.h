// The node's files that the bridge makes for the door from a drop file: the
// exchange record PCBOARD.SYS, a one-record USERS file of the bridge's own and
// the node's PCBOARD.DAT (the sysop's template with the user file, the port and
// the node put in). The records are laid out with the kit's own field code, so
// the door reads exactly what the bridge meant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/bridge/drop_file.h"

// The name of the bridge's user file in the node's folder, and the caller's record number in it.
constexpr std::string_view NodeUsersName = "USERS";
constexpr std::uint16_t NodeUserNumber = 1;

// The 144 bytes of PCBOARD.SYS for the call, logged in now.
std::string node_exchange(const DropCall& call);

// The caller's 400-byte user record.
std::string node_user_record(const DropCall& call);

// The template's lines (CR LF) with line 29 naming the node's user file, line 52 the port and
// line 91 the node; a short template is filled with empty lines up to line 91.
std::string node_host_config(std::string_view template_text, const DropCall& call,
                             std::string_view system_dir);

// What the door left in the node's files for the host.
struct NodeOutcome {
  bool call_ended = false;          // the door ended the call (PCBOARD.SYS names no caller)
  std::int16_t credit_minutes = 0;  // minutes the door gave back
  std::int32_t files_downloaded = 0;
  double bytes_downloaded = 0;  // the user record's total
};

NodeOutcome node_outcome(std::string_view exchange, std::string_view user_record);

// Puts bytes in the file's place in one rename: the file is either as it was or complete.
BridgeError write_whole_file(const std::string& path, std::string_view bytes);

// The whole file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& bytes);

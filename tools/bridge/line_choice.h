// Where the door finds the caller. Hosts write DOOR32.SYS comm type 0 and
// DOOR.SYS COM0: for remote callers as well as local ones, and DOOR.SYS COM1:
// for every caller of a host that has no serial ports at all, so the drop file
// alone never makes a local call and never opens a serial device: a call at
// the host's keyboard is the sysop's --local, and a DOOR.SYS port needs --line
// or COMDEV to say which line of this host it is.
#pragma once

#include <string>
#include <string_view>

#include "tools/bridge/drop_file.h"

// What the bridge was told besides the drop file.
struct LineAsk {
  std::string_view line_option;  // --line; empty when not given
  bool local_option = false;     // --local
  std::string_view env_comdev;   // COMDEV of the environment; empty when unset
};

struct LineChoice {
  bool local = false;                     // a call at the host's keyboard: the door gets no COMDEV
  std::string comdev;                     // the door's COMDEV
  DropLine node_line = DropLine::Handle;  // the port the node's PCBOARD.DAT names
  std::string reason;                     // why, for the bridge's log
};

// The line for the door; a refusal when the drop file names a line the bridge cannot find.
// `is_open` tells whether a descriptor is open.
BridgeError choose_line(const DropCall& call, const LineAsk& ask, bool (*is_open)(int fd), LineChoice& out);

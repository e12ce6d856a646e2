// The bridge's choice of the caller's line: the sysop's options first, then the
// DOOR32.SYS handle, then a DOOR.SYS port with the COMDEV that names it.
#include "tools/bridge/line_choice.h"

namespace {

constexpr int StdioHandle = -1;  // what hosts write for a door on standard input and output

std::string port_name(const DropCall& call) { return "COM" + std::to_string(call.port) + ":"; }

}  // namespace

BridgeError choose_line(const DropCall& call, const LineAsk& ask, bool (*is_open)(int fd), LineChoice& out) {
  out = LineChoice{};
  // A DOOR.SYS port stays the port in the node's files; anything else is a line of its own.
  out.node_line = call.line == DropLine::Port ? DropLine::Port : DropLine::Handle;
  if (ask.local_option && !ask.line_option.empty()) {
    return {BridgeUsage, "--local and --line cannot both be given (try --help)"};
  }
  if (ask.local_option) {
    out.local = true;
    out.node_line = DropLine::Local;
    out.reason = "--local: a call at this host's keyboard";
    return {};
  }
  if (!ask.line_option.empty()) {
    out.comdev = ask.line_option;
    out.reason = "--line";
    return {};
  }
  if (call.kind == DropKind::Door32) {
    if (call.handle == StdioHandle) {
      out.comdev = "stdio";
      out.reason = "DOOR32.SYS handle -1: the caller on standard input and output";
      return {};
    }
    if (!is_open(call.handle)) {
      return {BridgeNoLine, "the caller's line, handle " + std::to_string(call.handle) + ", is not open"};
    }
    out.comdev = "fd:" + std::to_string(call.handle);
    out.reason = "DOOR32.SYS handle " + std::to_string(call.handle);
    return {};
  }
  if (!ask.env_comdev.empty()) {
    out.comdev = ask.env_comdev;
    out.reason = "COMDEV of the environment for DOOR.SYS " + port_name(call);
    return {};
  }
  return {BridgeNoLine, "DOOR.SYS says " + port_name(call) +
                            " but not which line of this host the caller is on: name it with --line "
                            "(stdio, fd:N, a device such as /dev/ttyS0) or COMDEV, or give --local for a "
                            "call at this host's keyboard"};
}

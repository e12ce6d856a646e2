// The bridge's own messages: what it chose and why, the summary of the call,
// its refusals. They go to a log file in the node's folder once that is known,
// and to standard error unless standard error is the caller's line (a host
// that runs doors on a pty gives the door all three streams of the caller's
// terminal: the caller would read them).
#pragma once

#include <string>
#include <string_view>

constexpr const char* BridgeProgram = "zelvan-bridge";

// The log file's name in the node's folder.
constexpr std::string_view BridgeLogName = "BRIDGE.LOG";

// From now on messages are also appended to the file at path.
void bridge_log_open(const std::string& path);

// Whether messages still go to standard error.
void bridge_log_to_stderr(bool on);

// One message: "zelvan-bridge: text" on standard error, the date and time before it in the file.
void bridge_say(std::string_view text);

// The text with "1 minute" for 1 and "2 minutes" for more.
std::string counted(long long count, std::string_view singular);

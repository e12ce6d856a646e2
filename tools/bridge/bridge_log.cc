// The bridge's messages, one line each, to its log file and standard error.
#include "tools/bridge/bridge_log.h"

#include <cstdio>
#include <ctime>

namespace {

FILE* log_file = nullptr;
bool to_stderr = true;

}  // namespace

void bridge_log_open(const std::string& path) {
  // Opening again replaces the earlier log; if the new file can't be opened, log_file ends up null
  // and bridge_say leaves out the file part.
  if (log_file != nullptr) std::fclose(log_file);
  // The "e" sets close-on-exec, so the door started by execvp doesn't inherit the log's
  // descriptor.
  log_file = std::fopen(path.c_str(), "ae");
}

void bridge_log_to_stderr(bool on) { to_stderr = on; }

void bridge_say(std::string_view text) {
  // A string_view need not end in a null byte, so the length goes to %.*s, which takes an int.
  const int width = static_cast<int>(text.size());
  if (to_stderr) std::fprintf(stderr, "%s: %.*s\n", BridgeProgram, width, text.data());
  if (log_file == nullptr) return;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(log_file, "%s %.*s\n", stamp, width, text.data());
  std::fflush(log_file);
}

std::string counted(long long count, std::string_view singular) {
  return std::to_string(count) + " " + std::string(singular) + (count == 1 ? "" : "s");
}

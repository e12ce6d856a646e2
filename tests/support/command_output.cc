/*
 * Runs a command through popen's shell and gathers its output in blocks until end of file, then
 * collects its ending with pclose.
 */
#include "tests/support/command_output.h"

#include <cstdio>

std::string command_output(const std::string& command, int* status) {
  std::string out;
  if (status != nullptr) *status = -1;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int ended = pclose(p);
  if (status != nullptr) *status = ended;
  return out;
}

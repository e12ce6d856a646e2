// Output through the kit, in bytes per second: show_plain of 80-column lines
// through put_text and the POSIX console to a descriptor, beside a plain
// write(2) of the same bytes to the same kind of descriptor. The gap is what the
// pipeline (copy, keyboard poll, current_line, cursor tracking) costs per line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "door/door_state.h"
#include "kit/console/output.h"
#include "kit/host/call_state.h"
#include "platform/console.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_line.h"

namespace {

const std::string Line80 = "ZELVAN.ZIP  123456  11-28-91  The download door's own archive, with its samples.";

// Points standard output at /dev/null for the life of the guard (the report is printed outside it).
struct QuietStdout {
  int saved = -1;
  QuietStdout() {
    std::cout.flush();
    saved = dup(STDOUT_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
  }
  ~QuietStdout() {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
};

void BM_ShowPlainToConsole(benchmark::State& state) {
  memory_clock_install(LocalTime{1991, 11, 28, 14, 5, 0, 0});
  memory_line_install();
  reset_door_state();
  call.exchange.bytes[ExDisplay] = '-';
  QuietStdout quiet;
  set_console_ops(nullptr);  // the POSIX console
  console_open(false);       // headless: standard output is a file, not a terminal
  for (auto _ : state) show_plain(Line80);
  console_close();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Line80.size()));
}
BENCHMARK(BM_ShowPlainToConsole);

void BM_PlainWrite(benchmark::State& state) {
  QuietStdout quiet;
  for (auto _ : state) {
    ssize_t n = write(STDOUT_FILENO, Line80.data(), Line80.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Line80.size()));
}
BENCHMARK(BM_PlainWrite);

}  // namespace

BENCHMARK_MAIN();

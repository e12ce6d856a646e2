// Output to the caller's line, in bytes per second: 80-column lines through
// the output pipeline (show_plain_line, put_text, com_send, the transmit ring
// and the POSIX line) to a socketpair whose far end a thread reads as fast as it
// can, with the interrupt driver and with the BIOS driver, beside a plain
// write(2) loop of the same lines to the same kind of peer in the same run. The
// gap is what the driver's rings, its bounded kernel queue and the waits for
// room cost. The ratios to the plain loop are printed at the end.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "bench/drained_peer.h"
#include "bench/ratio_reporter.h"
#include "kit/comm/serial.h"
#include "kit/console/output.h"
#include "kit/dos/dos_calls.h"
#include "platform/clock.h"
#include "platform/line.h"
#include "platform/memory/memory_console.h"

namespace {

const std::string Line80 = "ZELVAN.ZIP  123456  11-28-91  The download door's own archive, with its samples.";

void BM_LineThroughPipeline(benchmark::State& state) {
  const bool direct = state.range(0) != 0;
  DrainedPeer peer;
  open_line_to(peer, direct);
  for (auto _ : state) {
    output.line_counter = 1;
    show_plain_line(Line80);
    if (memory_console.output.size() > (1 << 20)) memory_console.output.clear();
  }
  close_line();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Line80.size() + 2));
  state.SetLabel(direct ? "interrupt driver" : "BIOS driver");
}
BENCHMARK(BM_LineThroughPipeline)->Arg(1)->Arg(0)->UseRealTime();

void BM_PlainWriteToSocket(benchmark::State& state) {
  DrainedPeer peer;
  const std::string line = Line80 + "\r\n";
  for (auto _ : state) {
    ssize_t n = write(peer.near_fd, line.data(), line.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_PlainWriteToSocket)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return run_with_ratios(argc, argv, [](const RatioReporter& r) {
    const char* plain = "BM_PlainWriteToSocket/real_time";
    r.print_ratio("show_plain_line, interrupt driver / plain write loop", "BM_LineThroughPipeline/1/real_time",
                  plain, 0.5);
    r.print_ratio("show_plain_line, BIOS driver / plain write loop", "BM_LineThroughPipeline/0/real_time", plain,
                  0.5);
  });
}

// Display files to the caller's line, in bytes of file per second: a 1 MB
// display file of typical coloured text with macros shown by display_file
// (buffered reads, "@X" codes converted as read, macros expanded, the pager
// asked at every line) to a socketpair peer through the interrupt driver,
// beside show_plain_line of the same lines, unconverted, through the same line
// in the same run. The gap is what the engine costs over sending the bytes.
// Beside them, `cat` of the same file to the same kind of peer, and the
// ratio of the display file's rate to cat's is printed at the end. The engine's steps are measured
// too, each left out in turn: the ratio of the whole display to one without the whole-line step
// is what that step gains.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/drained_peer.h"
#include "bench/ratio_reporter.h"
#include "kit/console/output.h"
#include "kit/display/display_file.h"
#include "kit/host/call_state.h"
#include "kit/util/clocks.h"

namespace {

constexpr std::size_t FileBytes = 1 << 20;

const char* const Lines[] = {
    "@X1F  Welcome to @BOARDNAME@, $FIRST$!  @X07",
    "@X0EToday is @SYSDATE@, it is @SYSTIME@ and you have @X0C$TIME$@X0E minutes left.",
    "@X0A  ZELVAN.ZIP   @X0B123,456 bytes   @X0FThe download door's own archive.",
    "@X09--------------------------------------------------------------------------",
    "@X07You have downloaded @DLFILES@ files (@DLBYTES@) since your first call.",
    "$GREEN$Plain text lines like this one carry no codes at all, only words to send.",
};

// The display file in a scratch folder, and its lines for the plain comparison.
struct DisplayFixture {
  std::string path;
  std::vector<std::string> lines;
  DisplayFixture() {
    char templ[] = "/tmp/zelvan-bench.XXXXXX";
    const char* made = mkdtemp(templ);
    if (made == nullptr) std::abort();
    path = std::string(made) + "/SCREEN";
    std::string text;
    for (std::size_t n = 0; text.size() < FileBytes; ++n) {
      lines.emplace_back(Lines[n % std::size(Lines)]);
      text += lines.back() + "\r\n";
    }
    std::ofstream(path, std::ios::binary) << text;
  }
  ~DisplayFixture() { std::system(("rm -rf '" + path.substr(0, path.rfind('/')) + "'").c_str()); }
  std::size_t bytes() const {
    std::size_t n = 0;
    for (const std::string& l : lines) n += l.size() + 2;
    return n;
  }
};

const DisplayFixture& fixture() {
  static const DisplayFixture f;
  return f;
}

// The caller: colour on, no pauses.
void open_caller(const DrainedPeer& peer) {
  open_line_to(peer, true);
  call.graphics = true;
  set_text(call.first_name, "JOHN");
  set_record_word(call.exchange.bytes, ExMinutesAllowed, 999);
  set_record_word(call.exchange.bytes, ExLoginMinute, static_cast<std::uint16_t>(minutes_now()));
  call.user.bytes[UsPageLength] = 0;
}

// Sends the fixture's text to the caller once per iteration; the rate counts the file's bytes.
template <typename Send>
void send_to_caller(benchmark::State& state, Send send) {
  const DisplayFixture& f = fixture();
  DrainedPeer peer;
  open_caller(peer);
  for (auto _ : state) {
    output.line_counter = 1;
    send(f);
  }
  close_line();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes()));
}

void BM_DisplayFile(benchmark::State& state) {
  send_to_caller(state, [](const DisplayFixture& f) { display_file(f.path, DisplayNormal); });
}
BENCHMARK(BM_DisplayFile)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same display with one of the engine's steps left out: what each step gains.
void BM_DisplayFileSteps(benchmark::State& state) {
  set_display_steps(static_cast<DisplaySteps>(state.range(0)));
  send_to_caller(state, [](const DisplayFixture& f) { display_file(f.path, DisplayNormal); });
  set_display_steps(DisplaySteps::All);
}
BENCHMARK(BM_DisplayFileSteps)
    ->ArgName("steps")
    ->Arg(static_cast<int>(DisplaySteps::NoWholeLine))
    ->Arg(static_cast<int>(DisplaySteps::BytesOnly))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ShowPlainOfTheSameLines(benchmark::State& state) {
  send_to_caller(state, [](const DisplayFixture& f) {
    for (const std::string& line : f.lines) show_plain_line(line);
  });
}
BENCHMARK(BM_ShowPlainOfTheSameLines)->UseRealTime()->Unit(benchmark::kMillisecond);

// /bin/cat of the file, its standard output the peer's near end; the program's start counts too.
void BM_CatOfTheSameFile(benchmark::State& state) {
  const DisplayFixture& f = fixture();
  DrainedPeer peer;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, peer.near_fd, STDOUT_FILENO);
  char cat[] = "cat";
  std::string path = f.path;
  char* argv[] = {cat, path.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0) std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes()));
}
BENCHMARK(BM_CatOfTheSameFile)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return run_with_ratios(argc, argv, [](const RatioReporter& r) {
    r.print_ratio("display file / cat of the same file", "BM_DisplayFile/real_time", "BM_CatOfTheSameFile/real_time",
                  0.3);
    r.print_ratio("display file / the same without the whole-line step", "BM_DisplayFile/real_time",
                  "BM_DisplayFileSteps/steps:1/real_time", 1.0);
  });
}

// The local screen's two writers, in bytes per second.
//
// local_ansi of a typical coloured screen (a colour change every few words, in
// the 128-byte writes the kit makes) beside a plain copy of the same bytes into
// the cells; and a program writing 64 MiB to its console, drained and drawn by
// the window of run_in_window, beside the same program on the same kind of pty
// drained by `cat >/dev/null`. Each drain runs once; its counters give the
// door's CPU seconds (the reader's, for cat) and the window's cost over cat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "door/door_state.h"
#include "door/windowed_exec.h"
#include "kit/console/local_screen.h"
#include "platform/memory/memory_console.h"
#include "platform/screen.h"

namespace {

constexpr long long DrainBytes = 64LL << 20;

// 23 lines of 60 to 80 characters with a colour sequence every few words, as a menu screen has.
std::string coloured_screen() {
  static const char* const Colours[] = {"\x1b[0;1;33m", "\x1b[0;1;36m", "\x1b[0;32m", "\x1b[0;1;37;44m"};
  std::string text = "\x1b[2J\x1b[H";
  for (int line = 0; line < 23; ++line) {
    for (int word = 0; word < 10; ++word) {
      text += Colours[(line + word) % 4];
      text += "Word" + std::to_string(word) + " ";
    }
    text += "\r\n";
  }
  return text;
}

void BM_LocalAnsiColouredScreen(benchmark::State& state) {
  memory_console_install();
  reset_door_state();
  const std::string text = coloured_screen();
  for (auto _ : state) {
    for (std::size_t i = 0; i < text.size(); i += 128) local_ansi(std::string_view(text).substr(i, 128));
    memory_console.output.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LocalAnsiColouredScreen);

void BM_PlainCopyIntoCells(benchmark::State& state) {
  memory_console_install();
  const std::string text = coloured_screen();
  for (auto _ : state) {
    for (std::size_t i = 0; i < text.size(); i += ScreenColumns)
      screen_put_run(screen, static_cast<int>(i / ScreenColumns) % screen.rows, 0,
                     std::string_view(text).substr(i, ScreenColumns), 0x07);
    benchmark::DoNotOptimize(screen.cells[0][0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainCopyIntoCells);

double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string writer_script() {
  std::string path = "/tmp/zelvan-bench-writer.sh";
  std::ofstream(path) << "head -c " << DrainBytes << " /dev/zero | tr '\\0' 'x'\n";
  return path;
}

double window_seconds = 0;

void BM_WindowDrain64MiB(benchmark::State& state) {
  memory_console_install();
  reset_door_state();
  std::string script = writer_script();
  for (auto _ : state) {
    double cpu = cpu_seconds(RUSAGE_SELF);
    auto start = std::chrono::steady_clock::now();
    std::uint16_t result = run_in_window("/bin/sh", script, 1, 14, 80, 21, 11);
    window_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    memory_console.output.clear();
    state.counters["door_cpu_s"] = cpu_seconds(RUSAGE_SELF) - cpu;
    if (result != 0) state.SkipWithError("the writer failed");
  }
  state.SetBytesProcessed(DrainBytes);
}
BENCHMARK(BM_WindowDrain64MiB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same writer on a pty whose master is read by cat into /dev/null.
void BM_CatDrain64MiB(benchmark::State& state) {
  std::string script = writer_script();
  for (auto _ : state) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) state.SkipWithError("no pty");
    auto start = std::chrono::steady_clock::now();
    pid_t cat = fork();
    if (cat == 0) {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(master, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);  // its EIO at the end is how a pty says the writers are gone
      close(slave);      // else the pty never reports that its writers are gone
      close(master);
      execlp("cat", "cat", static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_t writer = fork();
    if (writer == 0) {
      setsid();
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master);
      execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    close(master);
    waitpid(writer, nullptr, 0);
    rusage cat_usage{};
    wait4(cat, nullptr, 0, &cat_usage);  // cat ends at the pty's EIO once the writer is gone
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cat_cpu_s"] =
        static_cast<double>(cat_usage.ru_utime.tv_sec + cat_usage.ru_stime.tv_sec) +
        static_cast<double>(cat_usage.ru_utime.tv_usec + cat_usage.ru_stime.tv_usec) / 1e6;
    if (window_seconds > 0) state.counters["window_over_cat"] = window_seconds / seconds - 1;
  }
  state.SetBytesProcessed(DrainBytes);
}
BENCHMARK(BM_CatDrain64MiB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

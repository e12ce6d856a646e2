// A console reporter that also keeps each benchmark's byte rate, so that a
// benchmark program can print, after the usual table, how one rate compares
// with another measured in the same run. Each benchmark runs several times
// (Repetitions, unless the command line sets --benchmark_repetitions) and the
// best rate of each is compared: on a shared machine that is the figure least
// disturbed by other work, for both sides alike.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto rate = run.counters.find("bytes_per_second");
      if (run.run_type != Run::RT_Iteration || rate == run.counters.end()) continue;
      double& best = rates_[run.benchmark_name()];
      if (rate->second.value > best) best = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // "what: 0.73 (goal 0.50)", or why there is no figure.
  void print_ratio(const char* what, const std::string& measured, const std::string& against, double goal) const {
    auto m = rates_.find(measured);
    auto a = rates_.find(against);
    if (m == rates_.end() || a == rates_.end() || a->second <= 0) {
      std::printf("%s: not measured in this run\n", what);
      return;
    }
    double ratio = m->second / a->second;
    std::printf("%s: %.2f, best rates (goal %.2f or more: %s)\n", what, ratio, goal, ratio >= goal ? "met" : "NOT met");
  }

 private:
  std::map<std::string, double> rates_;
};

// Runs the benchmarks asked for on the command line with a RatioReporter, then `report` on it.
template <typename Report>
int run_with_ratios(int argc, char** argv, Report report) {
  constexpr const char* Repetitions = "--benchmark_repetitions=5";
  std::vector<char*> args(argv, argv + argc);
  bool repetitions_set = false;
  for (int i = 1; i < argc; ++i) repetitions_set |= std::string(argv[i]).starts_with("--benchmark_repetitions");
  if (!repetitions_set) args.push_back(const_cast<char*>(Repetitions));
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report(reporter);
  benchmark::Shutdown();
  return 0;
}

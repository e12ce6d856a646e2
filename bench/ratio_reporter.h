// A console reporter that also keeps each benchmark's byte rate, so that a
// benchmark program can print, after the usual table, how one rate compares
// with another measured in the same run.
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
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second.value;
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
    std::printf("%s: %.2f (goal %.2f or more: %s)\n", what, ratio, goal, ratio >= goal ? "met" : "NOT met");
  }

 private:
  std::map<std::string, double> rates_;
};

// Runs the benchmarks asked for on the command line with a RatioReporter, then `report` on it.
template <typename Report>
int run_with_ratios(int argc, char** argv, Report report) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report(reporter);
  benchmark::Shutdown();
  return 0;
}

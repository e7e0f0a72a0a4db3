// A console reporter that also keeps each benchmark's time per iteration
// (of its last run), so that a benchmark can print the ratio against its
// peer after the runs, and the printer of those ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace dravin_bench {

class timing_reporter : public benchmark::ConsoleReporter {
 public:
  // Real time by default; CPU time is the steadier figure on a shared
  // machine for benchmarks that run on one thread.
  explicit timing_reporter(bool cpu_time = false) : cpu_time_(cpu_time) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times_[r.benchmark_name()] = cpu_time_ ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of a benchmark by name; 0 when it did not run.
  double time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

 private:
  bool cpu_time_;
  std::map<std::string, double> times_;
};

// Prints one line "  LABEL  RATIO" of the time of ours over the peer's,
// marked when the ratio is above the goal; nothing when either did not run.
inline void print_ratio(const std::string& label, double ours, double peer, double goal) {
  if (ours <= 0 || peer <= 0) return;
  const double ratio = ours / peer;
  std::printf("  %-40s %8.2f%s\n", label.c_str(), ratio, ratio <= goal ? "" : "  (above the goal)");
}

// Runs the registered benchmarks with a timing reporter (CPU time when
// asked) and then the printer of their ratios; the answer is main's.
template <class Print> int run_and_print(int argc, char** argv, bool cpu_time, Print print) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  timing_reporter reporter(cpu_time);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace dravin_bench

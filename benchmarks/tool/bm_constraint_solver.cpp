// The engine's constraint solver against the outside one (python3-kiwisolver)
// on the same generated grid systems: 200 tracks with 40 spanning children,
// the grid's constraints in the grid's order. The peer's time is taken by
// tools/grid_systems/grid_systems.py --time around its constraint building
// and update only. After the runs the ratio (engine time / peer time) is
// printed; the goal is 1 or less.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "tests/support/grid_systems.h"

namespace {

const char* kSystems = "/tmp/bm_constraint_solver_systems.txt";

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string script() { return std::string(DRAVIN_SOURCE_ROOT) + "/tools/grid_systems/grid_systems.py"; }

std::vector<dravin_test::grid_system>& systems() {
  static std::vector<dravin_test::grid_system> all = [] {
    run("python3 '" + script() + "' generate " + kSystems + " --seed 7 --count 4 --tracks 200 --spans 40");
    std::string text;
    if (FILE* f = std::fopen(kSystems, "r")) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    return dravin_test::read_grid_systems(text);
  }();
  return all;
}

void BM_EngineSolver(benchmark::State& state) {
  const auto& all = systems();
  if (all.empty()) {
    state.SkipWithError("no systems (python3-kiwisolver missing?)");
    return;
  }
  for (auto _ : state) {
    for (const auto& sys : all) {
      std::vector<int> refused;
      std::vector<double> values;
      dravin_test::solve_grid_system(sys, refused, values);
      benchmark::DoNotOptimize(values.data());
    }
  }
}
BENCHMARK(BM_EngineSolver)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  dravin_bench::timing_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string peer = run("python3 '" + script() + "' --time " + kSystems + " --repeat 2");
  const double peer_seconds = std::atof(peer.c_str());
  const double ours = reporter.time("BM_EngineSolver") / 1e3;  // ms to s
  std::printf("\nengine %.3f ms, peer %.3f ms per set of %zu systems\n", ours * 1e3, peer_seconds * 1e3,
              systems().size());
  std::printf("engine / peer (goal <= 1):\n");
  dravin_bench::print_ratio("grid systems, 200 tracks, 40 spans", ours, peer_seconds, 1.0);
  std::remove(kSystems);
  benchmark::Shutdown();
  return 0;
}

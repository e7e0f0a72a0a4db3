// The terminal core's vt_write against libvterm's vterm_input_write (a
// black-box peer with its screen layer, reached through the tests' helper),
// measured in the same run on 16 MiB of generated program output: coloured
// and bold words, CR LF line ends, cursor moves and erases, as a build log or
// a listing in colour writes them. Both sides take the bytes in 4 KiB
// writes, as they would come from a pipe, into a 24 x 80 screen.
//
// After the runs the ratio (core time / libvterm time) is printed; the goal
// is not above 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/behaviors/terminal/vt_terminal.h"
#include "tests/support/terminal_oracle.h"

namespace {

constexpr size_t target_bytes = 16u << 20;
constexpr size_t chunk = 4096;
constexpr int rows = 24, columns = 80;

const std::string& output_text() {
  static const std::string text = [] {
    static const char* const words[] = {"compile", "link",    "engine", "terminal", "screen",
                                        "cursor",  "warning", "error",  "done",     "file.cpp",
                                        "src/",    "-O2",     "[100%]", "ok",       "tests"};
    std::mt19937 rng(2026);
    std::string s;
    s.reserve(target_bytes + 256);
    while (s.size() < target_bytes) {
      const int n = 3 + int(rng() % 10);
      for (int i = 0; i < n; ++i) {
        if (rng() % 4 == 0) s += "\033[" + std::to_string(31 + rng() % 7) + (rng() % 3 == 0 ? ";1m" : "m");
        s += words[rng() % 15];
        if (rng() % 4 == 0) s += "\033[0m";
        s += ' ';
      }
      switch (rng() % 16) {
        case 0:
          s += "\033[" + std::to_string(1 + rng() % rows) + ";" + std::to_string(1 + rng() % columns) + "H";
          break;
        case 1: s += "\033[" + std::to_string(1 + rng() % 5) + "A"; break;
        case 2: s += "\033[K"; break;
        case 3: s += "\r\033[2K"; break;
        default: break;
      }
      s += "\r\n";
    }
    return s;
  }();
  return text;
}

void core_write(benchmark::State& st) {
  const std::string& text = output_text();
  html::vt_terminal* t = html::vt_open(rows, columns, nullptr, nullptr, nullptr);
  for (auto _ : st) {
    for (size_t at = 0; at < text.size(); at += chunk)
      html::vt_write(t, text.data() + at, std::min(chunk, text.size() - at));
    benchmark::DoNotOptimize(html::vt_get_cursor(t));
  }
  html::vt_close(t);
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}

void libvterm_write(benchmark::State& st) {
  const std::string& text = output_text();
  dravin_test::terminal_oracle other(rows, columns);
  for (auto _ : st) {
    for (size_t at = 0; at < text.size(); at += chunk)
      other.write(std::string_view(text.data() + at, std::min(chunk, text.size() - at)));
    benchmark::DoNotOptimize(other.cursor_row());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}

void print(const dravin_bench::timing_reporter& r) {
  std::printf("\noutput: %zu bytes in %zu-byte writes, %d x %d\nratio (core time / libvterm time), goal <= 1:\n",
              output_text().size(), chunk, rows, columns);
  dravin_bench::print_ratio("vt_write / vterm_input_write", r.time("core_write"), r.time("libvterm_write"), 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("core_write", core_write)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("libvterm_write", libvterm_write)->Unit(benchmark::kMillisecond);
  return dravin_bench::run_and_print(argc, argv, true, print);
}

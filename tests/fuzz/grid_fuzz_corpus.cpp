// A fuzzing run of the grid target for a fixed time: random templates from
// the grid values (named and numbered cell maps, fixed, flexible and
// content-sized tracks, repeats of every count up to the largest integer)
// and children placed by cell, by span and by name, the hostile ones (a
// billion repeats, templates of thousands of values, placements far past
// the tracks), then cuts and mutations of them. Files or folders named on
// the command line are run as well (to replay what a run found).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fuzz_corpus.h"

// fontconfig keeps its caches to the end of the process, as in the tests'
// main.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

dravin_test::corpus_random rng(0x96D1A7E5B3C40F21ull);
uint32_t next(uint32_t below) { return rng.next(below); }
template <size_t N> const char* pick(const char* const (&list)[N]) { return list[next(N)]; }

const char* const flows[] = {"grid",
                             "grid(1 2 3)",
                             "grid(1 2 3, 4 5 6)",
                             "grid(a a b, c d d)",
                             "grid(1 1, 1 1)",
                             "grid(2 1, 1 2)",
                             "grid(\"a b\" \"c d\")",
                             "grid(0)",
                             "grid(-1 99999)",
                             "grid(1 2, 3)",
                             "grid()",
                             "grid(,)",
                             "row(a b)",
                             "vertical",
                             "horizontal"};
const char* const tracks[] = {"10px",
                              "1*",
                              "2*",
                              "0*",
                              "-1*",
                              "auto",
                              "50%",
                              "min-content",
                              "max-content",
                              "minmax(10px, 1*)",
                              "minmax(1*, 10px)",
                              "repeat(3, 20px)",
                              "repeat(2, 10px 1*)",
                              "repeat(1000000000, 10px)",
                              "repeat(2147483647, 1*)",
                              "repeat(-5, 1px)",
                              "repeat(0, 1px)",
                              "repeat(a, 1px)",
                              "repeat(3)",
                              "repeat(2, repeat(2, 1px))",
                              "1e30px",
                              "-10px",
                              "calc(100% - 1px)"};
const char* const placements[] = {"left: 1",
                                  "left: 3",
                                  "top: 2",
                                  "right: 2",
                                  "bottom: 3",
                                  "left: 100000",
                                  "top: 2147483647",
                                  "left: -3",
                                  "left: 0",
                                  "float: a",
                                  "float: d",
                                  "float: nowhere",
                                  "width: 1*",
                                  "height: 40px",
                                  "width: 200%",
                                  "margin: 5px",
                                  "display: none",
                                  "position: absolute",
                                  "left: 2; right: 1",
                                  "top: 1; bottom: 1000"};

template <size_t N> std::string list(const char* const (&from)[N], int most) {
  std::string out;
  for (int i = 0, n = int(next(uint32_t(most))); i < n; ++i) out += std::string(i ? " " : "") + pick(from);
  return out;
}

std::string grid() {
  std::string out = std::string(pick(flows)) + "\n" + list(tracks, 5) + "\n" + list(tracks, 4);
  for (int i = 0, n = int(next(8)); i < n; ++i) {
    out += "\n";
    for (int k = 0, m = int(next(3)); k < m; ++k) out += std::string(k ? "; " : "") + pick(placements);
  }
  return out;
}

std::string numbers(int from, int count, const char* sep) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? sep : "") + std::to_string(from + i);
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void run(const std::string& s) { LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

int main(int argc, char** argv) {
  int count = dravin_test::replay_arguments(argc, argv);
  const std::string hostile[] = {
      "grid\nrepeat(1000000000, 10px)\nrepeat(2147483647, 30px)\nleft: 1\nleft: 2; top: 2",
      "grid(" + numbers(1, 20000, " ") + ", " + numbers(20001, 5000, ", ") + ")\n\n\nleft: 1\nfloat: nowhere",
      "grid\n" + numbers(1, 5000, "px ") + "px\nrepeat(100000000, 1*)\nleft: 4999\ntop: 100000000",
      "grid\nrepeat(2, 1*)\n\nleft: 2147483647; right: 2147483647\ntop: 1000000; bottom: 1",
  };
  for (const std::string& h : hostile) {
    run(h);
    ++count;
  }
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 0; i < 60; ++i) seeds.push_back(bytes_of(grid()));
  count += dravin_test::run_byte_corpus(seeds, rng, 1000000, 4, 0, dravin_test::fuzz_seconds(3));
  std::printf("grid fuzz corpus: %d inputs\n", count);
  return 0;
}

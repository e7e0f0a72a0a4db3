// A run of the table fuzz target for a fixed time over the seed corpus in
// the tree (tests/fuzz/corpus/table): every seed whole, then mutations of
// the seeds from a fixed random sequence (pieces of table markup put in,
// ranges dropped or doubled, numbers set to their extremes, texts cut
// short) until the time is up. An input that aborts the run is written to
// table_fuzz_crash.htm in the working folder first, to be replayed.
//
//   table_fuzz_corpus --seconds N FOLDER   the seeds, then mutations for N seconds
//   table_fuzz_corpus PATH...              replays the files (what a fuzzing run found)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fuzz_corpus.h"

namespace {

dravin_test::corpus_random rng(0x7AB1E5EEDull);
uint32_t next(uint32_t below) { return rng.next(below); }

const char* const pieces[] = {"<table>",
                              "</table>",
                              "<tr>",
                              "</tr>",
                              "<td>",
                              "</td>",
                              "<th>",
                              "<tbody>",
                              "<thead>",
                              "<tfoot>",
                              "</tbody>",
                              "<caption>c</caption>",
                              "<colgroup span=3>",
                              "<col width=40>",
                              "<col span=20000>",
                              " colspan=",
                              " rowspan=",
                              " width=",
                              " style='width:",
                              " style='height:",
                              " style='display:none'",
                              " style='visibility:collapse'",
                              " style='position:relative'",
                              " style='border-collapse:collapse'",
                              " style='table-layout:fixed'",
                              " style='caption-side:bottom'",
                              " style='vertical-align:baseline'",
                              " style='border:3px double red'",
                              " style='border-spacing:7px 3px'",
                              " fixedlayout",
                              " dir=rtl",
                              "<div style='float:left;width:30px'>f</div>",
                              "<ul><li>item</li></ul>",
                              "<img width=40 height=30>",
                              "text ",
                              "long-unbroken-wordwordwordword"};
const char* const numbers[] = {"0", "-1", "1", "2", "20000", "99999999999", "50%", "100%", "0.5*", "1e9px", "x"};

std::string read_file(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

std::vector<std::string> seeds_in(const std::string& folder) {
  std::vector<std::string> seeds;
  if (DIR* d = opendir(folder.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) seeds.push_back(read_file(folder + "/" + n));
  }
  return seeds;
}

std::string mutate(std::string s) {
  const uint32_t edits = 1 + next(4);
  for (uint32_t e = 0; e < edits; ++e) {
    const uint32_t at = next(uint32_t(s.size()) + 1);
    switch (next(5)) {
      case 0: s.insert(at, pieces[next(sizeof pieces / sizeof *pieces)]); break;
      case 1: s.insert(at, numbers[next(sizeof numbers / sizeof *numbers)]); break;
      case 2: s.erase(at, next(uint32_t(s.size() - at) + 1) / 3); break;
      case 3: {
        const std::string part = s.substr(at, next(200));
        for (uint32_t k = 0, n = 1 + next(20); k < n; ++k) s.insert(at, part);
        break;
      }
      default: s.resize(at); break;
    }
    if (s.size() > 8000) s.resize(8000);
  }
  return s;
}

// The input being run, written out when it aborts the run.
const std::string* current = nullptr;

void write_current(int sig) {
  if (current)
    if (FILE* f = std::fopen("table_fuzz_crash.htm", "wb")) {
      std::fwrite(current->data(), 1, current->size(), f);
      std::fclose(f);
    }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int run(const std::string& s) {
  current = &s;
  const int r = LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  current = nullptr;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--seconds") == 0) {
    const double seconds = dravin_test::fuzz_seconds(std::atof(argv[2]));
    const std::vector<std::string> seeds = seeds_in(argv[3]);
    if (seeds.empty()) {
      std::fprintf(stderr, "table fuzz corpus: no seeds in %s\n", argv[3]);
      return 1;
    }
    std::signal(SIGABRT, write_current);
    std::signal(SIGSEGV, write_current);
    const auto t0 = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    int count = 0;
    for (const std::string& s : seeds) {
      run(s);
      ++count;
    }
    while (elapsed() < seconds) {
      const std::string m = mutate(seeds[next(uint32_t(seeds.size()))]);
      run(m);
      ++count;
    }
    std::printf("table fuzz corpus: %zu seeds, %d inputs in %.0f s\n", seeds.size(), count, elapsed());
    return 0;
  }
  std::printf("table fuzz corpus: %d inputs replayed\n", dravin_test::replay_arguments(argc, argv));
  return 0;
}

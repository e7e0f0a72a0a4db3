// Helpers of the fuzz corpus runners (tests/fuzz/*_corpus.cpp): a
// deterministic random source, and the replay of the files named on the
// command line through the fuzz target.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace dravin_test {

// xorshift64*: the same sequence on every machine for a seed.
class corpus_random {
 public:
  explicit corpus_random(uint64_t seed) : _state(seed) {}
  // A number below `below` (which must not be 0).
  uint32_t next(uint32_t below) {
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    return uint32_t((_state * 0x2545F4914F6CDD1Dull) >> 33) % below;
  }

 private:
  uint64_t _state;
};

// Runs the fuzz target over a text and three variants of it: cut short, a
// character dropped, and one of `inserts` put in. Answers 4, the inputs run.
inline int run_variants(corpus_random& rng, const std::string& e, const char* inserts) {
  auto run = [](const std::string& s) { LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  run(e);
  run(e.substr(0, rng.next(uint32_t(e.size()) + 1)));
  std::string dropped = e;
  if (!dropped.empty()) dropped.erase(rng.next(uint32_t(dropped.size())), 1);
  run(dropped);
  std::string inserted = e;
  inserted.insert(rng.next(uint32_t(inserted.size()) + 1), 1, inserts[rng.next(uint32_t(std::strlen(inserts)))]);
  run(inserted);
  return 4;
}

// Runs the fuzz target over the file at `path`, or over every file below it
// when it is a folder; returns how many files ran.
inline int replay_path(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    int count = 0;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') count += replay_path(path + "/" + e->d_name);
    closedir(d);
    return count;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<uint8_t> v;
  int c;
  while ((c = std::fgetc(f)) != EOF) v.push_back(uint8_t(c));
  std::fclose(f);
  LLVMFuzzerTestOneInput(v.data(), v.size());
  return 1;
}

// Replays every path named on the command line.
inline int replay_arguments(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) count += replay_path(argv[i]);
  return count;
}

// How long the generated part of a fixed-time corpus run lasts: the
// DRAVIN_FUZZ_SECONDS environment setting where it is a positive number
// (a longer search by hand: DRAVIN_FUZZ_SECONDS=600 ctest -R fuzz), else
// the target's own `fallback`, kept short because every test run pays it.
inline double fuzz_seconds(double fallback) {
  const char* text = std::getenv("DRAVIN_FUZZ_SECONDS");
  const double seconds = text ? std::atof(text) : 0;
  return seconds > 0 ? seconds : fallback;
}

// A run's time limit: over() once `seconds` have passed since it was made,
// never when `seconds` is 0. The corpus runs of targets whose inputs are
// slow stop there, so that they take a fixed time on any machine.
class time_bound {
 public:
  explicit time_bound(double seconds) : _seconds(seconds), _start(std::chrono::steady_clock::now()) {}
  bool over() const {
    return _seconds > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count() > _seconds;
  }

 private:
  double _seconds;
  std::chrono::steady_clock::time_point _start;
};

// The run of a byte-format corpus: each seed whole, cut at every
// `1 + size / cuts` bytes, with each of its first `header` bytes set to 0,
// 0xFF and 0x7F in turn; then `rounds` random mutations of the seeds (bits
// flipped, bytes set, runs inserted and removed), or as many as `seconds`
// of running allow when that is not 0 (a target whose inputs are slow runs
// for a fixed time). Returns how many inputs ran.
inline int run_byte_corpus(const std::vector<std::vector<uint8_t>>& seeds, corpus_random& rng, int rounds,
                           size_t cuts = 64, size_t header = 64, double seconds = 0) {
  const time_bound limit(seconds);
  using bytes = std::vector<uint8_t>;
  auto run = [](const bytes& v) { LLVMFuzzerTestOneInput(v.data(), v.size()); };
  int count = 0;
  for (const bytes& v : seeds) {
    run(v);
    ++count;
    // Every cut: lengths a reader must check.
    for (size_t n = 0; n < v.size(); n += 1 + v.size() / cuts, ++count) run(bytes(v.begin(), v.begin() + long(n)));
    // Each header byte set to its extremes: sizes, counts and offsets.
    for (size_t i = 0; i < v.size() && i < header; ++i)
      for (uint8_t x : {uint8_t(0), uint8_t(0xFF), uint8_t(0x7F)}) {
        bytes m = v;
        m[i] = x;
        run(m);
        ++count;
      }
  }
  for (int round = 0; round < rounds && !limit.over(); ++round, ++count) {
    bytes m = seeds[rng.next(uint32_t(seeds.size()))];
    const uint32_t edits = 1 + rng.next(4);
    for (uint32_t e = 0; e < edits && !m.empty(); ++e) {
      switch (rng.next(4)) {
        case 0: m[rng.next(uint32_t(m.size()))] ^= uint8_t(1u << rng.next(8)); break;
        case 1: m[rng.next(uint32_t(m.size()))] = uint8_t(rng.next(256)); break;
        case 2: m.insert(m.begin() + rng.next(uint32_t(m.size())), rng.next(16), uint8_t(rng.next(256))); break;
        default: {
          const uint32_t at = rng.next(uint32_t(m.size()));
          m.erase(m.begin() + at, m.begin() + at + rng.next(uint32_t(m.size() - at) + 1) / 4);
        }
      }
    }
    run(m);
  }
  return count;
}

}  // namespace dravin_test

// A short, deterministic run of the LZF fuzz target over a generated corpus:
// valid blocks of varied content, the same blocks cut short and with bits
// flipped, and random bytes. Files or folders named on the command line are
// run as well (to replay what a fuzzing run found).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/tool/tl_lzf.h"
#include "tests/support/fuzz_corpus.h"

namespace {

dravin_test::corpus_random rng(0x243F6A8885A308D3ull);
uint32_t next(uint32_t below) { return rng.next(below); }

std::vector<uint8_t> sample(uint32_t n) {
  std::vector<uint8_t> v(n);
  const uint32_t kind = next(4);
  for (uint32_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: v[i] = uint8_t(next(256)); break;                                           // noise
      case 1: v[i] = uint8_t("abcab"[next(5)]); break;                                    // a small alphabet
      case 2: v[i] = i >= 7 && next(4) ? v[i - 1 - next(7)] : uint8_t(next(256)); break;  // repeats
      default: v[i] = uint8_t((i / (1 + next(40))) & 0xFF); break;                        // runs
    }
  }
  return v;
}

int run(const std::vector<uint8_t>& v) { return LLVMFuzzerTestOneInput(v.data(), v.size()); }

}  // namespace

int main(int argc, char** argv) {
  int count = dravin_test::replay_arguments(argc, argv);
  for (int i = 0; i < 600; ++i) {
    const uint32_t n = 1 + next(i < 500 ? 300 : 20000);
    const std::vector<uint8_t> in = sample(n);
    std::vector<uint8_t> block(n + n / 2 + 16);
    block.resize(tool::lzf_compress(in.data(), n, block.data(), uint32_t(block.size())));
    run(block);
    run(in);
    // Cut short, and with a few bits flipped.
    run(std::vector<uint8_t>(block.begin(), block.begin() + next(uint32_t(block.size()) + 1)));
    std::vector<uint8_t> flipped = block;
    for (int k = 0; k < 3 && !flipped.empty(); ++k) flipped[next(uint32_t(flipped.size()))] ^= uint8_t(1 << next(8));
    run(flipped);
    count += 4;
  }
  std::printf("lzf fuzz corpus: %d inputs\n", count);
  return 0;
}

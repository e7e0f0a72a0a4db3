// LZF compression and decompression throughput of the engine's codec against
// liblzf, measured in the same run on the same inputs. After the runs the
// ratio (engine time / liblzf time) of each pair is printed.
//
// Inputs: text-like bytes (markup and script words) and mixed bytes (runs,
// a small alphabet and noise), in blocks of 4 KiB, 64 KiB and 1 MiB - the
// sizes of archive items.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <liblzf/lzf.h>
}

#include "benchmarks/support/bm_times.h"
#include "engine/tool/tl_lzf.h"

namespace {

// Both generators draw from this one state, so the bytes of each input depend on every draw made
// before it. The fixed start repeats the same inputs on each run. It must not be zero: the shifts
// and xors would then yield zero forever.
uint64_t rng_state = 0x9E3779B97F4A7C15ull;
// Returns a value from 0 to below - 1, taken from the top 31 bits of the multiplied state. below
// must not be zero, since it is the divisor of the remainder.
uint32_t next(uint32_t below) {
  rng_state ^= rng_state >> 12;
  rng_state ^= rng_state << 25;
  rng_state ^= rng_state >> 27;
  return uint32_t((rng_state * 0x2545F4914F6CDD1Dull) >> 33) % below;
}

std::vector<uint8_t> text_input(size_t n) {
  static const char* words[] = {"the",      "element", "style",   "of",   "<div>", "class=\"", "margin:", "0px;",
                                "function", "return",  "var",     "{",    "}",     "color:",   "#fff;",   "document.",
                                "and",      "width",   "</span>", "if (", ") {",   "this."};
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const char* w = words[next(sizeof(words) / sizeof(words[0]))];
    v.insert(v.end(), w, w + std::strlen(w));
    // One separator in eight, on average, is a line break; the others are spaces.
    v.push_back(next(8) ? ' ' : '\n');
  }
  // The last word may run past n, so the surplus is cut to make the block exactly n bytes.
  v.resize(n);
  return v;
}

std::vector<uint8_t> mixed_input(size_t n) {
  std::vector<uint8_t> v;
  while (v.size() < n) {
    // Each stretch is 1 to 400 bytes of one kind: 0 repeats "abc", 1 picks among eight letters, 2
    // takes any byte value. A stretch of kind 0 and length 5 is "abcab".
    const uint32_t kind = next(3), len = 1 + next(400);
    for (uint32_t i = 0; i < len; ++i)
      v.push_back(kind == 0 ? uint8_t('a' + i % 3) : kind == 1 ? uint8_t("abcdefgh"[next(8)]) : uint8_t(next(256)));
  }
  v.resize(n);
  return v;
}

struct input {
  std::string name;
  std::vector<uint8_t> plain;
  std::vector<uint8_t> packed;  // liblzf's block, decoded by both
};

// Built on the first call and kept until the program ends. main hands the benchmarks pointers to
// the elements, so the vector must not grow or shrink after registration.
std::vector<input>& inputs() {
  static std::vector<input> all = [] {
    std::vector<input> r;
    for (size_t n : {size_t(4) << 10, size_t(64) << 10, size_t(1) << 20}) {
      // Swapping the kinds or the sizes changes the generated bytes, because the draws continue
      // from one input to the next.
      for (int kind = 0; kind < 2; ++kind) {
        input in;
        in.name = std::string(kind ? "mixed" : "text") + "/" + std::to_string(n >> 10) + "K";
        in.plain = kind ? mixed_input(n) : text_input(n);
        // Leaves room for data that grows when packed: 4096 plain bytes get 4096 + 2048 + 16 =
        // 6160.
        in.packed.resize(n + n / 2 + 16);
        // The compressor runs before the outer resize, so it still sees the full room; its result,
        // the packed size, then trims the buffer. liblzf returns 0 when the output does not fit,
        // which would leave packed empty.
        in.packed.resize(lzf_compress(in.plain.data(), unsigned(n), in.packed.data(), unsigned(in.packed.size())));
        r.push_back(std::move(in));
      }
    }
    return r;
  }();
  return all;
}

void tool_compress(benchmark::State& st, const input* in) {
  // Allocated once outside the timed loop, so only the codec is measured.
  std::vector<uint8_t> out(in->plain.size() * 3 / 2 + 16);
  for (auto _ : st) {
    const uint32_t r =
        tool::lzf_compress(in->plain.data(), uint32_t(in->plain.size()), out.data(), uint32_t(out.size()));
    benchmark::DoNotOptimize(r);
  }
  // Throughput counts plain bytes, here and in the decompression runs, so the rates of both
  // directions can be compared.
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in->plain.size()));
}
void liblzf_compress(benchmark::State& st, const input* in) {
  std::vector<uint8_t> out(in->plain.size() * 3 / 2 + 16);
  for (auto _ : st) {
    const unsigned r = lzf_compress(in->plain.data(), unsigned(in->plain.size()), out.data(), unsigned(out.size()));
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in->plain.size()));
}
void tool_decompress(benchmark::State& st, const input* in) {
  // Exactly the plain size, which is all a complete decompression of the block writes.
  std::vector<uint8_t> out(in->plain.size());
  for (auto _ : st) {
    const uint32_t r =
        tool::lzf_decompress(in->packed.data(), uint32_t(in->packed.size()), out.data(), uint32_t(out.size()));
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in->plain.size()));
}
void liblzf_decompress(benchmark::State& st, const input* in) {
  std::vector<uint8_t> out(in->plain.size());
  for (auto _ : st) {
    const unsigned r = lzf_decompress(in->packed.data(), unsigned(in->packed.size()), out.data(), unsigned(out.size()));
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in->plain.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // The first call of inputs() generates and packs everything here, before any timing. The loop
  // variable must stay a reference: the address of a copy would dangle by the time the benchmarks
  // run.
  for (const input& in : inputs()) {
    benchmark::RegisterBenchmark(("tool_compress/" + in.name).c_str(), tool_compress, &in);
    benchmark::RegisterBenchmark(("liblzf_compress/" + in.name).c_str(), liblzf_compress, &in);
    benchmark::RegisterBenchmark(("tool_decompress/" + in.name).c_str(), tool_decompress, &in);
    benchmark::RegisterBenchmark(("liblzf_decompress/" + in.name).c_str(), liblzf_decompress, &in);
  }
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv; anything left over ends the program before a
  // run starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio (engine time / liblzf time), goal <= 1.2:\n");
  // Rebuilds the registered names to look up the times, such as "tool_compress/text/4K", so a
  // renamed benchmark must be changed in both places.
  for (const input& in : inputs())
    for (const char* op : {"compress", "decompress"})
      dravin_bench::print_ratio(std::string(op) + " " + in.name,
                                reporter.time(std::string("tool_") + op + "/" + in.name),
                                reporter.time(std::string("liblzf_") + op + "/" + in.name), 1.2);
  benchmark::Shutdown();
  return 0;
}

// UTF-8 to UTF-16 conversion of about 1 MB of mixed text (ASCII, Latin,
// Cyrillic, CJK and emoji) by the engine's decoder and by iconv, measured in
// the same run. After the runs the ratio (tool time / iconv time) of each
// pair is printed; the goal is to be faster than iconv (ratio below 1).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_ustring.h"

namespace {

// Deterministic mixed text: words of several scripts with spaces and
// punctuation, in the proportions of a multilingual document.
const std::string& corpus() {
  static const std::string text = [] {
    // Two words are split into adjacent literals because a hex escape takes every hex digit that
    // follows: the "e" after \x9F and the "be" after \xBC would otherwise join the escape.
    const char* words[] = {
        "the",
        "engine",
        "layout",
        "paint",
        "caf\xC3\xA9",
        "na\xC3\xAFve",
        "stra\xC3\x9F"
        "e",
        "\xC3\xBC"
        "ber",
        "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
        "\xE4\xB8\xAD\xE6\x96\x87",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
        "\xED\x95\x9C\xEA\xB5\xAD",
        "\xF0\x9F\x98\x80",
        "\xF0\x9F\x8E\x89",
        "document",
        "element",
        "<div>",
        "style=\"x\"",
    };
    const size_t n = sizeof(words) / sizeof(words[0]);
    std::string s;
    uint32_t x = 12345;
    // Only whole words are appended, so the text ends slightly above 1 MiB and never inside a
    // multi-byte sequence.
    while (s.size() < (1u << 20)) {
      // Unsigned arithmetic wraps modulo 2^32, which gives the same sequence on each run. The
      // first step yields 3554416254; shifted right by 16 that is 54236, and 54236 % 18 = 2 picks
      // "layout".
      x = x * 1103515245u + 12345u;
      s += words[(x >> 16) % n];
      // About one word in eleven ends a line; the first has 13884438 % 11 = 7 and gets a space.
      s += ((x >> 8) % 11 == 0) ? ".\n" : " ";
    }
    return s;
  }();
  return text;
}

// Built over the static string's own bytes, which stay in place until the program ends.
tool::slice<unsigned char> corpus_bytes() {
  const std::string& s = corpus();
  return tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), uint32_t(s.size()));
}

// Each iteration makes a new string, so its creation and release are part of the measured time.
void tool_from_utf8(benchmark::State& st) {
  const auto in = corpus_bytes();
  for (auto _ : st) {
    tool::ustring w = tool::from_utf8(in);
    benchmark::DoNotOptimize(w.c_str());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * in.length);
}

void tool_utf8_to_utf16(benchmark::State& st) {
  const auto in = corpus_bytes();
  // One array serves all iterations, unlike the new string per iteration in tool_from_utf8.
  tool::array<char16_t> out;
  for (auto _ : st) {
    out.clear();
    tool::utf8_to_utf16(in, out);
    benchmark::DoNotOptimize(out.head());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * in.length);
}

void iconv_utf8_to_utf16(benchmark::State& st) {
  const std::string& in = corpus();
  // Two output bytes per input byte are enough: ASCII goes from 1 byte to 2, longer sequences from
  // 2 or 3 bytes to 2, and an emoji from 4 to 4.
  std::vector<char> out(in.size() * 2 + 16);
  // The target encoding comes first. Naming the byte order keeps iconv from writing a byte order
  // mark, which would add a unit to the output.
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    st.SkipWithError("iconv cannot convert UTF-8 to UTF-16LE");
    return;
  }
  for (auto _ : st) {
    // A call with null buffers puts the descriptor back into its initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv advances both pointers and lowers both counts, so all four are set anew; otherwise the
    // second iteration would find no input left.
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char* dst = out.data();
    size_t room = out.size();
    if (iconv(cd, &src, &left, &dst, &room) == size_t(-1)) st.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(dst);
  }
  iconv_close(cd);
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in.size()));
}

// These names must equal the registered ones, as print_ratios finds the times by them. The single
// iconv run is the divisor of both pairs.
const char* const pairs[][2] = {
    {"tool_from_utf8", "iconv_utf8_to_utf16"},
    {"tool_utf8_to_utf16", "iconv_utf8_to_utf16"},
};

void print_ratios(const dravin_bench::timing_reporter& r) {
  std::printf("\nratio (tool time / iconv time), goal < 1:\n");
  for (auto& p : pairs) {
    auto t = r.time(p[0]), s = r.time(p[1]);
    // Prints no ratio unless both times are positive, which also rules out a division by zero.
    if (t <= 0 || s <= 0) continue;
    const double ratio = t / s;
    std::printf("  %-20s / %-20s %6.2f%s\n", p[0], p[1], ratio, ratio < 1 ? "" : "  (not faster than iconv)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Both decoders must agree on the text before their times mean anything.
  {
    const tool::ustring w = tool::from_utf8(corpus_bytes());
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    std::vector<char> out(corpus().size() * 2);
    char* src = const_cast<char*>(corpus().data());
    size_t left = corpus().size();
    char* dst = out.data();
    size_t room = out.size();
    iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    // iconv's output is counted in bytes and the string in 16-bit units, hence the factor 2. The
    // sizes are compared first, so memcmp runs only on equal lengths.
    if (size_t(dst - out.data()) != size_t(w.length()) * 2 || memcmp(out.data(), w.c_str(), size_t(w.length()) * 2)) {
      std::fprintf(stderr, "bm_utf: the decoders disagree on the corpus\n");
      return 1;
    }
  }
  benchmark::RegisterBenchmark("tool_from_utf8", tool_from_utf8);
  benchmark::RegisterBenchmark("tool_utf8_to_utf16", tool_utf8_to_utf16);
  benchmark::RegisterBenchmark("iconv_utf8_to_utf16", iconv_utf8_to_utf16);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}

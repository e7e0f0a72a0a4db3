// Extended-JSON reading and writing (tool::xjson) against RapidJSON's DOM,
// measured in the same run on one generated document of about 10 MB:
// records of objects, arrays, strings with escapes and numbers.
//
// Each side reads its natural input: RapidJSON the UTF-8 text, xjson the
// same characters as UTF-16. Reading includes building and freeing the
// tree; writing starts from a tree read before the runs (xjson writes the
// extended form, with its line breaks and tabs between map members).
// After the runs the ratio (xjson time / RapidJSON time) of each pair is
// printed.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <random>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"

namespace {

constexpr size_t kTargetBytes = 10u << 20;

// The document: an array of records such as
//   {"id":17,"name":"item \"17\"\n","score":-1234.5625,"ok":true,"none":null,
//    "tags":["t3","x\\y","\u00e9t\u00e9"],"pos":{"x":12,"y":-0.25,"z":3000000},
//    "text":"... some hundred characters with \t escapes ..."}
const std::string& document() {
  static const std::string doc = [] {
    std::mt19937 rng(12345);
    std::string s = "[";
    char buf[64];
    for (int i = 0; s.size() < kTargetBytes; ++i) {
      if (i) s += ',';
      s += "{\"id\":";
      s += std::to_string(i);
      s += ",\"name\":\"item \\\"";
      s += std::to_string(i);
      s += "\\\"\\n\",\"score\":";
      std::snprintf(buf, sizeof buf, "%.4f", double(int(rng() % 2000000) - 1000000) / 16.0);
      s += buf;
      s += ",\"ok\":";
      s += (rng() & 1) ? "true" : "false";
      s += ",\"none\":null,\"tags\":[";
      const int tags = int(rng() % 5);
      for (int t = 0; t < tags; ++t) {
        if (t) s += ',';
        s += t % 3 == 1   ? "\"x\\\\y\""
             : t % 3 == 2 ? "\"\\u00e9t\\u00e9\""
                          : "\"t" + std::to_string(rng() % 100) + "\"";
      }
      s += "],\"pos\":{\"x\":";
      s += std::to_string(int(rng() % 10000) - 5000);
      s += ",\"y\":";
      std::snprintf(buf, sizeof buf, "%.2f", double(int(rng() % 400) - 200) / 4.0);
      s += buf;
      s += ",\"z\":";
      s += std::to_string(rng() % 100000000);
      s += "},\"text\":\"";
      const int words = 8 + int(rng() % 16);
      for (int w = 0; w < words; ++w) {
        if (w) s += (w % 7 == 0) ? "\\t" : " ";
        const int len = 2 + int(rng() % 8);
        for (int c = 0; c < len; ++c) s += char('a' + rng() % 26);
      }
      s += "\"}";
    }
    s += "]";
    return s;
  }();
  return doc;
}

const tool::ustring& wide_document() {
  static const tool::ustring w =
      tool::utf8_to_ustring(tool::slice<char>(document().data(), uint32_t(document().size())));
  return w;
}

void xjson_parse(benchmark::State& st) {
  const tool::ustring& text = wide_document();
  for (auto _ : st) {
    tool::value v = tool::xjson::parse(text.chars());
    benchmark::DoNotOptimize(v._data);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(document().size()));
}

void rapidjson_parse(benchmark::State& st) {
  const std::string& text = document();
  for (auto _ : st) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    benchmark::DoNotOptimize(d.IsArray());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(document().size()));
}

void xjson_emit(benchmark::State& st) {
  const tool::value v = tool::xjson::parse(wide_document().chars());
  size_t out_size = 0;
  for (auto _ : st) {
    tool::ustring out;
    tool::xjson::emit(out, v, 1);
    out_size = size_t(out.length());
    benchmark::DoNotOptimize(out.c_str());
  }
  st.counters["out_chars"] = double(out_size);
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(document().size()));
}

void rapidjson_emit(benchmark::State& st) {
  rapidjson::Document d;
  d.Parse(document().c_str(), document().size());
  size_t out_size = 0;
  for (auto _ : st) {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    d.Accept(w);
    out_size = sb.GetSize();
    benchmark::DoNotOptimize(sb.GetString());
  }
  st.counters["out_chars"] = double(out_size);
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(document().size()));
}

const char* const pairs[][2] = {
    {"xjson_parse", "rapidjson_parse"},
    {"xjson_emit", "rapidjson_emit"},
};

void print_ratios(const dravin_bench::timing_reporter& r) {
  std::printf("\ndocument: %zu bytes\nratio (xjson time / RapidJSON time), goal <= 2:\n", document().size());
  for (auto& p : pairs) {
    auto t = r.time(p[0]), s = r.time(p[1]);
    if (t <= 0 || s <= 0) continue;
    const double ratio = t / s;
    std::printf("  %-12s / %-16s %6.2f%s\n", p[0], p[1], ratio, ratio <= 2.0 ? "" : "  (above the goal)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("xjson_parse", xjson_parse)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rapidjson_parse", rapidjson_parse)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("xjson_emit", xjson_emit)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rapidjson_emit", rapidjson_emit)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}

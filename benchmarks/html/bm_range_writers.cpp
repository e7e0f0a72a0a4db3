// The range writers against the markup emitter, measured in the same run:
// a document of N paragraphs (N = 1,000 and 10,000, each a short text with
// a bold word and a link) written whole by node::emit, and the range from
// the body's first position to its last written by emit_range_html and by
// emit_range_text.
//
// After the runs it prints, for each N, the ratio of each writer's time to
// emit's (the goal: at most 2) and each writer's time per paragraph at
// 10,000 over that at 1,000 (the goal: flat, about 1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/html/markup/html_range_writers.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_style_startup.h"

namespace {

std::string page_text(int paragraphs) {
  std::string s = "<html><body>";
  for (int i = 0; i < paragraphs; ++i)
    s += "<p>Paragraph " + std::to_string(i) + " holds a few words, <b>bold ones</b> and a <a href=\"#p" +
         std::to_string(i) + "\">link</a> &amp; more.</p>\n";
  s += "</body></html>";
  return s;
}

// One parsed page per size, kept for the whole run.
html::document* page(int paragraphs) {
  static std::map<int, tool::handle<html::document>> pages;
  tool::handle<html::document>& d = pages[paragraphs];
  if (!d) {
    const std::string text = page_text(paragraphs);
    d = new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
    html::istream in(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), uint32_t(text.size())),
        tool::ustring(u"file:///bench.htm"));
    html::parse_document(nullptr, in, d);
  }
  return d;
}

void bm_emit(benchmark::State& st) {
  html::element* body = page(int(st.range(0)))->get_body();
  for (auto _ : st) {
    html::ostream_8 os;
    body->emit(os, nullptr);
    benchmark::DoNotOptimize(os.bytes.size());
  }
}

void bm_range_html(benchmark::State& st) {
  html::element* body = page(int(st.range(0)))->get_body();
  for (auto _ : st) {
    html::ostream_8 os;
    html::emit_range_html(os, body->first_position(), body->last_position(), nullptr);
    benchmark::DoNotOptimize(os.bytes.size());
  }
}

void bm_range_text(benchmark::State& st) {
  html::element* body = page(int(st.range(0)))->get_body();
  for (auto _ : st) {
    html::ostream_8 os;
    html::emit_range_text(nullptr, os, body->first_position(), body->last_position());
    benchmark::DoNotOptimize(os.bytes.size());
  }
}

void print_ratios(const dravin_bench::timing_reporter& r) {
  std::printf("\nwriter time / emit time (goal <= 2):\n");
  for (int n : {1000, 10000}) {
    const std::string at = "/" + std::to_string(n);
    const double emit = r.time("emit" + at);
    dravin_bench::print_ratio("range html, " + std::to_string(n) + " paragraphs", r.time("range_html" + at), emit, 2.0);
    dravin_bench::print_ratio("range text, " + std::to_string(n) + " paragraphs", r.time("range_text" + at), emit, 2.0);
  }
  std::printf("time per paragraph at 10,000 / at 1,000 (goal: flat, about 1):\n");
  for (const char* name : {"emit", "range_html", "range_text"}) {
    const double small = r.time(std::string(name) + "/1000") / 1000,
                 large = r.time(std::string(name) + "/10000") / 10000;
    dravin_bench::print_ratio(name, large, small, 1.25);
  }
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  for (int n : {1000, 10000}) {
    benchmark::RegisterBenchmark("emit", bm_emit)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("range_html", bm_range_html)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("range_text", bm_range_text)->Arg(n)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}

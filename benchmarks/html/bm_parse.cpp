// Parsing markup into a tree against gumbo, measured in the same run on one
// generated document of about 5 MB: sections of headings, paragraphs with
// inline elements, links and character references, lists, tables, comments
// and a script.
//
// Each side builds its whole tree from the same bytes and frees it: the
// engine through the markup stream, reader and tree builder into a
// document, gumbo into its own output tree. After the runs the speed-up
// (gumbo time / engine time) is printed; the goal is at least 1.5.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <random>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_style_startup.h"

namespace {

constexpr size_t kTargetBytes = 5u << 20;

std::string words(std::mt19937& rng, int n) {
  static const char* const vocabulary[] = {"lorem",  "ipsum", "dolor",   "sit",    "amet",  "markup", "engine", "tree",
                                           "layout", "caret", "element", "window", "style", "text",   "node"};
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += vocabulary[rng() % 15];
  }
  return s;
}

const std::string& document_text() {
  static const std::string doc = [] {
    std::mt19937 rng(2024);
    std::string s =
        "<!DOCTYPE html>\n<html lang=en>\n<head><title>Benchmark</title>"
        "<meta charset=utf-8><style>p { margin: 0 }</style></head>\n<body>\n";
    for (int i = 0; s.size() < kTargetBytes; ++i) {
      s += "<div class=\"section s" + std::to_string(i % 17) + "\" id=\"sec" + std::to_string(i) + "\">\n";
      s += "<h2>" + words(rng, 4) + "</h2>\n";
      const int paragraphs = 2 + int(rng() % 4);
      for (int p = 0; p < paragraphs; ++p) {
        s += "<p>" + words(rng, 8) + " <b>" + words(rng, 2) + "</b> " + words(rng, 5) + " &amp; <a href=\"/page" +
             std::to_string(rng() % 1000) + ".htm\" title=\"" + words(rng, 2) + "\">" + words(rng, 3) + "</a>, <i>" +
             words(rng, 3) + "</i> &nbsp;&lt;" + words(rng, 6) + "&gt;.</p>\n";
      }
      if (i % 3 == 0) {
        s += "<ul>";
        for (int k = 0; k < 5; ++k) s += "<li>" + words(rng, 3) + "</li>";
        s += "</ul>\n";
      }
      if (i % 5 == 0) {
        s += "<table class=grid><tbody>";
        for (int r = 0; r < 4; ++r) {
          s += "<tr>";
          for (int c = 0; c < 4; ++c) s += "<td>" + std::to_string(rng() % 10000) + "</td>";
          s += "</tr>";
        }
        s += "</tbody></table>\n";
      }
      if (i % 7 == 0) s += "<!-- " + words(rng, 4) + " -->\n<img src=\"pic" + std::to_string(i) + ".png\" alt=x><br>\n";
      s += "</div>\n";
    }
    s += "<script>var x = 1 < 2 && 3 > 2;</script>\n</body></html>\n";
    return s;
  }();
  return doc;
}

// One parse into a document, freed at the end.
size_t engine_once(const std::string& text) {
  tool::handle<html::document> d =
      new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), uint32_t(text.size())),
      tool::ustring(u"file:///bench.htm"));
  html::parse_document(nullptr, in, d);
  return size_t(d->children.size());
}

size_t gumbo_once(const std::string& text) {
  GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
  const size_t n = out->root->v.element.children.length;
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  return n;
}

void engine_parse(benchmark::State& st) {
  engine_once(document_text());  // the heap as the other side left it is grown again first
  for (auto _ : st) benchmark::DoNotOptimize(engine_once(document_text()));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(document_text().size()));
}

void gumbo_parse_tree(benchmark::State& st) {
  gumbo_once(document_text());
  for (auto _ : st) benchmark::DoNotOptimize(gumbo_once(document_text()));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(document_text().size()));
}

void print_speedup(const dravin_bench::timing_reporter& r) {
  const double engine = r.time("engine_parse"), gumbo = r.time("gumbo_parse");
  if (engine <= 0 || gumbo <= 0) return;
  const double speedup = gumbo / engine;
  std::printf("\ndocument: %zu bytes\nspeed-up (gumbo time / engine time), goal >= 1.5: %.2f%s\n",
              document_text().size(), speedup, speedup >= 1.5 ? "" : "  (below the goal)");
}

}  // namespace

int main(int argc, char** argv) {
  // The tag registry gives the tree builder its content model.
  html::names_and_styles_init(true);
  benchmark::RegisterBenchmark("engine_parse", engine_parse)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("gumbo_parse", gumbo_parse_tree)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_speedup(reporter);
  benchmark::Shutdown();
  return 0;
}

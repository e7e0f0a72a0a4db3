// Text layout of 200 KB of paragraph text in DejaVu Sans (16 pixels on
// 20-pixel lines, through the vector back end's analysis and shaping) at
// three widths.
//
//   text_first/W     the first layout at width W: the layout dropped and the
//                    styles resolved again outside the timing, then the text
//                    blocks made, their flows analysed and shaped, and their
//                    lines broken and arranged
//   text_width/W     a width change: the document laid out at another width
//                    outside the timing, then again at W; the flows are kept,
//                    only the lines are broken and arranged again
//
// The analyser is wrapped to count and time its calls (each one analyses
// and shapes one paragraph), so the first layout's time is printed as
// analysis and shaping apart from line breaking and the rest, and a width
// change shows that it analysed and shaped nothing. Goal: a width change
// re-runs no analysis or shaping and costs under a fifth of the first
// layout at the same width.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_element_text.h"

namespace {

constexpr size_t kTextBytes = 200 * 1024;
const int kWidths[] = {320, 640, 1280};

// The analyser's calls and their time, since the last reset.
long analyses = 0;
double analysis_seconds = 0;

void counting_analyzer(html::view* v, html::element* e, html::tflow::text_flow& flow,
                       tool::slice<tool::handle<html::node>> content) {
  const auto t0 = std::chrono::steady_clock::now();
  xgl::analyze_element_text(v, e, flow, content);
  analysis_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ++analyses;
}

struct figures {
  double analysis_us = 0;  // per iteration
  double analyses = 0;     // per iteration
  int height = 0;
};
std::map<int, figures> first_figures, width_figures;

// Paragraphs of 40 to 120 words drawn from a fixed list, until the text
// reaches 200 KB.
const std::string& document_text() {
  static const std::string doc = [] {
    static const char* const words[] = {
        "layout",  "turns",    "an",       "element",   "with",     "a",        "computed", "style",    "into",
        "box",     "block",    "stacks",   "its",       "children", "from",     "top",      "to",       "bottom",
        "at",      "given",    "width,",   "collapses", "their",    "vertical", "margins",  "and",      "sends",
        "floats",  "the",      "side.",    "text",      "flow",     "collects", "inline",   "content,", "breaks",
        "it",      "greedily", "lines",    "reorders",  "aligns",   "each",     "line;",    "caret",    "geometry",
        "answers", "hit",      "tests.",   "paragraph", "words",    "are",      "shaped",   "once",     "measured",
        "again",   "whenever", "changes.",
    };
    std::mt19937 rng(30);
    std::string s =
        "<html><head><style>\n"
        "body { margin: 8px; font-family: \"DejaVu Sans\"; font-size: 16px; line-height: 20px;"
        " white-space: normal }\n"
        "p { margin: 0 0 10px 0 }\n"
        "</style></head><body>\n";
    size_t text = 0;
    while (text < kTextBytes) {
      s += "<p>";
      const int n = 40 + int(rng() % 81);
      for (int i = 0; i < n; ++i) {
        const std::string w = words[rng() % (sizeof words / sizeof words[0])];
        if (i) s += ' ';
        s += w;
        text += w.size() + 1;
      }
      s += "</p>\n";
    }
    s += "</body></html>\n";
    return s;
  }();
  return doc;
}

struct page {
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(1600, 900));
  tool::handle<html::document> d;
  page() {
    v->set_app(xgl::app_instance());
    d = dravin_bench::parse_markup(v, document_text(), "file:///text.htm");
    d->ensure_subtree_styles(v);
  }
  ~page() { d->set_view(nullptr); }
  int lay_out(int width) {
    const int h = d->set_width(v, width);
    d->set_height(v, h);
    return h;
  }
};

void reset_counts() {
  analyses = 0;
  analysis_seconds = 0;
}

// Runs the timed passes at the benchmark's width, `prepare` (page, width)
// outside the timing before each, and keeps the analyser's figures per pass.
template <class Prepare> void timed_passes(benchmark::State& st, std::map<int, figures>& out, Prepare prepare) {
  page p;
  const int width = int(st.range(0));
  int h = 0;
  double seconds = 0;
  long count = 0;
  for (auto _ : st) {
    st.PauseTiming();
    prepare(p, width);
    reset_counts();
    st.ResumeTiming();
    h = p.lay_out(width);
    seconds += analysis_seconds;
    count += analyses;
  }
  const double n = double(st.iterations());
  out[width] = figures{seconds * 1e6 / n, double(count) / n, h};
  st.counters["analyses"] = double(count) / n;
  st.counters["height"] = double(h);
}

void text_first(benchmark::State& st) {
  timed_passes(st, first_figures, [](page& p, int) {
    // Dropping the layout tree drops the used styles and the flows with
    // it: the styles are resolved again here, so that the layout and the
    // flows' analysis are what is timed.
    p.d->drop_layout_tree(p.v, false);
    p.d->ensure_subtree_styles(p.v);
  });
}

void text_width(benchmark::State& st) {
  // Before each timed pass the page is laid out at another of the widths.
  timed_passes(st, width_figures, [](page& p, int width) { p.lay_out(width == kWidths[0] ? kWidths[1] : kWidths[0]); });
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  html::stock_style_bag();  // the master sheet is read once, before any timing
  xgl::app_instance();
  html::tflow::set_text_flow_analyzer(&counting_analyzer);
  for (int w : kWidths) {
    benchmark::RegisterBenchmark("text_first", text_first)->Arg(w)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("text_width", text_width)->Arg(w)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Times are kept in milliseconds; the analysis figures in microseconds.
  std::printf("\ntext: %zu KB of paragraphs\n", kTextBytes / 1024);
  std::printf("  %-6s %10s %12s %12s %11s %12s %11s %10s %8s\n", "width", "first ms", "analysis ms", "breaking ms",
              "analyses", "change ms", "analyses", "change/1st", "height");
  for (int w : kWidths) {
    const std::string arg = "/" + std::to_string(w);
    const double first = reporter.time("text_first" + arg), change = reporter.time("text_width" + arg);
    const figures& f = first_figures[w];
    const figures& c = width_figures[w];
    const double analysis = f.analysis_us / 1000.0;
    std::printf("  %-6d %10.2f %12.2f %12.2f %11.0f %12.2f %11.0f %10.3f %8d%s\n", w, first, analysis, first - analysis,
                f.analyses, change, c.analyses, first > 0 ? change / first : 0.0, c.height,
                c.height != f.height ? "  (heights differ)" : "");
  }
  std::printf("goal: a width change analyses and shapes nothing and costs under a fifth of the first layout\n");
  for (int w : kWidths) {
    const std::string arg = "/" + std::to_string(w);
    dravin_bench::print_ratio("width change / first layout at " + std::to_string(w), reporter.time("text_width" + arg),
                              reporter.time("text_first" + arg), 0.2);
    if (width_figures[w].analyses != 0) std::printf("  a width change at %d analysed text again\n", w);
  }
  return 0;
}

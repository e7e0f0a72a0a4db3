// Block layout of a generated document of 5,000 blocks (margins, paddings,
// borders, floats left and right, clearing blocks and fixed heights; no
// text) at three widths, against litehtml (a black-box peer, never linked
// by the engine) laying out the same markup in the same run.
//
//   engine_layout/W     layout alone: the layout dropped and the styles
//                       resolved again outside the timing, then the layout
//                       objects made and laid out at width W (widths and
//                       heights)
//   engine_whole/W      the whole: markup parsed into a new view's document,
//                       styles resolved, laid out at W, and both released
//   engine_repeat/W     a second pass at the unchanged width W
//   litehtml_layout/W   layout alone: litehtml's render of its parsed
//                       document at W
//   litehtml_whole/W    the whole: litehtml's document made from the same
//                       markup, rendered at W and released
//
// After the runs it prints the times of both, the ratios against the goal
// (at least twice as fast as litehtml) and the repeat-pass cost (goal:
// under 5% of the first pass).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_times.h"
#include "benchmarks/support/litehtml_null_container.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"

namespace {

constexpr int kBlocks = 5000;
const int kWidths[] = {400, 800, 1600};
// The document height each engine pass reached, by width: a pass that laid
// nothing out is not a figure to compare.
std::map<int, int> engine_heights;
// The peer's document height by width: the two heights printed side by side
// show whether both laid out the same thing.
std::map<int, int> litehtml_heights;
// The height each whole engine run reached: the same as the layout pass's.
std::map<int, int> engine_whole_heights;

// Groups of a framed container holding two stacked blocks, a left and a
// right float and a clearing block, some containers nested one level.
const std::string& document_text() {
  static const std::string doc = [] {
    std::mt19937 rng(29);
    auto px = [&](int lo, int hi) { return std::to_string(lo + int(rng() % unsigned(hi - lo + 1))) + "px"; };
    std::string s =
        "<html><head><style>\n"
        // The peer is given no master sheet: the displays every element
        // here needs are stated, so both sides lay out blocks.
        "html, body, div { display: block }\n"
        "head, style { display: none }\n"
        "html, body { margin: 0; padding: 0 }\n"
        // The peer does not collapse the margins of these framed siblings:
        // a bottom margin alone spaces them alike on both sides.
        ".g { margin: 0 4px 6px; padding: 3px; border: 1px solid #888 }\n"
        ".b { height: 12px; margin: 4px 0 8px }\n"
        ".l { float: left; width: 30%; height: 20px; margin: 2px }\n"
        ".r { float: right; width: 90px; height: 14px; padding: 2px; border: 1px solid }\n"
        ".c { clear: both; height: 4px }\n"
        "</style></head><body>\n";
    int n = 2;
    while (n < kBlocks) {
      const bool nested = rng() % 3 == 0;
      s += "<div class=g style=\"padding-left:" + px(0, 10) + "\">";
      ++n;
      if (nested) {
        s += "<div class=g>";
        ++n;
      }
      s += "<div class=b style=\"margin-top:" + px(0, 16) + "\"></div>";
      s += "<div class=l></div><div class=r></div>";
      s += "<div class=b style=\"height:" + px(5, 30) + "\"></div>";
      s += "<div class=c></div>";
      n += 5;
      if (nested) s += "</div>";
      s += "</div>\n";
    }
    s += "</body></html>\n";
    return s;
  }();
  return doc;
}

tool::handle<html::document> parse(html::view* v) {
  tool::handle<html::document> d = dravin_bench::parse_markup(v, document_text(), "file:///layout.htm");
  d->ensure_subtree_styles(v);
  return d;
}

// A layout pass at a width: the width pass, then the height pass at the
// height the content asks for.
int lay_out(html::view* v, html::document* d, int width) {
  const int h = d->set_width(v, width);
  d->set_height(v, h);
  return h;
}

void engine_layout(benchmark::State& st) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse(v);
  const int width = int(st.range(0));
  int h = 0;
  for (auto _ : st) {
    st.PauseTiming();
    // Dropping the layout tree drops the used styles with it: they are
    // resolved again here, so that only the layout is timed.
    d->drop_layout_tree(v, false);
    d->ensure_subtree_styles(v);
    st.ResumeTiming();
    h = lay_out(v, d, width);
  }
  st.counters["height"] = double(h);
  engine_heights[width] = h;
  d->set_view(nullptr);
}

void engine_whole(benchmark::State& st) {
  const int width = int(st.range(0));
  int h = 0;
  for (auto _ : st) {
    // A view of its own each time: the view's update queue holds the
    // elements whose sizes changed until it runs, so a shared view would
    // keep every earlier document alive.
    tool::handle<html::headless_view> v = new html::headless_view;
    tool::handle<html::document> d = parse(v);
    h = lay_out(v, d, width);
    d->set_view(nullptr);
  }
  st.counters["height"] = double(h);
  engine_whole_heights[width] = h;
}

void engine_repeat(benchmark::State& st) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse(v);
  const int width = int(st.range(0));
  lay_out(v, d, width);
  for (auto _ : st) benchmark::DoNotOptimize(lay_out(v, d, width));
  d->set_view(nullptr);
}

void litehtml_layout(benchmark::State& st) {
  dravin_bench::null_container container;
  litehtml::context ctx;
  litehtml::document::ptr d = litehtml::document::createFromString(document_text().c_str(), &container, &ctx);
  const int width = int(st.range(0));
  int h = 0;
  for (auto _ : st) {
    d->render(width);
    h = d->height();
  }
  st.counters["height"] = double(h);
  litehtml_heights[width] = h;
}

void litehtml_whole(benchmark::State& st) {
  dravin_bench::null_container container;
  litehtml::context ctx;
  const int width = int(st.range(0));
  int h = 0;
  for (auto _ : st) {
    litehtml::document::ptr d = litehtml::document::createFromString(document_text().c_str(), &container, &ctx);
    d->render(width);
    h = d->height();
  }
  st.counters["height"] = double(h);
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  html::stock_style_bag();  // the master sheet is read once, before any timing
  for (int w : kWidths) {
    benchmark::RegisterBenchmark("engine_layout", engine_layout)->Arg(w)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("litehtml_layout", litehtml_layout)->Arg(w)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("engine_whole", engine_whole)->Arg(w)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("litehtml_whole", litehtml_whole)->Arg(w)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("engine_repeat", engine_repeat)->Arg(w)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Every time is in microseconds; the tables print milliseconds.
  std::printf("\nblocks: %d\n", kBlocks);
  std::printf("layout alone\n  %-8s %12s %12s %10s %12s %12s %10s %10s\n", "width", "engine ms", "litehtml ms",
              "speed-up", "repeat us", "repeat/first", "height", "peer h");
  for (int w : kWidths) {
    const std::string a = "/" + std::to_string(w);
    const double ours = reporter.time("engine_layout" + a), peer = reporter.time("litehtml_layout" + a),
                 repeat = reporter.time("engine_repeat" + a);
    if (ours <= 0 || peer <= 0) continue;
    if (engine_heights[w] <= 0) {
      std::printf("  %-8d the engine laid out no content (height 0): no figures\n", w);
      continue;
    }
    std::printf("  %-8d %12.3f %12.3f %10.2f %12.1f %12.4f %10d %10d\n", w, ours / 1000.0, peer / 1000.0, peer / ours,
                repeat, repeat > 0 ? repeat / ours : 0.0, engine_heights[w], litehtml_heights[w]);
  }
  std::printf("parse, style and layout\n  %-8s %12s %12s %10s\n", "width", "engine ms", "litehtml ms", "speed-up");
  for (int w : kWidths) {
    const std::string a = "/" + std::to_string(w);
    const double ours = reporter.time("engine_whole" + a), peer = reporter.time("litehtml_whole" + a);
    if (ours <= 0 || peer <= 0) continue;
    if (engine_whole_heights[w] <= 0) {
      std::printf("  %-8d the engine laid out no content (height 0): no figures\n", w);
      continue;
    }
    std::printf("  %-8d %12.3f %12.3f %10.2f\n", w, ours / 1000.0, peer / 1000.0, peer / ours);
  }
  std::printf("goals: speed-up (litehtml time / engine time) >= 2; repeat/first < 0.05\n");
  benchmark::Shutdown();
  return 0;
}

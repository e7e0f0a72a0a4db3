// Painting a generated page of 2,000 boxes (background colours, linear and
// radial gradients, rounded corners, borders, box shadows and a word of
// text each) into a 1280 x 1024 ARGB32 surface on the vector back end.
//
//   full_paint     the document laid out once, then painted whole
//   dirty_repaint  the unchanged document painted again inside a 100 x 100
//                  clip (a dirty area)
//
// After the runs it prints both times and what the repaints of the
// unchanged page did besides painting, counted over all their iterations:
// text analyses (the back end's analyzer, wrapped), text blocks set up
// (layout creation of inline content, wrapped), layout records replaced and
// elements painting would have had to lay out (goal: all 0).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_surface.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace {

constexpr int kBoxes = 2000;
constexpr int kWidth = 1280, kHeight = 1024;
int incomplete_on_repaint = -1;
int replaced_on_repaint = -1;

// What the wrapped text services were asked while counting is on.
bool counting = false;
int analyses = 0, setups = 0;
// The same counts for laying the page out the first time (the counters
// at work).
int first_analyses = 0, first_setups = 0, page_count = 0;
html::tflow::text_flow_analyzer real_analyzer = nullptr;
html::text_block_setup_fn real_setup = nullptr;
void counted_analyzer(html::view* v, html::element* e, html::tflow::text_flow& flow,
                      tool::slice<tool::handle<html::node>> content) {
  ++(counting ? analyses : first_analyses);
  real_analyzer(v, e, flow, content);
}
html::element* counted_setup(html::view* v, html::element* e, html::node_list content) {
  ++(counting ? setups : first_setups);
  return real_setup(v, e, content);
}
void wrap_text_services() {
  html::names_and_styles_init(true);  // the tag and attribute names the parser knows
  xgl::app_instance();                // registers the back end's analyzer and text blocks
  if (real_analyzer) return;
  real_analyzer = html::tflow::set_text_flow_analyzer(&counted_analyzer);
  real_setup = html::set_text_block_setup(&counted_setup);
}

const std::string& page_text() {
  static const std::string text = [] {
    std::mt19937 rng(31);
    auto n = [&](int lo, int hi) { return std::to_string(lo + int(rng() % unsigned(hi - lo + 1))); };
    std::string s =
        "<html><head><style>\n"
        "html, body { margin: 0; padding: 0 }\n"
        "div { float: left; width: 24px; height: 16px; margin: 2px; padding: 1px; font-size: 8px }\n"
        ".c { background-color: #3366cc }\n"
        ".g { background-gradient: linear-gradient(to right, #ff0000, #0000ff) }\n"
        ".r { background-gradient: radial-gradient(circle closest-side at 50% 50%, #ffff00, #008000) }\n"
        ".k { border-radius: 4px; border: 1px solid #202020; box-shadow: 1px 1px 2px #808080 }\n"
        "</style></head><body>\n";
    const char* kinds[] = {"c", "g", "r"};
    for (int i = 0; i < kBoxes; ++i)
      s += std::string("<div class='") + kinds[rng() % 3] + (rng() % 2 ? " k" : "") + "'>" + n(1, 99) + "</div>\n";
    return s + "</body></html>\n";
  }();
  return text;
}

struct page {
  // The names and the text services come first: the page is parsed and laid
  // out as the members are made.
  const bool ready = (wrap_text_services(), true);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(kWidth, kHeight));
  tool::handle<html::document> d = dravin_bench::parse_markup(v, page_text(), "file:///paint.htm");
  page() {
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, kWidth));
    ++page_count;
  }
  ~page() { d->set_view(nullptr); }
  void paint(gool::graphics* gx) {
    gx->painted_root = d;
    d->draw(v, gx, d->position_in(nullptr), html::draw_flag(0));
  }
  // Elements whose layout painting would have to complete.
  int incomplete() {
    int count = 0;
    std::function<void(html::element*)> walk = [&](html::element* e) {
      if (e->ldata && e->ldata.ptr() != html::element::null_layout_data() && !e->ldata->is_valid()) ++count;
      for (const tool::handle<html::node>& c : e->children)
        if (c->is_element()) walk(static_cast<html::element*>(c.ptr()));
    };
    walk(d);
    return count;
  }
  // Every element's layout record, in document order.
  void records(std::vector<const html::layout_data*>& out) {
    std::function<void(html::element*)> walk = [&](html::element* e) {
      out.push_back(e->ldata.ptr());
      for (const tool::handle<html::node>& c : e->children)
        if (c->is_element()) walk(static_cast<html::element*>(c.ptr()));
    };
    walk(d);
  }
};

void full_paint(benchmark::State& st) {
  page p;
  dravin_bench::surface s(kWidth, kHeight);
  for (auto _ : st) {
    p.paint(s.gfx);
    s.canvas->flush();
  }
  // BM_PAINT_PNG names a file to look at the page in.
  if (const char* png = std::getenv("BM_PAINT_PNG")) cairo_surface_write_to_png(s.s, png);
}

void dirty_repaint(benchmark::State& st) {
  page p;
  dravin_bench::surface s(kWidth, kHeight);
  p.paint(s.gfx);
  incomplete_on_repaint = p.incomplete();
  std::vector<const html::layout_data*> before, after;
  p.records(before);
  analyses = setups = 0;
  counting = true;
  for (auto _ : st) {
    const gool::graphics::layer_guard clip(s.gfx, gool::recti(600, 500, 700, 600));
    p.paint(s.gfx);
    s.canvas->flush();
  }
  counting = false;
  p.records(after);
  replaced_on_repaint = 0;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i] != after[i]) ++replaced_on_repaint;
}

BENCHMARK(full_paint)->Unit(benchmark::kMillisecond);
BENCHMARK(dirty_repaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nfull paint %.3f ms, dirty-area repaint %.3f ms (ratio %.3f)\n", reporter.time("full_paint"),
              reporter.time("dirty_repaint"),
              reporter.time("full_paint") > 0 ? reporter.time("dirty_repaint") / reporter.time("full_paint") : 0.0);
  std::printf("laying the page out: %d text analyses, %d text blocks set up (per page made)\n",
              first_analyses / (page_count > 0 ? page_count : 1), first_setups / (page_count > 0 ? page_count : 1));
  std::printf(
      "repaints of the unchanged page: %d text analyses, %d text blocks set up, %d layout records "
      "replaced, %d elements left to lay out (goal 0 each)\n",
      analyses, setups, replaced_on_repaint, incomplete_on_repaint);
  return 0;
}

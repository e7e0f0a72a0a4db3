// Painting the last screen of a 20,000-item ordered list against the same
// items in an unordered list, same run, through the view's paint on the
// vector back end. Each list scrolls inside a 1,000-pixel box to its end,
// so every marker painted belongs to an item far from the list's start:
// numbering that counted back to the start for each marker would cost
// about 20,000 steps per item painted. Goal: the ordered list within 1.5
// times the unordered one.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_surface.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace {

constexpr int kItems = 20000;
constexpr int kWidth = 400, kHeight = 1000;

std::string page_text(const char* list) {
  std::string s =
      "<html><head><style>\n"
      "html, body { margin: 0; padding: 0 }\n"
      "#list { margin: 0; padding-left: 60px; height: 1000px; overflow: hidden; font-size: 12px }\n"
      "li { height: 16px }\n"
      "</style></head><body>\n<";
  s += list;
  s += " id=list>\n";
  for (int i = 0; i < kItems; ++i) s += "<li>item</li>\n";
  return s + "</" + list + "></body></html>\n";
}

struct page {
  const bool ready = (html::names_and_styles_init(true), xgl::app_instance(), true);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(kWidth, kHeight));
  tool::handle<html::document> d;
  explicit page(const char* list) : d(dravin_bench::parse_markup(v, page_text(list), "file:///list.htm")) {
    v->set_doc(d);
    v->layout_document();
    html::element* l = d->find_by_id(tool::ustring(u"list"));
    // Scrolled to its end: the last items are the ones painted.
    l->ldata->scroll_pos.y = kItems * 16 - kHeight;
  }
  ~page() { v->set_doc(nullptr); }
};

void paint_list(benchmark::State& st, const char* list) {
  page p(list);
  dravin_bench::surface s(kWidth, kHeight);
  p.v->graphics = s.gfx;
  p.v->paint(nullptr, false);  // the markers are made once
  for (auto _ : st) {
    p.v->paint(nullptr, false);
    s.canvas->flush();
  }
  p.v->graphics = nullptr;
  // BM_LIST_PNG names a file to look at the ordered list's last screen in.
  if (const char* png = std::getenv("BM_LIST_PNG"); png && list[0] == 'o') cairo_surface_write_to_png(s.s, png);
}

void ordered_list(benchmark::State& st) { paint_list(st, "ol"); }
void unordered_list(benchmark::State& st) { paint_list(st, "ul"); }

BENCHMARK(ordered_list)->Unit(benchmark::kMillisecond);
BENCHMARK(unordered_list)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return dravin_bench::run_and_print(argc, argv, true, [](const dravin_bench::timing_reporter& r) {
    std::printf("\nlast screen of %d items: OL %.3f ms, UL %.3f ms\n", kItems, r.time("ordered_list"),
                r.time("unordered_list"));
    dravin_bench::print_ratio("OL over UL (goal 1.5)", r.time("ordered_list"), r.time("unordered_list"), 1.5);
  });
}

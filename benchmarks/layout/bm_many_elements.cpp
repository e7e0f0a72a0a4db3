// One million sibling DIV elements, each empty, read from markup and shown
// in an 800 x 600 view of the vector back end up to its first paint:
//
//   parse   the markup read into a document
//   style   every element's style resolved
//   layout  the page laid out at the view's width
//   paint   the first frame painted into an 800 x 600 surface
//
// Each phase runs once (the page is the load); the first paint is their
// sum. The heap the document holds after the first paint (the allocator's
// count of bytes in use, less what it held before reading the markup) is
// printed per element, beside the size of the records every element has.
// Goals: at most 512 bytes per element, and the first paint no slower than
// Chromium's.
//
// Peer: headless Chromium loading the same markup from a file, with a
// script at its end that forces a layout and reads the time since the
// navigation started (performance.now()): the file read, parsed, styled
// and laid out, the best of two loads. Chromium has not painted by then, so
// the comparison favours it. The ratio printed is our first paint over that.
//
// BM_MANY_ELEMENTS=N sets the number of elements (a smaller page to profile).
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_markup.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace {

using dravin_bench::heap_in_use;
using dravin_bench::ms_since;

constexpr int kWidth = 800, kHeight = 600;

// The page: `count` empty DIV siblings in the body, and the script that
// times Chromium's load (a script element to us, never run here).
std::string page_of(int count) {
  std::string s = "<html><body>";
  s.reserve(size_t(count) * 11 + 512);
  for (int i = 0; i < count; ++i) s += "<div></div>";
  s += "<script>var h = document.body.offsetHeight;"
       "document.documentElement.setAttribute('data-loaded', performance.now().toFixed(1));</script>"
       "</body></html>";
  return s;
}

}  // namespace

int main() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
  const char* n = std::getenv("BM_MANY_ELEMENTS");
  const int count = n && std::atoi(n) > 0 ? std::atoi(n) : 1000000;
  const std::string page = page_of(count);

  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(kWidth, kHeight));
  v->set_app(xgl::app_instance());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  double parse = 0, style = 0, layout = 0, paint = 0;
  size_t bytes = 0;
  // The heap held after each phase.
  size_t held[3] = {0, 0, 0};
  int elements = 0, height = 0;
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(surface));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, kWidth, kHeight));
    const size_t heap_before = heap_in_use();

    auto t0 = std::chrono::steady_clock::now();
    tool::handle<html::document> d = dravin_bench::parse_markup(v, page, "file:///many.htm");
    parse = ms_since(t0);
    held[0] = heap_in_use() - heap_before;
    t0 = std::chrono::steady_clock::now();
    v->set_doc(d);
    d->ensure_subtree_styles(v);
    style = ms_since(t0);
    held[1] = heap_in_use() - heap_before;
    t0 = std::chrono::steady_clock::now();
    d->set_height(v, d->set_width(v, kWidth));
    layout = ms_since(t0);
    held[2] = heap_in_use() - heap_before;
    t0 = std::chrono::steady_clock::now();
    gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, kWidth, kHeight));
    v->graphics = gfx;
    v->paint(nullptr, false);
    canvas->flush();
    v->graphics = nullptr;
    paint = ms_since(t0);
    bytes = heap_in_use() - heap_before;

    if (html::element* body = d->get_body()) {
      elements = body->children.size();
      height = body->dim().y;
    }
    v->destroy_window();
  }
  cairo_surface_destroy(surface);

  const double first_paint = parse + style + layout + paint;
  std::printf("%d sibling DIV elements (%d in the body, %d px tall), markup %.1f MB\n", count, elements, height,
              double(page.size()) / 1e6);
  std::printf("  parse %.0f ms, style %.0f ms, layout %.0f ms, paint %.0f ms: first paint %.0f ms\n", parse, style,
              layout, paint, first_paint);
  std::printf("  heap held %.1f MB, %.0f bytes per element (goal 512)\n", double(bytes) / 1e6,
              double(bytes) / double(count));
  std::printf("  bytes per element after parse %.0f, style %.0f, layout %.0f, paint %.0f\n", double(held[0]) / count,
              double(held[1]) / count, double(held[2]) / count, double(bytes) / count);
  std::printf("  records: element %zu, layout data %zu bytes\n", sizeof(html::element), sizeof(html::layout_data));
  const double peer = dravin_bench::chromium_load_ms(page);
  if (peer <= 0) {
    std::printf("chromium: not installed or no figures, no ratio\n");
    return 0;
  }
  std::printf("chromium: loaded, styled and laid out at %.0f ms\n", peer);
  std::printf("ratio ours / chromium, first paint: %.2f%s\n", first_paint / peer,
              first_paint <= peer ? "" : "  (above the goal)");
  return 0;
}

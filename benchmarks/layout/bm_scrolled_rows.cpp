// Rows of text in a scrolling container against the same rows in the body:
// N rows (a DIV of a line of text each) read from markup, styled, laid out
// and painted once in an 800 x 600 view of the vector back end, once as the
// body's children and once as the children of a 600 px tall DIV of
// "overflow: auto". Prints the heap each page holds after its first paint
// (the allocator's count of bytes in use, less what it held before reading
// the markup) per row, after each phase, and the ratio of the scrolled
// page's bytes per row to the body's (the goal: at most 1.1, a scrolled
// container adds no cost per row), at three sizes with the growth exponent
// of the scrolled page's heap over them.
//
// BM_SCROLLED_ROWS=N sets the largest number of rows (100,000); the other
// sizes are a tenth and a hundredth of it.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_markup.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace {

using dravin_bench::heap_in_use;

constexpr int kWidth = 800, kHeight = 600;

std::string page_of(int rows, bool scrolled) {
  std::string s =
      "<html><head><style>body { margin: 0; font: 14px sans-serif; }"
      "#list { height: 600px; overflow: auto; }</style></head><body>";
  if (scrolled) s += "<div id=list>";
  for (int i = 0; i < rows; ++i) s += "<div>Row " + std::to_string(i) + " of the list</div>";
  if (scrolled) s += "</div>";
  return s + "</body></html>";
}

struct held {
  double parse = 0, style = 0, layout = 0, paint = 0;  // bytes per row after each phase
};

held load(int rows, bool scrolled) {
  const std::string page = page_of(rows, scrolled);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(kWidth, kHeight));
  v->set_app(xgl::app_instance());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  held h;
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(surface));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, kWidth, kHeight));
    const size_t before = heap_in_use();
    const auto per_row = [&] { return double(heap_in_use() - before) / rows; };
    tool::handle<html::document> d = dravin_bench::parse_markup(v, page, "file:///rows.htm");
    h.parse = per_row();
    v->set_doc(d);
    d->ensure_subtree_styles(v);
    h.style = per_row();
    d->set_height(v, d->set_width(v, kWidth));
    h.layout = per_row();
    gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, kWidth, kHeight));
    v->graphics = gfx;
    v->paint(nullptr, false);
    canvas->flush();
    v->graphics = nullptr;
    h.paint = per_row();
    v->destroy_window();
  }
  cairo_surface_destroy(surface);
  return h;
}

}  // namespace

int main() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
  const char* n = std::getenv("BM_SCROLLED_ROWS");
  const int largest = n && std::atoi(n) >= 100 ? std::atoi(n) : 100000;
  const int sizes[3] = {largest / 100, largest / 10, largest};
  double total[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const held body = load(sizes[i], false), scrolled = load(sizes[i], true);
    std::printf("%d rows, bytes per row after parse / style / layout / paint\n", sizes[i]);
    std::printf("  in the body      %6.0f %6.0f %6.0f %6.0f\n", body.parse, body.style, body.layout, body.paint);
    std::printf("  in a scroller    %6.0f %6.0f %6.0f %6.0f\n", scrolled.parse, scrolled.style, scrolled.layout,
                scrolled.paint);
    std::printf("  ratio scroller / body %.2f%s\n", scrolled.paint / body.paint,
                scrolled.paint <= 1.1 * body.paint ? "" : "  (above the goal of 1.1)");
    total[i] = scrolled.paint * sizes[i];
  }
  std::printf("growth of the scroller's heap over the sizes: exponent %.2f (1 is linear)\n",
              std::log(total[2] / total[0]) / std::log(double(sizes[2]) / sizes[0]));
  return 0;
}

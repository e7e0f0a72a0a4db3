// A scrolled page of many paragraphs through the vector back end, in an
// 800 x 600 view: one frame's paint and 1,000 hit tests spread over the
// view, with the scroller at the middle of 20,000 paragraphs against the
// same for 1,000 paragraphs, measured in the same run. Painting finds the
// first paragraph inside the clip by a halving search and stops below it,
// and hit tests search the same way, so the long page should cost within
// 1.5 times the short one.
#include <chrono>
#include <cstdio>
#include <string>

#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_frame.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/xgl/xgl_application.h"

namespace {

using dravin_bench::ms_since;

constexpr int kWidth = 800, kHeight = 600;

std::string page_of(int paragraphs) {
  std::string s =
      "<html><head><style>body{margin:0;font:13px/16px 'DejaVu Sans'} #s{height:580px;overflow-y:scroll}"
      "p{margin:4px 8px}</style></head><body><div id=s>";
  s.reserve(size_t(paragraphs) * 90 + 512);
  for (int i = 0; i < paragraphs; ++i)
    s += "<p>Paragraph " + std::to_string(i) + " of the list, with a few words to lay out in one line.</p>";
  s += "</div></body></html>";
  return s;
}

struct figures {
  double frame = 0, hits = 0;
};

figures measure(int paragraphs) {
  dravin_bench::loaded_page l = dravin_bench::load_page(page_of(paragraphs), kWidth, kHeight, "file:///p.htm");
  html::element* s = l.d->find_by_id(tool::ustring(u"s"));
  if (s && s->ldata) s->set_scroll_pos(l.v, gool::geom::point_t<int>(0, s->ldata->dim_min.y.val() / 2), false, true);
  figures f;
  f.frame = dravin_bench::frame_ms(l, kWidth, kHeight);
  double best = -1;
  for (int r = 0; r < 5; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    int found = 0;
    for (int i = 0; i < 1000; ++i) {
      const html::pointi at((i * 37) % kWidth, (i * 53) % kHeight);
      if (l.v->find_element_at(at, true)) ++found;
    }
    const double t = ms_since(t0);
    if (found == 0) std::printf("(no element found under any point)\n");
    if (best < 0 || t < best) best = t;
  }
  f.hits = best;
  l.v->destroy_window();
  return f;
}

}  // namespace

int main() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
  const figures small = measure(1000), large = measure(20000);
  std::printf(
      "one frame scrolled to the middle: 1,000 paragraphs %.2f ms, 20,000 paragraphs %.2f ms, ratio %.2f "
      "(goal 1.5)\n",
      small.frame, large.frame, large.frame / small.frame);
  std::printf("1,000 hit tests: 1,000 paragraphs %.2f ms, 20,000 paragraphs %.2f ms, ratio %.2f (goal 1.5)\n",
              small.hits, large.hits, large.hits / small.hits);
  return 0;
}

// Tables through the vector back end, in an 800 x 600 view:
//
//   load    a table of 2,500 rows and 6 columns read from markup, styled,
//           laid out and painted once (its first paint), with the heap the
//           document holds afterwards; against headless Chromium's load of
//           the same page (read, parsed, styled and laid out, timed by a
//           page script at its end, the best of two loads) and the largest
//           resident size of a Chromium process in that run. Goals: at most
//           half the peer's time, at most a fifth of its memory.
//   frame   one frame's paint of a section of 2,500 rows scrolled to its
//           middle, against the same for 25,000 rows: only the visible rows
//           are visited, so the two should be within 1.3 times.
//   fixed   the width pass of a fixed-layout TBODY of 2,500 rows against one
//           of 25,000: the section measures its first row only.
//
// BM_TABLE_ROWS=N sets the rows of the load (a smaller page to profile).
#include <cairo.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_frame.h"
#include "benchmarks/support/bm_markup.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block_table_body.h"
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

std::string page_of(int rows, bool fixed) {
  std::string s =
      "<html><head><style>body{margin:0;font:13px/16px 'DejaVu Sans'} td{padding:1px 4px;border:1px solid #aaa}"
      "table{border-collapse:collapse;width:780px} #b{height:500px;overflow-y:scroll}</style></head><body>";
  s += fixed ? "<table fixedlayout>" : "<table>";
  s += "<thead><tr><th>id</th><th>name</th><th>kind</th><th>size</th><th>owner</th><th>date</th></tr></thead>"
       "<tbody id=b>";
  s.reserve(size_t(rows) * 140 + 1024);
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    s += "<tr><td>" + n + "</td><td>item " + n + "</td><td>file</td><td>" + std::to_string(i * 37 % 10000) +
         "</td><td>user" + std::to_string(i % 17) + "</td><td>2026-12-" + std::to_string(1 + i % 28) + "</td></tr>";
  }
  s += "</tbody></table><script>var h = document.body.offsetHeight;"
       "document.documentElement.setAttribute('data-loaded', performance.now().toFixed(1));</script></body></html>";
  return s;
}

struct peer_figures {
  double ms = -1;
  double max_rss_mb = -1;
};

// Chromium's load of the page, the best of two, and the largest resident
// size of the processes it ran.
peer_figures chromium_load(const std::string& page) {
  peer_figures f;
  f.ms = dravin_bench::chromium_load_ms(page);
  struct rusage ru;
  if (f.ms > 0 && getrusage(RUSAGE_CHILDREN, &ru) == 0) f.max_rss_mb = double(ru.ru_maxrss) / 1024.0;
  return f;
}

using loaded = dravin_bench::loaded_page;

loaded load(const std::string& page) { return dravin_bench::load_page(page, kWidth, kHeight, "file:///table.htm"); }

double frame_ms(loaded& l) { return dravin_bench::frame_ms(l, kWidth, kHeight); }

// Scrolls the long section to the middle of its rows.
void scroll_to_middle(loaded& l) {
  html::element* b = l.d->find_by_id(tool::ustring(u"b"));
  if (!b) return;
  const int middle = b->ldata->dim_min.y.val() / 2;
  b->set_scroll_pos(l.v, gool::geom::point_t<int>(0, middle), false, true);
}

double fixed_width_pass_ms(int rows) {
  loaded l = load(page_of(rows, true));
  html::element* b = l.d->find_by_id(tool::ustring(u"b"));
  if (!b) return -1;
  double best = -1;
  for (int r = 0; r < 3; ++r) {
    b->reset_intrinsics();
    const int w = b->dim().x;
    const auto t0 = std::chrono::steady_clock::now();
    b->layout_width(l.v, w);
    const double t = ms_since(t0);
    if (best < 0 || t < best) best = t;
  }
  l.v->destroy_window();
  return best;
}

}  // namespace

int main() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
  const char* n = std::getenv("BM_TABLE_ROWS");
  const int rows = n && std::atoi(n) > 0 ? std::atoi(n) : 2500;

  // --- load to first paint ---
  const std::string page = page_of(rows, false);
  const size_t heap_before = heap_in_use();
  const auto t0 = std::chrono::steady_clock::now();
  loaded l = load(page);
  const double first = frame_ms(l);  // the first of the frames is the first paint
  const double load_ms = ms_since(t0);
  const size_t held = heap_in_use() - heap_before;
  std::printf("table of %d rows x 6 columns: first paint %.0f ms (the frames after it %.1f ms), heap held %.1f MB\n",
              rows, load_ms, first, double(held) / 1e6);
  l.v->destroy_window();

  // --- one frame of a scrolled section, 2,500 against 25,000 rows ---
  loaded small = load(page_of(2500, false));
  scroll_to_middle(small);
  const double f_small = frame_ms(small);
  small.v->destroy_window();
  loaded large = load(page_of(25000, false));
  scroll_to_middle(large);
  const double f_large = frame_ms(large);
  large.v->destroy_window();
  std::printf("one frame scrolled to the middle: 2,500 rows %.2f ms, 25,000 rows %.2f ms, ratio %.2f (goal 1.3)\n",
              f_small, f_large, f_large / f_small);

  // --- the fixed TBODY's width pass ---
  const double w_small = fixed_width_pass_ms(2500), w_large = fixed_width_pass_ms(25000);
  std::printf("fixed TBODY width pass: 2,500 rows %.2f ms, 25,000 rows %.2f ms\n", w_small, w_large);

  const peer_figures peer = chromium_load(page);
  if (peer.ms <= 0) {
    std::printf("chromium: not installed or no figures, no ratio\n");
    return 0;
  }
  std::printf("chromium: loaded, styled and laid out at %.0f ms; its largest process held %.0f MB\n", peer.ms,
              peer.max_rss_mb);
  std::printf("ratio ours / chromium: time %.2f (goal 0.5), memory %.2f (goal 0.2)\n", load_ms / peer.ms,
              peer.max_rss_mb > 0 ? double(held) / 1e6 / peer.max_rss_mb : -1.0);
  return 0;
}

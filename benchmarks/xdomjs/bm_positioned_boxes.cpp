// What one input costs a page of many positioned boxes: a script moves a
// class from one absolutely positioned cell to the next ("class"), or
// rewrites the text of the 480 in-flow cells of a sheet beside them, as a
// sheet that makes only the cells in sight does at a wheel notch ("wheel"),
// then the frame that shows it (the view's update, then a paint of what it
// invalidated in an 800 x 600 window of the vector back end, clipped there
// as a window paints its damage). Measured with 100, 1,000 and 10,000
// positioned cells in one run, against headless Chromium (a black-box peer)
// running the same edits in the same run, each followed by a read of the
// page's height, which lays it out. Prints the median time of an input each
// way at each size, the growth exponent over the size before (0 is a cost
// that does not grow with the count of positioned boxes, 1 linear), the
// ratio (ours over Chromium's) and the boxes our layout gave a width per
// input. Without Chromium only our figures are printed. Arguments: inputs
// per way and size (100), "--no-peer" to leave Chromium out.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_frame.h"
#include "benchmarks/support/bm_page_script.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"
#include "tests/support/queue_view.h"

namespace {

using dravin_bench::ms_since;

constexpr int kWidth = 800, kHeight = 600;
const int kSizes[] = {100, 1000, 10000};
const char* const kWays[] = {"class", "wheel"};

const char* const kStyle =
    "<style>body{margin:0;font:12px/16px 'DejaVu Sans'}"
    "#grid{position:relative;float:left;width:400px}"
    ".c{position:absolute;width:38px;height:18px;border-right:1px solid #ccc;border-bottom:1px solid #ccc}"
    ".c.sel{background-color:#36c;color:white;outline:2px solid #024}"
    "#sheet{margin-left:410px;height:600px;overflow:hidden}"
    ".r{height:20px;white-space:nowrap}.r span{display:inline-block;width:18px;height:18px}</style>";

// fill(n) makes the positioned cells and the sheet; move(k) moves the
// class to the k-th cell of the first screen; notch(k) rewrites the sheet
// for the k-th notch.
const char* const kScript = R"JS(
var grid = document.querySelector('#grid'), sheet = document.querySelector('#sheet');
var cells = [], spans = [], selected = null;
function fill(n) {
  var h = [];
  for (var k = 0; k < n; k++)
    h.push('<div class=c style="left:' + (40 * (k % 10)) + 'px;top:' + (20 * Math.floor(k / 10)) + 'px">' + k + '</div>');
  grid.innerHTML = h.join('');
  grid.style.height = (20 * Math.ceil(n / 10)) + 'px';
  cells = grid.children;
  var s = [];
  for (var r = 0; r < 24; r++) {
    s.push('<div class=r>');
    for (var c = 0; c < 20; c++) s.push('<span>' + (r + c) + '</span>');
    s.push('</div>');
  }
  sheet.innerHTML = s.join('');
  spans = sheet.querySelectorAll('span');
  selected = null;
}
function move(k) {
  if (selected) selected.classList.remove('sel');
  selected = cells[(k * 7) % Math.min(cells.length, 290)];
  selected.classList.add('sel');
}
function notch(k) {
  for (var i = 0; i < spans.length; i++) spans[i].textContent = (k * 3 + i) % 100;
}
function input(way, k) { if (way === 'class') move(k); else notch(k); }
)JS";

// The peer's whole run: "way.size=median ms;..." with every input followed
// by a read of the page's height.
const char* const kPeerRun = R"JS(
function run(sizes, ways, inputs) {
  var out = [];
  for (var s = 0; s < sizes.length; s++) {
    fill(sizes[s]);
    document.body.offsetHeight;
    for (var w = 0; w < ways.length; w++) {
      var times = [];
      for (var k = 0; k < inputs + 10; k++) {
        var t0 = performance.now();
        input(ways[w], k);
        document.body.offsetHeight;
        if (k >= 10) times.push(performance.now() - t0);
      }
      times.sort(function (a, b) { return a - b; });
      out.push(ways[w] + '.' + sizes[s] + '=' + times[times.length >> 1]);
    }
  }
  return out.join(';');
}
)JS";

const char* const kBody = "<body><div id=grid></div><div id=sheet></div>";

// Frames as a window paints them: the view's updates committed, then the
// union of the rectangles they invalidated since the frame before painted,
// clipped there (the first frame paints the whole view).
class damage_frames {
 public:
  damage_frames(html::headless_view* v, cairo_surface_t* surface, int width, int height)
      : v_(v),
        canvas_(new xgl::canvas(surface)),
        gfx_(new xgl::graphics(false, canvas_.get())),
        whole_(0, 0, width, height) {}
  void operator()() {
    v_->commit_updates(false);
    html::recti area;
    for (const html::recti& r : v_->invalidations) area = area.empty() ? r : (area | r);
    v_->invalidations.clear();
    if (first_) area = whole_;
    first_ = false;
    area = area & whole_;
    if (area.empty()) return;
    gfx_->set_box(area);
    gfx_->push_clip_rect(area);
    gfx_->fill_rect(gool::argb(255, 255, 255, 255), area);
    v_->graphics = gfx_;
    v_->paint(nullptr, false);
    canvas_->flush();
    v_->graphics = nullptr;
    gfx_->pop_clip();
  }

 private:
  html::headless_view* v_;
  std::unique_ptr<xgl::canvas> canvas_;
  tool::handle<xgl::graphics> gfx_;
  html::recti whole_;
  bool first_ = true;
};

// Our figures for every way with `cells` positioned cells.
std::map<std::string, dravin_bench::way_figures> measure(int cells, int inputs) {
  std::map<std::string, dravin_bench::way_figures> out;
  const std::string page = std::string("<html><head>") + kStyle + "</head>" + kBody + "</body></html>";
  dravin_bench::loaded_page l;
  l.v = new dravin_test::queue_view(html::sizei(kWidth, kHeight));
  l.v->set_app(xgl::app_instance());
  l.d = dravin_bench::parse_markup(l.v, page, "file:///bench/cells.htm");
  l.v->set_doc(l.d);
  dvjs::context* c = dvjs::create_context(l.v, l.d);
  JSContext* ctx = c->xcontext::context;
  if (!dravin_bench::eval_script(ctx, kScript) ||
      !dravin_bench::eval_script(ctx, "fill(" + std::to_string(cells) + ")"))
    return out;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  {
    damage_frames frame(l.v, surface, kWidth, kHeight);
    frame();
    for (const char* way : kWays) {
      std::vector<double> times;
      uint64_t boxes_before = 0;
      for (int k = 0; k < inputs + 10; ++k) {
        if (k == 10) boxes_before = l.v->boxes_sized;
        const auto t0 = std::chrono::steady_clock::now();
        if (!dravin_bench::eval_script(ctx, std::string("input('") + way + "'," + std::to_string(k) + ")")) break;
        frame();
        if (k >= 10) times.push_back(ms_since(t0));
      }
      if (times.empty()) continue;
      std::sort(times.begin(), times.end());
      dravin_bench::way_figures& f = out[way];
      f.median = times[times.size() / 2];
      f.boxes_per_input = double(l.v->boxes_sized - boxes_before) / inputs;
    }
  }
  cairo_surface_destroy(surface);
  l.d->release_context(nullptr);
  static_cast<dravin_test::queue_view*>(l.v.ptr())->q.clear();
  l.v->set_doc(nullptr);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int inputs = 100;
  const bool no_peer = dravin_bench::read_way_arguments(argc, argv, inputs);
  html::names_and_styles_init(true);
  html::stock_style_bag();
  std::map<int, std::map<std::string, dravin_bench::way_figures>> ours;
  for (const int n : kSizes) ours[n] = measure(n, inputs);
  const std::string chromium = no_peer ? std::string() : dravin_bench::find_chromium();
  const std::map<std::string, std::string> peer = dravin_bench::peer_times(no_peer, chromium, [&] {
    return dravin_bench::chromium_way_times(chromium, std::string("<html><head>") + kStyle + "</head>" + kBody,
                                            std::string(kScript) + kPeerRun, kSizes, int(std::size(kSizes)), kWays,
                                            int(std::size(kWays)), inputs);
  });
  dravin_bench::print_way_tables("cells", kWays, int(std::size(kWays)), kSizes, int(std::size(kSizes)), ours, peer);
  std::printf("goal: growth near 0 from %d to %d positioned cells\n", kSizes[0], kSizes[2]);
  return 0;
}

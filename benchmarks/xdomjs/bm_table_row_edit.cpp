// One key's work in a table of many rows: a script rewrites one row (its
// markup through innerHTML, or two cells' text through textContent, with
// text no wider than its column's widest, as an amount or a status is), then
// the frame that shows it (the view's update and paint of an 800 x 600
// window of the vector back end). Measured at three sizes (5,000, 10,000
// and 20,000 rows of four cells) in one run, against headless Chromium (a
// black-box peer) running the same edits in the same run, each followed by
// reading the table's height, which lays it out. Prints the median time a
// key of each way at each size, the growth exponent over the size before
// (0 is a cost that does not grow with the table, 1 linear), the ratio
// (ours over Chromium's) and the boxes our layout gave a width per key.
// Without Chromium only our figures are printed. Argument: keys per way
// and size (100).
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
#include "tests/support/queue_view.h"

namespace {

using dravin_bench::ms_since;

constexpr int kWidth = 800, kHeight = 600;
const int kSizes[] = {5000, 10000, 20000};
const char* const kWays[] = {"markup", "text"};

const char* const kStyle = "<style>body{margin:0;font:13px/16px 'DejaVu Sans'}td{padding:1px 4px}</style>";

// fill(n) makes the rows; edit(way, i, k) rewrites row i for the k-th key.
const char* const kScript = R"JS(
var tb = document.querySelector('#tb');
function fill(n) {
  var h = [];
  for (var k = 0; k < n; k++)
    h.push('<tr><td>' + k + '</td><td>Entry ' + k + '</td><td>' + (k * 7 % 1000) + '.00</td><td>open</td></tr>');
  tb.innerHTML = h.join('');
}
function edit(way, i, k) {
  var row = tb.children[i];
  if (way === 'markup')
    row.innerHTML = '<td>' + i + '</td><td>Entry ' + i + '</td><td>' + (k % 1000) + '.50</td><td>' + (k % 2 ? 'done' : 'open') + '</td>';
  else {
    row.children[2].textContent = (k % 1000) + '.25';
    row.children[3].textContent = k % 2 ? 'done' : 'open';
  }
}
)JS";

// The peer's whole run: "way.size=median ms;..." with every edit followed
// by a read of the table's height.
const char* const kPeerRun = R"JS(
function run(sizes, ways, keys) {
  var out = [];
  for (var s = 0; s < sizes.length; s++) {
    fill(sizes[s]);
    document.body.offsetHeight;
    for (var w = 0; w < ways.length; w++) {
      var times = [];
      for (var k = 0; k < keys + 10; k++) {
        var t0 = performance.now();
        edit(ways[w], (k * 37) % 40, k);
        document.querySelector('table').offsetHeight;
        if (k >= 10) times.push(performance.now() - t0);
      }
      times.sort(function (a, b) { return a - b; });
      out.push(ways[w] + '.' + sizes[s] + '=' + times[times.length >> 1]);
    }
  }
  return out.join(';');
}
)JS";

// Our figures for every way at `rows`, the edits within the first
// screenful of rows.
std::map<std::string, dravin_bench::way_figures> measure(int rows, int keys) {
  std::map<std::string, dravin_bench::way_figures> out;
  const std::string page =
      std::string("<html><head>") + kStyle + "</head><body><table><tbody id=\"tb\"></tbody></table></body></html>";
  dravin_bench::loaded_page l;
  l.v = new dravin_test::queue_view(html::sizei(kWidth, kHeight));
  l.v->set_app(xgl::app_instance());
  l.d = dravin_bench::parse_markup(l.v, page, "file:///bench/rows.htm");
  l.v->set_doc(l.d);
  dvjs::context* c = dvjs::create_context(l.v, l.d);
  JSContext* ctx = c->xcontext::context;
  if (!dravin_bench::eval_script(ctx, kScript) || !dravin_bench::eval_script(ctx, "fill(" + std::to_string(rows) + ")"))
    return out;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  {
    dravin_bench::view_frames frame(l.v, surface, kWidth, kHeight);
    frame();
    for (const char* way : kWays) {
      std::vector<double> times;
      uint64_t boxes_before = 0;
      for (int k = 0; k < keys + 10; ++k) {
        if (k == 10) boxes_before = l.v->boxes_sized;
        const auto t0 = std::chrono::steady_clock::now();
        if (!dravin_bench::eval_script(ctx, std::string("edit('") + way + "'," + std::to_string((k * 37) % 40) + "," +
                                                std::to_string(k) + ")"))
          break;
        frame();
        if (k >= 10) times.push_back(ms_since(t0));
      }
      if (times.empty()) continue;
      std::sort(times.begin(), times.end());
      dravin_bench::way_figures& f = out[way];
      f.median = times[times.size() / 2];
      f.boxes_per_input = double(l.v->boxes_sized - boxes_before) / keys;
    }
  }
  cairo_surface_destroy(surface);
  l.d->release_context(nullptr);
  static_cast<dravin_test::queue_view*>(l.v.ptr())->q.clear();
  l.v->set_doc(nullptr);
  return out;
}

}  // namespace

// "--no-peer" leaves Chromium out.
int main(int argc, char** argv) {
  int keys = 100;
  const bool no_peer = dravin_bench::read_way_arguments(argc, argv, keys);
  html::names_and_styles_init(true);
  html::stock_style_bag();
  std::map<int, std::map<std::string, dravin_bench::way_figures>> ours;
  for (const int n : kSizes) ours[n] = measure(n, keys);
  const std::string chromium = no_peer ? std::string() : dravin_bench::find_chromium();
  const std::map<std::string, std::string> peer = dravin_bench::peer_times(no_peer, chromium, [&] {
    return dravin_bench::chromium_way_times(
        chromium, std::string("<html><head>") + kStyle + "</head><body><table><tbody id=\"tb\"></tbody></table>",
        std::string(kScript) + kPeerRun, kSizes, int(std::size(kSizes)), kWays, int(std::size(kWays)), keys);
  });
  dravin_bench::print_way_tables("rows", kWays, int(std::size(kWays)), kSizes, int(std::size(kSizes)), ours, peer);
  std::printf("goal: a key under 16 ms at %d rows\n", kSizes[2]);
  return 0;
}

// Keys typed into a field of a large page, through the view's key entry,
// each followed by the frame that shows it (the view's update and paint),
// at three sizes (1,000, 10,000 and 100,000 rows):
//
//   field    a text field above N rows that nothing listens to
//   filter   a field whose input listener hides the rows that do not hold
//            what it holds (style.display), as a list filter does; the
//            headless view delivers no element events to scripts, so the
//            listener is called after each key's idle turn
//
// Prints the median milliseconds a key (and of the key's handling alone,
// its idle turn included, without the frame), the style resolutions and
// the boxes given a width per key, the growth exponent of the time over
// the size before (1 is linear, 0 flat) and the heap bytes a row the keys
// left held. Headless Chromium runs the
// filter's script itself (it takes no keys): the same listener's work for
// the same strings, timed by the script with the layout it asks for read
// back, against ours timed the same way in the same run; the ratio is ours
// over Chromium's. "--no-peer" leaves Chromium out.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_frame.h"
#include "benchmarks/support/bm_page_script.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_positional_restyle.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"

namespace {

using dravin_bench::ms_since;

constexpr int kWidth = 800, kHeight = 600, kKeys = 40;
const int kSizes[] = {1000, 10000, 100000};

// The rows' words: row k holds "row" and its number, so that typing
// "row 1" narrows the list digit by digit.
std::string page_of(int rows) {
  std::string s =
      "<html><head><style>body{margin:0;font:14px/18px 'DejaVu Sans'} input{width:300px}</style></head><body>"
      "<input id=f type=text><div id=list>";
  s.reserve(size_t(rows) * 40 + 512);
  for (int k = 0; k < rows; ++k) s += "<div class=r>row " + std::to_string(k) + "</div>";
  s += "</div>";
  return s + "</body></html>";
}

// The listener: each row shown when its text holds the field's text.
const char* const kFilter = R"JS(
var f = document.querySelector('#f'), rows = Array.prototype.slice.call(document.querySelectorAll('.r'));
var texts = rows.map(function (r) { return r.textContent; });
function filter(q) {
  for (var i = 0; i < rows.length; i++) {
    var show = texts[i].indexOf(q) >= 0;
    rows[i].style.display = show ? '' : 'none';
  }
}
var calls = 0;
function onInput() { calls++; filter(f.value); }
f.addEventListener('input', onInput);
)JS";

const char* const kOnInput = "onInput()";

// The strings the keys make, in turn: "row 1", "row 12", back to "row".
const char kTyped[] = "row 12";

struct figures {
  double median = 0, key_median = 0;  // to the repaint; the key's handling alone
  double styles_per_key = 0, boxes_per_key = 0;
  double kept_per_row = 0;  // heap bytes the keys left held, a row
  int listener_calls = 0;
};

figures measure(int rows, bool filter) {
  dravin_bench::loaded_page l = dravin_bench::load_page(page_of(rows), kWidth, kHeight, "file:///f.htm");
  dvjs::context* c = nullptr;
  if (filter) {
    c = dvjs::create_context(l.v, l.d);
    JSValue r = JS_Eval(c->xcontext::context, kFilter, std::strlen(kFilter), "<bench>", JS_EVAL_TYPE_GLOBAL);
    JS_FreeValue(c->xcontext::context, r);
  }
  figures out;
  html::element* field = l.d->find_by_id(tool::ustring(u"f"));
  if (!field) return out;
  l.v->set_focus_element(field, 0, false);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  std::vector<double> times, key_times;
  {
    dravin_bench::view_frames frame(l.v, surface, kWidth, kHeight);
    frame();
    const uint64_t styles_before = html::style_resolutions, boxes_before = l.v->boxes_sized;
    const size_t heap_before = dravin_bench::heap_in_use();
    for (int i = 0; i < kKeys; ++i) {
      const int at = i % (2 * (int(sizeof kTyped) - 1));
      const auto t0 = std::chrono::steady_clock::now();
      // Typing the string, then taking it back a key at a time.
      if (at < int(sizeof kTyped) - 1)
        l.v->on_key(2, uint32_t(kTyped[at]), 0, tool::int_v());
      else
        l.v->on_key(0, 259, 0, tool::int_v());
      // The field's "input" is posted: a window delivers it in its idle
      // turn, 10 ms on, before the frame that shows the key. The headless
      // view is no script view (a window's script hooks are not its): its
      // idle turn delivers the event to the field's behaviors alone, so
      // the listener is called here, as the window's hook would call it.
      l.v->clock->advance(10);
      l.v->pump();
      if (c) {
        JSValue r = JS_Eval(c->xcontext::context, kOnInput, std::strlen(kOnInput), "<bench>", JS_EVAL_TYPE_GLOBAL);
        JS_FreeValue(c->xcontext::context, r);
      }
      key_times.push_back(ms_since(t0));
      frame();
      times.push_back(ms_since(t0));
    }
    out.styles_per_key = double(html::style_resolutions - styles_before) / kKeys;
    out.boxes_per_key = double(l.v->boxes_sized - boxes_before) / kKeys;
    out.kept_per_row = (double(dravin_bench::heap_in_use()) - double(heap_before)) / rows;
  }
  cairo_surface_destroy(surface);
  std::sort(times.begin(), times.end());
  out.median = times[times.size() / 2];
  std::sort(key_times.begin(), key_times.end());
  out.key_median = key_times[key_times.size() / 2];
  // Keys that went elsewhere would measure nothing.
  if (field->get_text_value(l.v).length() != 4)
    std::printf("(the field holds %d characters, not 4)\n", field->get_text_value(l.v).length());
  if (c) {
    // Every key made an "input" the listener took.
    const char* const q = "calls";
    JSValue r = JS_Eval(c->xcontext::context, q, std::strlen(q), "<bench>", JS_EVAL_TYPE_GLOBAL);
    int32_t calls = 0;
    JS_ToInt32(c->xcontext::context, &calls, r);
    JS_FreeValue(c->xcontext::context, r);
    out.listener_calls = calls;
    l.d->release_context(nullptr);
  }
  l.v->destroy_window();
  return out;
}

// The filter's script work for the typed strings, timed by the script
// (best of three), each step followed by a layout read.
const char* const kSelfTimed = R"JS(
function run(sizes) {
  var list = document.querySelector('#list'), out = [];
  var typed = ['r', 'ro', 'row', 'row ', 'row 1', 'row 12', 'row 1', 'row ', 'row', 'ro', 'r', ''];
  for (var s = 0; s < sizes.length; s++) {
    var n = sizes[s], h = [];
    for (var k = 0; k < n; k++) h.push('<div class=r>row ' + k + '</div>');
    list.innerHTML = h.join('');
    var rows = Array.prototype.slice.call(list.children), texts = rows.map(function (r) { return r.textContent; });
    var best = -1;
    for (var r = 0; r < 3; r++) {
      var t0 = Date.now();
      for (var q = 0; q < typed.length; q++) {
        for (var i = 0; i < rows.length; i++) rows[i].style.display = texts[i].indexOf(typed[q]) >= 0 ? '' : 'none';
        list.offsetHeight;
      }
      var t = (Date.now() - t0) / typed.length;
      if (best < 0 || t < best) best = t;
    }
    out.push('filter.' + n + '=' + best);
  }
  return out.join(';');
}
)JS";

std::string sizes_literal() {
  std::string s = "[";
  for (const int n : kSizes) s += (s.size() > 1 ? "," : "") + std::to_string(n);
  return s + "]";
}

double growth(double now, double before, int n, int prev_n) {
  return std::log(std::max(now, 0.01) / std::max(before, 0.01)) / std::log(double(n) / prev_n);
}

}  // namespace

int main(int argc, char** argv) {
  bool no_peer = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--no-peer") no_peer = true;
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
  std::printf("%-8s %8s %10s %8s %12s %12s  %10s %10s\n", "case", "rows", "ms a key", "growth", "styles/key",
              "boxes/key", "handling", "kept/row");
  for (const bool filter : {false, true}) {
    double prev = -1;
    int prev_n = 0;
    for (const int n : kSizes) {
      const figures f = measure(n, filter);
      char grow[16] = "";
      if (prev >= 0) std::snprintf(grow, sizeof grow, "%.2f", growth(f.median, prev, n, prev_n));
      std::printf("%-8s %8d %10.2f %8s %12.1f %12.1f  %10.2f %10.0f\n", filter ? "filter" : "field", n, f.median, grow,
                  f.styles_per_key, f.boxes_per_key, f.key_median, f.kept_per_row);
      if (filter && f.listener_calls != kKeys)
        std::printf("(the input listener ran %d times for %d keys)\n", f.listener_calls, kKeys);
      prev = f.median;
      prev_n = n;
    }
  }
  // The filter's script alone, ours against Chromium's.
  const char* const page = "<html><body><input id=f><div id=list></div></body></html>";
  const std::map<std::string, std::string> ours = dravin_bench::parse_times(
      dravin_bench::run_page_script(page, std::string(kSelfTimed) + "\nrun(" + sizes_literal() + ")"));
  const std::string chromium = no_peer ? std::string() : dravin_bench::find_chromium();
  std::map<std::string, std::string> peer;
  if (!chromium.empty()) {
    const std::string p = std::string("<html><body><input id=f><div id=list></div><script>") + kSelfTimed +
                          "\ndocument.documentElement.setAttribute('data-times', run(" + sizes_literal() +
                          "));</script></body></html>";
    peer = dravin_bench::parse_times(
        dravin_bench::dumped_attribute(dravin_bench::chromium_dump_dom(chromium, p), "data-times"));
  } else {
    std::printf("chromium: %s, no ratio\n", no_peer ? "left out" : "not installed");
  }
  std::printf("%-8s %8s %10s %8s %12s %8s %8s\n", "script", "rows", "ours ms", "growth", "chromium ms", "growth",
              "ratio");
  double prev_mine = -1, prev_theirs = -1;
  int prev_n = 0;
  for (const int n : kSizes) {
    const std::string key = "filter." + std::to_string(n);
    const double mine = ours.count(key) ? std::atof(ours.at(key).c_str()) : -1;
    const double theirs = peer.count(key) ? std::atof(peer.at(key).c_str()) : -1;
    char gm[16] = "", gt[16] = "", ratio[16] = "", tm[16] = "";
    if (prev_mine >= 0 && mine >= 0) std::snprintf(gm, sizeof gm, "%.2f", growth(mine, prev_mine, n, prev_n));
    if (prev_theirs >= 0 && theirs >= 0) std::snprintf(gt, sizeof gt, "%.2f", growth(theirs, prev_theirs, n, prev_n));
    if (theirs >= 0) {
      std::snprintf(tm, sizeof tm, "%.1f", theirs);
      std::snprintf(ratio, sizeof ratio, "%.2f", std::max(mine, 0.01) / std::max(theirs, 0.01));
    }
    std::printf("%-8s %8d %10.1f %8s %12s %8s %8s\n", "filter", n, mine, gm, tm, gt, ratio);
    prev_mine = mine;
    prev_theirs = theirs;
    prev_n = n;
  }
  return 0;
}

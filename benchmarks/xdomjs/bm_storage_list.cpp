// Start-up of a window whose list of entries comes from the script storage:
// a page's script opens a store of N entries (an array of records of a
// name, an amount and a date under its root), reads every entry and builds
// a scrolling list of one row per entry, then the window's first frame (the
// view's update, layout and paint of an 800 x 600 window of the vector back
// end). Measured at three sizes (5,000, 10,000 and 20,000 entries) in one
// run, each phase apart: the storage read, the list's build, the update
// (styles, layout records and text shaping), the layout and the paint, with the style resolutions and boxes
// given a width, and the growth exponent over the size before (0: start-up
// does not grow with the list; 1: linear) of the whole and of the engine's
// part (the update, layout and paint: what follows the app's own read and
// build), a later frame of the same screen (what each key or scroll
// pays), and a scroll of one screen from the middle of the list into rows
// the first screen did not lay out, with its frame ("step"), and the step's
// growth exponent over the size before (0: a step costs what it shows).
// Headless Chromium (a
// black-box peer) runs in the same run: the same script builds the same
// list from the same entries parsed from JSON, then reads the list's
// height, which styles and lays it out; the ratio is ours over its figure.
// Without Chromium only our figures are printed. Argument: runs per size
// (3; the median is printed).
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "engine/html/dom/html_positional_restyle.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/queue_view.h"

namespace {

using dravin_bench::ms_since;

constexpr int kWidth = 800, kHeight = 600;
const int kSizes[] = {5000, 10000, 20000};

const char* const kStyle =
    "<style>html,body{margin:0;height:100%;font:13px/16px 'DejaVu Sans'}"
    "#list{height:100%;overflow:auto}.entry{padding:2px 6px;border-bottom:1px solid #ddd}"
    ".entry .amount{float:right}</style>";

// build(entries) makes the list's rows from records of name, amount, date.
const char* const kBuild = R"JS(
function build(entries) {
  var h = [];
  for (var i = 0; i < entries.length; i++) {
    var e = entries[i];
    h.push('<div class="entry"><span class="name">' + e.name + '</span> <span class="date">' + e.date +
           '</span><span class="amount">' + e.amount + '</span></div>');
  }
  document.querySelector('#list').innerHTML = h.join('');
}
function entriesOf(n) {
  var out = [];
  for (var i = 0; i < n; i++)
    out.push({name: 'Entry ' + i, amount: (i * 7 % 1000) + '.00', date: '2026-' + (1 + i % 12) + '-' + (1 + i % 28)});
  return out;
}
)JS";

struct figures {
  double read = 0, build = 0, update = 0, layout = 0, paint = 0, repaint = 0, scroll_step = 0;
  uint64_t styles = 0, boxes = 0;
  double total() const { return read + build + update + layout + paint; }
  // What the engine does after the app's script: styles, text, layout, paint.
  double engine() const { return update + layout + paint; }
};

// Evaluates `code`, runs the jobs it left (an import's), and answers the
// global `done` as text; empty, with the error on standard error, on a
// failure.
std::string eval(JSContext* ctx, const std::string& code) {
  JSValue r = JS_Eval(ctx, code.c_str(), code.size(), "<bench>", JS_EVAL_TYPE_GLOBAL);
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, e.value()).c_str());
    return std::string();
  }
  JS_FreeValue(ctx, r);
  while (dvjs::run_pending_jobs(JS_GetRuntime(ctx)) > 0) {
  }
  JSValue g = JS_GetGlobalObject(ctx);
  JSValue done = JS_GetPropertyStr(ctx, g, "done");
  std::string out = JS_IsUndefined(done) ? std::string() : dvjs::from_js<tool::string>(ctx, done).c_str();
  JS_FreeValue(ctx, done);
  JS_FreeValue(ctx, g);
  if (out.rfind("error", 0) == 0) std::fprintf(stderr, "%s\n", out.c_str());
  return out;
}

struct page {
  dravin_bench::loaded_page l;
  JSContext* ctx = nullptr;
  page() {
    const std::string markup =
        std::string("<html><head>") + kStyle + "</head><body><div id=\"list\"></div></body></html>";
    l.v = new dravin_test::queue_view(html::sizei(kWidth, kHeight));
    l.v->set_app(xgl::app_instance());
    l.d = dravin_bench::parse_markup(l.v, markup, "file:///bench/list.htm");
    l.v->set_doc(l.d);
    ctx = dvjs::create_context(l.v, l.d)->xcontext::context;
  }
  ~page() {
    l.d->release_context(nullptr);
    static_cast<dravin_test::queue_view*>(l.v.ptr())->q.clear();
    l.v->set_doc(nullptr);
  }
};

// A store of `n` entries at `file`, written by a page's script.
bool write_store(const std::string& file, int n) {
  std::remove(file.c_str());
  page p;
  return eval(p.ctx, std::string(kBuild) + "import('@storage').then(({open}) => { try { const s = open('" + file +
                         "'); s.root = {entries: entriesOf(" + std::to_string(n) +
                         ")}; s.close(); globalThis.done = 'ok'; } catch (e) { globalThis.done = 'error: ' + "
                         "e.message; } });") == "ok";
}

// One start-up: the store read, the list built, the first frame.
figures start_up(const std::string& file, int n) {
  figures f;
  page p;
  if (eval(p.ctx, kBuild).size()) return f;
  const uint64_t styles0 = html::style_resolutions, boxes0 = p.l.v->boxes_sized;
  auto t = std::chrono::steady_clock::now();
  if (eval(p.ctx, "import('@storage').then(({open}) => { try { const s = open('" + file +
                      "'); const e = s.root.entries; const out = [];"
                      " for (let i = 0; i < e.length; i++) { const x = e[i];"
                      " out.push({name: x.name, amount: x.amount, date: x.date}); }"
                      " globalThis.entries = out; s.close(); globalThis.done = 'ok'; }"
                      " catch (e) { globalThis.done = 'error: ' + e.message; } });") != "ok")
    return f;
  f.read = ms_since(t);
  t = std::chrono::steady_clock::now();
  eval(p.ctx, "build(globalThis.entries);");
  f.build = ms_since(t);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(surface));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, kWidth, kHeight));
    t = std::chrono::steady_clock::now();
    p.l.v->flush_updates();
    f.update = ms_since(t);
    t = std::chrono::steady_clock::now();
    p.l.v->layout_document();
    f.layout = ms_since(t);
    t = std::chrono::steady_clock::now();
    p.l.v->graphics = gfx;
    p.l.v->paint(nullptr, false);
    canvas->flush();
    p.l.v->graphics = nullptr;
    f.paint = ms_since(t);
    // A later frame of the same screen: what every key or scroll pays.
    std::vector<double> again;
    for (int k = 0; k < 5; ++k) {
      t = std::chrono::steady_clock::now();
      p.l.v->graphics = gfx;
      p.l.v->refresh_window();
      p.l.v->paint(nullptr, false);
      canvas->flush();
      p.l.v->graphics = nullptr;
      again.push_back(ms_since(t));
    }
    std::sort(again.begin(), again.end());
    f.repaint = again[again.size() / 2];
    f.styles = html::style_resolutions - styles0;
    f.boxes = p.l.v->boxes_sized - boxes0;
    // Scrolling into rows the first screen did not lay out: a step of one
    // screen from the middle of the list, each frame painted (the median
    // of five).
    const auto frame = [&] {
      p.l.v->flush_updates();
      p.l.v->layout_document();
      p.l.v->graphics = gfx;
      p.l.v->refresh_window();
      p.l.v->paint(nullptr, false);
      canvas->flush();
      p.l.v->graphics = nullptr;
    };
    eval(p.ctx, "globalThis.list = document.querySelector('#list'); list.scrollTop = " + std::to_string(n * 10) + ";");
    frame();
    std::vector<double> steps;
    for (int k = 1; k <= 5; ++k) {
      t = std::chrono::steady_clock::now();
      eval(p.ctx, "list.scrollTop = " + std::to_string(n * 10 + k * kHeight) + ";");
      frame();
      steps.push_back(ms_since(t));
    }
    std::sort(steps.begin(), steps.end());
    f.scroll_step = steps[steps.size() / 2];
  }
  cairo_surface_destroy(surface);
  return f;
}

// Chromium's figure per size: the entries parsed from JSON, the list built
// and laid out, in ms ("n=ms;...").
std::map<std::string, std::string> run_chromium(const std::string& chromium, int runs) {
  std::string sizes = "[";
  for (const int n : kSizes) sizes += (sizes.size() > 1 ? "," : "") + std::to_string(n);
  const std::string run = R"JS(
function run(sizes, runs) {
  var out = [];
  for (var s = 0; s < sizes.length; s++) {
    var json = JSON.stringify(entriesOf(sizes[s]));
    var times = [];
    for (var r = 0; r < runs; r++) {
      document.querySelector('#list').innerHTML = '';
      document.body.offsetHeight;
      var t0 = performance.now();
      build(JSON.parse(json));
      document.querySelector('#list').scrollHeight;
      times.push(performance.now() - t0);
    }
    times.sort(function (a, b) { return a - b; });
    out.push(sizes[s] + '=' + times[times.length >> 1]);
  }
  return out.join(';');
}
)JS";
  const std::string markup = std::string("<html><head>") + kStyle + "</head><body><div id=\"list\"></div><script>" +
                             kBuild + run + "\ndocument.documentElement.setAttribute('data-times', run(" + sizes +
                             "]," + std::to_string(runs) + "));</script></body></html>";
  return dravin_bench::parse_times(
      dravin_bench::dumped_attribute(dravin_bench::chromium_dump_dom(chromium, markup), "data-times"));
}

}  // namespace

// "--no-peer" leaves Chromium out.
int main(int argc, char** argv) {
  bool no_peer = false;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-peer")
      no_peer = true;
    else
      runs = std::max(1, std::atoi(argv[i]));
  }
  html::names_and_styles_init(true);
  html::stock_style_bag();
  const std::string file = "/tmp/bm_storage_list." + std::to_string(getpid()) + ".db";
  std::map<int, figures> ours;
  for (const int n : kSizes) {
    if (!write_store(file, n)) {
      std::printf("the store of %d entries could not be written\n", n);
      return 1;
    }
    std::vector<figures> all;
    for (int r = 0; r < runs; ++r) all.push_back(start_up(file, n));
    std::sort(all.begin(), all.end(), [](const figures& a, const figures& b) { return a.total() < b.total(); });
    ours[n] = all[all.size() / 2];
  }
  std::remove(file.c_str());
  const std::string chromium = no_peer ? std::string() : dravin_bench::find_chromium();
  const std::map<std::string, std::string> peer =
      dravin_bench::peer_times(no_peer, chromium, [&] { return run_chromium(chromium, runs); });
  std::printf("%8s %8s %8s %8s %8s %8s %9s %8s %8s %8s %8s %8s %11s %7s %8s %8s %8s\n", "entries", "read", "build",
              "update", "layout", "paint", "to paint", "growth", "engine", "growth", "styles", "boxes", "chromium ms",
              "ratio", "repaint", "step", "growth");
  double prev = -1, prev_engine = -1, prev_step = -1;
  int prev_n = 0;
  for (const int n : kSizes) {
    const figures& f = ours[n];
    char growth[16] = "", engine_growth[16] = "", step_growth[16] = "", peer_ms[16] = "", ratio[16] = "";
    if (prev > 0)
      std::snprintf(growth, sizeof growth, "%.2f", std::log(f.total() / prev) / std::log(double(n) / prev_n));
    if (prev_engine > 0 && f.engine() > 0)
      std::snprintf(engine_growth, sizeof engine_growth, "%.2f",
                    std::log(f.engine() / prev_engine) / std::log(double(n) / prev_n));
    if (prev_step > 0 && f.scroll_step > 0)
      std::snprintf(step_growth, sizeof step_growth, "%.2f",
                    std::log(f.scroll_step / prev_step) / std::log(double(n) / prev_n));
    const auto pi = peer.find(std::to_string(n));
    if (pi != peer.end()) {
      const double theirs = std::atof(pi->second.c_str());
      std::snprintf(peer_ms, sizeof peer_ms, "%.1f", theirs);
      if (theirs > 0) std::snprintf(ratio, sizeof ratio, "%.2f", f.total() / theirs);
    }
    std::printf("%8d %8.1f %8.1f %8.1f %8.1f %8.1f %9.1f %8s %8.1f %8s %8llu %8llu %11s %7s %8.2f %8.2f %8s\n", n,
                f.read, f.build, f.update, f.layout, f.paint, f.total(), growth, f.engine(), engine_growth,
                (unsigned long long)f.styles, (unsigned long long)f.boxes, peer_ms, ratio, f.repaint, f.scroll_step,
                step_growth);
    prev = f.total();
    prev_engine = f.engine();
    prev_step = f.scroll_step;
    prev_n = n;
  }
  std::printf(
      "goal: start-up that follows what the first screen shows (growth near 0), and a scroll step that costs what "
      "it shows (step growth near 0)\n");
  return 0;
}

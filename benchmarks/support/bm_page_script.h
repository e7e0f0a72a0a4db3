// A self-timing script run in a page of the headless view, for the
// benchmarks that run the same script in Chromium: the page's context is
// made as for any document, and the script answers "name=value;..." pairs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_markup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"

namespace dravin_bench {

// The pairs of "name=value;..." (a pair without "=" is left out).
inline std::map<std::string, std::string> parse_times(const std::string& text) {
  std::map<std::string, std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ';')) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

// What `code` answers as text in a headless view of `page`; empty, with
// the error on standard error, when it throws.
// The peer's times: none, with the reason printed, when the peer is left
// out (`no_peer`), not installed (`chromium` empty) or its script left no
// times; else the times `run` answers.
template <class Run> std::map<std::string, std::string> peer_times(bool no_peer, const std::string& chromium, Run run) {
  std::map<std::string, std::string> peer;
  if (no_peer)
    std::printf("chromium: left out\n");
  else if (chromium.empty())
    std::printf("chromium: not installed, no ratio\n");
  else
    peer = run();
  if (!chromium.empty() && peer.empty()) std::printf("chromium: the script left no times, no ratio\n");
  return peer;
}

// Runs `code` as a global script of the context; false, with the error on
// standard error, when it throws.
inline bool eval_script(JSContext* ctx, const std::string& code) {
  JSValue r = JS_Eval(ctx, code.c_str(), code.size(), "<bench>", JS_EVAL_TYPE_GLOBAL);
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, e.value()).c_str());
    return false;
  }
  JS_FreeValue(ctx, r);
  return true;
}

// Our median of one way at one size and the boxes our layout gave a width
// per input; a negative median where there is no figure.
struct way_figures {
  double median = -1;
  double boxes_per_input = 0;
};

// The lines of a table of one way over growing sizes: the size, our
// median time, its growth exponent over the size before (0 is a cost that
// does not grow with the size, 1 linear), the boxes per input, the peer's
// time (its key "way.size" in `peer`), its growth, and the ratio (ours over
// the peer's). A time under a hundredth of a millisecond counts as one.
template <class Ours> void print_growth_rows(const char* way, const int* sizes, int count, Ours ours,
                                             const std::map<std::string, std::string>& peer) {
  const auto floor_of = [](double ms) { return ms > 0.01 ? ms : 0.01; };
  double prev_mine = -1, prev_theirs = -1;
  int prev_n = 0;
  for (int i = 0; i < count; ++i) {
    const int n = sizes[i];
    const way_figures f = ours(n);
    if (f.median < 0) continue;
    const double mine = f.median;
    const auto pi = peer.find(std::string(way) + "." + std::to_string(n));
    const double theirs = pi == peer.end() ? -1 : std::atof(pi->second.c_str());
    char grow_mine[16] = "", grow_theirs[16] = "", ratio[16] = "", peer_ms[16] = "";
    const double span = prev_n ? std::log(double(n) / prev_n) : 0;
    if (prev_mine >= 0)
      std::snprintf(grow_mine, sizeof grow_mine, "%.2f", std::log(floor_of(mine) / floor_of(prev_mine)) / span);
    if (theirs >= 0 && prev_theirs >= 0)
      std::snprintf(grow_theirs, sizeof grow_theirs, "%.2f", std::log(floor_of(theirs) / floor_of(prev_theirs)) / span);
    if (theirs >= 0) {
      std::snprintf(ratio, sizeof ratio, "%.2f", floor_of(mine) / floor_of(theirs));
      std::snprintf(peer_ms, sizeof peer_ms, "%.3f", theirs);
    }
    std::printf("%-8s %8d %10.3f %8s %12.1f %12s %8s %8s\n", way, n, mine, grow_mine, f.boxes_per_input, peer_ms,
                grow_theirs, ratio);
    prev_mine = mine;
    prev_theirs = theirs;
    prev_n = n;
  }
}

// The heading of print_growth_rows's table; `size` names the sizes.
inline void print_growth_heading(const char* size) {
  std::printf("%-8s %8s %10s %8s %12s %12s %8s %8s\n", "way", size, "ours ms", "growth", "boxes/input", "chromium ms",
              "growth", "ratio");
}

// The tables of every way (print_growth_rows) under one heading, from our
// figures by size and way.
inline void print_way_tables(const char* size_name, const char* const* ways, int way_count, const int* sizes,
                             int size_count, const std::map<int, std::map<std::string, way_figures>>& ours,
                             const std::map<std::string, std::string>& peer) {
  print_growth_heading(size_name);
  for (int w = 0; w < way_count; ++w)
    print_growth_rows(
        ways[w], sizes, size_count,
        [&](int n) {
          const auto at = ours.find(n);
          if (at == ours.end()) return way_figures();
          const auto mi = at->second.find(ways[w]);
          return mi == at->second.end() ? way_figures() : mi->second;
        },
        peer);
}

// The arguments of a benchmark of ways over sizes: "--no-peer" leaves the
// peer out (the answer), a number sets the inputs per way and size (at
// least 20).
inline bool read_way_arguments(int argc, char** argv, int& inputs) {
  bool no_peer = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-peer")
      no_peer = true;
    else
      inputs = std::max(20, std::atoi(argv[i]));
  }
  return no_peer;
}

// Chromium's times of a page that holds `before_script` and then a script
// of `script` whose run(sizes, ways, inputs) answers "way.size=ms;...",
// put on the root element's data-times attribute.
inline std::map<std::string, std::string> chromium_way_times(const std::string& chromium,
                                                             const std::string& before_script,
                                                             const std::string& script, const int* sizes,
                                                             int size_count, const char* const* ways, int way_count,
                                                             int inputs) {
  std::string size_list = "[", way_list = "[";
  for (int i = 0; i < size_count; ++i) size_list += (i ? "," : "") + std::to_string(sizes[i]);
  for (int i = 0; i < way_count; ++i) way_list += std::string(i ? "," : "") + "'" + ways[i] + "'";
  const std::string page = before_script + "<script>" + script +
                           "\ndocument.documentElement.setAttribute('data-times', run(" + size_list + "]," + way_list +
                           "]," + std::to_string(inputs) + "));</script></body></html>";
  return parse_times(dumped_attribute(chromium_dump_dom(chromium, page), "data-times"));
}

inline std::string run_page_script(const char* page, const std::string& code) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse_markup(v, page, "file:///bench/index.htm");
  v->set_doc(d);
  dvjs::context* c = dvjs::create_context(v, d);
  JSContext* ctx = c->xcontext::context;
  JSValue r = JS_Eval(ctx, code.c_str(), code.size(), "<bench>", JS_EVAL_TYPE_GLOBAL);
  std::string out;
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, e.value()).c_str());
  } else {
    out = dvjs::from_js<tool::string>(ctx, r).c_str();
    JS_FreeValue(ctx, r);
  }
  d->release_context(nullptr);
  v->set_doc(nullptr);
  return out;
}

}  // namespace dravin_bench

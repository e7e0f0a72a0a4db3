// Sorting a table's rows by moving them, against headless Chromium (a
// black-box peer) running the same script in the same run, at three sizes
// (10,000, 20,000 and 40,000 rows, then 100,000 for the first way): the
// rows are made with innerHTML, sorted by their number in an array, and
// moved into that order
//
//   append     each row appended again to its own section (appendChild)
//   fragment   each row appended to a fragment, the fragment then appended
//   front      each row, from the last in order to the first, put before
//              the section's first row (insertBefore)
//
// and the section's children read back in order (so that any numbering
// the moves left is paid for within the time). The script times itself
// with Date.now(), the best of three rounds. Prints both times at every
// size, the ratio (ours over Chromium's) and the growth exponent of each
// time over the size before (1 is linear, 2 quadratic). Without Chromium
// only our times are printed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_page_script.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"

namespace {

const char* const kWays[] = {"append", "fragment", "front"};
const int kSizes[] = {10000, 20000, 40000, 100000};

// Answers "way.size=ms;..." for every way and size, and "check=..." with
// the sum of each sorted table's first and last numbers.
const char* const kScript = R"JS(
function run(sizes) {
  var tb = document.querySelector('#tb');
  var times = {}, check = 0;
  function fill(n) {
    var h = [];
    for (var k = 0; k < n; k++) h.push('<tr><td>' + ((k * 7919) % n) + '</td></tr>');
    tb.innerHTML = h.join('');
    var list = Array.prototype.slice.call(tb.children);
    var keys = list.map(function (r) { return +r.firstElementChild.textContent; });
    var order = list.map(function (r, k) { return k; });
    order.sort(function (a, b) { return keys[a] - keys[b]; });
    return order.map(function (k) { return list[k]; });
  }
  var ways = {
    append: function (rows) { for (var i = 0; i < rows.length; i++) tb.appendChild(rows[i]); },
    fragment: function (rows) {
      var f = document.createDocumentFragment();
      for (var i = 0; i < rows.length; i++) f.appendChild(rows[i]);
      tb.appendChild(f);
    },
    front: function (rows) { for (var i = rows.length - 1; i >= 0; i--) tb.insertBefore(rows[i], tb.firstChild); }
  };
  for (var s = 0; s < sizes.length; s++) {
    var n = sizes[s];
    for (var w in ways) {
      if (n > 40000 && w !== 'append') continue;
      var best = -1;
      for (var r = 0; r < 3; r++) {
        var rows = fill(n);
        var t0 = Date.now();
        ways[w](rows);
        var kids = tb.children, first = kids[0], last = kids[kids.length - 1];
        var t = Date.now() - t0;
        check += +first.textContent + +last.textContent;
        if (best < 0 || t < best) best = t;
      }
      times[w + '.' + n] = best;
    }
  }
  var out = [];
  for (var k in times) out.push(k + '=' + times[k]);
  out.push('check=' + check);
  return out.join(';');
}
)JS";

const char* const kPage =
    "<html><head><title>bench</title></head><body><table><tbody id=\"tb\"></tbody></table></body></html>";

std::string sizes_literal() {
  std::string s = "[";
  for (const int n : kSizes) s += (s.size() > 1 ? "," : "") + std::to_string(n);
  return s + "]";
}

std::string run_ours() {
  return dravin_bench::run_page_script(kPage, std::string(kScript) + "\nrun(" + sizes_literal() + ")");
}

std::string run_chromium(const std::string& chromium) {
  const std::string page =
      std::string("<html><head><title>bench</title></head><body><table><tbody id=\"tb\"></tbody></table><script>") +
      kScript + "\ndocument.documentElement.setAttribute('data-times', run(" + sizes_literal() +
      "));</script></body></html>";
  return dravin_bench::dumped_attribute(dravin_bench::chromium_dump_dom(chromium, page), "data-times");
}

double time_of(const std::map<std::string, std::string>& t, const std::string& key) {
  const auto i = t.find(key);
  return i == t.end() ? -1 : std::atof(i->second.c_str());
}

// Date.now() counts whole milliseconds: a zero stands for under one.
double at_least_half(double ms) { return ms > 0 ? ms : 0.5; }

}  // namespace

// "--no-peer" leaves Chromium out.
int main(int argc, char** argv) {
  bool no_peer = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--no-peer") no_peer = true;
  html::names_and_styles_init(true);
  html::stock_style_bag();
  const std::map<std::string, std::string> ours = dravin_bench::parse_times(run_ours());
  const std::string chromium = no_peer ? std::string() : dravin_bench::find_chromium();
  const std::map<std::string, std::string> peer =
      dravin_bench::peer_times(no_peer, chromium, [&] { return dravin_bench::parse_times(run_chromium(chromium)); });
  std::printf("%-10s %8s %10s %8s %12s %8s %8s\n", "way", "rows", "ours ms", "growth", "chromium ms", "growth",
              "ratio");
  for (const char* way : kWays) {
    double prev_mine = -1, prev_theirs = -1;
    int prev_n = 0;
    for (const int n : kSizes) {
      const std::string key = std::string(way) + "." + std::to_string(n);
      const double mine = time_of(ours, key), theirs = time_of(peer, key);
      if (mine < 0) continue;
      char grow_mine[16] = "", grow_theirs[16] = "", ratio[24] = "";
      const double span = prev_n ? std::log(double(n) / prev_n) : 0;
      if (prev_mine >= 0)
        std::snprintf(grow_mine, sizeof grow_mine, "%.2f",
                      std::log(at_least_half(mine) / at_least_half(prev_mine)) / span);
      if (theirs >= 0 && prev_theirs >= 0)
        std::snprintf(grow_theirs, sizeof grow_theirs, "%.2f",
                      std::log(at_least_half(theirs) / at_least_half(prev_theirs)) / span);
      if (theirs >= 0) std::snprintf(ratio, sizeof ratio, "%.2f", at_least_half(mine) / at_least_half(theirs));
      char peer_ms[16] = "";
      if (theirs >= 0) std::snprintf(peer_ms, sizeof peer_ms, "%.0f", theirs);
      std::printf("%-10s %8d %10.0f %8s %12s %8s %8s\n", way, n, mine, grow_mine, peer_ms, grow_theirs, ratio);
      prev_mine = mine;
      prev_theirs = theirs;
      prev_n = n;
    }
  }
  const double ca = time_of(ours, "check"), cb = time_of(peer, "check");
  std::printf("results: ours %.0f", ca);
  if (cb >= 0) std::printf(", chromium %.0f", cb);
  std::printf("\n");
  return 0;
}

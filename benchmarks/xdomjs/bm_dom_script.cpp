// Element and Node members under a script load, against headless Chromium
// (a black-box peer) running the same script in the same run. The script
// times itself with Date.now(), each operation the best of five rounds:
//
//   create   10,000 elements made with insertAdjacentHTML ("create.make"),
//            then moved one by one, the first child each time, into another
//            parent with appendChild ("create.move")
//   query    querySelectorAll over those 10,000 elements (three selectors,
//            ten times each), then each of them alone, ten times a round
//            ("query.class", "query.child", "query.descendant")
//   markup   1 MB of markup set as an element's innerHTML ("markup.set")
//            and read back ("markup.read")
//   attrs    100,000 attribute writes and reads over 1,000 elements
//
// Ours: the script runs in a document of the headless view, whose script
// context is made as for any document. Chromium: the same script in a page
// loaded with --headless --dump-dom, which prints the times the script left
// in an attribute of the root. Prints both times of every operation and the
// ratio (ours over Chromium's); the goal is at most 1 for each. Without
// Chromium only our times are printed.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_page_script.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"

namespace {

// The operations, with the two halves of "create" and of "markup" and the
// three selectors of "query" (each the best of its rounds) after them.
const char* const kOperations[] = {"create",      "create.make",      "create.move", "query",      "query.class",
                                   "query.child", "query.descendant", "markup",      "markup.set", "markup.read",
                                   "attrs"};

// Runs in either engine with what both offer: Element members reached from
// the document's querySelector. Answers "name=ms;..." for every operation.
const char* const kScript = R"JS(
function run() {
  var root = document.querySelector('#root');
  var times = {};
  function keep(name, t) {
    if (!(name in times) || t < times[name]) times[name] = t;
  }
  // A profile of one operation ("--only NAME") runs it alone, with the
  // elements that query needs.
  function skipped(name) {
    return typeof only === 'string' && only !== name && !(name === 'create' && only.indexOf('query') === 0) &&
           name.indexOf(only + '.') !== 0;
  }
  function time(name, rounds, setup, body) {
    if (skipped(name)) return;
    for (var r = 0; r < rounds; r++) {
      if (setup) setup();
      var t0 = Date.now();
      body();
      keep(name, Date.now() - t0);
    }
  }
  var target;
  time('create', 5, function () {
    root.innerHTML = '<div id="holder"></div><div id="target"></div>';
  }, function () {
    var t0 = Date.now();
    var holder = root.querySelector('#holder');
    target = root.querySelector('#target');
    for (var i = 0; i < 10000; i++)
      holder.insertAdjacentHTML('beforeend', '<div class="item c' + (i % 10) + '" id="e' + i + '"><span>' + i +
                                '</span></div>');
    var t1 = Date.now();
    keep('create.make', t1 - t0);
    while (holder.firstElementChild) target.appendChild(holder.firstElementChild);
    keep('create.move', Date.now() - t1);
  });
  var found = 0;
  time('query', 5, null, function () {
    for (var k = 0; k < 10; k++) {
      found += target.querySelectorAll('.c3').length;
      found += target.querySelectorAll('div.item > span').length;
      found += target.querySelectorAll('#target .c7 span').length;
    }
  });
  // Each selector of "query" alone, ten times a round.
  var selectors = {'query.class': '.c3', 'query.child': 'div.item > span', 'query.descendant': '#target .c7 span'};
  var alone = 0;
  for (var name in selectors) {
    time(name, 5, null, function () {
      for (var k = 0; k < 10; k++) alone += target.querySelectorAll(selectors[name]).length;
    });
  }
  var piece = '<p class="para" title="t">Some text <b>bold</b> and <i>more</i> words.</p>';
  var big = '';
  while (big.length < 1048576) big += piece;
  var read = 0;
  time('markup', 5, function () { root.innerHTML = '<div id="box"></div>'; }, function () {
    var box = root.querySelector('#box');
    var t0 = Date.now();
    box.innerHTML = big;
    var t1 = Date.now();
    keep('markup.set', t1 - t0);
    read = box.innerHTML.length;
    keep('markup.read', Date.now() - t1);
  });
  var els;
  var sum = 0;
  time('attrs', 5, function () {
    root.innerHTML = '';
    for (var i = 0; i < 1000; i++) root.insertAdjacentHTML('beforeend', '<div></div>');
    els = root.querySelectorAll('div');
  }, function () {
    for (var i = 0; i < 100000; i++) {
      var e = els[i % 1000];
      e.setAttribute('data-k', 'v' + i);
      sum += e.getAttribute('data-k').length;
    }
  });
  var out = [];
  for (var n in times) out.push(n + '=' + times[n]);
  out.push('check=' + found + ',' + alone + ',' + read + ',' + sum);
  return out.join(';');
}
)JS";

const char* const kPage = "<html><head><title>bench</title></head><body><div id=\"root\"></div></body></html>";

std::string run_ours(const std::string& only) {
  const std::string code = (only.empty() ? std::string() : "var only = '" + only + "';\n") + kScript + "\nrun()";
  return dravin_bench::run_page_script(kPage, code);
}

// The times the script left in the root's "data-times" attribute of the
// page Chromium dumped; empty when it did not run.
std::string run_chromium(const std::string& chromium) {
  const std::string page = std::string("<html><head><title>bench</title></head><body><div id=\"root\"></div><script>") +
                           kScript +
                           "\ndocument.documentElement.setAttribute('data-times', run());</script></body></html>";
  return dravin_bench::dumped_attribute(dravin_bench::chromium_dump_dom(chromium, page), "data-times");
}

double load_average() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

}  // namespace

// "--no-peer" leaves Chromium out (to profile our side alone); "--only
// NAME" (create, query, markup or attrs) runs one operation of ours alone.
int main(int argc, char** argv) {
  bool no_peer = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-peer")
      no_peer = true;
    else if (a == "--only" && i + 1 < argc)
      only = argv[++i];
  }
  if (!only.empty()) no_peer = true;
  html::names_and_styles_init(true);
  html::stock_style_bag();
  std::printf("load average before: %.2f\n", load_average());
  const std::map<std::string, std::string> ours = dravin_bench::parse_times(run_ours(only));
  const std::string chromium = no_peer ? std::string() : dravin_bench::find_chromium();
  const std::map<std::string, std::string> peer =
      dravin_bench::peer_times(no_peer, chromium, [&] { return dravin_bench::parse_times(run_chromium(chromium)); });
  std::printf("%-12s %12s %12s %8s\n", "", "ours ms", "chromium ms", "ratio");
  for (const char* op : kOperations) {
    const auto a = ours.find(op);
    const auto b = peer.find(op);
    const double mine = a == ours.end() ? -1 : std::atof(a->second.c_str());
    const double theirs = b == peer.end() ? -1 : std::atof(b->second.c_str());
    if (mine < 0) {
      std::printf("%-12s %12s\n", op, "(no time)");
      continue;
    }
    if (theirs < 0) {
      std::printf("%-12s %12.0f\n", op, mine);
      continue;
    }
    // Date.now() counts whole milliseconds: a zero stands for under one
    const double ratio = (mine > 0 ? mine : 0.5) / (theirs > 0 ? theirs : 0.5);
    std::printf("%-12s %12.0f %12.0f %8.2f%s\n", op, mine, theirs, ratio, ratio <= 1.0 ? "" : "  (above the goal)");
  }
  const auto ca = ours.find("check");
  const auto cb = peer.find("check");
  if (ca != ours.end()) std::printf("results: ours %s", ca->second.c_str());
  if (cb != peer.end()) std::printf(", chromium %s", cb->second.c_str());
  std::printf("\nload average after: %.2f\n", load_average());
  return 0;
}

// The work of the script operations bm_dom_script times, counted instead of
// timed: each operation runs once at a small size in a headless page and
// the engine's own counters say what it cost - the nodes made, the reads of
// the name registries (each one a lock), the child-list handles moved, and,
// where the frame after the operation shows its nodes (the page painted on
// the vector back end), the style resolutions and the boxes given a width. The counts are deterministic, so they are
// compared with the stored ones in tests/xdomjs/fixtures/dom_op_counts.txt: any count above its stored value fails (a
// change that makes more work per node), one below it is reported so that the file can follow the gain.
//
// A change meant to cost more (or one that saved work) refreshes the file:
// DRAVIN_OP_COUNTS_WRITE=1 ./test_dom_op_counts from the build folder
// (DRAVIN_SOURCE_DIR set, as CTest sets it) writes the counts it measured.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_child_list.h"
#include "engine/html/dom/html_live_nodes.h"
#include "engine/html/dom/html_positional_restyle.h"
#include "engine/html/view/html_view.h"
#include "tests/support/queued_page.h"
#include "tests/support/report_recorder.h"

namespace {

using page = dravin_test::queued_page<800, 600>;

// The counters read before and after each operation.
struct counters {
  uint64_t nodes, registry, moves, styles, boxes;
};

counters read(page& p) {
  return {html::nodes_made_here(), html::registry_reads(), html::child_list::work, html::style_resolutions,
          p.v->boxes_sized};
}

// The operations, in order on one page: each a script run once, some
// followed by the frame that shows what they made.
struct operation {
  const char* name;
  const char* script;
  bool laid_out;
};

const operation operations[] = {
    {"create.make",
     "var root = document.querySelector('#root');"
     "root.innerHTML = '<div id=\"holder\"></div><div id=\"target\"></div>';"
     "var holder = root.querySelector('#holder'), target = root.querySelector('#target');"
     "for (var i = 0; i < 200; i++) holder.insertAdjacentHTML('beforeend', '<div class=\"item c' + (i % 10) +"
     "'\" id=\"e' + i + '\"><span>' + i + '</span></div>'); holder.children.length",
     true},
    {"create.move",
     "while (holder.firstElementChild) target.appendChild(holder.firstElementChild); target.children.length", true},
    {"query",
     "var found = 0; for (var k = 0; k < 10; k++) { found += target.querySelectorAll('.c3').length;"
     "found += target.querySelectorAll('div.item > span').length;"
     "found += target.querySelectorAll('#target .c7 span').length; } found",
     false},
    {"markup.set",
     "root.innerHTML = '<div id=\"box\"></div>'; var box = root.querySelector('#box'); var big = '';"
     "for (var i = 0; i < 100; i++) big += '<p class=\"para\" title=\"t\">Some text <b>bold</b> and <i>more</i> "
     "words.</p>'; box.innerHTML = big; box.children.length",
     true},
    {"markup.read", "box.innerHTML.length", false},
    {"attrs",
     "root.innerHTML = ''; for (var i = 0; i < 100; i++) root.insertAdjacentHTML('beforeend', '<div></div>');"
     "var els = root.querySelectorAll('div'), sum = 0; for (var i = 0; i < 1000; i++) { var e = els[i % 100];"
     "e.setAttribute('data-k', 'v' + i); sum += e.getAttribute('data-k').length; } sum",
     true},
};

// What each operation answers, so that a count is never that of a script
// which did less than it should.
const char* const answers[] = {"200", "200", "2400", "100", "7400", "3890"};

const char* const counter_names[] = {"nodes", "registry", "moves", "styles", "boxes"};

std::map<std::string, uint64_t> measure() {
  page p("<html><body><div id=\"root\"></div></body></html>");
  std::map<std::string, uint64_t> out;
  for (size_t i = 0; i < sizeof operations / sizeof operations[0]; ++i) {
    const operation& op = operations[i];
    const counters a = read(p);
    EXPECT_EQ(p.eval(op.script), answers[i]) << op.name;
    if (op.laid_out) p.paint();
    const counters b = read(p);
    const uint64_t diffs[] = {b.nodes - a.nodes, b.registry - a.registry, b.moves - a.moves, b.styles - a.styles,
                              b.boxes - a.boxes};
    for (size_t k = 0; k < 5; ++k) out[std::string(op.name) + " " + counter_names[k]] = diffs[k];
  }
  return out;
}

std::string baseline_path() { return dravin_test::source_dir() + "/tests/xdomjs/fixtures/dom_op_counts.txt"; }

// "operation counter value" lines; '#' starts a comment line.
std::map<std::string, uint64_t> read_baseline(const std::string& text) {
  std::map<std::string, uint64_t> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string op, counter;
    uint64_t value = 0;
    if (fields >> op >> counter >> value) out[op + " " + counter] = value;
  }
  return out;
}

const char* const baseline_note =
    "# The work counts of the script operations, as tests/xdomjs/xdom_op_counts_test.cpp measures them:\n"
    "# operation, counter, count. A count above its value here fails the test.\n"
    "# A change meant to cost more (or one that saved work) refreshes this file from the build folder:\n"
    "#   DRAVIN_OP_COUNTS_WRITE=1 DRAVIN_SOURCE_DIR=<source> ./tests/xdomjs/test_dom_op_counts\n";

TEST(DomOperationCounts, StayWithinTheStoredCounts) {
  const std::map<std::string, uint64_t> now = measure();
  std::ostringstream current;
  for (const auto& [key, value] : now) current << key << ' ' << value << '\n';
  if (std::getenv("DRAVIN_OP_COUNTS_WRITE")) {
    std::ofstream(baseline_path()) << baseline_note << current.str();
    GTEST_SKIP() << "wrote " << baseline_path();
  }
  std::ifstream file(baseline_path());
  ASSERT_TRUE(file.good()) << baseline_path();
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::map<std::string, uint64_t> stored = read_baseline(text);
  std::vector<std::string> lower;
  for (const auto& [key, value] : now) {
    const auto it = stored.find(key);
    if (it == stored.end()) {
      ADD_FAILURE() << key << " has no stored count (now " << value << ")";
      continue;
    }
    EXPECT_LE(value, it->second) << key << ": more work than stored";
    if (value < it->second)
      lower.push_back(key + " " + std::to_string(value) + " (stored " + std::to_string(it->second) + ")");
  }
  for (const auto& [key, value] : stored)
    if (!now.count(key)) ADD_FAILURE() << key << " is stored but no longer measured";
  for (const std::string& l : lower) std::printf("below the stored count, refresh the file: %s\n", l.c_str());
  if (HasFailure()) std::printf("measured now:\n%s", current.str().c_str());
}

}  // namespace

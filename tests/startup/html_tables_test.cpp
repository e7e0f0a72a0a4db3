// The document engine's start-up tables and globals: paper sizes, role
// names, the editing actions' tag sets, and the process-wide state of the
// request pump, the DOM, the view, the names, the style sheets, the scroll
// indicator and the property values as a fresh process finds it.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/behaviors/pager/html_ctl_pager.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_node.h"
#include "engine/html/layout/html_scrollbar_indicator.h"
#include "engine/html/resources/html_pump.h"
#include "engine/html/style/html_length.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/report_recorder.h"

namespace {

// Checks the engine's built-in tables against literals written out here, and its process-wide
// globals against the state a fresh process has. The paper sizes are read twice, by index for the
// whole table and through the by-name lookup, which also accepts a pair of lengths. The tag sets
// are compared by raw tag number, in order. The globals are shared by every test in the process,
// so their initial values hold only while nothing earlier has changed them; the first node id is
// therefore checked in a child process, and the last test sets the counter itself.
constexpr html::unit_type in = html::unit_type::in;
constexpr html::unit_type mm = html::unit_type::mm;

// --- paper sizes ------------------------------------------------------------------------
TEST(PaperSizes, TheWholeTable) {
  const struct {
    const char* name;
    double w, h;
    html::unit_type unit;
  } rows[] = {
      {"letter", 8.5, 11, in},
      {"legal", 8.5, 14, in},
      {"c-sheet", 17, 22, in},
      {"d-sheet", 22, 34, in},
      {"e-sheet", 34, 44, in},
      {"tabloid", 11, 17, in},
      {"ledger", 17, 11, in},
      {"statement", 5.5, 8.5, in},
      {"executive", 7.25, 10.5, in},
      {"a3", 297, 420, mm},
      {"a4", 210, 297, mm},
      {"a5", 148, 210, mm},
      {"b4", 250, 354, mm},
      {"b5", 182, 354, mm},
      {"folio", 8.5, 13, in},
      {"quarto", 215, 275, mm},
      {"10x14", 10, 14, in},
      {"10x17", 10, 17, in},
      {"note", 8.5, 11, in},
      {"envelope-9", 3.875, 8.875, in},
      {"envelope-10", 4.125, 9.5, in},
      {"envelope-11", 4.5, 10.375, in},
      {"envelope-12", 4.75, 11, in},
      {"envelope-14", 5, 11.5, in},
      {"envelope-dl", 110, 220, mm},
      {"envelope-c5", 162, 229, mm},
      {"envelope-c3", 324, 258, mm},
      {"envelope-c4", 229, 324, mm},
      {"envelope-c6", 114, 162, mm},
      {"envelope-c65", 114, 229, mm},
      {"envelope-b4", 250, 353, mm},
      {"envelope-b5", 176, 250, mm},
      {"envelope-b6", 176, 125, mm},
      {"envelope-italy", 110, 230, mm},
      {"envelope-monarch", 3.875, 7.5, in},
      {"envelope-personal", 3.625, 6.5, in},
      {"fanfold-us", 14.875, 11, in},
      {"fanfold-std-german", 8.5, 12, in},
      {"fanfold-lgl-german", 8.5, 13, in},
  };
  // Ties the rows to the engine's count, because the loop below uses one index for both arrays. A
  // paper size added to the engine stops the build until its row is added here, at the same
  // position.
  static_assert(sizeof rows / sizeof rows[0] == html::paper_size_count);
  for (uint32_t i = 0; i < html::paper_size_count; ++i) {
    const html::paper_size& p = html::paper_sizes[i];
    // The name is a start and a length, so the string is built from both and does not count on a
    // terminator.
    EXPECT_EQ(std::string(p.name.start, p.name.length), rows[i].name) << i;
    EXPECT_EQ(p.width, html::length_v(rows[i].w, rows[i].unit)) << rows[i].name;
    EXPECT_EQ(p.height, html::length_v(rows[i].h, rows[i].unit)) << rows[i].name;
  }
}

struct lookup {
  bool found;
  html::length_v w, h;
};
// Fills the outputs with 1px and 2px before the call. The two differ from each other and from the
// sizes the tests expect, so a lookup that fails but still writes one output, or swaps them, is
// noticed.
lookup by_name(const char16_t* name) {
  lookup r;
  r.w = html::length_v(1, html::unit_type::px);  // left alone on failure
  r.h = html::length_v(2, html::unit_type::px);
  r.found = html::paper_size_by_name(tool::make_slice(name), r.w, r.h);
  return r;
}

// Names and units match in either case: "ENVELOPE-C65" finds the 114 by 229 mm entry, and "300PX
// 200px" gives 300 by 200 px. Of two lengths the first is the width and the second the height.
TEST(PaperSizes, ByName) {
  const struct {
    const char16_t* text;
    html::length_v w, h;
  } cases[] = {
      {u"a4", {210, mm}, {297, mm}},
      {u"A4", {210, mm}, {297, mm}},
      {u"Letter", {8.5, in}, {11, in}},
      {u"envelope-c65", {114, mm}, {229, mm}},
      {u"ENVELOPE-C65", {114, mm}, {229, mm}},
      // Two lengths, separated by a space, a comma or both.
      {u"210mm 297mm", {210, mm}, {297, mm}},
      {u"8in,10in", {8, in}, {10, in}},
      {u"100mm, 5.5in", {100, mm}, {5.5, in}},
      {u"  12cm   18cm ", {12, html::unit_type::cm}, {18, html::unit_type::cm}},
      {u"300PX 200px", {300, html::unit_type::px}, {200, html::unit_type::px}},
  };
  for (const auto& c : cases) {
    const lookup r = by_name(c.text);
    // The UTF-16 input is converted to narrow text so that a failure message shows which case it
    // was.
    EXPECT_TRUE(r.found) << std::string(tool::string(tool::ustring(c.text)).c_str());
    EXPECT_EQ(r.w, c.w) << std::string(tool::string(tool::ustring(c.text)).c_str());
    EXPECT_EQ(r.h, c.h) << std::string(tool::string(tool::ustring(c.text)).c_str());
  }
  // Refused are a lone length, three lengths, numbers without a unit, percentages, fr, unknown
  // units, and "envelope", which only begins several names. "210mm x" has a valid first half, so
  // it shows that the width is not written before the height has been read.
  const char16_t* misses[] = {u"a7",      u"",        u"envelope", u"210mm",     u"1in 2in 3in", u"10 20",
                              u"abc def", u"50% 50%", u"210mm x",  u"12zz 20zz", u"1fr 2fr"};
  for (const char16_t* text : misses) {
    const lookup r = by_name(text);
    EXPECT_FALSE(r.found) << std::string(tool::string(tool::ustring(text)).c_str());
    // Still the values by_name put in, so a miss has touched neither output.
    EXPECT_EQ(r.w, html::length_v(1, html::unit_type::px));
    EXPECT_EQ(r.h, html::length_v(2, html::unit_type::px));
  }
}

// --- role names and tag sets ---------------------------------------------------------------------
TEST(BehaviorTables, RoleNames) {
  EXPECT_TRUE(html::option_tag_name == u"option");
  EXPECT_TRUE(html::menu_item_tag_name == u"menu-item");
}

TEST(BehaviorTables, TagSets) {
  // Position matters, as entry i is compared with entry i of the engine's set. The loops run to
  // the engine's counts, so these arrays must grow together with the sets.
  const int paragraph[] = {32, 53, 54, 55, 56, 57, 58, 46};
  const int lists[] = {38, 39, 42, 41};
  const int containers[] = {44, 70, 71, 46, 75, 59, 94, 95, 47, 48, 49};
  for (uint32_t i = 0; i < html::paragraph_tag_count; ++i) EXPECT_EQ(html::paragraph_tags[i]._v, paragraph[i]);
  for (uint32_t i = 0; i < html::list_tag_count; ++i) EXPECT_EQ(html::list_tags[i]._v, lists[i]);
  for (uint32_t i = 0; i < html::block_container_tag_count; ++i)
    EXPECT_EQ(html::block_container_tags[i]._v, containers[i]);
  // BLOCKQUOTE (46) is both a paragraph and a block container; LI (49) is
  // a block container and no list; BR (22) is in no set.
  EXPECT_TRUE(html::is_paragraph_tag(46));
  EXPECT_TRUE(html::is_block_container_tag(46));
  EXPECT_TRUE(html::is_block_container_tag(49));
  EXPECT_FALSE(html::is_list_tag(49));
  EXPECT_TRUE(html::is_list_tag(41));
  EXPECT_FALSE(html::is_paragraph_tag(22) || html::is_list_tag(22) || html::is_block_container_tag(22));
  EXPECT_FALSE(html::is_paragraph_tag(int(0x80000000u)));  // the null marker is no tag
}

// --- DOM, view, names and style globals ---------------------------------------------------------
TEST(DocumentGlobals, InitialStates) {
  EXPECT_TRUE(html::user_agent_text.is_empty());
  EXPECT_FALSE(bool(html::builtin_resource_hook));
  EXPECT_EQ(html::current_view_slot.get(), nullptr);
  EXPECT_EQ(html::name_symbols.items.size(), 0);
  EXPECT_EQ(html::span_class_vocabulary.items.size(), 0);
  EXPECT_EQ(html::scroll_indicator_size, gool::geom::size_t<int>(7, 7));
  EXPECT_TRUE(html::none_name == "none");
  EXPECT_TRUE(html::none_uname == u"none");
  // The second guard takes a lock this thread already holds. The lock has to be re-enterable by
  // its holder; with a plain one the test would hang here instead of reporting a failure.
  tool::mutex_guard a(&html::view_registry_lock);
  tool::mutex_guard b(&html::view_registry_lock);
}

TEST(DocumentGlobalsDeathTest, FirstNodeIdIsMinus1001) {
  // The threadsafe style runs the test binary again for the child, so the counter there has not
  // been moved by other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no node made before
  // && evaluates left to right, so the first call must give -1001 and the second -1002; only then
  // is the exit code 0. _exit ends the child without running exit handlers or static destructors.
  EXPECT_EXIT(_exit(html::new_node_id() == -1001 && html::new_node_id() == -1002 ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}

TEST(DocumentGlobals, NodeIdsRestartAfterTheCounterTurnsNegative) {
  // A negative counter starts the ids over, so -5 leads to -1001, the first id of a fresh process.
  // From 0x7FFFFFF0 the next id is the negated count one higher, -0x7FFFFFF1. The counter is not
  // put back, so later ids in this process continue from there.
  html::node_id_counter = -5;
  EXPECT_EQ(html::new_node_id(), -1001);
  html::node_id_counter = 0x7FFFFFF0;
  EXPECT_EQ(html::new_node_id(), -0x7FFFFFF1);
}

}  // namespace

// The "column-resizer" behavior on a laid-out table of the headless view:
// the grab zone, the cells that cannot be resized, the drag run through
// the nested loop (the view's loop steps deliver the test's events), the
// flexible-next rule, right to left and the gap clicks.
#include "engine/html/behaviors/html_ctl_column_resizer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/input_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;
using behavior::column_resizer_ctl;

// A view whose event loop steps run the test's queued steps, one a step;
// the loop ends when none is left.
class loop_view : public dravin_test::test_view {
 public:
  bool run_event_loop(int mode, bool& ok) override {
    if (steps.empty()) return false;
    const std::function<void()> step = steps.front();
    steps.pop_front();
    step();
    return true;
  }
  std::deque<std::function<void()>> steps;
};

class ColumnResizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names_and_styles_init(true);
    behavior::init_column_resizer_behavior();
  }
  void TearDown() override {
    if (doc) {
      doc->release_view_context(v);
      doc->set_view(nullptr);
    }
    ctl_factory::reset_registry();
  }
  // A table "t" with the resizer and one header row of the cells; every
  // behavior event is logged at the document.
  void table(const std::string& style, const std::string& cells) {
    doc = dravin_test::parse("<style>html, body { margin: 0 } th { padding: 0; border: 0; margin: 0 } " + style +
                                 "</style><table id=t cellspacing=0 style=\"behavior: column-resizer\"><thead><tr>" +
                                 cells + "</tr></thead><tbody><tr><td>x</td><td>y</td><td>z</td></tr></tbody></table>",
                             v, "file:///site/page.htm");
    doc->set_view(v);
    v->root_doc = doc;
    logger = new dravin_test::logging_behavior(&log, EVENT_GROUP_BEHAVIOR);
    logger->next = doc->behaviors;
    doc->behaviors = logger.ptr();
    el("t")->used_style(v);
    ASSERT_TRUE(resizer());
    lay_out();
  }
  void lay_out() {
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  column_resizer_ctl* resizer() {
    return static_cast<column_resizer_ctl*>(el("t")->find_behavior(tool::make_slice("column-resizer")));
  }
  // The x of the cell's edge (its right one, the left one right to left)
  // in the table.
  int edge_of(const char* id, bool rtl = false) {
    element* c = el(id);
    return c->position_in(el("t")).x + (rtl ? 0 : c->dim().x);
  }
  bool mouse(uint32_t cmd, int x, element* target, uint32_t buttons = 1) {
    event_mouse evt(target, cmd, pointi(x, 5), buttons, 0, 4);
    const bool handled = resizer()->on_mouse(*v, el("t"), evt);
    cursor = evt.cursor;
    return handled;
  }
  // The cell's used "width", "-" without one.
  std::string width(const char* id) {
    element* c = el(id);
    c->reset_style();
    const length_v& l = c->used_style(v)->width;
    return l.is_defined() ? std::string(tool::to_utf8(l.to_string()).c_str()) : "-";
  }

  tool::handle<loop_view> v = new loop_view;
  tool::handle<document> doc;
  tool::handle<dravin_test::logging_behavior> logger;
  std::vector<std::string> log;
  tool::handle<gool::cursor> cursor;
};

TEST_F(ColumnResizerTest, GrabZone) {
  struct row {
    const char* why;
    const char* cells;
    const char* cell;
    int offset;  // from the edge
    bool hit;
  } rows[] = {
      {"on the edge", "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>", "a", 0, true},
      {"3 pixels before it", "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>", "a", -3,
       true},
      {"4 pixels before it", "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>", "a", -4,
       false},
      {"3 pixels after it", "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>", "a", 3, true},
      {"a hit margin widens the zone", "<th id=a style=\"width:100px; hit-margin: 0 8px 0 0\">A</th><th id=b>B</th>",
       "a", 7, true},
      {"min-width equal to max-width",
       "<th id=a style=\"width:100px; min-width:100px; max-width:100px\">A</th><th id=b>B</th>", "a", 0, false},
      {"the last cell after a flexible one", "<th id=a style=\"width:*\">A</th><th id=b style=\"width:100px\">B</th>",
       "b", 0, false},
      {"the last cell when none is flexible",
       "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>", "b", 0, true},
  };
  for (const row& r : rows) {
    table("", r.cells);
    const int x = edge_of(r.cell) + r.offset;
    EXPECT_EQ(resizer()->hit_test(*v, el("t"), el(r.cell), pointi(x, 5)) == el(r.cell), r.hit) << r.why;
    EXPECT_EQ(mouse(2, x, el(r.cell), 0), r.hit) << r.why << ": the hover";
    if (r.hit) {
      EXPECT_EQ(cursor, gool::cursor::stock(7)) << r.why;
    }
    TearDown();
    SetUp();
  }
}

// Press on the edge, two moves and the release run through the nested
// loop; the loop ends with the release and lets the capture go.
TEST_F(ColumnResizerTest, DragsInTheNestedLoop) {
  struct row {
    const char* why;
    const char* style;
    const char* cells;
    int travel;
    const char* widths;  // the widths of a and b after the drag
    const char* changed;
  } rows[] = {
      {"the cell grows by the travel", "", "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>",
       30, "130ppx 100px", "statechange@a"},
      {"not below min-width", "", "<th id=a style=\"width:100px; min-width:80px\">A</th><th id=b>B</th>", -50,
       "80ppx -", "statechange@a"},
      {"a flexible cell leaves the change to the next", "",
       "<th id=a style=\"width:*\">A</th><th id=b style=\"width:100px\">B</th><th id=c>C</th>", 30, "1* 70ppx",
       "statechange@b"},
      {"right to left the left edge widens leftwards", "table { direction: rtl }",
       "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>", -30, "130ppx 100px",
       "statechange@a"},
  };
  for (const row& r : rows) {
    table(r.style, r.cells);
    const bool rtl = std::string(r.style).find("rtl") != std::string::npos;
    const int x = edge_of("a", rtl);
    element* a = el("a");
    std::vector<bool> captured;
    v->steps.push_back([&] {
      captured.push_back(v->get_capture() == a);
      EXPECT_TRUE(mouse(2 | SINKING, x + r.travel / 2, a)) << r.why;
      lay_out();
    });
    v->steps.push_back([&] { EXPECT_TRUE(mouse(2 | SINKING, x + r.travel, a)) << r.why; });
    v->steps.push_back([&] { EXPECT_TRUE(mouse(3, x + r.travel, a, 0)) << r.why; });
    EXPECT_TRUE(mouse(4 | SINKING, x, a)) << r.why;
    EXPECT_EQ(captured, std::vector<bool>{true}) << r.why << ": the cell holds the capture";
    EXPECT_TRUE(v->steps.empty()) << r.why;
    EXPECT_EQ(v->get_capture(), nullptr) << r.why;
    EXPECT_FALSE(resizer()->tracking) << r.why;
    EXPECT_EQ(width("a") + " " + width("b"), r.widths) << r.why;
    int changes = 0;
    for (const tool::handle<event>& e : v->posted)
      if (e->event_code() == 149) {
        ++changes;
        EXPECT_EQ(dravin_test::event_entry(*e, static_cast<event_behavior&>(*e).target), r.changed) << r.why;
      }
    EXPECT_EQ(changes, 1) << r.why << ": one pending, replaced";
    TearDown();
    SetUp();
    v->posted.clear();
    v->steps.clear();
  }
}

TEST_F(ColumnResizerTest, GapClicksGoToScript) {
  table("", "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>");
  std::vector<std::string> gaps;
  logger->answer = [&](event& e) {
    const std::string name = tool::to_utf8(e.event_name()).c_str();
    if (name.find("-gap") != std::string::npos && !e.is_sinking())
      gaps.push_back(dravin_test::event_entry(e, static_cast<event_behavior&>(e).target));
    return false;
  };
  mouse(5, edge_of("a"), el("a"));
  mouse(15, edge_of("a"), el("a"));
  EXPECT_FALSE(mouse(5, edge_of("a") - 20, el("a"))) << "away from the edge";
  EXPECT_EQ(gaps, (std::vector<std::string>{"doubleclick-gap@a", "tripleclick-gap@a"}));
  EXPECT_EQ(width("a"), "100px");
}

// A capture taken away during the loop ends the drag at once, false.
TEST_F(ColumnResizerTest, ALostCaptureEndsTheLoop) {
  table("", "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>");
  v->steps.push_back([&] { v->set_capture(el("b")); });
  v->steps.push_back([] {});
  ASSERT_TRUE(resizer()->hit_test(*v, el("t"), el("a"), pointi(edge_of("a"), 5)));
  EXPECT_FALSE(resizer()->track(*v, el("t")));
  EXPECT_EQ(v->steps.size(), 1u) << "no step after the loss";
  EXPECT_TRUE(resizer()->tracking) << "until a release";
  EXPECT_TRUE(mouse(3, 0, el("a"), 0));
  EXPECT_FALSE(resizer()->tracking);
}

// On an element around the table no table is found from the behavior's
// element up: the first width is written and the drag stops there.
TEST_F(ColumnResizerTest, WithoutATableAroundTheFirstWidthEndsTheDrag) {
  doc = dravin_test::parse(
      "<style>html, body { margin: 0 } th { padding: 0; border: 0 }</style>"
      "<div id=t style=\"behavior: column-resizer\"><table cellspacing=0><thead><tr>"
      "<th id=a style=\"width:100px\">A</th><th id=b style=\"width:100px\">B</th>"
      "</tr></thead></table></div>",
      v, "file:///site/page.htm");
  doc->set_view(v);
  v->root_doc = doc;
  el("t")->used_style(v);
  ASSERT_TRUE(resizer());
  lay_out();
  const int x = edge_of("a");
  v->steps.push_back([&] { EXPECT_TRUE(mouse(2 | SINKING, x + 20, el("a"))); });
  v->steps.push_back([&] { mouse(2 | SINKING, x + 40, el("a")); });
  EXPECT_TRUE(mouse(4 | SINKING, x, el("a")));
  EXPECT_EQ(v->steps.size(), 1u) << "the loop ended after the first move";
  EXPECT_EQ(width("a"), "120ppx");
  EXPECT_TRUE(v->posted.empty()) << "no statechange without a table";
}

}  // namespace

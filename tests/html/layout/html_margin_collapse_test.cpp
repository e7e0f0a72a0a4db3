// Vertical margin collapsing: the gap between siblings, through a box into
// its last child, and through a container's edge; the margins of boxes in
// lines stay in their lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_pass.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/pixel_view.h"
#include "tests/support/queue_view.h"
#include "tests/support/test_view.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;

constexpr int none = -999;  // an undefined gap

struct row {
  const char* pair;          // "AB" siblings, "-B" first child, "A-" last child
  const char* a_bottom;      // A's margin-bottom
  const char* b_top;         // B's margin-top
  const char* inner_bottom;  // margin-bottom of A's only child ("" none)
  int k_parent_flow;         // -1: K has no parent
  bool k_border_top;
  bool a_border_bottom;
  int a_tag;
  const char* spacing;  // K's border-spacing-y
  int fixed, flex;
  const char* why;
};

const row rows[] = {
    {"AB", "20px", "30px", "", 0, false, false, html::tag::T_DIV, "", 30, 0, "the larger margin wins"},
    {"AB", "20px", "-5px", "", 0, false, false, html::tag::T_DIV, "", 15, 0, "a negative margin is taken off"},
    {"AB", "-10px", "-4px", "", 0, false, false, html::tag::T_DIV, "", -10, 0, "the most negative of two"},
    {"-B", "0px", "10px", "", 0, false, false, html::tag::T_DIV, "", none, 0,
     "a first child's margin passes through the container's top"},
    {"-B", "0px", "-10px", "", 0, false, false, html::tag::T_DIV, "", none, 0,
     "a negative one passes through as well: it is the container's, not a gap inside it too"},
    {"-B", "0px", "10px", "", 0, true, false, html::tag::T_DIV, "", 10, 0, "a top border keeps it inside"},
    {"-B", "0px", "-10px", "", 0, true, false, html::tag::T_DIV, "", -10, 0, "a negative one too"},
    {"-B", "0px", "10px", "", 1, false, false, html::tag::T_DIV, "", 10, 0,
     "a container in a non-default flow keeps it"},
    {"-B", "0px", "10px", "", -1, false, false, html::tag::T_DIV, "", 10, 0, "a container without a parent keeps it"},
    {"AB", "10px", "0px", "40px", 0, false, false, html::tag::T_DIV, "", 40, 0,
     "a last descendant's margin collapses through its parent"},
    {"AB", "10px", "0px", "40px", 0, false, true, html::tag::T_DIV, "", 10, 0, "a bottom border stops it"},
    {"AB", "10px", "0px", "40px", 0, false, false, html::tag::T_BODY, "", 40, 0,
     "BODY passes it on like any block (kept inside, the margin was lost at the body's edge)"},
    {"A-", "10px", "0px", "", 0, false, true, html::tag::T_DIV, "", none, 0,
     "a last child's own border does not keep its margin from the container's bottom"},
    {"A-", "-10px", "0px", "", 0, false, false, html::tag::T_DIV, "", none, 0,
     "a negative last child's margin passes through the container's bottom"},
    {"AB", "auto", "auto", "", 0, false, false, html::tag::T_DIV, "", 16, 0, "auto margins between siblings are 12pt"},
    {"AB", "0px", "0px", "", 0, false, false, html::tag::T_DIV, "8px", 8, 0, "border-spacing is a least gap"},
    {"-B", "0px", "0px", "", 0, false, false, html::tag::T_DIV, "8px", 0, 0, "but not before the first child"},
    {"AB", "1*", "5px", "", 0, false, false, html::tag::T_DIV, "", 5, 1000,
     "a share makes the gap flexible, its pixels from the fixed parts"},
};

struct MarginCollapseTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
};

TEST_F(MarginCollapseTest, Gaps) {
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = r.k_parent_flow >= 0 ? dom.block("p", nullptr) : nullptr;
    html::element* k = dom.block("k", p);
    if (p && r.k_parent_flow) p->c_style->flow.code = r.k_parent_flow;
    if (r.k_border_top) {
      k->c_style->border_style[1] = 1;
      k->c_style->border_width[1] = len("1px");
    }
    if (*r.spacing) k->c_style->border_spacing_y = len(r.spacing);
    html::element* a = dom.block("a", k, r.a_tag);
    html::element* b = dom.block("b", k);
    a->c_style->margin[3] = len(r.a_bottom);
    b->c_style->margin[1] = len(r.b_top);
    if (r.a_border_bottom) {
      a->c_style->border_style[3] = 1;
      a->c_style->border_width[3] = len("1px");
    }
    if (*r.inner_bottom) {
      html::element* inner = dom.block("inner", a);
      inner->c_style->margin[3] = len(r.inner_bottom);
    }
    k->ensure_layout(&v);
    for (html::element* e : {a, b}) {
      e->measure_vertical_edges(&v, {});
      for (int i = 0; i < e->layout_child_count(); ++i) e->layout_child_at(i)->measure_vertical_edges(&v, {});
    }
    const std::string pair = r.pair;
    const html::gap_record g =
        html::block::collapse_margins(&v, k, pair[0] == 'A' ? a : nullptr, pair[1] == 'B' ? b : nullptr);
    EXPECT_EQ(g.fixed.is_defined() ? g.fixed._v : none, r.fixed);
    EXPECT_EQ(g.flex.is_defined() ? g.flex._v : 0, r.flex);
    EXPECT_FALSE(g.max.is_defined());
  }
}

// Inside a pass the box's own part of the emptiness test is kept under its
// style, its content is looked at every time, and the walks through a run
// of empty boxes see a box that stopped being empty.
TEST_F(MarginCollapseTest, APassSeesAnEmptyBoxChange) {
  html::element* k = dom.block("k", dom.block("p", nullptr));
  html::element* a = dom.block("a", k);
  html::element* b = dom.block("b", k);
  a->c_style->margin[1] = len("30px");
  b->c_style->margin[1] = len("10px");
  for (html::element* e : {a, b}) e->c_style->refresh_layout();
  k->ensure_layout(&v);
  ASSERT_TRUE(a->c_style->layout().flags & html::layout_values::PLAIN_VERTICAL);
  const html::layout_pass pass(&v);
  int m = 0, f = 0;
  EXPECT_TRUE(html::block::margins_pass_through(&v, a));
  html::block::collect_top_margin(&v, k, m, f);
  EXPECT_EQ(m, 30 * 64) << "the empty first child lets the second one's margin through";
  a->c_style->height = len("5px");
  a->c_style->refresh_layout();
  EXPECT_FALSE(html::block::margins_pass_through(&v, a)) << "a record rebuilt in place";
  a->c_style->height = html::length_v();
  a->c_style->refresh_layout();
  EXPECT_TRUE(html::block::margins_pass_through(&v, a));
  b->c_style->margin[1] = len("40px");
  b->c_style->refresh_layout();
  html::block::collect_top_margin(&v, k, m, f);
  EXPECT_EQ(m, 40 * 64) << "the box after the run, rebuilt in place";
  html::element* inner = dom.block("inner", a);
  inner->c_style->height = len("3px");
  inner->c_style->refresh_layout();
  a->ensure_layout(&v);
  EXPECT_FALSE(html::block::margins_pass_through(&v, a)) << "content that takes room";
  html::block::collect_top_margin(&v, k, m, f);
  EXPECT_EQ(m, 30 * 64) << "the run ends at the first child";
}

// The vertical margins of a box in a line stay in the line: they neither
// pass through the top of the block that holds the line nor move it,
// whether text comes before the box or not.
TEST(MarginCollapseLines, MarginsInALineStayInIt) {
  const dravin_test::dom_fixture names;
  const struct row {
    const char* content;  // of the block k, the first box of the body
    int want_top;         // k's top in the document
    const char* why;
  } rows[] = {
      {"<div style='margin-top: 40px'>x</div>", 40, "a first block's margin passes through the body's top"},
      {"text <span style='margin-top: 40px'>x</span>", 0, "an inline box's after text does not pass"},
      {"<span style='margin-top: 40px'>x</span> text", 0, "nor one that starts the line"},
      {"<span style='display: inline-block; margin-top: 40px'>x</span>", 0, "nor an inline block's"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
    tool::handle<html::document> doc =
        dravin_test::parse(std::string("<body style='margin: 0'><div id=k>") + r.content + "</div></body>");
    v->set_doc(doc);
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
    html::element* k = doc->find_by_id(u"k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->view_position(v).y, r.want_top);
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
}

// Every margin that adjoins another through empty boxes joins one set: the
// gap is the set's largest positive less its largest negative, so that a
// positive and a negative margin of an empty box (or of its empty content)
// do not cancel before they meet the margins around them. The first block,
// 20 pixels tall, is given a larger bottom margin after the first layout.
TEST(MarginCollapsePage, MarginsThroughEmptyBoxesMeetTheMarginsBeyondThem) {
  const dravin_test::dom_fixture names;
  const struct row {
    const char* after_first;  // what follows the first block in the body
    int top, top_changed;     // the top of #k, then with the first block's margin at 120px
    const char* why;
  } rows[] = {
      {"<div><div style='margin-bottom:96px'></div><div id=k style='margin-top:-96px; height:5px'></div></div>", 20, 44,
       "an empty first child's margins and the next child's pass out through their container's top"},
      {"<div style='margin-bottom:96px'></div><div id=k style='margin-top:-96px; height:5px'></div>", 20, 44,
       "an empty sibling between two boxes"},
      {"<div><div style='margin-top:96px; margin-bottom:-96px'></div></div><div id=k style='height:5px'></div>", 20, 44,
       "an empty box whose empty child holds a positive and a negative margin"},
      {"<div><div style='height:10px'></div><div style='margin-top:30px; margin-bottom:-30px'></div></div>"
       "<div id=k style='margin-top:10px; height:5px'></div>",
       46, 150, "an empty last child's margins pass out through their container's bottom"},
      {"<div style='margin-bottom:-20px'><div style='margin-bottom:-40px'></div></div><div id=k "
       "style='height:5px'></div>",
       -4, 100, "of two negative margins the larger counts"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dravin_test::laid_out_page page(std::string("<html><head><style>#first{height:20px; margin-bottom:16px} "
                                                "#first.far{margin-bottom:120px}</style></head>"
                                                "<body style='margin:0'><div id=first></div>") +
                                        r.after_first + "</body></html>",
                                    html::sizei(800, 600));
    html::element* k = page.find("#k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->box_pos_in(page.v, html::SPACE_VIEW).p1.y, r.top);
    html::set_attr(page.find("#first"), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"far"), page.v);
    page.v->paint(nullptr, true);
    EXPECT_EQ(k->box_pos_in(page.v, html::SPACE_VIEW).p1.y, r.top_changed);
  }
}

// A negative margin that passes through its container's edge moves the
// container only: the first child then stands at the container's top. The
// 16 px border is above the containers; #m's top margin of 4 px meets the
// child's -10 px, so both stand 6 px above the border's bottom edge.
TEST(MarginCollapsePage, ANegativeMarginThroughAnEdgeCountsOnce) {
  const struct row {
    const char* between;  // the containers' style
    const char* child;    // the child's top margin
    int top;              // the child's top
    const char* why;
  } rows[] = {
      {"", "-16px", 0, "through one container: 16 - 16"},
      {"margin-top:4px", "-10px", 10, "the largest positive less the largest negative: 16 + 4 - 10"},
      {"border-top:1px solid", "-10px", 7, "a border keeps the margin inside the container: 16 + 1 - 10"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dravin_test::laid_out_page page(std::string("<html><body style='margin:0'><div style='border-top:16px solid'>"
                                                "<div style='") +
                                        r.between + "'><div id=k style='height:5px; margin-top:" + r.child +
                                        "'></div></div></div></body></html>",
                                    html::sizei(800, 600));
    html::element* k = page.find("#k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->box_pos_in(page.v, html::SPACE_VIEW).p1.y, r.top);
  }
}

// A cell makes a formatting context of its own, so the two margins of an
// empty block inside it adjoin each other and collapse to one: the cell is
// as tall as the larger margin (the table's next box, #k, stands below
// it), also when the cell stands on the baseline of its row, which a cell
// without a line has at its content's bottom (the bottom of the empty
// block's margins is none), and when the block stands in the table itself
// as in a cell of its own.
TEST(MarginCollapsePage, AnEmptyBlockInACellCollapsesThroughItself) {
  const struct row {
    const char* cell;  // the style of the cell, which holds the empty block #e
    const char* e;     // the style of #e
    int top;           // the top of #k
    const char* why;
  } rows[] = {
      {"", "margin:50px 0", 50, "a cell on the baseline"},
      {"vertical-align:middle", "margin:50px 0", 50, "a cell aligned in the middle"},
      {"", "margin:30px 0 50px", 50, "the larger margin counts"},
      {"", "margin:50px 0; height:10px", 110, "a block that takes room keeps both"},
  };
  for (const char* table : {"<div style='display:table'><div style='display:table-row'><div "
                            "style='display:table-cell; %s'><div id=e style='%s'></div></div></div></div>",
                            "<table cellspacing=0 cellpadding=0><tr><td style='vertical-align:baseline; %s'><div "
                            "id=e style='%s'></div></td></tr></table>",
                            "<div style='display:table; %s'><div id=e style='%s'></div></div>"}) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.why) + " in " + table);
      char markup[512];
      std::snprintf(markup, sizeof markup, table, r.cell, r.e);
      dravin_test::laid_out_page page(
          std::string("<html><body style='margin:0'>") + markup + "<div id=k style='height:5px'></div></body></html>",
          html::sizei(800, 600));
      html::element* k = page.find("#k");
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->box_pos_in(page.v, html::SPACE_VIEW).p1.y, r.top);
    }
  }
}

}  // namespace

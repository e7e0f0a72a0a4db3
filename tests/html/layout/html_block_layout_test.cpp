// The vertical block layout: a child's used width, a block's intrinsic
// widths, the width pass from top to bottom with its cache, and the height
// shared among vertical "*" lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_airborn.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/layout_stand_in.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;

struct fixed_width_behavior : html::ctl {
  bool get_intrinsic_width(html::view&, html::element*, int& out) override {
    out = 300;
    return true;
  }
};

struct BlockLayoutTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;

  // Lays a root block out at a width and a height, as a container would.
  void lay_out(html::element* root, int w, int h = -1) {
    root->ensure_layout(&v);
    const int content = root->set_width(&v, w);
    root->set_height(&v, h < 0 ? content : h);
  }
};

// --- the used width of a child -------------------------------------------------------------
struct width_row {
  int container;
  const char* width;
  const char* min_width;
  const char* max_width;
  const char* margin;  // both horizontal margins
  int frame;           // border and padding, each side, px ("10px" margins, 1px borders, 5px paddings as 1, 5)
  int floated, position, overflow_x;
  bool behavior;
  int want_w, want_margin_left, want_intrinsic_runs;  // -1: not checked
  const char* why;
};

const width_row width_rows[] = {
    {500, "", "", "", "10px", 1, 0, 0, 0, false, 468, 10, 0,
     "an auto-width block is one share: it fills what its margins, borders and paddings leave"},
    {500, "100px", "", "", "1*", 0, 0, 0, 0, false, 100, 200, 0, "two 1* side margins centre a fixed box"},
    {500, "auto", "", "", "0px", 0, 0, 0, 0, true, 300, 0, -1, "a behavior's width is as far as an auto block fills"},
    {150, "", "", "", "0px", 0, 1, 0, 0, false, 150, 0, 1,
     "a float takes its max-content width, but never more than the container"},
    {500, "", "", "", "0px", 0, 1, 0, 0, false, 200, 0, 1, "a float in a wide container: its max-content width"},
    {150, "", "", "", "0px", 0, 0, 2, 0, false, 200, 0, 1,
     "an absolutely positioned box takes its max-content width and is not narrowed"},
    {500, "100px", "300px", "200px", "0px", 0, 0, 0, 0, false, 300, 0, 0, "min-width wins over a smaller max-width"},
    {0, "100px", "", "50%", "0px", 0, 0, 0, 0, false, 100, 0, 0, "a percentage max-width of no container is ignored"},
    {500, "10px", "", "", "0px", 0, 0, 0, -1, false, 40, 0, 1,
     "overflow none: never narrower than the min-content width"},
    {20, "", "", "", "10px", 1, 0, 0, 0, false, 0, 10, 0,
     "edges wider than the container: the auto width stays at its minimum, the edges as they are"},
    {500, "", "", "100px", "10px", 1, 0, 0, 0, false, 100, 10, 0, "an auto width stops at its max-width"},
    {500, "", "", "700px", "10px", 1, 0, 0, 0, false, 468, 10, 0, "a max-width beyond the room left is not reached"},
    {0, "", "", "", "10px", 1, 0, 0, 0, false, 0, 10, 0, "no room at all: nothing is shared out"},
    {500, "", "", "", "1*", 1, 0, 0, 0, false, 163, 162, 0,
     "a share in a side margin: the width shares the room with both margins"},
};

TEST_F(BlockLayoutTest, UsedWidthOfAChild) {
  for (const width_row& r : width_rows) {
    SCOPED_TRACE(r.why);
    auto* c = dom.keep("c", new dravin_test::layout_stand_in(40, 200));
    html::style& s = own_style(c);
    s.display = 3;
    s.width = len(r.width);
    s.min_width = len(r.min_width);
    s.max_width = len(r.max_width);
    s.margin[0] = s.margin[2] = len(r.margin);
    if (r.frame) {
      for (int side = 0; side < 4; ++side) {
        s.border_style[side] = 1;
        s.border_width[side] = len("1px");
        s.padding[side] = len("5px");
      }
    }
    if (r.floated) s.float_value = tool::value(r.floated);
    if (r.position) s.position = r.position;
    if (r.overflow_x) s.overflow_x = r.overflow_x;
    tool::handle<fixed_width_behavior> b;
    if (r.behavior) c->behaviors = b = new fixed_width_behavior;
    const int w = html::block::calc_used_width(&v, c, s, {r.container, 300}, tool::int_v());
    EXPECT_EQ(w, r.want_w);
    EXPECT_EQ(c->ldata->margin.left, r.want_margin_left);
    if (r.want_intrinsic_runs >= 0) {
      EXPECT_EQ(c->intrinsic_runs, r.want_intrinsic_runs);
    }
    EXPECT_EQ(c->ldata->dim.x, 0);  // the child's box is left as it was
    c->behaviors = nullptr;
  }
}

// A line of a few thousand letters or a long table row reaches widths past
// 20,000 px on ordinary pages: no width is too wide to be used.
TEST_F(BlockLayoutTest, WidthsWiderThanAnyScreenAreUsedAsTheyStand) {
  const struct {
    const char* width;
    const char* min_width;
    int want;
  } rows[] = {
      {"max-content", "", 30000},
      {"min-content", "", 25000},
      {"100px", "32000px", 32000},
      {"100px", "max-content", 30000},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.width) + " / " + r.min_width);
    auto* c = dom.keep("c", new dravin_test::layout_stand_in(25000, 30000));
    html::style& s = own_style(c);
    s.display = 3;
    s.width = len(r.width);
    s.min_width = len(r.min_width);
    EXPECT_EQ(html::block::calc_used_width(&v, c, s, {500, 300}, tool::int_v()), r.want);
  }
}

// A lifted child that holds a declared width is that wide, whatever its
// own width says; without one the style decides again.
TEST_F(BlockLayoutTest, ALiftedChildHoldingAWidthTakesIt) {
  const struct {
    const char* width;
    int without;  // the width when nothing is held
  } rows[] = {
      {"", 468}, {"100px", 100}, {"50%", 250}, {"min-content", 40}, {"max-content", 200},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.width);
    auto* c = dom.keep("c", new dravin_test::layout_stand_in(40, 200));
    html::style& s = own_style(c);
    s.display = 3;
    s.width = len(r.width);
    s.margin[0] = s.margin[2] = len("10px");
    s.border_style[0] = s.border_style[2] = 1;
    s.border_width[0] = s.border_width[2] = len("1px");
    s.padding[0] = s.padding[2] = len("5px");
    c->set_airborn(new html::airborn_ctx);
    c->airborn()->dim_x = tool::int_v(240);
    EXPECT_EQ(html::block::calc_used_width(&v, c, s, {500, 300}, tool::int_v()), 240);
    c->airborn()->dim_x = tool::int_v();  // no width held: the style's
    EXPECT_EQ(html::block::calc_used_width(&v, c, s, {500, 300}, tool::int_v()), r.without);
    c->set_airborn(nullptr);
  }
}

// --- intrinsic widths ----------------------------------------------------------------------
TEST_F(BlockLayoutTest, IntrinsicWidthsOfABlock) {
  html::element* p = dom.block("p", nullptr);
  auto* narrow = dom.keep("narrow", new dravin_test::layout_stand_in(40, 200));
  auto* wide_abs = dom.keep("abs", new dravin_test::layout_stand_in(600, 900));
  auto* gone = dom.keep("gone", new dravin_test::layout_stand_in(700, 700));
  auto* rel = dom.keep("rel", new dravin_test::layout_stand_in(30, 250));
  for (html::element* c :
       {(html::element*)narrow, (html::element*)wide_abs, (html::element*)gone, (html::element*)rel}) {
    p->append_child(c, nullptr);
    own_style(c).display = 3;
  }
  narrow->c_style->margin[0] = len("7px");  // margins count in the parent's widths
  wide_abs->c_style->position = 2;          // out of flow: not counted
  gone->c_style->display = 0;               // collapsed: not counted
  rel->c_style->position = 1;               // relatively positioned: counted
  p->ensure_layout(&v);
  p->calc_intrinsic_widths(&v);
  EXPECT_EQ(p->ldata->dim_min.x.val(), 47);
  EXPECT_EQ(p->ldata->dim_max.x.val(), 250);

  // A border-box block counts its own padding; the max-content width is
  // never below the min-content width.
  html::element* q = dom.block("q", nullptr);
  q->c_style->box_sizing = 2;
  q->c_style->padding[0] = len("4px");
  q->c_style->width = len("100px");
  html::element* fixed = dom.block("fixed", q);
  fixed->c_style->width = len("120px");
  q->ensure_layout(&v);
  q->calc_intrinsic_widths(&v);
  EXPECT_EQ(q->ldata->dim_min.x.val(), 124);
  EXPECT_EQ(q->ldata->dim_max.x.val(), 124);
}

// --- the width pass ------------------------------------------------------------------------
struct kid {
  int h, margin_top, margin_bottom;
  int position = 0, visibility = 0, floated = 0, clear = 0;
};

struct flow_row {
  std::vector<kid> kids;
  std::vector<int> want_y;
  int want_height;
  const char* why;
};

const flow_row flow_rows[] = {
    {{{10, 0, 20}, {10, 10, 0}}, {0, 30}, 40, "two siblings' margins 20 and 10 are 20 apart"},
    {{{10, 5, 0}}, {5, 0}, 15, "a root keeps its first child's top margin"},
    {{{10, 0, 0}, {50, 0, 0, 2}, {10, 0, 0}},
     {0, 10, 10},
     20,
     "an absolutely positioned child takes no room and sits at its static place"},
    {{{10, 0, 0, 0, 2}, {10, 0, 0}}, {0, 0}, 10, "a child of visibility collapse takes no room"},
    {{{30, 0, 0, 0, 0, 1}, {10, 0, 0}}, {0, 0}, 30, "a float leaves the pen; its owner encloses it"},
    {{{30, 0, 0, 0, 0, 1}, {10, 0, 0, 0, 0, 0, 3}}, {0, 30}, 40, "a cleared child starts below the float"},
    {{{30, 0, 0, 0, 0, 1}, {10, 40, 0, 0, 0, 0, 3}}, {0, 40}, 50, "clearance never moves a child up"},
    {{{10, 0, 20}, {0, 15, 25}, {10, 0, 0}},
     {0, 30, 35},
     45,
     "an empty child's margins collapse with both neighbours' into one gap of 25"},
};

TEST_F(BlockLayoutTest, ChildrenFromTopToBottom) {
  for (const flow_row& r : flow_rows) {
    SCOPED_TRACE(r.why);
    html::element* p = dom.block("p", nullptr, html::tag::T_BODY);
    std::vector<html::element*> kids;
    for (const kid& k : r.kids) {
      html::element* c = dom.block("c", p);
      html::style& s = *c->c_style;
      s.height = len((std::to_string(k.h) + "px").c_str());
      s.margin[1] = len((std::to_string(k.margin_top) + "px").c_str());
      s.margin[3] = len((std::to_string(k.margin_bottom) + "px").c_str());
      if (k.position) s.position = k.position;
      if (k.visibility) s.visibility = k.visibility;
      if (k.floated) s.float_value = tool::value(k.floated), s.width = len("50px");
      if (k.clear) s.clear = k.clear;
      kids.push_back(c);
    }
    lay_out(p, 200);
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->ldata->pos.y, r.want_y[i]) << "child " << i;
    EXPECT_EQ(p->ldata->dim.y, r.want_height);
  }
}

TEST_F(BlockLayoutTest, HorizontalPlaceByContentAlignment) {
  struct row {
    int align, overflow_x, child_width, want_x;
    const char* why;
  };
  const row rows[] = {
      {0, 0, 51, 0, "left by default"},
      {2, 0, 51, 74, "centred, the odd pixel truncated"},
      {3, 0, 51, 149, "right"},
      {3, -1, 300, 0, "overflow none: a child wider than the content is not shifted left"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = dom.block("p", nullptr);
    if (r.align) p->c_style->horizontal_align = r.align;
    if (r.overflow_x) p->c_style->overflow_x = r.overflow_x;
    html::element* c = dom.block("c", p);
    c->c_style->width = len((std::to_string(r.child_width) + "px").c_str());
    c->c_style->height = len("5px");
    lay_out(p, 200);
    EXPECT_EQ(c->ldata->pos.x, r.want_x);
  }
}

// The block's extent, where painting looks for what it draws, reaches the
// right edge of every child's border box: a child that right alignment
// pushes past the right edge (its end margin negative) is drawn, not left
// out as lying beyond the block.
TEST_F(BlockLayoutTest, ExtentReachesChildrenPastTheRightEdge) {
  struct row {
    int align;
    const char* margin_right;
    int child_width, want_x, want_extent;
    const char* why;
  };
  const row rows[] = {
      {3, "-100px", 20, 280, 300, "right-aligned with a negative end margin: out to 300"},
      {3, "0px", 20, 180, 200, "right-aligned inside: as wide as the content"},
      {1, "-100px", 20, 0, 20, "left-aligned: the end margin moves nothing"},
      {3, "-100px", 0, 300, 300, "an empty child past the edge still counts"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = dom.block("p", nullptr);
    p->c_style->horizontal_align = r.align;
    p->c_style->width = len("200px");
    html::element* c = dom.block("c", p);
    c->c_style->width = len((std::to_string(r.child_width) + "px").c_str());
    c->c_style->height = len("5px");
    c->c_style->margin[2] = len(r.margin_right);
    lay_out(p, 200);
    EXPECT_EQ(c->ldata->pos.x, r.want_x);
    EXPECT_EQ(p->ldata->extent.x.val(), r.want_extent);
    EXPECT_GE(p->outline_rect(&v).p2.x, r.want_x + r.child_width);
  }
}

TEST_F(BlockLayoutTest, ASecondPassAtTheSameWidthVisitsNoChild) {
  html::element* p = dom.block("p", nullptr);
  auto* c = dom.keep("c", new dravin_test::layout_stand_in(40, 200, 4000));
  p->append_child(c, nullptr);
  own_style(c).display = 3;
  p->ensure_layout(&v);
  EXPECT_EQ(p->set_width(&v, 400), 10);
  const size_t visits = c->widths.size();
  EXPECT_EQ(p->set_width(&v, 400), 10);
  EXPECT_EQ(c->widths.size(), visits);  // kept: no child laid out again
  // The kept height belongs to the content width: another width lays the
  // children out again, and that width is then kept in turn.
  EXPECT_EQ(p->set_width(&v, 200), 20);
  EXPECT_GT(c->widths.size(), visits);
  const size_t again = c->widths.size();
  EXPECT_EQ(p->set_width(&v, 200), 20);
  EXPECT_EQ(c->widths.size(), again);
}

TEST_F(BlockLayoutTest, MarginsCollapseThroughAParentOnTheFirstPass) {
  // The grandchild's margins are not measured before its parent's own pass:
  // collapsing measures them, so the first layout already lets the 10
  // through the parent, and a scrolling parent (a formatting root) keeps
  // it inside while still taking its content's height.
  struct row {
    int overflow;
    int want_parent_y, want_child_y, want_parent_h;
    const char* why;
  };
  const row rows[] = {
      {0, 10, 0, 30, "the first child's margin passes through its parent's top"},
      {1, 0, 10, 40, "overflow hidden keeps the margin inside; the height is the content's"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* root = dom.block("root", nullptr, html::tag::T_BODY);
    html::element* p = dom.block("p", root);
    if (r.overflow) p->c_style->overflow_x = p->c_style->overflow_y = r.overflow;
    html::element* c = dom.block("c", p);
    c->c_style->height = len("30px");
    c->c_style->margin[1] = len("10px");
    lay_out(root, 200);
    EXPECT_EQ(p->ldata->pos.y, r.want_parent_y);
    EXPECT_EQ(c->ldata->pos.y, r.want_child_y);
    EXPECT_EQ(p->ldata->dim.y, r.want_parent_h);
  }
}

// --- heights shared among "*" lengths --------------------------------------------------------
TEST_F(BlockLayoutTest, HeightSharedAmongShares) {
  struct row {
    int flow;
    const char* h1;
    const char* h2;
    int height, valign;
    int want_y1, want_h1, want_y2, want_h2;
    const char* why;
  };
  const row rows[] = {
      {1, "1*", "3*", 400, 0, 0, 100, 100, 300, "1* and 3* share 400 as 100 and 300"},
      {1, "100px", "", 151, 2, 25, 100, -1, -1, "middle alignment of 51 free pixels starts 25 down"},
      {1, "100px", "", 150, 3, 50, 100, -1, -1, "bottom alignment moves the content down by the free room"},
      {0, "1*", "3*", 400, 0, 0, 100, 100, 300, "a default block with vertical shares distributes too"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = dom.block("p", nullptr);
    if (r.flow) p->c_style->flow.code = r.flow;
    if (r.valign) p->c_style->content_vertical_align = r.valign;
    html::element* a = dom.block("a", p);
    a->c_style->height = len(r.h1);
    html::element* b = *r.h2 ? dom.block("b", p) : nullptr;
    if (b) b->c_style->height = len(r.h2);
    lay_out(p, 200, r.height);
    EXPECT_EQ(p->layout_type(), r.flow);
    EXPECT_EQ(a->ldata->pos.y, r.want_y1);
    EXPECT_EQ(a->ldata->dim.y, r.want_h1);
    if (b) {
      EXPECT_EQ(b->ldata->pos.y, r.want_y2);
      EXPECT_EQ(b->ldata->dim.y, r.want_h2);
    }
  }
}

TEST_F(BlockLayoutTest, FloatsInTheContextStopTheDistribution) {
  // With floats in the formatting context a default block keeps its
  // children's heights: the floats were placed against them.
  html::element* p = dom.block("p", nullptr, html::tag::T_BODY);
  html::element* f = dom.block("f", p);
  f->c_style->float_value = tool::value(1);
  f->c_style->width = len("20px");
  f->c_style->height = len("20px");
  html::element* a = dom.block("a", p);
  a->c_style->height = len("1*");
  lay_out(p, 200, 400);
  EXPECT_EQ(static_cast<html::block*>(p)->block_data().vertical_distribution, 0);
  EXPECT_EQ(a->ldata->dim.y, 0);
}

}  // namespace

// The flow "stack": z order for painting and hit testing (the z-index held
// within 16 bits), explicit places from attributes, fitting by alignment
// and the stack's own sizes.
#include <gtest/gtest.h>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/layout/html_block_stack.h"
#include "tests/support/flow_fixture.h"

namespace {

using dravin_test::len;
using dravin_test::px;

struct StackFlowTest : dravin_test::flow_fixture, ::testing::Test {
  // The names of the stack's layout children in their present order.
  std::string order(html::element* p) {
    std::string s;
    for (int i = 0; i < p->layout_child_count(); ++i) s += (s.empty() ? "" : " ") + dom.name_of(p->layout_child_at(i));
    return s;
  }
};

TEST_F(StackFlowTest, ZOrderPaintsAndHitsTheTopmostFirst) {
  struct row {
    int za, zb;
    const char* want_order;
    const char* want_hit;
    const char* why;
  };
  const row rows[] = {
      {0, 0, "a b", "b", "equal z-indexes: the one added later lies above and is hit first"},
      {0, -1, "b a", "a", "-1 lies below 0"},
      {70000, 5000, "b a", "a", "70000 is held at the top of the 16-bit range: still above 5000"},
      {-70000, -5000, "a b", "b", "and -70000 at its bottom"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_stack);
    html::element* a = child(p, "100px", "100px", "a");
    html::element* b = child(p, "100px", "100px", "b");
    a->c_style->z_index = r.za;
    b->c_style->z_index = r.zb;
    lay_out(p, 200);
    EXPECT_EQ(order(p), r.want_order);
    EXPECT_EQ(dom.name_of(p->find_element_at(&v, {50, 50}, html::HIT_ANY, html::HIT_NEAREST)), r.want_hit);
  }
}

TEST_F(StackFlowTest, PositionedAndFloatedChildrenAreNotHitByTheStack) {
  html::element* p = container(html::flow_stack);
  html::element* a = child(p, "100px", "100px", "a");
  html::element* over = child(p, "100px", "100px", "over");
  // A fixed child is drawn and hit by the view's own pass; relatively and
  // absolutely positioned ones go with their parent's content in tree order
  // while no stacking layers order them.
  over->c_style->position = int(html::kw::position::fixed);
  lay_out(p, 200);
  EXPECT_EQ(p->find_element_at(&v, {50, 50}, html::HIT_ANY, html::HIT_NEAREST), a);
}

TEST_F(StackFlowTest, AttributesPlaceAChildAndPercentagesFit) {
  struct row {
    const char* x;
    const char* y;
    int want_x, want_y, want_w, want_h;
    const char* why;
  };
  const row rows[] = {
      {"10", "20", 10 + 5 + 2, 20 + 5 + 2, 100, 40, "x and y place the border box's corner from the content box"},
      {"50%", "", 5 + 2 + 98, 5 + 2, 100, 40, "a percentage x does not place: the child is fitted and centred"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_stack);
    p->c_style->box_sizing = 2;
    for (int side = 0; side < 4; ++side) p->c_style->padding[side] = px(5);
    p->c_style->horizontal_align = 2;
    html::element* c = child(p, "100px", "40px");
    for (int side = 0; side < 4; ++side) {
      c->c_style->border_style[side] = 1;
      c->c_style->border_width[side] = px(2);
    }
    c->attributes.set(html::ATTR_X, tool::ustring(r.x));
    if (*r.y) c->attributes.set(html::ATTR_Y, tool::ustring(r.y));
    lay_out(p, 310, 200);
    EXPECT_EQ(c->ldata->pos.x, r.want_x);
    EXPECT_EQ(c->ldata->pos.y, r.want_y);
    EXPECT_EQ(c->ldata->dim.x, r.want_w);
    EXPECT_EQ(c->ldata->dim.y, r.want_h);
  }
}

TEST_F(StackFlowTest, ContentHeightAndIntrinsicWidthsAreTheLargestChilds) {
  html::element* p = container(html::flow_stack);
  html::element* a = child(p, "100px", "40px", "a");
  a->c_style->margin[1] = px(10);
  a->c_style->margin[3] = px(5);
  child(p, "250px", "20px", "b");
  html::element* abs = child(p, "400px", "300px", "abs");
  abs->c_style->position = 2;
  lay_out(p, 500);
  EXPECT_EQ(p->ldata->dim.y, 55);  // 40 and its margins; the absolute child does not count
  p->calc_intrinsic_widths(&v);
  EXPECT_EQ(p->ldata->dim_min.x.val(), 250);
  EXPECT_EQ(p->ldata->dim_max.x.val(), 250);
}

}  // namespace

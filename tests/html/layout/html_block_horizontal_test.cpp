// The flow "horizontal": shares, free space and alignment, right to left,
// static places, baselines, vertical stretching, intrinsic widths and the
// one-row navigation model.
#include <gtest/gtest.h>

#include "engine/html/layout/html_block_horizontal.h"
#include "tests/support/flow_fixture.h"

namespace {

using dravin_test::layout_stand_in;
using dravin_test::len;
using dravin_test::px;

// Joins the flow fixture to ::testing::Test so that each TEST_F body can call container, child,
// stand_in and lay_out directly. GoogleTest builds a new instance for every test.
struct HorizontalFlowTest : dravin_test::flow_fixture, ::testing::Test {};

// The three maxima add up to 650, more than the 600 available, so the caps decide the outcome. An
// equal share would be 200 each; a stops at 100 and b at 150, and what they leave goes to c.
TEST_F(HorizontalFlowTest, UnsizedChildrenGrowInEqualSharesUpToTheirMaxContent) {
  html::element* p = container(html::flow_horizontal);
  auto* a = stand_in(p, new layout_stand_in(20, 100, 100), "a");
  auto* b = stand_in(p, new layout_stand_in(20, 150, 100), "b");
  auto* c = stand_in(p, new layout_stand_in(20, 400, 100), "c");
  lay_out(p, 600);
  EXPECT_STREQ(p->class_name().start, "block_horizontal");
  EXPECT_EQ(a->ldata->dim.x, 100);
  EXPECT_EQ(b->ldata->dim.x, 150);
  EXPECT_EQ(c->ldata->dim.x, 350);  // the rest of 600, below its 400
  EXPECT_EQ(b->ldata->pos.x, 100);
  EXPECT_EQ(c->ldata->pos.x, 250);
}

TEST_F(HorizontalFlowTest, FreeSpaceAndAlignment) {
  struct row {
    const char* width;
    int halign, direction, overflow_x;
    int want_x, want_w;
    const char* why;
  };
  // A zero in halign or overflow_x means the style is left unset, so those rows exercise the
  // defaults. The free space is 400 less the child's width: at 500px it is -100, and centring
  // takes half of that, -50.
  const row rows[] = {
      {"0.5*", 2, 0, 0, 100, 200, "half a share takes half the free space; the other half centres it"},
      {"100px", 0, 0, 0, 0, 100, "left by default"},
      {"500px", 2, 0, 0, -50, 500, "overflow visible: a centred row starts left of the edge by half the overflow"},
      {"500px", 2, 0, 3, 0, 500, "overflow auto: the free space is held at 0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_horizontal);
    if (r.halign) p->c_style->horizontal_align = r.halign;
    if (r.overflow_x) p->c_style->overflow_x = r.overflow_x;
    auto* c = stand_in(p, new layout_stand_in(0, 0, 100));
    c->c_style->width = len(r.width);
    lay_out(p, 400);
    EXPECT_EQ(c->ldata->pos.x, r.want_x);
    EXPECT_EQ(c->ldata->dim.x, r.want_w);
  }
}

// The two children fill 150 of 400, so the row starts at 400 - 150 = 250. The last child, 50 wide,
// comes first there and the first child follows at 300, ending on the right edge.
TEST_F(HorizontalFlowTest, RightToLeftPlacesTheLastChildFirstAndAlignsRight) {
  html::element* p = container(html::flow_horizontal);
  p->c_style->direction = 1;
  html::element* a = child(p, "100px", "10px", "a");
  html::element* b = child(p, "50px", "10px", "b");
  lay_out(p, 400);
  EXPECT_EQ(b->ldata->pos.x, 250);
  EXPECT_EQ(a->ldata->pos.x, 300);
}

TEST_F(HorizontalFlowTest, GapsAndStaticPlaces) {
  html::element* p = container(html::flow_horizontal);
  html::element* a = child(p, "100px", "10px", "a");
  html::element* abs = child(p, "50px", "10px", "abs");
  html::element* b = child(p, "100px", "10px", "b");
  html::element* gone = child(p, "70px", "10px", "gone");
  // The facing margins of 10 and 20 collapse to the larger one, which puts b at 100 + 20 = 120.
  // The positioned child between them in the tree does not split the gap.
  a->c_style->margin[2] = px(10);
  b->c_style->margin[0] = px(20);
  abs->c_style->position = 2;
  gone->c_style->visibility = 2;
  lay_out(p, 400);
  EXPECT_EQ(a->ldata->margin.right, 20);  // one gap of 20, read by both sides
  EXPECT_EQ(b->ldata->margin.left, 20);
  EXPECT_EQ(b->ldata->pos.x, 120);    // the positioned child takes no room
  EXPECT_EQ(abs->ldata->pos.x, 100);  // its static place: where it stood
  EXPECT_EQ(gone->ldata->pos.x, 0);   // collapse: not placed
}

TEST_F(HorizontalFlowTest, BaselineOfBaselineAlignedChildren) {
  // Ascents 10 and 14, descents 4 and 2, in a row whose tallest least
  // height is 30: the baseline is 14 * 30 / 18.
  html::element* p = container(html::flow_horizontal);
  auto* a = stand_in(p, new dravin_test::metrics_stand_in(10, 10, 1, 10, 4), "a");
  auto* b = stand_in(p, new dravin_test::metrics_stand_in(10, 10, 1, 14, 2), "b");
  a->c_style->vertical_align = 6;
  b->c_style->vertical_align = 6;
  // Not baseline-aligned itself, this child only raises the row to 30. The 18 is the largest
  // ascent plus the largest descent, 14 + 4, taken from different children; 14 * 30 / 18 is 23.3,
  // kept as 23.
  child(p, "10px", "30px", "tall");
  lay_out(p, 300);
  EXPECT_EQ(p->ldata->baseline.val(), 23);
  EXPECT_EQ(p->ldata->dim.y, 30);
  // Without baseline-aligned children there is no baseline.
  html::element* q = container(html::flow_horizontal, "q");
  child(q, "10px", "30px");
  lay_out(q, 300);
  EXPECT_FALSE(q->ldata->baseline.is_defined());
}

TEST_F(HorizontalFlowTest, ChildrenStretchUnlessAligned) {
  struct row {
    int valign;
    int want_y, want_h;
    const char* why;
  };
  const row rows[] = {
      {0, 0, 50, "an unset height stretches to the row's height"},
      {3, 50, 0, "content-vertical-align bottom: it keeps its least height at the bottom"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_horizontal);
    if (r.valign) p->c_style->content_vertical_align = r.valign;
    child(p, "10px", "50px", "tall");
    // The empty height string leaves the height unset, which is what allows stretching. When
    // aligned to the bottom, its least height is 0, so it sits at 50 - 0.
    html::element* c = child(p, "10px", "", "c");
    lay_out(p, 300);
    EXPECT_EQ(c->ldata->pos.y, r.want_y);
    EXPECT_EQ(c->ldata->dim.y, r.want_h);
  }
}

TEST_F(HorizontalFlowTest, IntrinsicWidthsAndAnEmptyRow) {
  html::element* p = container(html::flow_horizontal);
  html::element* a = child(p, "100px", "10px", "a");
  a->c_style->margin[2] = px(10);
  auto* s = stand_in(p, new layout_stand_in(40, 200, 100));
  s->c_style->margin[0] = px(20);
  // Nothing here goes through lay_out, so the layout must be ensured before the widths are asked
  // for.
  p->ensure_layout(&v);
  p->calc_intrinsic_widths(&v);
  // The gap counts once, as the larger of 10 and 20: 100 + 20 + 40 at least, 100 + 20 + 200 at
  // most.
  EXPECT_EQ(p->ldata->dim_min.x.val(), 160);
  EXPECT_EQ(p->ldata->dim_max.x.val(), 320);

  html::element* empty = container(html::flow_horizontal, "empty");
  empty->c_style->box_sizing = 2;
  empty->c_style->padding[1] = px(5);
  empty->c_style->padding[3] = px(5);
  empty->ensure_layout(&v);
  // The vertical edges are measured before set_width, whose result here is the 5 + 5 of padding.
  empty->measure_vertical_edges(&v, {});
  EXPECT_EQ(empty->set_width(&v, 100), 10);  // the inner edges alone
  EXPECT_FALSE(empty->ldata->baseline.is_defined());
}

TEST_F(HorizontalFlowTest, OneRowOfColumns) {
  html::element* p = container(html::flow_horizontal);
  html::element* a = child(p, "100px", "10px", "a");
  html::element* b = child(p, "100px", "10px", "b");
  lay_out(p, 300);
  tool::array<tool::handle<html::element>> row;
  p->row_elements(0, row);
  ASSERT_EQ(row.size(), 2);
  EXPECT_EQ(p->row_count(), 1);
  EXPECT_EQ(p->column_count(), 2);
  EXPECT_EQ(p->item_at(0, 1), b);
  // A row index past the single row gives null.
  EXPECT_EQ(p->item_at(1, 0), nullptr);
  int column = -1;
  EXPECT_TRUE(p->first_row(&v, 150, column));
  EXPECT_EQ(column, 1);
  // The columns end at 200, so 250 hits none although the row is 300 wide.
  EXPECT_FALSE(p->first_row(&v, 250, column));
  (void)a;
}

}  // namespace

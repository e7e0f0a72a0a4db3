// Measuring an element again where it stands: from scratch without a size,
// at its size otherwise, and telling the parent only when the outer size
// may move; whether a box fits its ancestors' client boxes.
#include <gtest/gtest.h>

#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/layout_stand_in.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;

struct RemeasureTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* parent = dom.el("parent");
  // min-content 40, max-content 200, 4000 square pixels of content.
  dravin_test::layout_stand_in* child = dom.keep("child", new dravin_test::layout_stand_in(40, 200, 4000));
  RemeasureTest() {
    parent->append_child(child, nullptr);
    // Both are blocks before either is laid out, so that the parent holds
    // the child as a block-level layout child.
    for (html::element* e : {parent, static_cast<html::element*>(child)}) own_style(e).display = 3;
    for (html::element* e : {parent, static_cast<html::element*>(child)}) e->ensure_layout(&v);
    parent->ldata->dim = {300, 300};
  }
  int resize_requests() const {
    int n = 0;
    for (const auto& c : v.requests)
      if (c.kind == html::UPDATE_RESIZE) ++n;
    return n;
  }
};

TEST_F(RemeasureTest, SizesFromScratchThenAtItsSize) {
  // A box still (0, 0): its used width (shrink to fit: the max-content
  // width fits the parent's 300) and the height that goes with it; the
  // intrinsic sizes are new.
  EXPECT_TRUE(child->remeasure(&v, false));
  EXPECT_EQ(child->widths.back(), 200);
  EXPECT_EQ(child->dim(), gool::geom::size_t<int>(200, 20));
  // A width without a height: laid out at the width, the height measured.
  child->ldata->dim = {80, 0};
  // The content height for the new width is new.
  EXPECT_TRUE(child->remeasure(&v, false));
  EXPECT_EQ(child->dim(), gool::geom::size_t<int>(80, 50));
  // A box with both: laid out at them, nothing new.
  EXPECT_FALSE(child->remeasure(&v, false));
  EXPECT_EQ(child->widths.back(), 80);
  // Without a layout parent there is nothing to measure against.
  html::element* loose = dom.el("loose");
  EXPECT_FALSE(loose->remeasure(&v, true));
}

struct scratch_edges_case {
  const char* why;
  const char* width;
  const char* margin_left;
  const char* margin_right;
  int left, box, right;  // the margins and the width after
};

class RemeasureFromScratch : public RemeasureTest, public ::testing::WithParamInterface<scratch_edges_case> {};

TEST_P(RemeasureFromScratch, SetsTheEdgesAsTheParentsWidthPass) {
  const scratch_edges_case& c = GetParam();
  child->c_style->width = len(c.width);
  child->c_style->margin[0] = len(c.margin_left);
  child->c_style->margin[2] = len(c.margin_right);
  child->c_style->refresh_layout();
  child->remeasure(&v, false);
  EXPECT_EQ(child->ldata->margin.left, c.left) << c.why;
  EXPECT_EQ(child->dim().x, c.box) << c.why;
  EXPECT_EQ(child->ldata->margin.right, c.right) << c.why;
}

const scratch_edges_case scratch_edges[] = {
    {"two equal shares centre the box in the parent's 300", "100px", "1*", "1*", 100, 100, 100},
    {"shares split what the width leaves by their weights", "90px", "2*", "1*", 140, 90, 70},
    {"a percentage is of the parent's width, a share takes the rest", "100px", "10%", "1*", 30, 100, 170},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemeasureFromScratch, ::testing::ValuesIn(scratch_edges));

struct relayout_case {
  const char* why;
  const char* height;
  const char* margin_top;
  gool::geom::size_t<int> size;  // the box before
  int requests;
};

class RelayoutInPlace : public RemeasureTest, public ::testing::WithParamInterface<relayout_case> {};

TEST_P(RelayoutInPlace, TellsTheParentOnlyWhenTheOuterSizeMayMove) {
  const relayout_case& c = GetParam();
  child->c_style->height = len(c.height);
  child->c_style->margin[1] = len(c.margin_top);
  child->c_style->refresh_layout();
  child->ldata->dim = c.size;
  child->relayout_in_place(&v);
  EXPECT_EQ(resize_requests(), c.requests) << c.why;
  EXPECT_EQ(child->widths.back(), c.size.x) << c.why;
}

const relayout_case relayouts[] = {
    {"a fixed height and no shares: the parent is not disturbed", "100px", "", {100, 100}, 0},
    {"a content height that stays: nothing to tell", "", "", {100, 40}, 0},
    {"a content height that moved: the parent re-measures", "", "", {100, 90}, 1},
    {"a share in a vertical margin: the parent's distribution may move it", "100px", "1*", {100, 100}, 1},
    {"narrower than its min-content width: the parent re-measures", "100px", "", {30, 100}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, RelayoutInPlace, ::testing::ValuesIn(relayouts));

TEST_F(RemeasureTest, FitsInAncestorsComparesSizesOnly) {
  child->ldata->dim = {250, 100};
  child->ldata->margin = {10, 0, 10, 0};
  EXPECT_TRUE(child->fits_in_ancestors(&v));
  // Far out of sight but small enough: still fits.
  child->set_pos({5000, 5000});
  EXPECT_TRUE(child->fits_in_ancestors(&v));
  child->ldata->margin = {30, 0, 30, 0};
  EXPECT_FALSE(child->fits_in_ancestors(&v));
}

}  // namespace

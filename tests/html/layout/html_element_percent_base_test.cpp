// The sizes percentages refer to: up through the ancestors to a definite
// size, a resolvable percentage or an independent box, limited by min and
// max; the root's own size, and the view's client size above the root.
#include <gtest/gtest.h>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;

// root (dim 1000 x 800) > parent > child; the parent 400 x 300 unless the
// case says otherwise.
struct base_case {
  const char* why;
  const char* parent_width;
  const char* child_width;
  const char* child_min;
  const char* child_max;
  int expected;
};

// A window with a 640 x 480 client area.
struct sized_view : dravin_test::pixel_view {
  html::sizei get_client_size() override { return html::sizei(640, 480); }
};

struct PercentBaseTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  sized_view v;
  html::element* root = dom.el("root");
  html::element* parent = dom.el("parent");
  html::element* child = dom.el("child");
  PercentBaseTest() {
    root->append_child(parent, nullptr);
    parent->append_child(child, nullptr);
    for (html::element* e : {root, parent, child}) {
      own_style(e).display = 3;
      e->ensure_layout(&v);
    }
    root->ldata->dim = {1000, 800};
  }
};

class PercentBaseWidth : public PercentBaseTest, public ::testing::WithParamInterface<base_case> {};

TEST_P(PercentBaseWidth, Resolves) {
  const base_case& c = GetParam();
  parent->c_style->width = len(c.parent_width);
  child->c_style->width = len(c.child_width);
  child->c_style->min_width = len(c.child_min);
  child->c_style->max_width = len(c.child_max);
  // Edited in place: layout reads the packed copy, made again here.
  parent->c_style->refresh_layout();
  child->c_style->refresh_layout();
  EXPECT_EQ(child->percent_base_width(&v), c.expected) << c.why;
  EXPECT_TRUE(child->flags.layout_bits & html::LF_PERCENT_WIDTH_BASE) << c.why;
}

const base_case width_cases[] = {
    {"a percentage of a definite parent", "400px", "50%", "", "", 200},
    {"percentages through two ancestors down to the root's size", "40%", "50%", "", "", 200},
    {"no width of its own: the parent's base", "400px", "", "", "", 400},
    {"auto is no size: the parent's base, not 0", "400px", "auto", "", "", 400},
    {"a definite width of its own", "400px", "120px", "", "", 120},
    {"min-width raises the base", "400px", "50%", "300px", "", 300},
    {"max-width lowers it", "400px", "50%", "", "100px", 100},
    {"min-width against the parent's base", "400px", "10%", "50%", "", 200},
    {"a share is no size: the parent's base", "400px", "1*", "", "", 400},
};

INSTANTIATE_TEST_SUITE_P(Cases, PercentBaseWidth, ::testing::ValuesIn(width_cases));

TEST_F(PercentBaseTest, RootIndependentBoxesAndHeights) {
  // The root answers its own size and is not marked.
  EXPECT_EQ(root->percent_base_width(&v), 1000);
  EXPECT_FALSE(root->flags.layout_bits & html::LF_PERCENT_WIDTH_BASE);
  // A box sized on its own (scrolling, with a fixed height) that was laid
  // out answers its laid-out width.
  parent->c_style->overflow_y = 3;
  parent->c_style->height = len("200px");
  parent->c_style->refresh_layout();
  parent->ldata->dim = {333, 200};
  parent->ldata->dim_min.x = 10;
  EXPECT_EQ(child->percent_base_width(&v), 333);
  // Heights: a percentage height against the parent's fixed height.
  child->c_style->height = len("25%");
  child->c_style->refresh_layout();
  EXPECT_EQ(child->percent_base_height(&v), 50);
  EXPECT_TRUE(child->flags.layout_bits & html::LF_PERCENT_HEIGHT_BASE);
  // The element's own percentages: its parent's base; the root's are of the
  // view's client area.
  EXPECT_EQ(child->available_height(&v), 200);
  EXPECT_EQ(root->available_width(&v), 640);
  EXPECT_EQ(root->available_height(&v), 480);
}

struct sizing_behavior : html::ctl {
  bool get_intrinsic_width(html::view&, html::element*, int& out) override {
    if (!answers) return false;
    out = 300;
    return true;
  }
  bool get_intrinsic_height(html::view&, html::element*, int& out) override {
    if (!answers) return false;
    out = 40;
    return true;
  }
  bool answers = true;
};

TEST_F(PercentBaseTest, BehaviorSizesComeFromTheFirstThatAnswers) {
  EXPECT_FALSE(child->behavior_width(&v).is_defined());  // no behaviors
  tool::handle<sizing_behavior> silent = new sizing_behavior, sizer = new sizing_behavior;
  silent->answers = false;
  silent->next = sizer.ptr();
  child->behaviors = silent.ptr();
  EXPECT_EQ(child->behavior_width(&v).val(), 300);
  EXPECT_EQ(child->behavior_height(&v).val(), 40);
  sizer->answers = false;
  EXPECT_FALSE(child->behavior_height(&v).is_defined());
  child->behaviors = nullptr;
}

struct text_overflow_case {
  const char* why;
  int overflow, white_space, text_overflow;
  bool horizontal, vertical;
};

class TextOverflow : public PercentBaseTest, public ::testing::WithParamInterface<text_overflow_case> {};

TEST_P(TextOverflow, CutWhenNarrowerOrLowerThanTheContent) {
  // A 100 x 20 box over content 150 wide (max-content) and 35 high.
  const text_overflow_case& c = GetParam();
  html::style& s = *child->c_style;
  s.overflow_x = c.overflow;
  s.overflow_y = c.overflow;
  s.white_space = c.white_space;
  s.text_overflow = c.text_overflow;
  child->ldata->dim = {100, 20};
  child->ldata->dim_max.x = 150;
  child->ldata->dim_min.y = 35;
  EXPECT_EQ(child->has_horizontal_text_overflow(&v), c.horizontal) << c.why;
  EXPECT_EQ(child->has_vertical_text_overflow(&v), c.vertical) << c.why;
}

const text_overflow_case overflow_cases[] = {
    {"hidden, nowrap, ellipsis: cut sideways only", 1, 1, 1, true, false},
    {"hidden, wrapping, ellipsis: cut at the bottom only", 1, 0, 1, false, true},
    {"pre does not wrap: cut sideways, and its lower rows too", 1, 2, 2, true, true},
    {"clip is no text overflow", 1, 1, 0, false, false},
    {"visible overflow cuts nothing", 0, 1, 1, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextOverflow, ::testing::ValuesIn(overflow_cases));

}  // namespace

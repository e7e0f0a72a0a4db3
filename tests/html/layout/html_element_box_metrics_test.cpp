// The box sums and limits an element reads from its used style: paddings
// and borders outside the dimension box by box sizing, collapsed border
// shares, the declared sizes with their unset answers, intrinsic keywords,
// percentages and overrides, and a subtree's layouts made however deep it
// is.
#include <gtest/gtest.h>

#include <climits>

#include "engine/html/layout/html_layout_data.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::keyword;
using dravin_test::len;
using dravin_test::own_style;

struct BoxMetricsTest : ::testing::Test {
  dravin_test::floats_fixture f{200};
  dravin_test::dom_fixture& dom = f.dom;
  dravin_test::pixel_view& v = f.v;
  html::element* root = f.owner;
  html::element* e = f.box(f.owner, "e", 0, 0);
  html::style* s = nullptr;
  BoxMetricsTest() {
    root->ldata->dim = {200, 100};
    fresh();
  }
  // A new used style: padding 5 and a solid 2-pixel border on every side.
  void fresh() {
    s = &own_style(e);
    s->display = 3;
    for (int i = 0; i < 4; ++i) {
      s->padding[i] = len("5px");
      s->border_width[i] = len("2px");
      s->border_style[i] = 1;
    }
  }
};

TEST_F(BoxMetricsTest, PaddingAndBorderSums) {
  struct row {
    int box_sizing, overflow_x, border_style;
    const char* border_width;
    int width, height;
    const char* why;
  };
  const row rows[] = {
      {-1, 0, 1, "2px", 14, 14, "content-box: paddings and borders all outside"},
      {2, 0, 1, "2px", 0, 0, "border-box folds everything in"},
      {1, 0, 1, "2px", 4, 4, "padding-box keeps only the borders"},
      {-1, 3, 1, "2px", 4, 14, "a scrolling axis defaults to padding-box, the other stays content-box"},
      {-1, 0, 0, "2px", 10, 10, "a border without style counts 0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    fresh();
    if (r.box_sizing >= 0) s->box_sizing = r.box_sizing;
    s->overflow_x = r.overflow_x;
    for (int i = 0; i < 4; ++i) {
      s->border_style[i] = r.border_style;
      s->border_width[i] = len(r.border_width);
    }
    s->refresh_layout();
    EXPECT_EQ(e->padding_border_width(&v), r.width);
    EXPECT_EQ(e->padding_border_height(&v), r.height);
  }
  // A style without a width takes the "medium" width: as wide as the same
  // border given "medium" outright.
  fresh();
  for (int i = 0; i < 4; ++i) s->border_width[i] = html::length_v();
  const int medium = e->padding_border_width(&v) - 10;
  for (int i = 0; i < 4; ++i) s->border_width[i] = keyword(html::LK_MEDIUM);
  EXPECT_GT(medium, 0);
  EXPECT_EQ(e->padding_border_width(&v) - 10, medium);
}

TEST_F(BoxMetricsTest, CollapsedBordersCountTheirInnerShare) {
  fresh();
  for (int i = 0; i < 4; ++i) {
    s->padding[i] = len("0px");
    s->border_width[i] = len("3px");
  }
  EXPECT_EQ(e->padding_border_width_for(&v, true), 3) << "3 / 2 + (3 - 3 / 2) = 1 + 2";
  EXPECT_EQ(e->padding_border_width_for(&v, false), 6);
  EXPECT_EQ(e->padding_border_height_for(&v, true), 3);
  s->border_width[2] = len("5px");
  EXPECT_EQ(e->padding_border_width_for(&v, true), 1 + 3) << "the right border's larger half";
}

TEST_F(BoxMetricsTest, SizesAndLimits) {
  html::layout_data& d = *e->ldata;
  d.dim_min = {tool::int_v(20), tool::int_v(35)};
  d.dim_max = {tool::int_v(77), tool::int_v(35)};
  d.layout_dim = d.notified_dim = d.dim = {77, 35};
  struct row {
    const char *width, *min_width, *max_width, *height, *min_height, *max_height;
    int w, min_w, max_w, h, min_h, max_h;
    const char* why;
  };
  const row rows[] = {
      {"", "", "", "", "", "", 0, 0, INT_MAX, 35, 0, INT_MAX,
       "unset: min 0, max no limit, width the min-width, height the content height"},
      {"", "30px", "", "", "50px", "", 30, 30, INT_MAX, 50, 50, INT_MAX,
       "unset sizes follow their minimums; the height the larger of content and minimum"},
      {"max-content", "min-content", "max-content", "", "", "min-content", 77, 20, 77, 35, 0, 35,
       "the intrinsic keywords"},
      {"50%", "", "10%", "12px", "", "40px", 100, 0, 20, 12, 0, 40, "width percentages of the parent's 200"},
  };
  auto size = [](const char* t) {
    const std::string text(t);
    if (text.empty()) return html::length_v();
    if (text == "min-content") return keyword(html::LK_MIN_CONTENT);
    if (text == "max-content") return keyword(html::LK_MAX_CONTENT);
    return len(t);
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    s->width = size(r.width);
    s->min_width = size(r.min_width);
    s->max_width = size(r.max_width);
    s->height = size(r.height);
    s->min_height = size(r.min_height);
    s->max_height = size(r.max_height);
    EXPECT_EQ(e->width_px(&v), r.w);
    EXPECT_EQ(e->min_width_px(&v), r.min_w);
    EXPECT_EQ(e->max_width_px(&v), r.max_w);
    EXPECT_EQ(e->height_px(&v), r.h);
    EXPECT_EQ(e->min_height_px(&v), r.min_h);
    EXPECT_EQ(e->max_height_px(&v), r.max_h);
  }
  // An override answers before the style.
  s->width = len("10px");
  e->size_overrides = new html::size_override_record;
  e->size_overrides->width = 42;
  EXPECT_EQ(e->width_px(&v), 42);
  EXPECT_EQ(e->height_px(&v), 12) << "no height override: the style";
}

TEST_F(BoxMetricsTest, ScrollbarsOfTheRecord) {
  EXPECT_FALSE(e->has_horizontal_scrollbar(&v));
  EXPECT_FALSE(e->has_vertical_scrollbar(&v));
  tool::handle<html::element> loose = dom.el("loose");
  loose->ldata = nullptr;
  EXPECT_FALSE(loose->has_horizontal_scrollbar(&v)) << "no layout record";
}

// Every layout child down a long chain gets its layout (the walk keeps its
// own stack; the layout creation of a block still makes its children's
// layouts as it goes, which bounds the depth a test may use here); a
// frozen element makes none.
TEST_F(BoxMetricsTest, DeepLayoutsAndFrozenElements) {
  html::element* top = dom.el("top");
  html::element* p = top;
  for (int i = 0; i < 200; ++i) {
    // The fixture holds every element, so none is freed by its parent.
    html::element* c = dom.el("c");
    p->append_child(c, nullptr);
    own_style(c).display = 3;
    p = c;
  }
  own_style(top).display = 3;
  EXPECT_FALSE(top->ensure_layout_deep(&v));
  EXPECT_TRUE(p->has_layout()) << "the deepest element";
  html::element* frozen = dom.el("frozen");
  frozen->flags.bits |= html::EF_LAYOUT_FROZEN;
  EXPECT_EQ(frozen->ensure_layout(&v), 0);
  EXPECT_FALSE(frozen->has_layout());
}

}  // namespace

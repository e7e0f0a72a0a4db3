// The scroll context of an element: which bars an overflow mode and a range
// give, their steps and the client box they leave, the elastic clamp, the
// sides of an rtl element and bars that attached themselves from outside.
#include "engine/html/layout/html_scroll_ctx.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using namespace html;

// Windows show scrollbars, 10 pixels thick here.
struct bar_view : dravin_test::pixel_view {
  bool shows_scrollbars() override { return true; }
  int scrollbar_thickness(bool) override { return 10; }
};

// A bar of a control of its own that follows the element's positions.
class standalone_bar : public scrollbar {
 public:
  standalone_bar() : scrollbar(true) {}
  bool is_external() const override { return true; }
  bool set_position(view* v, int pos, bool unclamped) override {
    positions.push_back(pos);
    return true;
  }
  void draw(view*, gool::graphics*, element*, const rect&, const rect&) override { ++draws; }
  std::vector<int> positions;
  int draws = 0;
};

class ScrollContext : public ::testing::Test {
 protected:
  void SetUp() override {
    e = dom.el("e");
    dravin_test::own_style(e).display = 3;
    e->ensure_layout(v);
    e->ldata->dim = {100, 100};
  }
  scroll_ctx& sc() { return e->ldata->kept_sb(); }
  gool::geom::rect_t<int> client() { return sc().client_box(v, e, gool::geom::rect_t<int>(e->ldata->dim), false); }
  dravin_test::dom_fixture dom;
  tool::handle<bar_view> v = new bar_view;
  element* e = nullptr;
};

TEST_F(ScrollContext, ModesAndRangesGiveBarsStepsAndClientBoxes) {
  struct row {
    const char* why;
    bool vertical;
    int mode, min, max, page;
    bool bar, overlay;
    int step, page_kept;
    gool::geom::size_t<int> client;
  } rows[] = {
      {"auto, page equal to max - min: no bar", true, BAR_AUTO, 0, 100, 100, false, false, 0, 0, {100, 100}},
      {"scroll, same values: a bar anyway", true, BAR_ALWAYS, 0, 100, 100, true, false, 10, 100, {90, 100}},
      {"auto, content four pages long", true, BAR_AUTO, 0, 400, 100, true, false, 10, 100, {90, 100}},
      {"a twelfth of a long page", true, BAR_AUTO, 0, 3000, 600, true, false, 50, 600, {90, 100}},
      {"a vertical page is cut to max", true, BAR_ALWAYS, 0, 50, 80, true, false, 10, 50, {90, 100}},
      {"a horizontal one is not", false, BAR_ALWAYS, 0, 50, 80, true, false, 10, 80, {100, 90}},
      {"a page below 10 is the step", false, BAR_ALWAYS, 0, 50, 6, true, false, 6, 6, {100, 90}},
      {"an indicator takes no room", true, BAR_INDICATOR, 0, 400, 100, true, true, 10, 100, {100, 100}},
      {"no mode: no bar", true, BAR_NONE, 0, 400, 100, false, false, 0, 0, {100, 100}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    sc().remove_v_bar(v, e);
    sc().remove_h_bar(v, e);
    if (r.vertical)
      sc().update_v_bar(v, e, r.min, r.max, r.page, r.mode);
    else
      sc().update_h_bar(v, e, r.min, r.max, r.page, r.mode);
    scrollbar* bar = r.vertical ? sc().own_vsb() : sc().own_hsb();
    ASSERT_EQ(bar != nullptr, r.bar);
    if (bar) {
      EXPECT_EQ(bar->is_overlay(), r.overlay);
      EXPECT_EQ(bar->step, r.step);
      EXPECT_EQ(bar->page, r.page_kept);
      EXPECT_EQ(bar->vertical, r.vertical);
      EXPECT_EQ(bar->max, r.max - 1);  // positions counted inclusively
    }
    EXPECT_EQ(client().size(), r.client);
  }
}

// An update that finds no need for a bar removes it and puts the axis back
// at the range's start; the last bar gone takes the internals with it.
TEST_F(ScrollContext, AnUnneededAutoBarIsRemoved) {
  EXPECT_TRUE(sc().update_v_bar(v, e, 0, 400, 100, BAR_AUTO));
  EXPECT_FALSE(sc().update_v_bar(v, e, 0, 400, 100, BAR_AUTO));  // kept
  sc().y = sc().requested_y = 40;
  EXPECT_TRUE(sc().update_v_bar(v, e, 0, 80, 100, BAR_AUTO));
  EXPECT_EQ(sc().vsb(), nullptr);
  EXPECT_EQ(sc().internals.ptr(), nullptr);
  EXPECT_EQ(sc().y, 0);
  EXPECT_FALSE(sc().remove_v_bar(v, e));
  // Mode 4 reads the element's own overflow of the axis ("scroll").
  dravin_test::own_style(e).overflow_y = 2;
  EXPECT_TRUE(sc().update_v_bar(v, e, 0, 80, 100, BAR_FROM_STYLE));
  EXPECT_NE(sc().own_vsb(), nullptr);
}

TEST(ElasticClamp, OvershootIsSmoothAndBounded) {
  struct row {
    int v, lo, hi, page, expect;
  } rows[] = {
      {-100, 0, 1999, 400, -int(std::trunc(std::atan(1.0) / M_PI * 100 + 0.5))},  // about 25 past the start
      {-1000000, 0, 1999, 400, -50},                                              // never more than page / 8
      {1599 + 100, 0, 1999, 400, 1599 + int(std::trunc(std::atan(1.0) / M_PI * 100 + 0.5))},
      {700, 0, 1999, 400, 700},
      {-50, 0, 300, 400, 0},  // content shorter than the page
      {900, 0, 300, 400, 0},
      {-5, 0, 99, 7, 0},  // a page below 8 pixels has no overshoot
      {200, 0, 99, 7, 93},
  };
  for (const row& r : rows) EXPECT_EQ(elastic_position(r.v, r.lo, r.hi, r.page), r.expect) << r.v << " " << r.page;
}

TEST_F(ScrollContext, ScrollingKeepsTheRequestAndClampsTheEffectivePosition) {
  e->ldata->dim = {100, 400};
  e->ldata->extent.y = 2000;
  sc().set_scroll_y(v, e, -100, true);
  EXPECT_EQ(sc().requested_y, -100);
  EXPECT_EQ(sc().y, -25);
  sc().set_scroll_y(v, e, -100, false);
  EXPECT_EQ(sc().y, 0);
  sc().set_scroll_y(v, e, 5000, false);
  EXPECT_EQ(sc().y, 2000 - 400);  // the last position: max + 1 - page
  EXPECT_EQ(sc().scroll_position(e).y, 1600);
}

TEST_F(ScrollContext, RtlPutsTheVerticalBarOnTheLeft) {
  sc().update_v_bar(v, e, 0, 400, 100, BAR_ALWAYS);
  sc().update_h_bar(v, e, 0, 400, 100, BAR_ALWAYS);
  const gool::geom::rect_t<int> area(e->ldata->dim);
  sc().place_bars(v, e, area, true);
  EXPECT_EQ(sc().own_vsb()->get_box(), gool::geom::rect_t<int>(0, 0, 10, 90));
  EXPECT_EQ(sc().own_hsb()->get_box(), gool::geom::rect_t<int>(10, 90, 100, 100));
  EXPECT_EQ(sc().client_box(v, e, area, true), gool::geom::rect_t<int>(10, 0, 100, 90));
  sc().place_bars(v, e, area, false);
  EXPECT_EQ(sc().own_vsb()->get_box(), gool::geom::rect_t<int>(90, 0, 100, 90));
  EXPECT_EQ(sc().own_hsb()->get_box(), gool::geom::rect_t<int>(0, 90, 90, 100));
}

TEST_F(ScrollContext, AStandAloneBarGetsPositionsOnly) {
  e->ldata->dim = {100, 100};
  e->ldata->extent.y = 400;
  tool::handle<standalone_bar> ext = new standalone_bar;
  ext->set_box(gool::geom::rect_t<int>(500, 500, 510, 600));
  sc().set_v_bar(ext);
  EXPECT_EQ(sc().own_vsb(), nullptr);
  EXPECT_EQ(sc().evsb(), ext.ptr());
  sc().set_scroll_y(v, e, 30, false);
  EXPECT_EQ(ext->positions, std::vector<int>({30}));
  sc().place_bars(v, e, gool::geom::rect_t<int>(e->ldata->dim), false);
  EXPECT_EQ(ext->get_box(), gool::geom::rect_t<int>(500, 500, 510, 600));  // not placed
  EXPECT_EQ(sc().client_box(v, e, gool::geom::rect_t<int>(e->ldata->dim), false).size(),
            gool::geom::size_t<int>(100, 100));
  EXPECT_EQ(sc().scroll_position(e).y, 30);  // the stored position
}

}  // namespace

// Scrollbars kept in step with the content: the modes the overflow asks
// for, the client box they leave, the second pass a narrower client box
// calls for, and the behaviors' notice.
#include <gtest/gtest.h>

#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/layout_stand_in.h"
#include "tests/support/pixel_view.h"

namespace {

// Windows show scrollbars, 10 pixels thick here.
struct scrolling_view : dravin_test::pixel_view {
  bool shows_scrollbars() override { return shows; }
  int scrollbar_thickness(bool) override { return 10; }
  bool shows = true;
};

// Content that wraps in its client width but never below `min_w`: `area`
// square pixels, as tall as the area over the width it is laid out in.
class wrapping_content : public html::element {
 public:
  wrapping_content(int min_w, int area) : html::element(html::tag_id(html::tag::T_DIV)), min_w(min_w), area(area) {}
  // Keeps its own class: laid out as it is, with a record of its own.
  void create_layout(html::view*) override {
    if (ldata.ptr() == html::element::null_layout_data()) ldata = new html::layout_data;
  }
  int layout_width(html::view* v, int w) override {
    ldata->dim.x = w;
    const int lw = tool::max(client_rect(v).width(), min_w);
    client_widths.push_back(client_rect(v).width());
    ldata->dim_min.x = min_w;
    ldata->extent.x = lw;
    ldata->dim_min.y = (area + lw - 1) / lw;
    return ldata->dim_min.y.val();
  }
  int min_w, area;
  std::vector<int> client_widths;
};

struct counting_behavior : html::ctl {
  bool on_scrollbars_changed(html::view&, html::element*) override {
    ++notices;
    return true;
  }
  int notices = 0;
};

struct scrollbar_case {
  const char* why;
  int overflow;     // both axes
  int min_w, area;  // the content in a 100 x 100 box
  bool shows;
  bool hsb_room, vsb_room;
  int layouts;  // content laid out again how many times
  gool::geom::size_t<int> client;
};

class Scrollbars : public ::testing::TestWithParam<scrollbar_case> {};

TEST_P(Scrollbars, UpdateToTheContent) {
  const scrollbar_case& c = GetParam();
  dravin_test::dom_fixture dom;
  scrolling_view v;
  v.shows = c.shows;
  auto* e = dom.keep("e", new wrapping_content(c.min_w, c.area));
  html::style& s = dravin_test::own_style(e);
  s.display = 3;
  s.overflow_x = c.overflow;
  s.overflow_y = c.overflow;
  e->ensure_layout(&v);
  e->ldata->dim = {100, 100};
  e->layout_width(&v, 100);
  e->client_widths.clear();
  e->update_scrollbars(&v);
  const html::scrollbar* h = e->ldata->sb().hsb();
  const html::scrollbar* vs = e->ldata->sb().vsb();
  EXPECT_EQ(h && h->takes_room(), c.hsb_room) << c.why;
  EXPECT_EQ(vs && vs->takes_room(), c.vsb_room) << c.why;
  EXPECT_EQ(int(e->client_widths.size()), c.layouts) << c.why;
  EXPECT_EQ(e->client_rect(&v).size(), c.client) << c.why;
}

const scrollbar_case cases[] = {
    // The content is laid out again only when a bar came or went on the
    // vertical axis (the client width changed); an unneeded "auto" bar is
    // never made.
    {"auto: the vertical bar narrows the content below its least width, so the second pass adds the horizontal one",
     3,
     95,
     95 * 150,
     true,
     true,
     true,
     1,
     {90, 90}},
    {"auto: tall content that still fits the narrower width needs only the vertical bar",
     3,
     50,
     100 * 150,
     true,
     false,
     true,
     1,
     {90, 100}},
    {"auto: content that fits takes no room", 3, 50, 100 * 50, true, false, false, 0, {100, 100}},
    {"scroll: both bars take room whatever the content", 2, 10, 100, true, true, true, 1, {90, 90}},
    {"hidden with no scrollbar returns at once", 1, 95, 95 * 150, true, false, false, 0, {100, 100}},
    {"a view that shows no scrollbars leaves everything", 3, 95, 95 * 150, false, false, false, 0, {100, 100}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Scrollbars, ::testing::ValuesIn(cases));

TEST(ScrollbarsOfABlock, TheVerticalBarFirstThenTheHorizontalOne) {
  // A 100 x 100 block of overflow auto around tall content: the vertical
  // bar comes first and the block lays its content out again in the
  // narrower client box; only content that cannot be that narrow brings the
  // horizontal bar in the second pass.
  struct row {
    int min_w;
    bool hsb;
    gool::geom::size_t<int> client;
    const char* why;
  };
  const row rows[] = {
      {95, true, {90, 90}, "content at least 95 wide overflows the 90 left beside the vertical bar"},
      {50, false, {90, 100}, "content that wraps into 90 needs the vertical bar only"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dravin_test::dom_fixture dom;
    scrolling_view v;
    html::element* b = dom.el("b");
    html::style& s = dravin_test::own_style(b);
    s.display = 3;
    s.overflow_x = s.overflow_y = 3;
    auto* c = dom.keep("c", new dravin_test::layout_stand_in(r.min_w, r.min_w, 95 * 150));
    b->append_child(c, nullptr);
    dravin_test::own_style(c).display = 3;
    b->ensure_layout(&v);
    b->set_width(&v, 100);
    b->set_height(&v, 100);
    const html::scrollbar* vs = b->ldata->sb().vsb();
    const html::scrollbar* h = b->ldata->sb().hsb();
    EXPECT_TRUE(vs && vs->takes_room());
    EXPECT_EQ(h && h->takes_room(), r.hsb);
    EXPECT_EQ(b->client_rect(&v).size(), r.client);
    EXPECT_EQ(c->widths.back(), tool::max(90, r.min_w));  // laid out again in the client box
  }
}

TEST(ScrollbarsLifecycle, RemovedWhenTheOverflowNoLongerAsksAndBehaviorsHear) {
  dravin_test::dom_fixture dom;
  scrolling_view v;
  auto* e = dom.keep("e", new wrapping_content(50, 100 * 150));
  html::style& s = dravin_test::own_style(e);
  s.display = 3;
  s.overflow_y = 3;
  tool::handle<counting_behavior> b = new counting_behavior;
  e->behaviors = b.ptr();
  e->ensure_layout(&v);
  e->ldata->dim = {100, 100};
  e->layout_width(&v, 100);
  e->update_scrollbars(&v);
  ASSERT_NE(e->ldata->sb().vsb(), nullptr);
  EXPECT_EQ(e->ldata->layout_dim, gool::geom::size_t<int>(90, 100));
  EXPECT_EQ(b->notices, 1);
  s.overflow_y = 0;
  e->update_scrollbars(&v);
  EXPECT_EQ(e->ldata->sb().vsb(), nullptr);
  EXPECT_EQ(e->client_rect(&v).width(), 100);
  EXPECT_EQ(e->client_widths.back(), 100);  // laid out again at the full width
  EXPECT_EQ(b->notices, 2);
  e->behaviors = nullptr;
}

}  // namespace

// The scroll position against the limits of the content, the behaviors'
// offer of the edges passed, and gestures turned into smooth scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/view/html_scroll_animator.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

// An element whose scroll geometry and scrolling axes the test sets.
struct scrolled : html::element {
  scrolled() : html::element(html::tag::T_DIV) {}
  void get_scroll_geometry(html::view*, html::scroll_geometry& out) override { out = g; }
  bool needs_v_scroll(html::view*, const html::scroll_geometry&) override { return vertical; }
  bool needs_h_scroll(html::view*, const html::scroll_geometry&) override { return horizontal; }
  html::scroll_geometry g;
  bool vertical = true, horizontal = false;
};

// Records the flags it is offered; clears `clear` from them and answers
// `take`.
struct edge_watcher : html::ctl {
  edge_watcher(std::vector<int>* log, int clear, bool take) : html::ctl(0), log(log), clear(clear), take(take) {}
  bool on_scroll_overflow(html::element*, int& edges) override {
    log->push_back(edges);
    edges &= ~clear;
    return take;
  }
  bool on_scroll_gesture(html::view&, html::element*, float dx, float dy, int) override {
    log->push_back(int(dx * 1000 + dy));
    return take;
  }
  std::vector<int>* log;
  int clear;
  bool take;
};

// Content 1,000 pixels high (and 400 wide) in a 300 x 300 viewport.
scrolled* content_of_1000(gool::geom::point_t<int> at) {
  scrolled* e = new scrolled;
  e->g.pos = at;
  e->g.client = gool::geom::size_t<int>(300, 300);
  e->g.extent = gool::geom::rect_t<int>(0, 0, 400, 1000);
  return e;
}

TEST(ScrollLimits, EdgesPassedAndTheCorrectedPosition) {
  const struct {
    const char* why;
    int x, y;
    bool vertical, horizontal;
    int edges;
    int to_x, to_y;
  } rows[] = {
      {"the last position", 0, 700, true, false, 0, 0, 700},
      {"one past the last", 0, 701, true, false, html::SCROLL_EDGE_BOTTOM, 0, 700},
      {"above the top", 0, -5, true, false, html::SCROLL_EDGE_TOP, 0, 0},
      {"no vertical scrolling: no vertical flags", 0, 701, false, false, 0, 0, 701},
      {"no vertical scrolling, above the top", 0, -5, false, false, 0, 0, -5},
      {"left and right", -3, 10, true, true, html::SCROLL_EDGE_LEFT, 0, 10},
      {"past the right and the bottom", 101, 800, true, true, html::SCROLL_EDGE_RIGHT | html::SCROLL_EDGE_BOTTOM, 100,
       700},
      {"no horizontal scrolling", 101, 0, true, false, 0, 101, 0},
  };
  for (const auto& r : rows) {
    tool::handle<scrolled> e = content_of_1000({r.x, r.y});
    e->vertical = r.vertical;
    e->horizontal = r.horizontal;
    gool::geom::point_t<int> to(-99, -99);
    EXPECT_EQ(e->check_scroll_limits(nullptr, &to), r.edges) << r.why;
    EXPECT_EQ(to, gool::geom::point_t<int>(r.to_x, r.to_y)) << r.why;
    EXPECT_EQ(e->check_scroll_limits(nullptr, nullptr), r.edges) << r.why << ", no position asked";
  }
}

// The behaviors are offered the flags in list order; one may change them,
// and the first that takes them ends the offer. Nobody is asked when no
// edge was passed.
TEST(ScrollLimits, BehaviorsChangeTheFlags) {
  std::vector<int> log;
  tool::handle<scrolled> e = content_of_1000({-4, 701});
  e->horizontal = true;
  tool::handle<edge_watcher> first = new edge_watcher(&log, html::SCROLL_EDGE_BOTTOM, false);
  tool::handle<edge_watcher> second = new edge_watcher(&log, 0, true);
  tool::handle<edge_watcher> third = new edge_watcher(&log, html::SCROLL_EDGE_LEFT, false);
  first->next = second;
  second->next = third;
  e->behaviors = first;
  EXPECT_EQ(e->check_scroll_limits(nullptr, nullptr), html::SCROLL_EDGE_LEFT);
  EXPECT_EQ(log, (std::vector<int>{html::SCROLL_EDGE_LEFT | html::SCROLL_EDGE_BOTTOM, html::SCROLL_EDGE_LEFT}));
  log.clear();
  e->g.pos = {0, 100};
  EXPECT_EQ(e->check_scroll_limits(nullptr, nullptr), 0);
  EXPECT_TRUE(log.empty());
  e->behaviors = nullptr;
}

struct ScrollGesture : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;
  void SetUp() override {
    v->set_client_size({800, 600});
    doc = dravin_test::parse(
        "<body style='margin:0'><div id=s style='overflow:auto; height:300px; width:200px'>"
        "<div style='height:1000px; width:900px'></div></div></body>");
    v->set_doc(doc);
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
    e = doc->find_by_id(u"s");
  }
  void TearDown() override {
    e->behaviors = nullptr;
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
};

// Both deltas of one gesture, and the next gesture, feed the one animator
// the element has.
TEST_F(ScrollGesture, DeltasFeedOneAnimator) {
  EXPECT_FALSE(e->scroll_by_gesture(v, 0, 0, 0));
  EXPECT_EQ(html::find_scroll_animator(e), nullptr) << "no delta changes nothing";
  EXPECT_FALSE(e->scroll_by_gesture(v, 12, 48, 0));
  html::scroll_animator* a = html::find_scroll_animator(e);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mode_x, html::scroll_animator::INERTIA);
  EXPECT_EQ(a->mode_y, html::scroll_animator::INERTIA);
  const gool::geom::point_t<float> before = a->velocity;
  EXPECT_NE(before.y, 0.0f);
  EXPECT_FALSE(e->scroll_by_gesture(v, 0, 24, 0));
  EXPECT_EQ(html::find_scroll_animator(e), a);
  EXPECT_EQ(a->velocity.x, before.x) << "a zero delta leaves its axis alone";
  EXPECT_FLOAT_EQ(a->velocity.y, before.y + 1.0f) << "24 DIPs, as a wheel's delta: a twenty-fourth";
}

TEST_F(ScrollGesture, ABehaviorThatTakesItStopsIt) {
  std::vector<int> log;
  tool::handle<edge_watcher> passing = new edge_watcher(&log, 0, false);
  tool::handle<edge_watcher> taking = new edge_watcher(&log, 0, true);
  passing->next = taking;
  e->behaviors = passing;
  EXPECT_TRUE(e->scroll_by_gesture(v, 2, 30, 0));
  EXPECT_EQ(log, (std::vector<int>{2030, 2030}));
  EXPECT_EQ(html::find_scroll_animator(e), nullptr);
}

}  // namespace

// Hit testing over a block's stacked children (the sorted search against
// the walk over every child) and the flow "null", which keeps its children
// but lays none of them out.
#include <gtest/gtest.h>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/layout/html_block_null.h"
#include "tests/support/flow_fixture.h"
#include "tests/support/relaying_stand_in.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::px;

struct BlockHitTest : dravin_test::flow_fixture, ::testing::Test {
  // A default block of `n` children 20 px high with 10 px margins below
  // each (so a 10 px gap lies under every child).
  html::block* stacked(int n) {
    html::element* p = container(html::flow_default);
    for (int i = 0; i < n; ++i) child(p, "100px", "20px", "c" + std::to_string(i))->c_style->margin[3] = px(10);
    lay_out(p, 200);
    return static_cast<html::block*>(p);
  }
  std::string hit(html::element* p, int x, int y, html::hit_flag f) {
    html::element* e = p->find_element_at(&v, {x, y}, html::HIT_ANY, f);
    return e ? dom.name_of(e) : "-";
  }
};

TEST_F(BlockHitTest, SortedSearchAgreesWithTheWalkOverEveryChild) {
  for (int n : {1, 2, 8, 9, 40}) {
    SCOPED_TRACE(n);
    html::block* p = stacked(n);
    for (int y = -5; y < n * 30 + 5; y += 3) {
      SCOPED_TRACE(y);
      const html::hit_flag f = html::HIT_EXACT;
      html::element* sorted = p->find_child_at_sorted(&v, {50, y}, html::HIT_ANY, f);
      html::element* linear = p->find_child_at(&v, {50, y}, html::HIT_ANY, f);
      EXPECT_EQ(sorted, linear);
      // Which child a point inside a box hits, by arithmetic.
      const bool in_box = y >= 0 && y % 30 < 20 && y < n * 30;
      EXPECT_EQ(sorted ? dom.name_of(sorted) : "-", in_box ? "c" + std::to_string(y / 30) : "-");
    }
  }
}

// A child that answers itself wherever it is asked: shows which child a
// search that may settle for the nearest one asks.
class answering_child : public dravin_test::layout_stand_in {
 public:
  html::element* find_element_at(html::view*, gool::geom::point_t<int>, html::hit_mode, html::hit_flag) override {
    return this;
  }
};

TEST_F(BlockHitTest, AGapGivesNothingExactlyAndTheNearestChildOtherwise) {
  html::block* p = stacked(12);
  EXPECT_EQ(hit(p, 50, 25, html::HIT_EXACT), "box");  // the gap: the block itself
  EXPECT_EQ(p->find_child_at_sorted(&v, {50, 25}, html::HIT_ANY, html::HIT_EXACT), nullptr);
  EXPECT_EQ(p->find_child_at_sorted(&v, {50, 1000}, html::HIT_ANY, html::HIT_NEAREST), nullptr);

  html::element* q = container(html::flow_default, "q");
  for (int i = 0; i < 3; ++i) {
    stand_in(q, new answering_child, "a" + std::to_string(i));
  }
  lay_out(q, 200);
  auto* b = static_cast<html::block*>(q);
  const int top1 = q->layout_child_at(1)->placed_pos(&v).y;
  // Without exact, the walk asks the child nearest to the point by margin
  // box (the stand-ins stack 20 px high, no wider than their content); the
  // sorted search the child holding the point's y.
  EXPECT_EQ(dom.name_of(b->find_child_at(&v, {top1 / 4, top1 / 4}, html::HIT_ANY, html::HIT_NEAREST)), "a0");
  EXPECT_EQ(dom.name_of(b->find_child_at(&v, {5, top1 + 13}, html::HIT_ANY, html::HIT_NEAREST)), "a1");
  EXPECT_EQ(dom.name_of(b->find_child_at_sorted(&v, {50, top1 + 1}, html::HIT_ANY, html::HIT_NEAREST)), "a1");
  EXPECT_EQ(dom.name_of(b->find_child_at(&v, {50, 100000}, html::HIT_ANY, html::HIT_NEAREST)), "a2");
}

// The sorted search reads the block's live list: a few probes for a long
// list. A child that redoes the block's layout as it answers ends the
// search over the live list: it runs again over a copy of the new list
// (every child visited) and finds the same child. The walk over every child
// does the same.
TEST_F(BlockHitTest, ASearchVisitsAFewChildrenAndALayoutRedoneMeanwhileIsSearchedAgain) {
  struct row {
    int n, trap;  // the child that redoes the layout; -1 none
    bool sorted, copied;
    const char* why;
  } rows[] = {
      {40, -1, true, false, "40 children, sorted: a few probes"},
      {4000, -1, true, false, "4,000 children, sorted: twice the halvings"},
      {40, 7, true, true, "sorted: the child found redoes the layout as it answers"},
      {40, -1, false, false, "the walk over every child"},
      {40, 7, false, true, "the walk: the child found redoes it"},
  };
  int made = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_default, "l" + std::to_string(made++));
    dravin_test::relaying_stand_in* trap = nullptr;
    for (int i = 0; i < r.n; ++i) {
      html::element* c = i == r.trap ? (trap = stand_in(p, new dravin_test::relaying_stand_in, "trap"))
                                     : child(p, "100px", "20px", "c" + std::to_string(i));
      c->c_style->width = px(100);
      c->c_style->height = px(20);
      c->c_style->margin[3] = px(10);
    }
    lay_out(p, 200);
    auto* b = static_cast<html::block*>(p);
    html::element* want = p->layout_child_at(7);
    ASSERT_EQ(want->placed_pos(&v).y, 210);
    if (trap) trap->armed = &v;
    const uint64_t before = v.children_visited;
    html::element* got = r.sorted ? b->find_child_at_sorted(&v, {50, 215}, html::HIT_ANY, html::HIT_EXACT)
                                  : b->find_child_at(&v, {50, 215}, html::HIT_ANY, html::HIT_EXACT);
    const uint64_t visited = v.children_visited - before;
    EXPECT_EQ(got, want);
    if (trap) EXPECT_EQ(trap->relayouts, 1);
    if (r.copied)
      EXPECT_GE(visited, uint64_t(r.n));
    else if (r.sorted)
      EXPECT_LT(visited, 64u);
  }
}

TEST_F(BlockHitTest, HiddenAndPositionedChildrenAreNeverFound) {
  html::element* p = container(html::flow_default);
  for (int i = 0; i < 15; ++i) {
    html::element* c = child(p, "100px", "20px", "c" + std::to_string(i));
    if (i == 11) continue;
    if (i % 3 == 0) c->c_style->visibility = int(html::kw::visibility::hidden);
    if (i % 3 != 0)
      c->c_style->position = int(i % 3 == 1 ? html::kw::position::relative : html::kw::position::absolute);
  }
  lay_out(p, 200);
  auto* b = static_cast<html::block*>(p);
  html::element* only = p->layout_child_at(11);
  const int y = only->placed_pos(&v).y + 5;
  EXPECT_EQ(b->find_child_at_sorted(&v, {50, y}, html::HIT_ANY, html::HIT_EXACT), only);
  EXPECT_EQ(b->find_child_at(&v, {50, y}, html::HIT_ANY, html::HIT_EXACT), only);
  EXPECT_EQ(b->find_child_at_sorted(&v, {50, y - 60}, html::HIT_ANY, html::HIT_EXACT), nullptr);
  EXPECT_EQ(b->find_child_at(&v, {50, y - 60}, html::HIT_ANY, html::HIT_EXACT), nullptr);
}

TEST_F(BlockHitTest, OverlappingChildrenHitTheLaterOneInTheWalk) {
  html::element* p = container(html::flow_default);
  child(p, "100px", "40px", "a");
  child(p, "100px", "40px", "b")->c_style->margin[1] = px(-20);
  lay_out(p, 200);
  EXPECT_EQ(dom.name_of(static_cast<html::block*>(p)->find_child_at(&v, {50, 30}, html::HIT_ANY, html::HIT_EXACT)),
            "b");
}

TEST_F(BlockHitTest, TheNullFlowKeepsItsChildrenUnmeasured) {
  html::element* p = container(html::flow_null);
  html::element* a = child(p, "100px", "40px", "a");
  html::element* b = child(p, "50px", "30px", "b");
  lay_out(p, 300, 80);
  ASSERT_EQ(p->layout_type(), html::flow_null);
  EXPECT_TRUE(p->is_of_type(html::null_layout::class_id()));
  EXPECT_TRUE(p->is_of_type(html::block::class_id()));
  EXPECT_EQ(std::string(p->class_name().start, p->class_name().length), "null_layout");
  EXPECT_EQ(p->layout_child_count(), 2);
  EXPECT_TRUE(a->has_layout());
  EXPECT_TRUE(b->has_layout());
  // Nothing measured or moved the children.
  EXPECT_EQ(a->ldata->dim.x, 0);
  EXPECT_EQ(b->ldata->pos.y, 0);
  EXPECT_EQ(p->set_width(&v, 300), 0);
  EXPECT_EQ(p->ldata->dim.x, 300);
  EXPECT_EQ(p->ldata->dim.y, 80);
  // The measurements of an empty box, every one recorded: a layout the
  // two passes make alone (a child relaid where it stands) is complete.
  EXPECT_EQ(p->ldata->dim_min.x.val(-1), 0);
  EXPECT_EQ(p->ldata->dim_min.y.val(-1), 0);
  EXPECT_EQ(p->ldata->dim_max.x.val(-1), 0);
  EXPECT_EQ(p->ldata->dim_max.y.val(-1), 0);
  EXPECT_EQ(p->ldata->layout_dim, gool::geom::size_t<int>(300, 0));
  EXPECT_EQ(p->set_height(&v, 80), 300);
  const auto kept = p->ldata->layout_dim;
  EXPECT_EQ(kept, gool::geom::size_t<int>(300, 80));
  EXPECT_EQ(p->set_height(&v, 80), 300);
  EXPECT_EQ(p->ldata->layout_dim, kept);
  // Dropped and laid out again by the passes alone, as a block relays a
  // child in place, at the size its last notice told.
  p->ldata->notified_dim = kept;
  p->drop_layout(&v);
  p->ensure_layout(&v);
  p->set_width(&v, 300);
  p->set_height(&v, 80);
  EXPECT_EQ(p->ldata->layout_dim, kept);
  p->ldata->notified_dim = kept;
  EXPECT_TRUE(p->ldata->is_valid());
}

}  // namespace

namespace {

// A child that names where it was asked for a caret position: the
// position's slot is the point's y in the child.
class positioned_answer : public answering_child {
 public:
  html::bookmark position_at(html::view*, gool::geom::point_t<int> at, bool) override {
    return html::bookmark(this, at.y, at.x > 50);
  }
};

TEST_F(BlockHitTest, CaretPositionComesFromTheChildUnderThePoint) {
  html::element* q = container(html::flow_default, "q");
  for (int i = 0; i < 3; ++i) stand_in(q, new positioned_answer, "a" + std::to_string(i));
  lay_out(q, 200);
  const int top1 = q->layout_child_at(1)->placed_pos(&v).y;
  const int top2 = q->layout_child_at(2)->placed_pos(&v).y;
  struct row {
    int x, y;
    const char* child;
    int slot;
    const char* why;
  } rows[] = {
      {10, top1 + 5, "a1", 5, "on the second child, in its coordinates"},
      {60, -7, "a0", -7, "above the first child: the first child's answer"},
      {10, top2 + 500, "a2", 500, "below the last child: the last child's"},
  };
  for (const row& r : rows) {
    const html::bookmark b = q->position_at(&v, {r.x, r.y}, false);
    ASSERT_TRUE(b.node) << r.why;
    EXPECT_EQ(dom.name_of(static_cast<html::element*>(b.node.ptr())), r.child) << r.why;
    EXPECT_EQ(b.pos.val(), r.slot) << r.why;
  }
  // An empty block, of no height, has nothing under any point, which is no
  // fault (nothing is reported): a caret before or after it by the side of
  // its centre.
  dravin_test::report_recorder rec;
  html::element* e = container(html::flow_default, "e");
  lay_out(e, 200);
  EXPECT_FALSE(e->position_at(&v, {40, 5}, false).after);
  EXPECT_TRUE(e->position_at(&v, {150, 5}, false).after);
  EXPECT_EQ(e->position_at(&v, {150, 5}, false).node.ptr(), e);
  EXPECT_EQ(rec.size(), 0u);
}

}  // namespace

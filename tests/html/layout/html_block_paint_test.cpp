// Drawing a block's children into a clip: the linear test of every child
// below 9 children, the search from the first child reaching the clip and
// the stop at the first child below it from 9 on. Children are blocks 100 x
// 20 stacked from y 0, each filled with the colour whose red channel is
// its number, drawn into a recording graphics whose clip is y 50..90
// (children 2, 3 and 4 meet it). Then the rectangle a block's content is
// drawn in and the caret of an element selected as a unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_transform_steps.h"
#include "tests/support/flow_fixture.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/relaying_stand_in.h"
#include "tests/support/scaling_step.h"

namespace block_paint_test {

struct BlockPaintTest : dravin_test::flow_fixture, ::testing::Test {
  std::vector<html::element*> kids;
  html::element* stacked(int n, const std::string& name) {
    kids.clear();
    html::element* p = container(html::flow_default, name);
    for (int i = 0; i < n; ++i) {
      html::element* c = child(p, "100px", "20px", name + std::to_string(i));
      c->c_style->background_color = gool::color_v(gool::argb(uint8_t(i + 1), 0, 0, 255));
      kids.push_back(c);
    }
    lay_out(p, 200);
    return p;
  }
  // The numbers of the children drawn, in order.
  std::vector<int> drawn(html::element* p) {
    dravin_test::recording_graphics g;
    {
      const gool::graphics::layer_guard clip(&g, gool::recti(0, 50, 200, 90));
      p->draw_content(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
    }
    std::vector<int> out;
    for (const std::string& l : g.calls("fill_rect")) out.push_back(std::stoi(l.substr(10)) - 1);
    return out;
  }
};

TEST_F(BlockPaintTest, FewChildrenAreAllTestedAndManyAreSearched) {
  struct row {
    int n;
    std::vector<int> expected;
    const char* why;
  } rows[] = {
      {8, {2, 3, 4, 7}, "8 children: every one is tested, so the last one moved back up is drawn"},
      {9, {2, 3, 4}, "9 children: the walk ends at the first child below the clip"},
      {40, {2, 3, 4}, "40 children: the same three"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = stacked(r.n, "p" + std::to_string(r.n));
    ASSERT_EQ(kids[4]->placed_pos(&v), gool::pointi(0, 80));
    // Child 7 moved by hand to y 60, back inside the clip: only a walk
    // over every child meets it.
    kids[7]->ldata->pos.y = 60;
    EXPECT_EQ(drawn(p), r.expected);
  }
}

// The search and the walk read the block's live list and hold only the
// children drawn: a long list costs a few probes and the children in the
// clip. A child that redoes the block's layout when the search or the walk
// reads its box ends the walk over the live list: it starts again over a
// copy of the new list (every child visited) and draws the same children.
TEST_F(BlockPaintTest, ALongListVisitsWhatShowsAndALayoutRedoneMeanwhileIsWalkedAgain) {
  struct row {
    int n, trap;  // the child that redoes the layout; -1 none
    bool copied;
    const char* why;
  } rows[] = {
      {40, -1, false, "40 children: a few probes and the four walked"},
      {4000, -1, false, "4,000 children: twice the halvings, and the same four"},
      {40, 19, true, "the first probe redoes the layout: walked again over a copy"},
      {40, 3, true, "a child drawn redoes it when the walk reads it: the same"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    kids.clear();
    html::element* p = container(html::flow_default, "l" + std::to_string(r.n) + "_" + std::to_string(r.trap));
    dravin_test::relaying_stand_in* trap = nullptr;
    for (int i = 0; i < r.n; ++i) {
      html::element* c = i == r.trap ? (trap = stand_in(p, new dravin_test::relaying_stand_in, "trap"))
                                     : child(p, "100px", "20px", "c" + std::to_string(i));
      c->c_style->width = dravin_test::px(100);
      c->c_style->height = dravin_test::px(20);
      c->c_style->background_color = gool::color_v(gool::argb(uint8_t(i % 250 + 1), 0, 0, 255));
      kids.push_back(c);
    }
    lay_out(p, 200);
    ASSERT_EQ(kids[4]->placed_pos(&v), gool::pointi(0, 80));
    if (trap) trap->armed = &v;
    const uint64_t before = v.children_visited;
    EXPECT_EQ(drawn(p), (std::vector<int>{2, 3, 4}));
    const uint64_t visited = v.children_visited - before;
    if (trap) EXPECT_EQ(trap->relayouts, 1);
    if (r.copied)
      EXPECT_GE(visited, uint64_t(r.n));
    else
      EXPECT_LT(visited, 64u);
  }
}

TEST_F(BlockPaintTest, ATransformedChildIsAlwaysDrawn) {
  html::element* p = stacked(12, "t");
  // Child 5 (y 100, below the clip) has a transform: its place is not
  // tested, so it is drawn; child 6 ends the walk. Child 0, above the
  // search's start, is never visited even with a transform.
  for (int i : {0, 5}) {
    tool::handle<html::transforms> t = new html::transforms;
    t->items.push(new dravin_test::scaling(1));
    kids[i]->c_style->transforms = t;
  }
  EXPECT_EQ(drawn(p), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(BlockPaintTest, WithoutAClipEveryChildIsDrawn) {
  html::element* p = stacked(12, "n");
  dravin_test::recording_graphics g;
  p->draw_content(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
  EXPECT_EQ(g.calls("fill_rect").size(), 12u);
}

// The content clip along each axis: the client rectangle (or the box the
// clip-box names) where the overflow clips, else the border box widened by
// the window's width to the sides and ten window heights up and down.
TEST_F(BlockPaintTest, ContentClipRectanglesFollowOverflowAndClipBox) {
  html::element* p = container(html::flow_default, "clips");
  html::element* c = child(p, "100px", "20px", "clipped");
  for (int side = 0; side < 4; ++side) c->c_style->padding[side] = dravin_test::px(5);
  lay_out(p, 200);
  const gool::sizei w = v.get_client_size();
  ASSERT_GT(w.x, 0);
  ASSERT_GT(w.y, 0);
  const gool::recti border = c->box_pos_in(&v, html::SPACE_OWN), client = c->client_rect(&v);
  ASSERT_EQ(border.width(), 110);  // 100 and the paddings
  const gool::recti wide(border.p1.x - w.x, border.p1.y - 10 * w.y, border.p2.x + w.x, border.p2.y + 10 * w.y);
  struct row {
    int overflow_x, overflow_y, clip_box;
    gool::recti want;
    const char* why;
  } rows[] = {
      {0, 0, 0, wide, "visible both ways: far beyond the box"},
      {-1, -1, 0, wide, "\"none\" clips nothing either"},
      {1, 0, 0, gool::recti(client.p1.x, wide.p1.y, client.p2.x, wide.p2.y), "hidden across: the client rectangle"},
      {0, 3, 0, gool::recti(wide.p1.x, client.p1.y, wide.p2.x, client.p2.y), "auto down: the client rectangle"},
      {1, 1, 3, border, "clipped both ways by the border box"},
      {2, 2, 1, c->origin_in(&v, html::SPACE_OWN), "scrolled both ways, clipped by the content box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    c->c_style->overflow_x = r.overflow_x;
    c->c_style->overflow_y = r.overflow_y;
    c->c_style->clip_box = r.clip_box;
    EXPECT_EQ(c->content_clip_rect(&v), r.want);
    // In the parent's coordinates it moves by the child's place there.
    const gool::pointi at = c->origin_in(&v, html::SPACE_VIEW).p1 - p->origin_in(&v, html::SPACE_VIEW).p1;
    EXPECT_EQ(c->content_clip_rect_in(&v, p, html::SPACE_OWN), r.want + at);
  }
}

// A block whose overflow clips keeps its children inside its content clip
// rectangle: a clip layer over it inside the border-box clip of the content
// phase, where it is narrower than that; an empty one shows nothing. The
// block, in a container 200 wide, has two children 100 x 20.
TEST_F(BlockPaintTest, AClippingBlockKeepsItsChildrenInsideItsContentClip) {
  struct row {
    int overflow, border, clip_box;
    bool client_layer;
    const char* why;
  } rows[] = {
      {0, 5, 0, false, "visible: no clip at all"},
      {1, 5, 0, true, "hidden with borders: the client rectangle inside the border box"},
      {1, 0, 0, false, "hidden without borders or paddings: the border box clips already"},
      {2, 5, 3, false, "scrolled, clipped by the border box: nothing more"},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* o = container(html::flow_default, "k" + std::to_string(n++));
    html::element* p = child(o, "", "", "k" + std::to_string(n) + "p");
    for (int side = 0; side < 4; ++side) {
      p->c_style->border_style[side] = 1;
      p->c_style->border_width[side] = dravin_test::px(r.border);
    }
    for (int i = 0; i < 2; ++i) child(p, "100px", "20px", "k" + std::to_string(n) + "c" + std::to_string(i));
    lay_out(o, 200);
    p->c_style->overflow_x = r.overflow;
    p->c_style->overflow_y = r.overflow;
    p->c_style->clip_box = r.clip_box;
    const gool::recti border = p->box_pos_in(&v, html::SPACE_OWN), client = p->client_rect(&v);
    dravin_test::recording_graphics g;
    p->draw(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
    std::vector<std::string> want;
    if (r.overflow) want.push_back("push_layer " + dravin_test::recording_graphics::rect_text(border));
    if (r.client_layer) want.push_back("push_layer " + dravin_test::recording_graphics::rect_text(client));
    EXPECT_EQ(g.calls("push_layer"), want);
    EXPECT_EQ(g.layer_depth(), 0);
    if (r.border) EXPECT_NE(border, client);
  }
  // An empty content clip: a clipping block without a client area.
  html::element* p = container(html::flow_default, "empty");
  child(p, "100px", "20px", "hidden");
  lay_out(p, 200, 0);
  p->c_style->overflow_y = 1;
  ASSERT_TRUE(p->content_clip_rect(&v).empty());
  dravin_test::recording_graphics g;
  p->draw_content(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
  EXPECT_TRUE(g.log_lines.empty());
}

// A selection whose kind is one element, recording the squares it is
// asked to draw.
class element_selection : public html::selection_ctx {
 public:
  int update_kind(html::view*) override { return html::SELECTION_ELEMENT; }
  bool draw_caret_square(html::view*, gool::graphics*, const gool::recti& r) override {
    squares.push_back(r);
    return true;
  }
  std::vector<gool::recti> squares;
};

TEST_F(BlockPaintTest, ABlockCaretIsASquareOfTheFontSizeAtTheCaretsCorner) {
  html::element* p = container(html::flow_default, "carets");
  html::element* c = child(p, "100px", "40px", "selected");
  c->c_style->font_size = dravin_test::px(12);
  lay_out(p, 200);
  const gool::recti b = c->box_pos_in(&v, html::SPACE_OWN) + gool::pointi(7, 9);
  tool::handle<element_selection> sel = new element_selection;
  dravin_test::recording_graphics g;
  struct row {
    html::bookmark caret;
    std::vector<gool::recti> want;
    const char* why;
  } rows[] = {
      {c->start_position(&v), {gool::recti(b.p1.x, b.p1.y, b.p1.x + 12, b.p1.y + 12)}, "at the start: top-left"},
      {c->end_position(&v), {gool::recti(b.p1.x, b.p2.y - 12, b.p1.x + 12, b.p2.y)}, "at the end: bottom-left"},
      {p->start_position(&v), {}, "a caret at another element draws nothing here"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    sel->squares.clear();
    sel->caret = r.caret;
    c->draw_block_caret(&v, &g, gool::pointi(7, 9), sel.ptr());
    EXPECT_EQ(sel->squares, r.want);
  }
}

}  // namespace block_paint_test

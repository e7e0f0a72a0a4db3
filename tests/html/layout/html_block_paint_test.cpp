// Drawing a block's children into a clip: the linear test of every child
// below 9 children, the search from the first child reaching the clip and
// the stop at the first child below it from 9 on. Children are blocks 100 x
// 20 stacked from y 0, each filled with the colour whose red channel is
// its number, drawn into a recording graphics whose clip is y 50..90
// (children 2, 3 and 4 meet it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_transform_steps.h"
#include "tests/support/flow_fixture.h"
#include "tests/support/recording_graphics.h"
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

}  // namespace block_paint_test

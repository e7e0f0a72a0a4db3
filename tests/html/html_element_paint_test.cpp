// Painting and hit testing over hand-laid boxes, with the floats of the
// formatting context painted right after the owner's background: owner
// (200 wide, at 0,0) holds a block child and two floats, each filled with
// its own colour into a recording graphics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/html_document.h"
#include "engine/html/html_floats_ctx.h"
#include "engine/html/html_layout_data.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::own_style;

struct ElementPaintTest : ::testing::Test {
  dravin_test::floats_fixture f{200};
  tool::handle<html::document> doc = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  dravin_test::recording_graphics gx;
  html::element* block;
  html::element* left;
  html::element* right;
  ElementPaintTest() {
    doc->append_child(f.owner, nullptr);
    paint(f.owner, 1);
    block = f.box(f.owner, "block", 200, 30, 0, {0, 70});
    paint(block, 2);
    left = f.box(f.owner, "left", 50, 40, 5);
    paint(left, 3).float_value = tool::value(1);
    right = f.box(f.owner, "right", 60, 20, 0);
    paint(right, 4).float_value = tool::value(2);
    // The owner's layout children are made anew from its content.
    f.owner->drop_layout(&f.v);
    f.owner->ensure_layout(&f.v);
    f.owner->ldata->dim = {200, 100};
    html::floats_ctx* fc = f.owner->get_floats(&f.v, true);
    fc->place_left(&f.v, 0, left);
    fc->place_right(&f.v, 0, right);
  }
  // A displayed block filled with a colour whose red channel is `red`.
  html::style& paint(html::element* e, int red) {
    html::style& s = own_style(e);
    s.display = 3;
    s.background_color = gool::color_v(gool::argb(uint8_t(red), 0, 0, 255));
    return s;
  }
  std::vector<std::string> fills() const { return gx.calls("fill_rect"); }
};

TEST_F(ElementPaintTest, FloatsPaintRightAfterTheOwnersBackground) {
  f.owner->draw(&f.v, &gx, {10, 10}, 0);
  // The owner's box, then the left float's border box at (5,5) in the
  // owner, the right float against the right edge, then the in-flow block.
  const std::vector<std::string> expected = {
      "fill_rect 1,0,0,255 10,10,210,110",
      "fill_rect 3,0,0,255 15,15,65,55",
      "fill_rect 4,0,0,255 150,10,210,30",
      "fill_rect 2,0,0,255 10,80,210,110",
  };
  EXPECT_EQ(fills(), expected);
}

TEST_F(ElementPaintTest, FloatsThatArePositionedInvisibleOrGoneAreNotPainted) {
  struct row {
    const char* change;
    const char* why;
  };
  const row rows[] = {
      {"positioned", "a positioned float is painted with the stacking layers"},
      {"invisible", "a float of visibility none is not painted"},
      {"detached", "a float that left its document is dropped from the list"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dravin_test::recording_graphics g;
    const std::string change = r.change;
    html::style& s = paint(left, 3);
    s.float_value = tool::value(1);
    if (change == "positioned") s.position = 2;
    if (change == "invisible") s.visibility = 3;
    if (change == "detached") f.owner->detach_child(left, true, nullptr);
    html::floats_ctx* fc = f.owner->get_floats(&f.v, false);
    fc->draw(&f.v, &g, {0, 0});
    EXPECT_EQ(g.calls("fill_rect"), std::vector<std::string>{"fill_rect 4,0,0,255 140,0,200,20"});
    EXPECT_EQ(fc->left_floats.size(), change == "detached" ? 0 : 1);
  }
}

TEST_F(ElementPaintTest, HitTestingFindsFloatsAndChildren) {
  struct row {
    gool::geom::point_t<int> at;
    const char* expected;
    const char* why;
  };
  const row rows[] = {
      {{20, 20}, "left", "inside the left float's border box"},
      {{2, 2}, "owner", "in the left float's margin only: the owner"},
      {{150, 10}, "right", "inside the right float"},
      {{100, 80}, "block", "the in-flow child"},
      {{100, 50}, "owner", "between the floats and the child"},
      {{250, 50}, "", "outside every box"},
  };
  for (const row& r : rows) {
    html::element* got = f.owner->find_element_at(&f.v, r.at, 0, 0);
    EXPECT_EQ(got ? f.dom.name_of(got) : std::string(), r.expected) << r.why;
  }
  // The context answers on its own, in the owner's coordinates.
  html::floats_ctx* fc = f.owner->get_floats(&f.v, false);
  EXPECT_EQ(fc->find_element(&f.v, {150, 10}, 0), right);
  EXPECT_EQ(fc->find_element(&f.v, {100, 80}, 0), nullptr);
}

TEST_F(ElementPaintTest, NestedFloatIsPaintedAtItsPlaceInTheOwner) {
  // A float inside the block at (0, 70), placed at 40 in the owner beside
  // the left float, is drawn where it stands in the owner (60, 40), not at
  // its position in its own parent (60, -30).
  html::element* inner = f.box(block, "inner", 20, 10, 0);
  paint(inner, 5).float_value = tool::value(1);
  html::floats_ctx* fc = f.owner->get_floats(&f.v, false);
  fc->place_left(&f.v, 40, inner);
  ASSERT_EQ(inner->ldata->pos, gool::geom::point_t<int>(60, -30));
  dravin_test::recording_graphics g;
  fc->draw(&f.v, &g, {0, 0});
  const std::vector<std::string> expected = {
      "fill_rect 3,0,0,255 5,5,55,45",
      "fill_rect 5,0,0,255 60,40,80,50",
      "fill_rect 4,0,0,255 140,0,200,20",
  };
  EXPECT_EQ(g.calls("fill_rect"), expected);
  EXPECT_EQ(fc->find_element(&f.v, {65, 45}, 0), inner);
}

TEST_F(ElementPaintTest, OutlineSurroundsTheBorderBox) {
  html::style& s = paint(block, 2);
  s.outline_width = dravin_test::len("2px");
  s.outline_color = gool::color_v(gool::argb(9, 0, 0, 255));
  dravin_test::recording_graphics g;
  block->draw_outline(&f.v, &g, {0, 0});
  const std::vector<std::string> expected = {
      "fill_rect 9,0,0,255 -2,-2,202,0",
      "fill_rect 9,0,0,255 -2,30,202,32",
      "fill_rect 9,0,0,255 -2,0,0,30",
      "fill_rect 9,0,0,255 200,0,202,30",
  };
  EXPECT_EQ(g.calls("fill_rect"), expected);
}

} // namespace

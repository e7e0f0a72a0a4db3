// Painting and hit testing over hand-laid boxes, with the floats of the
// formatting context painted right after the owner's background: owner
// (200 wide, at 0,0) holds a block child and two floats, each filled with
// its own colour into a recording graphics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_transform_steps.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/scaling_step.h"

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
    // The boxes are laid out by hand: painting takes them as they are.
    for (html::element* e : {f.owner, block, left, right}) dravin_test::floats_fixture::settle(e);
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

TEST_F(ElementPaintTest, FloatsPaintWithTheOwnersForegroundOverItsContent) {
  f.owner->draw(&f.v, &gx, {10, 10}, html::DRAW_IN_FLOW);
  // The owner's box, the in-flow block, then with the owner's foreground
  // the left float's border box at (5,5) in the owner and the right float
  // against the right edge.
  const std::vector<std::string> expected = {
      "fill_rect 1,0,0,255 10,10,210,110",
      "fill_rect 2,0,0,255 10,80,210,110",
      "fill_rect 3,0,0,255 15,15,65,55",
      "fill_rect 4,0,0,255 150,10,210,30",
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
    if (change == "detached") f.owner->remove_child(left, true, nullptr);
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
    html::element* got = f.owner->find_element_at(&f.v, r.at, html::HIT_ANY, html::HIT_NEAREST);
    EXPECT_EQ(got ? f.dom.name_of(got) : std::string(), r.expected) << r.why;
  }
  // The context answers on its own, in the owner's coordinates.
  html::floats_ctx* fc = f.owner->get_floats(&f.v, false);
  EXPECT_EQ(fc->find_element(&f.v, {150, 10}, html::HIT_ANY), right);
  EXPECT_EQ(fc->find_element(&f.v, {100, 80}, html::HIT_ANY), nullptr);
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
  EXPECT_EQ(fc->find_element(&f.v, {65, 45}, html::HIT_ANY), inner);
}

// The owner draws its floats over its in-flow children, so a point where
// a float lies over a child finds the float: here one inside the block,
// placed at 75 in the owner, over the block's own box at (0, 70).
TEST_F(ElementPaintTest, AFloatOverAnInFlowChildIsHitFirst) {
  html::element* inner = f.box(block, "inner", 20, 10, 0);
  paint(inner, 5).float_value = tool::value(1);
  f.owner->get_floats(&f.v, false)->place_left(&f.v, 75, inner);
  EXPECT_EQ(f.owner->find_element_at(&f.v, {5, 80}, html::HIT_ANY, html::HIT_NEAREST), inner);
  EXPECT_EQ(f.owner->find_element_at(&f.v, {100, 80}, html::HIT_ANY, html::HIT_NEAREST), block)
      << "beside the float the child answers";
}

TEST_F(ElementPaintTest, OutlineSurroundsTheBorderBox) {
  html::style& s = paint(block, 2);
  s.outline_style = 1;
  s.outline_width = dravin_test::len("2px");
  s.outline_color = gool::color_v(gool::argb(9, 0, 0, 255));
  dravin_test::recording_graphics g;
  block->draw_outline(&f.v, &g, {0, 0});
  // Left, right, top, bottom, each bar covering its whole side.
  const std::vector<std::string> expected = {
      "fill_rect 9,0,0,255 -2,-2,0,32",
      "fill_rect 9,0,0,255 200,-2,202,32",
      "fill_rect 9,0,0,255 -2,-2,202,0",
      "fill_rect 9,0,0,255 -2,30,202,32",
  };
  EXPECT_EQ(g.calls("fill_rect"), expected);
}

// --- the layer sequence ---------------------------------------------------------------------
// Probes: blocks with a frozen hand-made layout (painting lays them out no
// further) whose border layer marks itself with a 1-pixel fill of red 0xBB
// at the box origin, so the border's place in the sequence shows.
struct probe : html::block {
  probe() : html::block(html::tag::T_DIV) {}
  void draw_border(html::view*, gool::graphics* gx, gool::geom::point_t<int> at) override {
    gx->fill_rect(gool::argb(0xBB, 0, 0, 255), gool::recti(at.x, at.y, at.x + 1, at.y + 1));
  }
};

// A behavior that takes one layer over (and logs that it was asked).
struct layer_taker : html::ctl {
  explicit layer_taker(int which) : which(which) {}
  bool draw_background(html::view*, html::element*, gool::graphics* gx, gool::geom::point_t<int>) override {
    return take(gx, 0);
  }
  bool draw_content(html::view*, html::element*, gool::graphics* gx, gool::geom::point_t<int>) override {
    return take(gx, 1);
  }
  bool draw_foreground(html::view*, html::element*, gool::graphics* gx, gool::geom::point_t<int>) override {
    return take(gx, 2);
  }
  bool take(gool::graphics* gx, int layer) {
    if (layer != which) return false;
    gx->fill_rect(gool::argb(0xEE, 0, 0, 255), gool::recti(0, 0, 1, 1));
    return true;
  }
  int which;
};

struct LayerSequenceTest : ::testing::Test {
  dravin_test::pixel_view v;
  tool::handle<probe> parent = make(1, nullptr);
  tool::handle<probe> child = make(2, parent);
  // The parent 100 x 50 and its layout child 40 x 20 at (10, 10).
  LayerSequenceTest() { lay_out(); }
  void lay_out() {
    dravin_test::floats_fixture::freeze_block(&v, parent, {100, 50});
    dravin_test::floats_fixture::freeze_block(&v, child, {40, 20}, {10, 10});
  }
  // Linked into the parent first: linking resets the style.
  static tool::handle<probe> make(int red, probe* parent) {
    tool::handle<probe> p = new probe();
    if (parent) parent->append_child(p.ptr(), nullptr);
    html::style& s = own_style(p);
    s.display = 3;
    s.background_color = gool::color_v(gool::argb(uint8_t(red), 0, 0, 255));
    return p;
  }
  html::style& style_of(html::element* e) { return *e->c_style; }
  // A displayed block of the fixture's, 50 by 20 pixels, filled with the
  // colour of red channel 5; laid out by its first painting.
  html::element* sized_box(dravin_test::dom_fixture& dom) {
    html::element* e = dom.el("e");
    html::style& s = own_style(e);
    s.display = 3;
    s.width = dravin_test::len("50px");
    s.height = dravin_test::len("20px");
    s.background_color = gool::color_v(gool::argb(5, 0, 0, 255));
    return e;
  }
  // The fills and layers drawn for the parent at (0, 0).
  std::vector<std::string> paint(dravin_test::recording_graphics& g) {
    parent->draw(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
    std::vector<std::string> out;
    for (const std::string& l : g.log_lines)
      if (l.rfind("fill_rect", 0) == 0 || l.rfind("open_layer", 0) == 0 || l == "close_layer" ||
          l.rfind("push_layer", 0) == 0 || l == "pop_layer")
        out.push_back(l);
    return out;
  }
};

const std::string parent_fill = "fill_rect 1,0,0,255 0,0,100,50";
const std::string child_fill = "fill_rect 2,0,0,255 10,10,50,30";
const std::string parent_border = "fill_rect 187,0,0,255 0,0,1,1";
const std::string child_border = "fill_rect 187,0,0,255 10,10,11,11";

TEST_F(LayerSequenceTest, BorderIsDrawnOnceBeforeOrAfterTheContentByOverflow) {
  struct row {
    int overflow_x;
    int overflow_y;
    std::vector<std::string> expected;
    const char* why;
  };
  const std::vector<std::string> before = {parent_fill, parent_border, child_fill, child_border};
  const std::vector<std::string> after = {parent_fill,  "push_layer 0,0,100,50", child_fill, child_border, "pop_layer",
                                          parent_border};
  const row rows[] = {
      {0, 0, before, "visible both ways: the border lies under the content"},
      {1, 0, after, "hidden horizontally: the content is clipped and the border covers its edges"},
      {0, 2, after, "scrolling vertically: the border after the content"},
      {3, 4, after, "clipped both ways: still exactly one border"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    style_of(parent).overflow_x = r.overflow_x;
    style_of(parent).overflow_y = r.overflow_y;
    dravin_test::recording_graphics g;
    EXPECT_EQ(paint(g), r.expected);
  }
}

TEST_F(LayerSequenceTest, OpacityDecidesOnALayerAroundElementAndChildren) {
  struct row {
    int opacity;
    std::vector<std::string> expected;
    const char* why;
  };
  const std::vector<std::string> plain = {parent_fill, parent_border, child_fill, child_border};
  const std::vector<std::string> layered = {
      "open_layer 0,0,100,50 128", parent_fill, parent_border, child_fill, child_border, "close_layer"};
  const row rows[] = {
      {0, {}, "opacity 0 paints nothing"},
      {255, plain, "opaque: no layer"},
      {128, layered, "one layer with the opacity around the element and its children"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    style_of(parent).opacity = r.opacity;
    dravin_test::recording_graphics g;
    EXPECT_EQ(paint(g), r.expected);
    EXPECT_EQ(g.layer_depth(), 0);
  }
}

TEST_F(LayerSequenceTest, ADirtyAreaSkipsChildrenThatCannotShowInIt) {
  // The child's box is 10,10..50,30; an outer shadow 10 pixels to the
  // right, blur 2, spread 1, covers 17..64 horizontally.
  struct row {
    gool::recti clip;
    bool shadow;
    bool drawn;
    const char* why;
  } rows[] = {
      {{60, 0, 100, 50}, false, false, "a child wholly outside the dirty area is not drawn"},
      {{45, 25, 60, 35}, false, true, "a child that meets it is drawn"},
      {{60, 0, 100, 50}, true, true, "a child whose outer shadow reaches into it is drawn"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    if (r.shadow) {
      tool::handle<html::shadow_def> sh = new html::shadow_def;
      sh->kind = 0;
      sh->offset_x = dravin_test::len("10px");
      sh->offset_y = dravin_test::len("0px");
      sh->blur = dravin_test::len("2px");
      sh->spread = dravin_test::len("1px");
      sh->color = gool::color_v(gool::argb(0, 0, 0, 255));
      style_of(child).box_shadow = sh;
      EXPECT_EQ(child->outline_rect(&v), gool::recti(0, -4, 54, 24)) << "its border box and the shadow, 4 pixels out";
    }
    dravin_test::recording_graphics g;
    {
      const gool::graphics::layer_guard dirty(&g, r.clip);
      paint(g);
    }
    const std::vector<std::string> fills = g.calls("fill_rect 2,0,0");
    EXPECT_EQ(fills.size(), r.drawn ? 1u : 0u);
    style_of(child).box_shadow = nullptr;
  }
  // An opacity layer covers what the element may draw: its shadow too.
  style_of(parent).opacity = 128;
  tool::handle<html::shadow_def> sh = new html::shadow_def;
  sh->kind = 0;
  sh->offset_x = dravin_test::len("10px");
  sh->blur = dravin_test::len("2px");
  style_of(parent).box_shadow = sh;
  dravin_test::recording_graphics g;
  EXPECT_EQ(paint(g).front(), "open_layer 0,-3,113,53 128");
}

// An application whose bitmap graphics record what is drawn into them.
struct offscreen_application : dravin_test::test_application {
  tool::handle<gool::graphics> create_bitmap_graphics(gool::bitmap* target, gool::argb clear) override {
    made.push_back(new dravin_test::recording_graphics(this, true));
    return made.back().ptr();
  }
  std::vector<tool::handle<dravin_test::recording_graphics>> made;
};

TEST_F(LayerSequenceTest, AForcedLayerRendersItsContentOnceAndDrawsTheBitmap) {
  tool::handle<offscreen_application> app = new offscreen_application;
  v.set_app(app);
  style_of(parent).layer = 1;
  dravin_test::recording_graphics g1, g2;
  paint(g1);
  // The content (the child) went into the layer's bitmap, at its place in
  // the outline rectangle; the screen got the parent's background and
  // border and the bitmap.
  ASSERT_EQ(app->made.size(), 1u);
  EXPECT_EQ(app->made[0]->calls("fill_rect 2,0,0"), std::vector<std::string>{child_fill});
  EXPECT_TRUE(g1.calls("fill_rect 2,0,0").empty());
  EXPECT_FALSE(g1.calls("draw_image").empty());
  // An unchanged element draws the kept bitmap again.
  paint(g2);
  EXPECT_EQ(app->made.size(), 1u);
  EXPECT_FALSE(g2.calls("draw_image").empty());
  // A new layout renders it again.
  lay_out();
  dravin_test::recording_graphics g3;
  paint(g3);
  EXPECT_EQ(app->made.size(), 2u);
  // Without bitmap graphics the content is drawn directly.
  v.set_app(nullptr);
  lay_out();
  dravin_test::recording_graphics g4;
  paint(g4);
  EXPECT_EQ(g4.calls("fill_rect 2,0,0"), std::vector<std::string>{child_fill});
}

TEST_F(LayerSequenceTest, InvisibleElementsAreNeitherLaidOutNorPainted) {
  struct row {
    const char* change;
    const char* why;
  };
  const row rows[] = {
      {"opacity", "opacity 0"},
      {"hidden", "visibility hidden"},
      {"none", "display none"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dravin_test::dom_fixture dom;
    html::element* e = sized_box(dom);
    html::style& s = style_of(e);
    const std::string change = r.change;
    if (change == "opacity") s.opacity = 0;
    if (change == "hidden") s.visibility = 1;
    if (change == "none") s.display = 0;
    dravin_test::recording_graphics g;
    e->draw(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
    EXPECT_TRUE(g.log_lines.empty());
    EXPECT_FALSE(e->has_layout()) << "nothing was laid out";
  }
}

TEST_F(LayerSequenceTest, ElementWithAnEmptySizeIsLaidOutBeforePainting) {
  dravin_test::dom_fixture dom;
  html::element* e = sized_box(dom);
  dravin_test::recording_graphics g;
  e->draw(&v, &g, {3, 4}, html::DRAW_IN_FLOW);
  ASSERT_TRUE(e->has_layout());
  EXPECT_EQ(e->ldata->dim, gool::geom::size_t<int>(50, 20));
  EXPECT_EQ(g.calls("fill_rect"), std::vector<std::string>{"fill_rect 5,0,0,255 3,4,53,24"});
}

// A fixed height that the laid-out box does not have is reported where it
// is found, and the element is painted as it was laid out.
TEST_F(LayerSequenceTest, AFixedHeightTheBoxDoesNotHaveIsReported) {
  dravin_test::dom_fixture dom;
  html::element* e = sized_box(dom);
  dravin_test::recording_graphics first;
  e->draw(&v, &first, {0, 0}, html::DRAW_IN_FLOW);
  ASSERT_EQ(e->ldata->dim, gool::geom::size_t<int>(50, 20));
  e->set_size_overrides(new html::size_override_record);
  e->size_overrides()->height = 33;
  dravin_test::report_recorder reports;
  dravin_test::recording_graphics g;
  e->draw(&v, &g, {3, 4}, html::DRAW_IN_FLOW);
  ASSERT_TRUE(reports.only("dim.y == airborn->dim.y"));
  EXPECT_EQ(reports.reports()[0].file, "engine/html/paint/html_element_paint");
  EXPECT_EQ(g.calls("fill_rect"), std::vector<std::string>{"fill_rect 5,0,0,255 3,4,53,24"});
}

// A block record that never becomes complete.
struct never_complete : html::block::layout_data {
  bool is_valid() const override { return false; }
};

// A layout that stays incomplete after the entry laid the element out again
// is reported, naming the element, and the element is painted as it is.
TEST_F(LayerSequenceTest, ALayoutThatStaysIncompleteIsReportedAndPainted) {
  dravin_test::dom_fixture dom;
  html::element* e = sized_box(dom);
  e->attributes.set(html::ATTR_ID, tool::ustring(u"box"));
  e->attributes.set(html::ATTR_CLASS, tool::ustring(u"a b"));
  dravin_test::recording_graphics first;
  e->draw(&v, &first, {0, 0}, html::DRAW_IN_FLOW);
  ASSERT_TRUE(e->ldata->is_of_type(html::block::layout_data::class_id()));
  tool::handle<never_complete> record = new never_complete;
  record->dim = e->ldata->dim;
  e->ldata = record;
  dravin_test::report_recorder reports;
  dravin_test::recording_graphics g;
  e->draw(&v, &g, {3, 4}, html::DRAW_IN_FLOW);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.reports()[0].expr, "attempt to draw incomplete element <div[0] #box .a b>");
  EXPECT_EQ(reports.reports()[0].file, "engine/html/paint/html_element_paint");
  EXPECT_EQ(g.calls("fill_rect"), std::vector<std::string>{"fill_rect 5,0,0,255 3,4,53,24"});
}

TEST_F(LayerSequenceTest, TransformsTurnAboutTheOriginAndAScaleByZeroHidesAll) {
  // A scale by 0 is degenerate: neither the element nor its child.
  tool::handle<html::transforms> zero = new html::transforms;
  zero->items.push(new dravin_test::scaling(0));
  style_of(parent).transforms = zero;
  dravin_test::recording_graphics g;
  EXPECT_TRUE(paint(g).empty());
  EXPECT_EQ(g.depth(), 0u);

  struct row {
    const char* origin;
    gool::pointf fixed;
    const char* why;
  };
  const row rows[] = {
      {"", gool::pointf(60, 45), "an undefined origin turns about the centre of the box"},
      {"0px", gool::pointf(10, 20), "origin lengths of 0 turn about the top-left corner"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<html::transforms> turn = new html::transforms;
    turn->items.push(new html::x_rotation(1.5707964f, html::length_v(), html::length_v()));
    style_of(parent).transforms = turn;
    style_of(parent).transform_origin_x = dravin_test::len(r.origin);
    style_of(parent).transform_origin_y = dravin_test::len(r.origin);
    gool::affine_mtx m;
    ASSERT_TRUE(parent->get_transform(&v, m, {10, 20}));
    const gool::pointf p = m.apply(r.fixed);
    EXPECT_NEAR(p.x, r.fixed.x, 1e-3);
    EXPECT_NEAR(p.y, r.fixed.y, 1e-3);
    // A turn by a quarter moves the other corners.
    const gool::pointf q = m.apply(gool::pointf(r.fixed.x + 10, r.fixed.y));
    EXPECT_NEAR(q.x, r.fixed.x, 1e-3);
    EXPECT_NEAR(q.y, r.fixed.y + 10, 1e-3);
    dravin_test::recording_graphics t;
    parent->draw(&v, &t, {10, 20}, html::DRAW_IN_FLOW);
    EXPECT_EQ(t.calls("transform").size(), 1u);
    EXPECT_EQ(t.depth(), 0u) << "the state guard restored the transform";
  }
}

TEST_F(LayerSequenceTest, TransformedChildrenAreHitWherePainted) {
  // The child's box 10,10..50,30 scaled by 2 about its centre (30, 20)
  // covers -10,0..70,40.
  struct row {
    float scale;
    gool::geom::point_t<int> at;
    bool hits_child;
    const char* why;
  } rows[] = {
      {1, {60, 35}, false, "untransformed: outside the child"},
      {2, {60, 35}, true, "scaled: inside the painted child"},
      {2, {30, 20}, true, "the centre stays in place"},
      {0, {30, 20}, false, "a scale by 0 paints nothing and is never hit"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<html::transforms> t = new html::transforms;
    t->items.push(new dravin_test::scaling(r.scale));
    style_of(child).transforms = t;
    EXPECT_EQ(parent->find_element_at(&v, r.at, html::HIT_ANY, html::HIT_NEAREST) == child.ptr(), r.hits_child);
  }
  // The mapping both ways; a scale by 0 maps nothing back.
  gool::geom::point_t<float> none;
  EXPECT_FALSE(child->map_from_parent(&v, gool::geom::point_t<float>(30, 20), none));
  tool::handle<html::transforms> t = new html::transforms;
  t->items.push(new dravin_test::scaling(2));
  style_of(child).transforms = t;
  const gool::geom::point_t<float> out = child->map_to_parent(&v, gool::geom::point_t<float>(50, 30));
  EXPECT_EQ(out, gool::geom::point_t<float>(70, 40));
  gool::geom::point_t<float> back;
  EXPECT_TRUE(child->map_from_parent(&v, out, back));
  EXPECT_EQ(back, gool::geom::point_t<float>(50, 30));
}

TEST_F(LayerSequenceTest, PositionedChildrenPaintOnceThroughTheirStackingContext) {
  struct row {
    int position;
    bool drawn;
    const char* why;
  } rows[] = {
      {3, false, "fixed: its document's item, which this parent has none of"},
      {1, true, "relative: an item of the parent's stacking context, not of its flow"},
      {2, true, "absolute: the same"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    style_of(child).position = r.position;
    style_of(child).refresh_layout();
    // What layout does for a positioned box.
    child->register_positioned(&v);
    dravin_test::recording_graphics g;
    paint(g);
    EXPECT_EQ(g.calls("fill_rect 2,0,0").size(), r.drawn ? 1u : 0u);
  }
}

TEST_F(LayerSequenceTest, PopupsAreLeftToTheirOwnPass) {
  tool::handle<html::document> doc = new html::document(tool::string("file:///p.htm"), html::tag::T_HTML);
  v.root_doc = doc;
  child->state.set_popup(true);
  struct row {
    html::element* root;
    size_t fills;
    const char* why;
  };
  const row rows[] = {
      {doc.ptr(), 0, "met while painting the document: skipped"},
      {child.ptr(), 1, "painted by the popup's own pass"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dravin_test::recording_graphics g;
    g.painted_root = r.root;
    child->draw(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
    EXPECT_EQ(g.calls("fill_rect 2,").size(), r.fills);
  }
  // Its parent draws on without it.
  dravin_test::recording_graphics g;
  g.painted_root = doc.ptr();
  EXPECT_EQ(paint(g), (std::vector<std::string>{parent_fill, parent_border}));
  v.root_doc = nullptr;
}

TEST_F(LayerSequenceTest, BehaviorsTakeSingleLayersOver) {
  struct row {
    int layer;
    std::vector<std::string> expected;
    const char* why;
  };
  const std::string taken = "fill_rect 238,0,0,255 0,0,1,1";
  const row rows[] = {
      {0, {taken, parent_border, child_fill, child_border}, "the background, not the border"},
      {1, {parent_fill, parent_border, taken}, "the content with the children"},
      {2, {parent_fill, parent_border, child_fill, child_border, taken}, "the foreground over the content"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    parent->behaviors = new layer_taker(r.layer);
    dravin_test::recording_graphics g;
    EXPECT_EQ(paint(g), r.expected);
  }
  parent->behaviors = nullptr;
}

TEST_F(LayerSequenceTest, DrawingContextIsSetDuringTheElementAndRestoredAfter) {
  struct watcher : html::ctl {
    bool draw_content(html::view*, html::element* e, gool::graphics* gx, gool::geom::point_t<int>) override {
      seen_element = gx->current_element;
      seen_style = gx->drawn_style;
      seen_thread = html::element::current_drawing();
      return false;
    }
    html::element* seen_element = nullptr;
    const html::style* seen_style = nullptr;
    html::element* seen_thread = nullptr;
  };
  tool::handle<watcher> w = new watcher();
  parent->behaviors = w.ptr();
  dravin_test::recording_graphics g;
  paint(g);
  EXPECT_EQ(w->seen_element, parent.ptr());
  EXPECT_EQ(w->seen_style, parent->c_style.ptr());
  EXPECT_EQ(w->seen_thread, parent.ptr());
  EXPECT_EQ(g.current_element, nullptr);
  EXPECT_EQ(g.drawn_style, nullptr);
  EXPECT_EQ(html::element::current_drawing(), nullptr);
  parent->behaviors = nullptr;
}

}  // namespace

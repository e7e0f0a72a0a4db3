// The smaller drawing passes of an element: the outline pass over a
// subtree, the content phase drawn alone, the default content drawing, the
// ::marker and ::shade boxes of each pass and a style's box layers drawn
// into any rectangle. Elements have a frozen hand-made layout: a parent
// 100 x 50 with a child 40 x 20 at (10, 10) holding a grandchild 10 x 5 at
// (2, 2), each filled with its own colour into a recording graphics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_transform_steps.h"
#include "engine/html/view/html_view.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/scaling_step.h"

namespace drawing_passes_test {

using dravin_test::len;
using dravin_test::own_style;
using dravin_test::recording_graphics;

struct DrawingPassesTest : ::testing::Test {
  dravin_test::pixel_view v;
  tool::handle<html::element> parent = make(1, nullptr);
  tool::handle<html::element> child = make(2, parent);
  tool::handle<html::element> grandchild = make(3, child);

  // Blocks: each record lists the element's layout children.
  DrawingPassesTest() {
    dravin_test::floats_fixture::freeze_block(&v, parent, {100, 50});
    dravin_test::floats_fixture::freeze_block(&v, child, {40, 20}, {10, 10});
    dravin_test::floats_fixture::freeze_block(&v, grandchild, {10, 5}, {2, 2});
  }
  static tool::handle<html::element> make(int red, html::element* parent) {
    tool::handle<html::element> e = new html::element(html::tag::T_DIV);
    if (parent) parent->append_child(e.ptr(), nullptr);
    fresh_style(e, red);
    return e;
  }
  html::style& style_of(html::element* e) { return *e->c_style; }
  // A new used style for the element (a style's layout values are built
  // once, so a test that changes overflow gives the element a new one).
  static html::style& fresh_style(html::element* e, int red) {
    html::style& s = own_style(e);
    s.display = 3;
    s.background_color = gool::color_v(gool::argb(uint8_t(red), 0, 0, 255));
    return s;
  }
  // An outline of 1 pixel in the colour whose red channel is `red`.
  void outline(html::element* e, int red) {
    html::style& s = style_of(e);
    s.outline_style = 1;
    s.outline_width = len("1px");
    s.outline_color = gool::color_v(gool::argb(uint8_t(red), 9, 9, 255));
  }
  // The outline bars drawn, by the red channel of their colour.
  static std::vector<int> outlines(const recording_graphics& g) {
    std::vector<int> out;
    for (const std::string& l : g.calls("fill_rect"))
      if (l.find(",9,9,255 ") != std::string::npos) out.push_back(std::stoi(l.substr(10)));
    return out;
  }
};

TEST_F(DrawingPassesTest, TheOutlinePassDescendsWhereOverflowIsVisible) {
  outline(parent, 21);
  outline(child, 22);
  outline(grandchild, 23);
  struct row {
    int overflow_x;
    std::vector<int> expected;
    const char* why;
  } rows[] = {
      {0, {21, 21, 21, 21, 22, 22, 22, 22, 23, 23, 23, 23}, "visible: the whole subtree's outlines"},
      {1, {21, 21, 21, 21, 22, 22, 22, 22}, "a child with overflow-x hidden: its own outline, not its descendants'"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    fresh_style(child, 2).overflow_x = r.overflow_x;
    outline(child, 22);
    recording_graphics g;
    parent->draw_as_child(&v, &g, {0, 0}, 1, 1, 1);
    EXPECT_EQ(outlines(g), r.expected);
    EXPECT_TRUE(g.calls("fill_rect 1,0,0").empty()) << "the pass draws no backgrounds";
  }
  // The grandchild's outline lies at its place in the parent.
  fresh_style(child, 2);
  outline(child, 22);
  recording_graphics g;
  parent->draw_as_child(&v, &g, {0, 0}, 1, 0, 1);
  EXPECT_EQ(g.calls("fill_rect 23,9,9,255").front(), "fill_rect 23,9,9,255 11,11,12,18");
  EXPECT_TRUE(g.calls("fill_rect 21,").empty()) << "without the outline flag the element's own is left out";
  recording_graphics none;
  parent->draw_as_child(&v, &none, {0, 0}, 0, 1, 1);
  EXPECT_EQ(outlines(none), std::vector<int>({21, 21, 21, 21})) << "without descend only the element";
}

TEST_F(DrawingPassesTest, ADegenerateTransformHidesTheOutlinesOfTheWholeSubtree) {
  outline(child, 22);
  outline(grandchild, 23);
  tool::handle<html::transforms> zero = new html::transforms;
  zero->items.push(new dravin_test::scaling(0));
  style_of(child).transforms = zero;
  recording_graphics g;
  parent->draw_as_child(&v, &g, {0, 0}, 1, 1, 1);
  EXPECT_TRUE(outlines(g).empty());
  EXPECT_EQ(g.depth(), 0u);
  // A transform that can be drawn is applied around the pass and undone.
  tool::handle<html::transforms> half = new html::transforms;
  half->items.push(new dravin_test::scaling(0.5f));
  style_of(child).transforms = half;
  recording_graphics h;
  parent->draw_as_child(&v, &h, {0, 0}, 1, 1, 1);
  EXPECT_EQ(outlines(h).size(), 8u);
  EXPECT_EQ(h.calls("transform").size(), 1u);
  EXPECT_EQ(h.depth(), 0u);
  // Without the transform flag it is not applied.
  recording_graphics n;
  child->draw_as_child(&v, &n, {10, 10}, 1, 1, 0);
  EXPECT_TRUE(n.calls("transform").empty());
}

TEST_F(DrawingPassesTest, TheEffectDrawingIsTheContentPhaseAlone) {
  outline(parent, 21);
  recording_graphics g;
  g.reset_state();
  parent->draw_effect(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
  // No background of its own: the children are drawn in full.
  EXPECT_TRUE(g.calls("fill_rect 1,0,0").empty());
  EXPECT_EQ(g.calls("fill_rect 2,0,0"), std::vector<std::string>{"fill_rect 2,0,0,255 10,10,50,30"});
  EXPECT_EQ(g.calls("fill_rect 3,0,0"), std::vector<std::string>{"fill_rect 3,0,0,255 12,12,22,17"});
  EXPECT_EQ(g.draw_counter, 1) << "its outline is counted";
  EXPECT_EQ(g.drawn_style, nullptr) << "the drawing context is restored";
  // A popup met in its owner's painting is not drawn.
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  v.root_doc = d;
  parent->state.set_popup(true);
  recording_graphics p;
  p.painted_root = d;
  parent->draw_effect(&v, &p, {0, 0}, html::DRAW_IN_FLOW);
  EXPECT_TRUE(p.log_lines.empty());
  parent->state.set_popup(false);
  v.root_doc = nullptr;
}

TEST_F(DrawingPassesTest, TheDefaultContentDrawingClipsOrStaysAway) {
  struct row {
    int overflow;
    const char* radius;
    bool no_content;
    std::string first;
    size_t child_fills;
    const char* why;
  } rows[] = {
      {0, "0px", false, "fill_rect 2,0,0,255 10,10,50,30", 1, "visible overflow: drawn as it is"},
      {1, "0px", false, "push_layer 0,0,100,50", 1, "hidden: clipped to the border box"},
      {1, "6px", false, "open_clip_layer", 1, "hidden with rounded corners: a clip layer on the shape"},
      {0, "0px", true, "", 0, "a behavior showing the content its own way: nothing"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::style& s = fresh_style(parent, 1);
    s.overflow_x = r.overflow;
    s.overflow_y = r.overflow;
    for (int i = 0; i < 8; ++i) s.border_radius[i] = len(r.radius);
    if (r.no_content) parent->flags.layout_bits |= html::LF_NO_CONTENT_DRAWING;
    recording_graphics g;
    parent->draw_default_content(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
    EXPECT_EQ(g.calls("fill_rect 2,0,0").size(), r.child_fills);
    if (!r.first.empty()) {
      ASSERT_FALSE(g.log_lines.empty());
      EXPECT_EQ(g.log_lines.front().substr(0, r.first.size()), r.first);
    } else {
      EXPECT_TRUE(g.log_lines.empty());
    }
    EXPECT_EQ(g.layer_depth(), 0);
    parent->flags.layout_bits &= ~html::LF_NO_CONTENT_DRAWING;
  }
}

// An element without a layout class has no layout to draw its content
// by: it says so, naming itself, and draws none of it, while its own box
// layers are drawn; the same element laid out as a block draws its child.
TEST_F(DrawingPassesTest, AnElementWithoutALayoutClassDrawsNoContent) {
  const dravin_test::dom_fixture names;  // the report names the tag
  tool::handle<html::element> plain = new html::element(html::tag::T_DIV);
  plain->attributes.set(html::ATTR_ID, tool::ustring(u"plain"));
  tool::handle<html::element> inner = make(5, plain);
  fresh_style(plain, 4);
  for (html::element* e : {plain.ptr(), inner.ptr()}) {
    e->flags.bits |= html::EF_LAYOUT_FROZEN;
    e->ldata = new html::layout_data;
    e->ldata->dim = {20, 20};
    dravin_test::floats_fixture::settle(e);
  }
  ASSERT_FALSE(plain->is_of_type(html::block::class_id()));
  {
    dravin_test::report_recorder reports;
    recording_graphics g;
    plain->draw(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.reports()[0].expr, "drawing on unclassified element <div[0] #plain>");
    EXPECT_EQ(g.calls("fill_rect 4,0,0").size(), 1u) << "its background";
    EXPECT_TRUE(g.calls("fill_rect 5,0,0").empty()) << "no content";
  }
  dravin_test::floats_fixture::freeze_block(&v, plain, {20, 20});
  dravin_test::floats_fixture::freeze_block(&v, inner, {10, 10});
  recording_graphics g;
  plain->draw(&v, &g, {0, 0}, html::DRAW_IN_FLOW);
  EXPECT_EQ(g.calls("fill_rect 5,0,0").size(), 1u);
}

// A ::shade box 20 x 10 at (4, 4) in the child, filled with blue.
TEST_F(DrawingPassesTest, ShadeBoxesGoToThePassesOfTheirZIndex) {
  tool::handle<html::element> shade = new html::element(html::tag::T_DIV);
  html::style& ss = dravin_test::filled_box(&v, shade, "20px", "10px", gool::argb(0, 0, 255, 255), {4, 4});
  child->set_generated_content(new html::css_content);
  child->generated_content()->shade = shade;
  const std::string box = "fill_rect 0,0,255,255 4,4,24,14";
  struct row {
    tool::int_v z;
    bool background, foreground, outline;
    const char* why;
  } rows[] = {
      {tool::int_v(), true, false, false, "no z-index: the background passes"},
      {tool::int_v(-1), true, false, false, "a negative z-index: the background passes"},
      {tool::int_v(0), false, true, true, "z-index 0: the foreground and outline passes"},
      {tool::int_v(3), false, true, true, "a positive z-index: the foreground and outline passes"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    ss.z_index = r.z;
    recording_graphics b, f, o;
    child->draw_background(&v, &b, {0, 0});
    child->draw_foreground(&v, &f, {0, 0});
    child->draw_outline(&v, &o, {0, 0});
    EXPECT_EQ(b.calls(box).size(), r.background ? 1u : 0u) << "drawn once with the background";
    EXPECT_EQ(f.calls(box).size(), r.foreground ? 1u : 0u);
    EXPECT_EQ(o.calls(box).size(), r.outline ? 1u : 0u);
  }
  child->set_generated_content(nullptr);
}

struct BoxLayersTest : ::testing::Test {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  html::style& s = own_style(e);
  BoxLayersTest() { s.background_color = gool::color_v(gool::argb(5, 0, 0, 255)); }
  std::vector<std::string> fills(const gool::recti& r, bool margins) {
    recording_graphics g;
    if (margins)
      s.draw_box_in_rect(&v, &g, r, e);
    else
      s.draw_box_layers(&v, &g, r, e);
    return g.calls("fill_rect 5,0,0");
  }
};

TEST_F(BoxLayersTest, MarginsArePercentagesOfTheRectangle) {
  s.margin[0] = len("10%");
  s.margin[2] = len("10%");
  s.margin[1] = len("2px");
  EXPECT_EQ(fills(gool::recti(0, 0, 100, 40), true), std::vector<std::string>{"fill_rect 5,0,0,255 10,2,90,40"})
      << "80 wide";
  EXPECT_EQ(fills(gool::recti(0, 0, 100, 40), false), std::vector<std::string>{"fill_rect 5,0,0,255 0,0,100,40"})
      << "the box layers take the rectangle as it is";
}

TEST_F(BoxLayersTest, TheBackgroundClipChoosesTheArea) {
  for (int i = 0; i < 4; ++i) {
    s.border_width[i] = len("2px");
    s.border_style[i] = 1;
    s.border_color[i] = gool::color_v(gool::argb(7, 7, 7, 255));
    s.padding[i] = len("5px");
  }
  struct row {
    int clip;
    std::string expected;
    const char* why;
  } rows[] = {
      {0, "fill_rect 5,0,0,255 0,0,100,40", "border-box: the whole rectangle"},
      {1, "fill_rect 5,0,0,255 2,2,98,38", "padding-box: less the borders"},
      {3, "fill_rect 5,0,0,255 7,7,93,33", "content-box: less the paddings and the borders"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    s.background.clip = r.clip;
    recording_graphics g;
    s.draw_box_layers(&v, &g, gool::recti(0, 0, 100, 40), e);
    EXPECT_EQ(g.calls("fill_rect 5,0,0"), std::vector<std::string>{r.expected});
    EXPECT_EQ(g.calls("fill_rect 7,7,7").size(), 4u) << "the borders over the whole rectangle";
  }
  // A side whose style is none has no width.
  s.background.clip = 1;
  s.border_style[0] = 0;
  EXPECT_EQ(fills(gool::recti(0, 0, 100, 40), false), std::vector<std::string>{"fill_rect 5,0,0,255 0,2,98,38"});
}

}  // namespace drawing_passes_test

// Outlines: the calls a 100 x 50 box at (10, 10) makes of a recording
// graphics for each outline style, and in pixels through the vector back
// end the rounded ring with its hole and the recoloured hatch frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"
#include "tests/support/border_fixture.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/xgl_surface.h"

namespace outline_paint_test {

using dravin_test::len;
using gool::argb;

const argb blue(0, 0, 200, 255);

// A box without borders spanning (10, 10)-(110, 60) when drawn at (10, 10). The members are
// initialised in the order declared, and e needs dom while s needs v and e, so they can't be
// reordered. s refers to the element's own style: what a test writes to it counts for the next
// draw_outline call.
struct OutlinePaintTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* e = dom.el("box");
  html::style& s = dravin_test::bordered_box(&v, e, 100, 50, {0, 0, 0, 0}, 0, argb(0, 0, 0, 255));

  // An empty width or offset string stands for an undefined length. The colour goes back to blue
  // on every call, so a test that wants another one sets it afterwards.
  void outline(int style, const char* width, const char* offset) {
    s.outline_style = style;
    s.outline_width = len(width);
    s.outline_offset = len(offset);
    s.outline_color = gool::color_v(blue);
  }
  void round(const char* r) {
    for (int i = 0; i < 8; ++i) s.border_radius[i] = len(r);
  }
  // What drawing the outline at (10, 10) asked of the graphics, but the
  // state calls.
  std::vector<std::string> drawn() {
    dravin_test::recording_graphics g;
    e->draw_outline(&v, &g, {10, 10});
    std::vector<std::string> out;
    for (const std::string& l : g.log_lines)
      if (l != "save" && l != "restore") out.push_back(l);
    return out;
  }
};

TEST_F(OutlinePaintTest, FourBarsEachCoverAWholeSide) {
  // The offset 2 moves the inner edge out from the box, 10 - 2 = 8, and the width 3 puts the outer
  // edge at 8 - 3 = 5.
  outline(1, "3px", "2px");
  // inner (8, 8)-(112, 62), outer (5, 5)-(115, 65): left, right, top,
  // bottom, the corners painted by two bars.
  const std::vector<std::string> expected = {
      "fill_rect 0,0,200,255 5,5,8,65",
      "fill_rect 0,0,200,255 112,5,115,65",
      "fill_rect 0,0,200,255 5,5,115,8",
      "fill_rect 0,0,200,255 5,62,115,65",
  };
  EXPECT_EQ(drawn(), expected);
}

TEST_F(OutlinePaintTest, LineStylesChooseBarsOrDashes) {
  // The two numbers that end a dashed line are the dash and the whole period. For a width of 2,
  // dotted gives 2 and 2 + 4 = 6, dashed gives 6 and 6 + 10 = 16.
  struct row {
    int style;
    const char* width;
    std::string first;
    const char* why;
  } rows[] = {
      {2, "2px", "dashed_vline 0,0,200,255 8,8,10,62 2/6", "dotted: dashes of w with gaps of 2w"},
      {3, "2px", "dashed_vline 0,0,200,255 8,8,10,62 6/16", "dashed: dashes of 3w with gaps of 5w"},
      {4, "2px", "fill_rect 0,0,200,255 8,8,10,62", "double draws a solid bar"},
      {5, "2px", "fill_rect 0,0,200,255 8,8,10,62", "groove draws a solid bar"},
      {6, "2px", "fill_rect 0,0,200,255 8,8,10,62", "ridge draws a solid bar"},
      {7, "2px", "fill_rect 0,0,200,255 8,8,10,62", "inset draws a solid bar"},
      {8, "2px", "fill_rect 0,0,200,255 8,8,10,62", "outset draws a solid bar"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    outline(r.style, r.width, "");
    const std::vector<std::string> got = drawn();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], r.first);
    // The fourth bar is a horizontal one, so its line can't equal that of the left bar; the first
    // six characters are enough to tell dashes from a solid fill.
    EXPECT_EQ(got[3].substr(0, 6), r.first.substr(0, 6)) << "all four bars alike";
  }
}

TEST_F(OutlinePaintTest, NothingIsDrawnWithoutWidthColourOrStyle) {
  // The last two rows stand on both sides of the limit: 255 * 1 / 256 is 0 in whole numbers and
  // draws nothing, 255 * 2 / 256 is 1 and draws the four bars.
  struct row {
    int style;
    const char* width;
    argb colour;
    int opacity;
    size_t calls;
    const char* why;
  } rows[] = {
      {0, "3px", blue, 255, 0, "outline-style none"},
      {1, "0px", blue, 255, 0, "a width below one pixel"},
      {1, "3px", argb(0, 0, 200, 0), 255, 0, "a transparent colour"},
      {1, "3px", blue, 1, 0, "an opacity that leaves no alpha (255 * 1 / 256)"},
      {1, "3px", blue, 2, 4, "opacity 2 leaves alpha 1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    outline(r.style, r.width, "");
    // Set after outline(), which has just put blue there.
    s.outline_color = gool::color_v(r.colour);
    s.opacity = r.opacity;
    EXPECT_EQ(drawn().size(), r.calls);
  }
}

TEST_F(OutlinePaintTest, OpacityScalesTheColoursAlpha) {
  // With no offset the inner edge is the box itself and the outer one lies a pixel outside, from
  // (9, 9) to (111, 61), hence a left bar of 9,9,10,61.
  outline(1, "1px", "");
  s.opacity = 128;
  const std::vector<std::string> got = drawn();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "fill_rect 0,0,200,127 9,9,10,61") << "255 * 128 / 256, truncated";
}

TEST_F(OutlinePaintTest, AMissingColourTakesTheTextColour) {
  outline(1, "1px", "");
  s.outline_color = gool::color_v();
  s.color = gool::color_v(argb(7, 8, 9, 255));
  ASSERT_FALSE(drawn().empty());
  EXPECT_EQ(drawn()[0], "fill_rect 7,8,9,255 9,9,10,61");
}

TEST_F(OutlinePaintTest, RoundedCornersMakeOneSolidRingWhateverTheLineStyle) {
  outline(3, "3px", "2px");
  round("4px");
  // Outer radii 4 + (2 + 3) = 9, inner ones 9 - 3 = 6, the inner rounded
  // rectangle cutting the hole.
  const std::vector<std::string> expected = {
      "fill_path 0,0,200,255 eo[RR 5,5 110,60 9,9 9,9 9,9 9,9 RR 8,8 104,54 6,6 6,6 6,6 6,6]"};
  // The rounded rectangles are logged by corner and size, not by two corners as the bars are: 5,5
  // 110,60 is the same outer edge as (5, 5)-(115, 65).
  EXPECT_EQ(drawn(), expected);
}

TEST_F(OutlinePaintTest, APopupInItsOwnersPaintingDrawsNoOutline) {
  outline(1, "2px", "");
  e->state.set_popup(true);
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  v.root_doc = d;
  dravin_test::recording_graphics g;
  g.painted_root = d;
  e->draw_outline(&v, &g, {10, 10});
  EXPECT_TRUE(g.log_lines.empty());
  g.painted_root = e;  // the popup's own pass
  e->draw_outline(&v, &g, {10, 10});
  EXPECT_EQ(g.calls("fill_rect").size(), 4u);
  // The view and the element outlive the local document, so both are put back before its handle
  // goes.
  e->state.set_popup(false);
  v.root_doc = nullptr;
}

TEST_F(OutlinePaintTest, AGlowNeedsBlurAndSpreadOfAtLeastOnePixel) {
  struct row {
    const char* width;
    const char* offset;
    bool drawn;
    const char* why;
  } rows[] = {
      {"2px", "-2px", false, "blur 2 + spread -2 is 0"},
      {"2px", "-1px", true, "blur 2 + spread -1 is 1"},
      {"3px", "", true, "an undefined offset counts 0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // Emptied for every row, since an image left by an earlier one would upset the count below.
    v.shadow_cache().clear();
    outline(9, r.width, r.offset);
    dravin_test::recording_graphics g;
    e->draw_outline(&v, &g, {10, 10});
    EXPECT_EQ(!g.calls("draw_image").empty(), r.drawn);
    EXPECT_EQ(v.shadow_cache().size(), r.drawn ? 1 : 0) << "the image is kept in the view's cache";
  }
}

TEST_F(OutlinePaintTest, AGlowImageIsSmallWhenTheBoxHasRoomForNineParts) {
  outline(9, "4px", "1px");
  v.shadow_cache().clear();
  dravin_test::recording_graphics g;
  e->draw_outline(&v, &g, {10, 10});
  // 3 * 4 / 2 + 1 = 7 on each side and 8 more: 22 x 22 fits in 100 x 50,
  // so the image is made at that size and stretched in nine parts (more
  // than one image call), widened by blur + spread = 5 on every side.
  EXPECT_GT(g.calls("draw_image").size(), 1u);
  ASSERT_EQ(v.shadow_cache().size(), 1);
  // The key the drawing must have used: blur from the outline's width, spread from its offset, and
  // the small image's size, 7 + 8 + 7 = 22 each way, in place of the box's 100 x 50. A differing
  // field would leave the entry unfound.
  html::box_shadow_params k;
  k.blur = 4;
  k.spread = 1;
  k.color = blue;
  k.size = {22, 22};
  tool::handle<gool::shadow_bitmap> found;
  EXPECT_TRUE(v.shadow_cache().find(k, found));
  EXPECT_TRUE(found);
}

TEST_F(OutlinePaintTest, AHugeGlowDrawsNothingAndAllocatesNothing) {
  // The second width fits a 32-bit int, but three times it, as in the margin 3 * blur / 2, does
  // not; such sizes must end in no image as well.
  for (const char* width : {"100000px", "2000000000px"}) {
    SCOPED_TRACE(width);
    v.shadow_cache().clear();
    outline(9, width, "100000px");
    dravin_test::recording_graphics g;
    e->draw_outline(&v, &g, {10, 10});
    EXPECT_TRUE(g.calls("draw_image").empty());
    EXPECT_EQ(v.shadow_cache().size(), 0);
  }
}

// --- pixels ---------------------------------------------------------------------------------

void fill_white(test::xgl_surface& surface, int w, int h) {
  // White has 255 in red and the blue outline 0, so the red channel alone tells untouched pixels
  // from painted ones.
  surface.gfx->fill_rect(argb(255, 255, 255, 255), gool::recti(0, 0, w, h));
}

TEST_F(OutlinePaintTest, ARoundedRingLeavesItsHoleAndItsCornersEmpty) {
  // The ring lies between (6, 6) and the box's edge at (10, 10), so 7 falls within its top and
  // left bands. Both corner arcs are centred on (20, 20): pixel (6, 6) is about 19 away, beyond
  // the outer radius 14, and (15, 15) about 6, within the inner radius 10.
  outline(1, "4px", "0px");
  round("10px");
  test::xgl_surface surface(130, 80);
  fill_white(surface, 130, 80);
  e->draw_outline(&v, surface.gfx, {10, 10});
  // Inside the box the ring leaves the white; along the sides it is blue;
  // at the outer corner itself the rounding keeps it white.
  EXPECT_EQ(surface.pixel(60, 35).r, 255) << "the hole";
  EXPECT_EQ(surface.pixel(60, 7).b, 200) << "the top of the ring";
  EXPECT_EQ(surface.pixel(60, 7).r, 0);
  EXPECT_EQ(surface.pixel(7, 35).r, 0) << "the left of the ring";
  EXPECT_EQ(surface.pixel(6, 6).r, 255) << "the outer corner is cut by the radius 14";
  EXPECT_EQ(surface.pixel(15, 15).r, 255) << "inside the inner corner";
}

TEST_F(OutlinePaintTest, HatchesFillTheFrameWithTheTintedPattern) {
  for (int style : {10, 11}) {
    SCOPED_TRACE(style);
    outline(style, "8px", "0px");
    s.outline_color = gool::color_v(argb(200, 0, 0, 255));
    test::xgl_surface surface(130, 80);
    fill_white(surface, 130, 80);
    e->draw_outline(&v, surface.gfx, {10, 10});
    surface.write_png(style == 10 ? "outline_nwse_hatch" : "outline_nesw_hatch");
    int tinted = 0, white = 0, other = 0;
    // The top bar: 8 wide around the box at (10, 10), the frame's outer edge runs from (2, 2) to
    // (118, 68).
    for (int y = 2; y < 10; ++y)
      for (int x = 2; x < 118; ++x) {
        // Green and blue are equal in both the outline's red and the white, so a blend of the two
        // at any strength keeps them equal and below red.
        const argb p = surface.pixel(x, y);
        if (p.r == 255 && p.g == 255 && p.b == 255)
          ++white;
        else if (p.g < 255 && p.b < 255 && p.r > p.g && p.g == p.b)
          ++tinted;
        else
          ++other;
      }
    EXPECT_GT(tinted, 100) << "the pattern is drawn in the outline's red";
    EXPECT_GT(white, 50) << "and it is a pattern, not a solid bar";
    EXPECT_EQ(other, 0);
    for (int x = 20; x < 100; x += 7) EXPECT_EQ(surface.pixel(x, 30).g, 255) << "the frame's hole stays white";
  }
}

}  // namespace outline_paint_test

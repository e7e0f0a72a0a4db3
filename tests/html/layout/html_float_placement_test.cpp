// Where floats land in parsed pages laid out by the view: below the block
// before them and its bottom margin, the boxes that clear them, and the
// widths floats shrink to. The oracle is the arithmetic of the CSS
// float rules over each page's numbers, written out per row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/painted_body.h"

namespace {

using rect = gool::geom::rect_t<int>;

struct PlacedFloats : ::testing::Test, dravin_test::painted_body {
  void TearDown() override { unload(); }
  int border_width(const char* id) {
    const rect r = box(id);
    return r.p2.x - r.p1.x;
  }
};

// A float between blocks stands where the next block's top would: below
// the block before it and that block's bottom margin, the margin of its
// last child that passes out through its bottom included, and the
// fractions of both summed before the one rounding (the page's font is
// 10 px, so 2.04em is 20.4 px).
TEST_F(PlacedFloats, BelowTheBlockBeforeAndItsMargin) {
  const char* fl = "<div id=f style='float:left; width:10px; height:10px'></div>";
  struct row {
    const char* before;
    const char* want;  // the float's corner
    const char* why;
  } rows[] = {
      {"<div style='height:20px; margin-bottom:10px'></div>", "0,30", "whole pixels: 20 + 10"},
      {"<div style='height:2.04em; margin-bottom:1.04em'></div>", "0,31", "20.4 + 10.4 is 30.8: rounds to 31"},
      {"<div style='height:2.03em; margin-bottom:1.03em'></div>", "0,31", "20.3 + 10.3 is 30.6: rounds to 31"},
      {"<div style='height:2.02em; margin-bottom:1.02em'></div>", "0,30", "20.2 + 10.2 is 30.4: rounds to 30"},
      {"<div style='margin-bottom:5px'><div style='height:10px; margin-bottom:20px'></div></div>", "0,30",
       "the child's 20 px margin passes out and collapses with the 5 px one: 10 + 20"},
      {"<div style='margin-bottom:5px; padding-bottom:1px'><div style='height:10px; margin-bottom:20px'></div></div>",
       "0,36", "a padding keeps the child's margin inside: 10 + 20 + 1, then 5"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load("<div style='font-size:10px'>" + std::string(r.before) + fl + "<div style='height:40px'></div></div>");
    EXPECT_EQ(corner("f"), r.want) << r.before;
  }
}

// Floats and the boxes below them stack fractional margins and heights
// exactly and round each box's top once: a float's top is the exact place
// of its margin box's top plus its exact top margin; a float that clears
// its side starts one row under the row the exact bottom edge of the float
// before it lies in (a float covers the row of its bottom edge), and a box
// that clears floats stands at that exact edge. The page's font is 10 px,
// so 1.04em is 10.4 px and the float's content, 2.04em, 20.4 px.
TEST_F(PlacedFloats, FractionalMarginsAndHeightsRoundOnce) {
  const std::string frac = "float:left; width:10px; margin:1.04em 0'><div style='height:2.04em'></div></div>";
  const std::string whole = "float:left; width:10px; margin:10px 0'><div style='height:20px'></div></div>";
  // A float under a block of 18.4 px and its margin of 10.4 px: its exact
  // top is 28.8 and its exact bottom edge 28.8 + 15 + 16.6 + 15 = 75.4.
  const std::string under =
      "<div style='height:1.84em; margin-bottom:1.04em'></div>"
      "<div id=a style='float:left; width:70px; padding:15px'><div style='height:1.66em'></div></div>";
  const std::string cell = "<tr><td style='padding:0; height:5px'></td></tr></table></div>";
  struct row {
    std::string page;
    const char* id;
    const char* want;  // the box's corner
    const char* why;
  } rows[] = {
      {"<div id=a style='" + frac + "<div id=b style='clear:left; " + frac, "b", "0,52",
       "10.4 + 20.4 + 10.4 is 41.2, in row 41: 42, then 10.4 more is 52.4"},
      {"<div id=a style='" + frac + "<div id=b style='clear:left; " + frac, "a", "0,10", "10.4 rounds to 10"},
      {"<div id=a style='" + frac + "<div id=c style='clear:left; height:5px'></div>", "c", "0,41",
       "the float's exact bottom edge is 41.2: the cleared box stands at 41"},
      {"<div style='height:1.04em'></div><div id=a style='" + frac, "a", "0,21",
       "the pen at 10.4 and a margin of 10.4: 20.8 rounds to 21"},
      {"<div id=a style='" + whole + "<div id=b style='clear:left; " + whole, "b", "0,51",
       "whole pixels: 10 + 20 + 10, one row under it, then 10"},
      {"<div id=a style='" + whole + "<div id=c style='clear:left; height:5px'></div>", "c", "0,40",
       "whole pixels: the cleared box stands at the float's bottom edge, 40"},
      {under + "<div id=c style='clear:left'><div style='height:5px; margin-top:50px'></div></div>", "c", "0,75",
       "the child's 50 px margin collapses into the cleared box's: 18.4 + 50 is above the float's exact bottom "
       "edge, 75.4, so the box and its child stand at that edge, in row 75"},
      {under + "<div style='clear:left'><table id=t style='border-spacing:0; margin-top:50px'>" + cell, "t", "0,75",
       "a table's top margin collapses into the cleared box's as a block's does: the table stands at 75.4"},
      {under + "<div id=c style='clear:left'><div style='height:5px; margin-top:60px'></div></div>", "c", "0,78",
       "the collapsed margin puts the box at 18.4 + 60, 78.4, below the float's exact bottom: no clearance"},
      {under + "<div style='clear:left'><table id=t style='border-spacing:0; margin-top:60px'>" + cell, "t", "0,78",
       "a table's margin of 60 px leaves it at 78.4, below the float: no clearance"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load("<div style='font-size:10px'>" + r.page + "</div>");
    EXPECT_EQ(corner(r.id), r.want) << r.page;
  }
}

// A box that clears a float still takes its first child's top margin into
// its own: clearance parts that margin from what stands above the box, so
// the child stands at the box's border edge. The box is moved only when
// the margins leave its border edge above the float's bottom, and then to
// that bottom. The container's top border (1 px) keeps the margins in.
TEST_F(PlacedFloats, AClearedBoxTakesItsFirstChildsMargin) {
  struct row {
    int float_height;
    int child_margin;
    const char* want;  // the child's corner
    const char* why;
  } rows[] = {
      {50, 30, "0,51", "the margins end at 31, above the float's bottom at 51: moved to 51"},
      {20, 30, "0,31", "the margins end at 31, past the float's bottom at 21: no clearance"},
      {20, 0, "0,21", "no margin: the box stands at the float's bottom"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load("<div style='border-top:1px solid'><div style='float:left; width:10px; height:" +
         std::to_string(r.float_height) +
         "px'></div><div style='clear:left'><div id=k style='height:10px; margin-top:" +
         std::to_string(r.child_margin) + "px'></div></div></div>");
    EXPECT_EQ(corner("k"), r.want);
  }
}

// A float before a cleared box in the same container is cleared even
// while the margins at the container's top are collected, before the float
// is placed: the box's margin does not pass out through the container's
// top, which stays at the outer top border (1 px); a float on the other
// side is not cleared, and the margin passes out.
TEST_F(PlacedFloats, AFloatBeforeAClearedBoxKeepsItsMarginIn) {
  struct row {
    const char* side;
    const char* want_container;
    const char* want_box;
    const char* why;
  } rows[] = {
      {"left", "0,1", "0,51", "cleared: the box stands at the float's bottom, its container at the top"},
      {"right", "0,21", "0,21", "not cleared: the 20 px margin moves the container and the float with it"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(std::string("<div style='border-top:1px solid'><div id=c><div style='float:") + r.side +
         "; width:10px; height:50px'></div><div id=k style='clear:left; margin-top:20px; height:10px'></div></div>"
         "</div>");
    EXPECT_EQ(corner("c"), r.want_container);
    EXPECT_EQ(corner("k"), r.want_box);
  }
}

// An empty box that clears a float stands with its border edge at the
// float's bottom and its top margin above that edge; its bottom margin and
// the margins after it collapse with that top margin, so the run of them is
// measured from the margin's top, and none of them passes out through the
// container's bottom: the container holds the whole run. Each page is a
// container c (its top border 1 px, or none) holding a float 100 px tall
// (1 px for the first row), the cleared box, and a box n after it, with a
// 10 px box a after the container.
TEST_F(PlacedFloats, AnEmptyClearedBoxKeepsTheMarginsAfterItInside) {
  struct row {
    const char* border;  // the container's top border
    int float_height;
    const char* side;   // the float's side (the box clears left)
    const char* clear;  // the cleared box's margins
    const char* next;   // the box after it
    int want_c_height;  // the container's border box
    const char* want_n;
    const char* want_a;
    const char* why;
  } rows[] = {
      {"", 1, "left", "", "margin-top:99px", 100, "0,100", "0,100",
       "the box at 1, the 99 px margin after it inside: 1 + 99"},
      {"border-top:1px solid", 100, "left", "margin:40px 0 80px", "margin-bottom:140px", 201, "0,141", "0,201",
       "the run 40, 80, 140 starts at the margin's top, 60: it ends at 200, below the border's pixel"},
      {"border-top:1px solid", 100, "left", "margin:40px 0 80px", "height:10px; margin-top:20px", 151, "0,141", "0,151",
       "a box after it: 60 + the larger of 40, 80 and 20"},
      {"border-top:1px solid", 100, "right", "margin:40px 0 80px", "margin-bottom:140px", 1, "0,81", "0,141",
       "nothing cleared: the run passes out through the bottom (n stands below 40 and 80 as if it had a "
       "bottom border), the float standing out of the container"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(std::string("<div id=c style='") + r.border + "'><div style='float:" + r.side +
         "; width:10px; height:" + std::to_string(r.float_height) + "px'></div><div style='clear:left; " + r.clear +
         "'></div><div id=n style='" + r.next + "'></div></div><div id=a style='height:10px'></div>");
    const rect c = el("c")->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_EQ(c.p2.y - c.p1.y, r.want_c_height);
    EXPECT_EQ(corner("n"), r.want_n);
    EXPECT_EQ(corner("a"), r.want_a);
  }
}

// A float's width shrinks to fit its content, whose least and widest
// widths a child's maximum width holds alike: a 100 px box inside a child
// of max-width 40px counts 40 px, so the float is 40 px wide and the box
// overflows it. A minimum width wins over the maximum; a percentage, which
// has no container to be taken of while the float is measured, holds
// nothing.
TEST_F(PlacedFloats, AMaximumWidthHoldsTheShrinkToFitOfAFloat) {
  struct row {
    const char* child;
    int want;  // the float's border box width
    const char* why;
  } rows[] = {
      {"", 100, "no bound: the box's 100 px"},
      {"max-width:40px", 40, "held to 40 px at its least as at its widest"},
      {"max-width:40px; min-width:60px", 60, "the minimum wins"},
      {"max-width:10%", 100, "a percentage holds nothing"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(std::string("<div id=f style='float:left'><div style='") + r.child +
         "'><div style='width:100px; height:10px'></div></div></div>");
    EXPECT_EQ(border_width("f"), r.want) << r.child;
  }
}

// Floats one after another stand side by side in a float that shrinks to
// fit them: their widths add up, until one clears the floats before it and
// starts a row of its own.
TEST_F(PlacedFloats, FloatsSideBySideAddUpInAShrinkToFit) {
  struct row {
    const char* floats;  // "W" a float of W px, "cW" one that clears left
    int want;            // the outer float's border box width
    const char* why;
  } rows[] = {
      {"30", 30, "one float"},
      {"30 40", 70, "two side by side: 30 + 40"},
      {"30 c40", 40, "the second clears the first: the wider row"},
      {"30 40 c25", 70, "two in the first row, one in the second"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    std::string inner;
    for (const char* p = r.floats; *p;) {
      const bool clears = *p == 'c';
      if (clears) ++p;
      const int w = std::atoi(p);
      while (*p && *p != ' ') ++p;
      while (*p == ' ') ++p;
      inner += "<div style='float:left; height:10px; width:" + std::to_string(w) + "px" +
               (clears ? "; clear:left" : "") + "'></div>";
    }
    load("<div id=f style='float:left'>" + inner + "</div>");
    EXPECT_EQ(border_width("f"), r.want) << r.floats;
  }
}

// A float wider than its containing block stays beside the floats of the
// formatting context while it overlaps none of them: a left float with no
// left float beside it may stand out of its block's right edge up to the
// first right float there, and a right float out of its left edge up to
// the first left float. Only a float beside one of its own side keeps
// inside its block, and only one that would overlap a float moves down.
// The context is 500 px wide; the float tested sits in a block narrowed
// by a 100 px margin (400 px of room); the float before it is 50 by 300 px.
TEST_F(PlacedFloats, AFloatWiderThanItsBlockStandsOutOfItBesideOtherFloats) {
  struct row {
    const char* before;  // the float before the block, as a style
    const char* block;   // the block's margin
    const char* tested;  // the tested float's style
    const char* want;    // its corner
    const char* why;
  } rows[] = {
      {"float:right", "margin-right:100px", "float:left; width:425px", "0,0",
       "its right edge, 425, stays left of the right float's 450"},
      {"float:right", "margin-right:100px", "float:left; width:475px", "0,301",
       "475 would overlap the right float: below it (the row of its bottom edge is still beside it)"},
      {"float:left", "margin-left:100px", "float:right; width:425px", "75,0",
       "its left edge, 75, stays right of the left float's 50"},
      {"float:left", "margin-left:100px", "float:right; width:475px", "25,301",
       "25 would overlap the left float: below it"},
      {"float:left", "margin-right:100px", "float:left; width:375px", "0,301",
       "beside a left float it keeps inside its block: 50 + 375 is past 400, so below it at the block's edge"},
      {"float:left", "margin-right:100px", "float:left; width:350px", "50,0", "50 + 350 fits the block"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(std::string("<div style='float:left; width:500px; height:500px'><div style='") + r.before +
         "; width:50px; height:300px'></div><div style='" + r.block + "'><div id=t style='" + r.tested +
         "; height:10px'></div></div></div>");
    EXPECT_EQ(corner("t"), r.want) << r.tested;
  }
}

}  // namespace

namespace {

// A floated row group, row or cell is a block that floats: it stands on its
// side of the table that holds it with the size its own rows and cells give
// it, those being wrapped in a table of their own, and the table holds it
// as a block holds the floats of its own formatting context. The table
// (fixed layout, 400 px) is 40 px below the top (a 40 px block before it);
// the float's cells are 30 px by 20 px, two to a row and two rows when it
// is a group.
TEST_F(PlacedFloats, AFloatedTablePartIsABlockBesideItsTable) {
  const char* cells =
      "<div style='display:table-cell; width:30px; height:20px'></div>"
      "<div style='display:table-cell; width:30px; height:20px'></div>";
  const std::string row = std::string("<div style='display:table-row'>") + cells + "</div>";
  struct row_case {
    const char* display;
    const char* side;
    std::string content;
    const char* want_corner;
    int want_width, want_height;
    const char* why;
  } rows[] = {
      {"table-row-group", "right", row + row, "340,40", 60, 40, "a group of two rows at the right edge: 400 - 60"},
      {"table-header-group", "left", row + row, "0,40", 60, 40, "a header group at the left edge"},
      {"table-footer-group", "right", row, "340,40", 60, 20, "a footer group of one row"},
      {"table-row", "right", cells, "340,40", 60, 20, "a row of two cells"},
      {"table-cell", "right", "<div style='width:30px; height:20px'></div>", "370,40", 30, 20,
       "a cell holding a 30 px block"},
  };
  for (const row_case& r : rows) {
    SCOPED_TRACE(r.why);
    gx->log_lines.clear();
    load(
        std::string("<div style='height:40px'></div><div id=t style='display:table; table-layout:fixed; width:100%'>") +
        "<div id=f style='background:rgb(0,0,255); float:" + r.side + "; display:" + r.display + "'>" + r.content +
        "</div></div>");
    EXPECT_EQ(corner("f"), r.want_corner) << r.display;
    const rect b = el("f")->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_EQ(b.p2.x - b.p1.x, r.want_width) << r.display;
    EXPECT_EQ(b.p2.y - b.p1.y, r.want_height) << r.display;
    // The table holds its float: it is as tall, and the float's
    // background is painted over its box.
    const rect t = el("t")->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_EQ(t.p2.y - t.p1.y, r.want_height) << r.display;
    EXPECT_EQ(corner("t"), "0,40") << r.display;
    const std::string fill = "fill_rect 0,0,255,255 " + dravin_test::recording_graphics::rect_text(b);
    EXPECT_EQ(gx->calls(fill).size(), 1u) << r.display << ": " << fill;
  }
}

}  // namespace

namespace {

// A float written after inline content, with a block after it, floats in
// the line of that content: its top is the line's, and the line's content
// stands beside it. The inline content is a 50 px inline-block s in a
// block 400 px wide; the float is 30 px by 10 px; a block follows.
TEST_F(PlacedFloats, AFloatAfterInlineContentFloatsBesideItsLine) {
  const char* s = "<span id=s style='display:inline-block; width:50px; height:10px'></span>";
  struct row {
    std::string content;
    const char* want_float;
    const char* want_s;
    const char* why;
  } rows[] = {
      {std::string(s) + " <div id=f style='float:left; width:30px; height:10px'></div>", "0,0", "30,0",
       "after the inline-block: the line's content moves right of it"},
      {std::string(s) + " <div id=f style='float:right; width:30px; height:10px'></div>", "370,0", "0,0",
       "a right float at the line's top, the content where it was"},
      {std::string("<span>") + s + "</span><div id=f style='float:left; width:30px; height:10px'></div>", "0,0", "30,0",
       "after an inline box holding the content"},
      {std::string("<div id=f style='float:left; width:30px; height:10px'></div>") + s + " x", "0,0", "30,0",
       "before the content: it starts the line as well"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load("<div style='line-height:20px'>" + r.content + "<div id=b style='height:10px'></div></div>");
    EXPECT_EQ(corner("f"), r.want_float);
    EXPECT_EQ(corner("s"), r.want_s);
    // The block after them stands below the line, not below the float.
    EXPECT_EQ(corner("b").substr(corner("b").find(',')), ",20");
  }
}

}  // namespace

namespace {

// A relatively positioned float is painted by its stacking context with the
// other positioned boxes, in tree order: written after an absolutely
// positioned box it is painted over it, once, at its place moved by its
// offsets. A float that is not positioned is painted with the flow, below
// every positioned box. The container is positioned; its absolutely
// positioned box (red) covers 100 px square at its corner.
TEST_F(PlacedFloats, ARelativeFloatIsPaintedInTreeOrderWithPositionedBoxes) {
  const char* red =
      "<div style='position:absolute; top:0; left:0; width:100px; height:100px; "
      "background:rgb(255,0,0)'></div>";
  const char* green = "width:100px; height:100px; background:rgb(0,255,0)";
  struct row {
    std::string content;
    bool green_over;
    const char* want_green;  // the green fill's rectangle
    const char* why;
  } rows[] = {
      {std::string(red) + "<div style='float:left; position:relative; " + green + "'></div>", true, "0,0,100,100",
       "a relative float after the box: over it"},
      {std::string(red) + "<div style='float:left; position:relative; left:10px; top:5px; " + green + "'></div>", true,
       "10,5,110,105", "moved by its offsets"},
      {std::string(red) + "x<span style='float:left; position:relative; display:block; " + green + "'></span>", true,
       "0,0,100,100", "a relative float in a line"},
      {std::string(red) + "<div style='float:left; " + green + "'></div>", false, "0,0,100,100",
       "a float that is not positioned: below the box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    gx->log_lines.clear();
    load("<div style='position:relative; height:200px'>" + r.content + "</div>");
    const std::vector<std::string> fills = gx->calls("fill_rect ");
    int red_at = -1, green_at = -1, greens = 0;
    for (size_t i = 0; i < fills.size(); ++i) {
      if (fills[i].rfind("fill_rect 255,0,0,255 ", 0) == 0) red_at = int(i);
      if (fills[i].rfind("fill_rect 0,255,0,255 ", 0) == 0) {
        green_at = int(i);
        ++greens;
        EXPECT_EQ(fills[i], std::string("fill_rect 0,255,0,255 ") + r.want_green);
      }
    }
    EXPECT_EQ(greens, 1);
    ASSERT_GE(red_at, 0);
    EXPECT_EQ(green_at > red_at, r.green_over);
  }
}

}  // namespace

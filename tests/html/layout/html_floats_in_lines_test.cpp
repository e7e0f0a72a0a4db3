// Floats met in a block's inline content: a float before any content of
// its line is placed beside (or below) the floats before it, never below
// the line; white space that collapses at a line's start takes no room;
// a line of nothing but floats and such white space is no line at all;
// a line laid again beside a lower float places its floats once. The
// oracle is the arithmetic of the float rules over each page's numbers
// (a float's range takes in its bottom row, so what passes below a float
// of height h at y starts at y + h + 1).
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/painted_body.h"

namespace {

using rect = gool::geom::rect_t<int>;

struct FloatsInLines : ::testing::Test, dravin_test::painted_body {
  void TearDown() override { unload(); }
};

const std::string fl(const char* id, const char* side, int w, int h) {
  return std::string("<span id=") + id + " style='float:" + side + "; width:" + std::to_string(w) +
         "px; height:" + std::to_string(h) + "px'></span>";
}

// Where each float and inline box lands, and how tall the block is.
TEST_F(FloatsInLines, FloatsBeforeContentStandBesideTheFloatsBeforeThem) {
  struct row {
    std::string content;  // inside a block 150 px wide
    const char* a;        // corners of #a, #b and #i ("" when absent)
    const char* b;
    const char* i;
    int height;  // the block's height, -1 when not checked
    const char* why;
  } rows[] = {
      {" " + fl("a", "left", 100, 10) + " " + fl("b", "right", 100, 10) + " ", "0,0", "50,11", "", 0,
       "b does not fit beside a and goes below it; the white space makes no line"},
      {" " + fl("a", "left", 100, 10) + "\n  " + fl("b", "left", 100, 10) + "\n", "0,0", "0,11", "", 0,
       "the same on one side, with line breaks as white space"},
      {" " + fl("a", "left", 50, 20) + " <span id=i style='display:inline-block; width:20px; height:10px'></span>",
       "0,0", "", "50,", -1, "the space after the float stands at the line's start and collapses"},
      {" " + fl("a", "left", 10, 10) + " " + fl("b", "right", 150, 50) +
           " <span id=i style='display:inline-block; width:100px; height:30px'></span>",
       "0,0", "0,11", "", -1, "the 30 px line meets b below its top: laid again, it leaves a and b where they stand"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load("<div id=c style='width:150px'>" + r.content + "</div><div style='height:5px'></div>");
    EXPECT_EQ(corner("a"), r.a) << r.content;
    if (*r.b) EXPECT_EQ(corner("b"), r.b) << r.content;
    if (*r.i) {
      const std::string got = corner("i");
      EXPECT_EQ(got.substr(0, got.find(',') + 1), r.i) << r.content;
    }
    if (r.height >= 0) EXPECT_EQ(box("c").height(), r.height) << r.content;
  }
}

// A float written before the inline content of its block floats in that
// content's first line, as one written after it does: the line's indent
// starts at the float's edge, and a box that shrinks to fit is as wide as
// the float, the indent and the line's content side by side. A block's
// widest line counts its indent.
TEST_F(FloatsInLines, AFloatBeforeTheContentStandsInItsFirstLine) {
  const std::string ib = "<span id=i style='display:inline-block; width:50px; height:50px'></span>";
  struct row {
    std::string block;  // the block's style
    std::string content;
    const char* i;  // the corner of #i
    int width;      // the block's width
    const char* why;
  } rows[] = {
      {"position:absolute; text-indent:100px", " " + fl("a", "left", 50, 50) + " " + ib + " ", "150,0", 200,
       "shrinks to the float, the indent and the inline block on one line"},
      {"width:300px; text-indent:100px", " " + fl("a", "left", 50, 50) + " " + ib + " ", "150,0", 300,
       "the indent starts at the float's edge"},
      {"width:300px; text-indent:100px", fl("a", "right", 50, 50) + ib, "100,0", 300,
       "a right float leaves the start edge where it was"},
      {"position:absolute; text-indent:30px", ib, "30,0", 80, "the widest line counts its indent"},
      {"position:absolute", fl("a", "left", 50, 50) + " " + ib, "50,0", 100,
       "without an indent the float and the box stand side by side"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load("<div id=c style='" + r.block + "'>" + r.content + "</div>");
    EXPECT_EQ(corner("i"), r.i) << r.content;
    EXPECT_EQ(box("c").width(), r.width) << r.content;
    if (r.content.find("id=a") != std::string::npos) EXPECT_EQ(box("a").p1.y, 0) << r.content;
  }
}

// An inline box whose margin opens the line holds its place: the line has
// content, and a float that then does not fit waits below the line.
TEST_F(FloatsInLines, AnInlineMarginIsContentOfTheLine) {
  load("<div id=c style='width:150px'><span style='margin-left:40px'> " + fl("a", "left", 100, 10) + " " +
       fl("b", "left", 100, 10) + " </span></div>");
  EXPECT_EQ(corner("a"), "0,0");
  const rect b = box("b");
  EXPECT_EQ(b.p1.x, 0);
  EXPECT_GT(b.p1.y, 0) << "b waits below the line that the margin holds";
}

}  // namespace

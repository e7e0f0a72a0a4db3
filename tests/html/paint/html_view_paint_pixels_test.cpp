// The headless view end to end: a page of its fixture folder loaded through
// the request delivery, laid out and painted by the view into an ARGB32
// image by the vector back end; hostile lengths on one element of a page
// leave the rest of it painted; inline boxes are painted line by line with
// the text; a column's picture is placed in the column's box, as tall as
// the table's rows in every section; collapsed borders meeting at a grid
// point show the winner among them all at the corner; a border side given
// as inherit draws the parent's side; an empty inline element has its box
// in its line, an inline background lies under the edges of the
// elements inside it, an inline split around a block draws its start
// edge on its first part only and its end edge on its last, an inline
// whose text ends in a space at a line's end closes after its last word, and the
// body's background takes the canvas when the root paints none of its own,
// the root's border lies under the boxes drawn over it, and an inherited
// z-index is the parent's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/files.h"
#include "tests/support/queue_view.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xgl_surface.h"

namespace {

std::string pages_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/html/data/view_pages";
}

bool is(gool::argb p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b && p.a == 255; }

// The whole view painted into the surface.
void paint_whole(html::headless_view* v, test::xgl_surface& s) {
  const int W = cairo_image_surface_get_width(s.surface), H = cairo_image_surface_get_height(s.surface);
  v->graphics = s.gfx.ptr();
  v->invalidate(html::recti(0, 0, W, H));
  v->paint(nullptr, true);
  v->graphics = nullptr;
}

// One pixel a page must show, and why.
struct probe {
  int x, y, r, g, b;
  const char* why;
};

template <size_t N> void expect_probes(test::xgl_surface& s, const probe (&probes)[N], const std::string& png) {
  for (const probe& p : probes) {
    const gool::argb got = s.pixel(p.x, p.y);
    EXPECT_TRUE(is(got, p.r, p.g, p.b)) << p.why << " at " << p.x << "," << p.y << ": " << int(got.r) << ","
                                        << int(got.g) << "," << int(got.b) << "," << int(got.a) << " (" << png << ")";
  }
}

// The page written into the folder, loaded by a headless view of the
// surface's size and painted into it; null when it does not load.
tool::handle<html::headless_view> paint_page(xgl::application* app, const std::string& dir, const std::string& page,
                                             test::xgl_surface& s) {
  if (!dravin_test::write_text_file(dir + "/page.htm", page)) return nullptr;
  const int W = cairo_image_surface_get_width(s.surface), H = cairo_image_surface_get_height(s.surface);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, H));
  v->set_app(app);
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  if (!v->load_file("page.htm")) return nullptr;
  paint_whole(v, s);
  return v;
}

// stacked.html: a blue positioned block 60 pixels high holding a green
// block in the flow (20 x 20), a red box of z-index -1 (40 x 40) under it
// and a black box of z-index 1 (10 x 10) over what follows the flow.
TEST(HeadlessViewPaint, AFixturePageLoadsLaysOutAndPaintsIntoAnImage) {
  const int W = 120, H = 80;
  html::names_and_styles_init(true);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, H));
  v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
  ASSERT_TRUE(v->load_file("stacked.html"));
  ASSERT_NE(v->doc(), nullptr);
  test::xgl_surface s(W, H);
  v->graphics = s.gfx.ptr();
  v->invalidate(html::recti(0, 0, W, H));
  v->paint(nullptr, true);
  v->graphics = nullptr;
  const std::string png = s.write_png("headless_stacked");
  const probe probes[] = {
      {5, 5, 0, 255, 0, "the flow block covers the negative box"},
      {30, 10, 255, 0, 0, "the negative box shows beside it, over the owner's background"},
      {30, 30, 255, 0, 0, "and below it"},
      {5, 25, 0, 0, 0, "the positive box sits where it would have started, over everything"},
      {60, 30, 0, 0, 255, "the owner's background"},
      {60, 70, 255, 255, 255, "the page below the owner"},
  };
  expect_probes(s, probes, png);
  EXPECT_TRUE(v->take_invalid_area().empty());
  v->set_doc(nullptr);
}

// One element of a page declares a hostile length; the blocks before and
// after it, and their text, must still paint. A calc() result that is no
// number makes a font size invalid (the parent's holds); every other
// result is held within the largest length a style yields, and font sizes
// within what the font engine takes.
TEST(HeadlessViewPaint, HostileLengthsOnOneElementLeaveThePagePainted) {
  const int W = 200, H = 120;
  const float max = html::max_length_pixels;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("hostile_lengths");
  struct row {
    const char* declaration;
    float width, height;  // of the hostile block's content box; -1: not checked
    const char* font;     // its font size as text; null: not checked
    bool after_visible;   // the block after it is in the window
    const char* why;
  };
  const float plain = -1;
  const row rows[] = {
      {"font-size: calc(1px / 0)", plain, plain, "10px", true, "no number: invalid, the parent's size holds"},
      {"font-size: calc(-1px / 0)", plain, plain, "10px", true, "the same below zero"},
      {"font-size: calc(0 / 0)", plain, plain, "10px", true, "no number either"},
      {"font-size: calc(12px + 12px)", plain, plain, "18pt", true,
       "a calc() size is computed: 24 pixels are 18 points"},
      {"font-size: calc(50% + 5px)", plain, plain, "7.5pt", true, "a percentage is of the parent's 10 pixels"},
      {"font-size: calc(0 - 20px)", plain, plain, "0pt", true, "a negative size is none"},
      {"font-size: calc(10.0 ^ 400)", plain, plain, "1610612.25pt", true,
       "infinity: the largest length, 2147483 pixels"},
      {"font-size: 70000px", plain, plain, "70000px", true, "more than the font engine takes"},
      {"width: calc(100px)", 100, 20, nullptr, true, "a length result is in pixels"},
      {"width: calc(1px / 0)", 0, 20, nullptr, true, "no number is no width"},
      {"width: calc(10.0 ^ 400)", max, 20, nullptr, true, "infinity: the largest length"},
      {"width: calc((10.0 ^ 400) - (10.0 ^ 400))", 0, 20, nullptr, true, "NaN is 0"},
      {"width: calc(1px * (10.0 ^ 400) * (10.0 ^ 400))", max, 20, nullptr, true, "a huge product of lengths"},
      {"width: calc(calc(1px / 0))", 0, 20, nullptr, true, "nested calc() is no function of the language"},
      {"height: calc(10.0 ^ 400)", plain, max, nullptr, false, "the largest height"},
      {"margin-top: calc(10.0 ^ 400)", plain, 20, nullptr, false, "a huge margin pushes the rest away"},
      {"margin-top: calc(0.0 - 10.0 ^ 400)", plain, 20, nullptr, false, "and a huge negative one pulls it up"},
      {"margin-left: calc(10.0 ^ 400)", plain, 20, nullptr, true, "sideways"},
      {"padding-left: calc(10.0 ^ 400)", plain, 20, nullptr, true, "padding"},
      {"padding-top: 2000000pc", plain, 20, nullptr, false, "a length of a plain unit beyond the bound"},
      {"line-height: calc(10.0 ^ 400)", plain, 20, nullptr, true, "a huge line height"},
      {"line-height: calc(1px / 0)", plain, 20, nullptr, true, "no line height"},
      {"border: solid calc(10.0 ^ 400) rgb(0,0,0)", plain, plain, nullptr, false, "a huge border width"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.declaration) + ": " + r.why);
    const std::string page = std::string(
                                 "<html><body style='margin:0; font-size: 10px; background-color: rgb(255,255,255)'>"
                                 "<div style='height:30px; background-color: rgb(0,0,255)'>before</div>"
                                 "<div id=hostile style='height:20px; ") +
                             r.declaration +
                             "'>hostile</div>"
                             "<div id=after style='height:30px; background-color: rgb(0,255,0)'>after</div>"
                             "</body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    // The block before: blue, with its text drawn in it.
    EXPECT_TRUE(is(s.pixel(W - 5, 15), 0, 0, 255)) << s.write_png("hostile_lengths");
    int text_pixels = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x)
        if (!is(s.pixel(x, y), 0, 0, 255)) ++text_pixels;
    EXPECT_GT(text_pixels, 20) << "the text of the block before " << s.write_png("hostile_lengths");
    html::element* hostile = v->doc()->find_by_id(tool::ustring(u"hostile"));
    html::element* after = v->doc()->find_by_id(tool::ustring(u"after"));
    ASSERT_TRUE(hostile && after);
    const gool::geom::size_t<int> box = hostile->dim();
    if (r.width >= 0) EXPECT_NEAR(box.x, r.width, 1);
    if (r.height >= 0) EXPECT_NEAR(box.y, r.height, 1);
    if (r.font)
      EXPECT_EQ(std::string(tool::string(html::used_style_of(v, hostile).font_size.to_string()).c_str()), r.font);
    const int after_y = after->view_position(v).y;
    if (r.after_visible) {
      ASSERT_GE(after_y, 30);
      ASSERT_LT(after_y + 10, H);
      EXPECT_TRUE(is(s.pixel(W - 5, after_y + 10), 0, 255, 0)) << s.write_png("hostile_lengths");
    } else {
      EXPECT_TRUE(after_y < 0 || after_y >= H) << after_y;
    }
    v->set_doc(nullptr);
  }
}

// Inline content is painted line by line: an inline box's background and
// border go under the text of its own line and of the lines after it, and
// over the text of the lines before it, which a padding or border that
// reaches above its line covers.
TEST(HeadlessViewPaint, InlineBoxesOfALineLieOverTheTextOfTheLinesAbove) {
  const int W = 200, H = 100;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("inline_box_order");
  const char* red_text = "<span style='color: rgb(255,0,0)'>XXXX</span>";
  const char* green_box = "<span style='color: rgb(0,128,0); background-color: rgb(0,128,0); %s'>XXXX</span>";
  struct row {
    const char* second_line;  // the green box's own declarations
    bool want_red;            // red text shows in the first line
    const char* why;
  };
  const row rows[] = {
      {"padding-top: 40px", false, "the padding of the box below covers the line above"},
      {"border-top: 40px solid rgb(0,128,0)", false, "and so does its border"},
      {"", true, "a box that stays in its line leaves the text above it alone"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    char second[256];
    std::snprintf(second, sizeof second, green_box, r.second_line);
    const std::string page = std::string(
                                 "<html><body style='margin:0; font-size: 20px; line-height: 20px; "
                                 "background-color: rgb(255,255,255)'><div style='padding-top: 10px'>") +
                             red_text + "<br>" + second + "</div></body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    int red = 0;
    for (int y = 10; y < 30; ++y)
      for (int x = 0; x < W; ++x) {
        const gool::argb p = s.pixel(x, y);
        if (p.r > 160 && p.g < 100 && p.b < 100) ++red;
      }
    EXPECT_EQ(red > 0, r.want_red) << red << " red pixels " << s.write_png("inline_box_order");
    v->set_doc(nullptr);
  }
}

// A column's picture is placed in the column's box, which is as tall as the
// rows of every section of the table together: a 30 x 30 blue picture at
// the box's top, middle or bottom shows under the one row of 30 pixels
// that stands there, whichever section holds it. The rows are counted from
// the table's top: each is 30 pixels tall with no spacing, so the picture
// at position p% of a box of n rows covers row (n - 1) * p / 100.
TEST(HeadlessViewPaint, AColumnPictureIsPlacedAcrossEverySectionsRows) {
  const int W = 120, H = 140;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("column_picture");
  ASSERT_TRUE(dravin_test::write_text_file(
      dir + "/blue_30x30.png",
      dravin_test::read_text_file(dravin_test::source_dir() + "/tests/html/data/page_pictures/blue_30x30.png")));
  struct row {
    const char* sections;  // the table's sections, each a TBODY, THEAD or TFOOT of rows ("b2": a TBODY of 2)
    int percent;           // the picture's vertical position
    const char* why;
  };
  const row rows[] = {
      {"b1 b1", 100, "at the bottom of two bodies it shows under the second one only"},
      {"b1 b1", 0, "at the top of two bodies it shows under the first one only"},
      {"b2", 100, "one body of two rows holds the box alone"},
      {"h1 b1 f1", 50, "the middle of a head, a body and a foot is the body's row"},
      {"b1 b2", 50, "the middle of three rows in two bodies is the second body's first row"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    std::string body;
    int count = 0;
    for (const char* c = r.sections; *c; ++c) {
      if (*c == ' ') continue;
      const char* tag = *c == 'h' ? "thead" : *c == 'f' ? "tfoot" : "tbody";
      const int n = *++c - '0';
      body += std::string("<") + tag + ">";
      for (int i = 0; i < n; ++i) body += "<tr><td></td><td></td></tr>";
      body += std::string("</") + tag + ">";
      count += n;
    }
    char col[160];
    std::snprintf(col, sizeof col, "<col style='background: url(blue_30x30.png) no-repeat 0 %d%%'><col>", r.percent);
    const std::string page = std::string(
                                 "<html><head><style>td{width:40px;height:30px;padding:0}</style></head>"
                                 "<body style='margin:0; background-color: rgb(255,255,255)'>"
                                 "<table style='border-spacing:0'>") +
                             col + body + "</table></body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    const int covered = (count - 1) * r.percent / 100;
    for (int i = 0; i < count; ++i) {
      const gool::argb p = s.pixel(15, i * 30 + 15);
      EXPECT_EQ(is(p, 40, 60, 200), i == covered) << "row " << i << ": " << int(p.r) << "," << int(p.g) << ","
                                                  << int(p.b) << " " << s.write_png("column_picture");
      // The second column has no background.
      EXPECT_TRUE(is(s.pixel(55, i * 30 + 15), 255, 255, 255)) << "row " << i;
    }
    v->set_doc(nullptr);
  }
}

// Where collapsed borders of one width and style meet, the corner square
// takes the colour of the edge that wins among all of them, a tie going to
// the edge above the point, then the one on its left: the upper-left cell's
// colour, not the colour of the cell painted last. Four cells of 20 x 20
// with borders of 10 (blue, yellow / green, orange) stand in a table at
// (20, 20); its grid lines lie at 25, 55 and 85 across and down (half of
// the first border inside the table's box), each border 10 pixels wide
// around its line.
TEST(HeadlessViewPaint, CollapsedBordersMeetingAtACornerShowTheirWinner) {
  const int W = 120, H = 120;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("border_corners");
  const std::string page =
      "<html><head><style>table{border-collapse:collapse;margin:20px} td{width:20px;height:20px;padding:0;"
      "border:10px solid} #a{border-color:rgb(0,0,255)} #b{border-color:rgb(255,255,0)} "
      "#c{border-color:rgb(0,128,0)} #d{border-color:rgb(255,165,0)}</style></head>"
      "<body style='margin:0; background-color: rgb(255,255,255)'><table><tr><td id=a></td><td id=b></td></tr>"
      "<tr><td id=c></td><td id=d></td></tr></table></body></html>";
  const probe probes[] = {
      {55, 24, 0, 0, 255, "the top corner between two cells is the left cell's"},
      {55, 55, 0, 0, 255, "the middle corner is the upper-left cell's"},
      {86, 55, 255, 255, 0, "a corner on the right edge is the upper cell's"},
      {55, 86, 0, 128, 0, "a corner on the bottom edge is the left cell's"},
      {24, 55, 0, 0, 255, "a corner on the left edge is the upper cell's"},
      {86, 86, 255, 165, 0, "the outer corner of the last cell is its own"},
      {40, 55, 0, 0, 255, "the edge between the rows is the upper cell's"},
      {55, 70, 0, 128, 0, "the edge between the columns is the left cell's"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  test::xgl_surface s(W, H);
  tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
  ASSERT_TRUE(v);
  expect_probes(s, probes, s.write_png("border_corners"));
  v->set_doc(nullptr);
}

// A child whose border side (or whole border) is "inherit" draws the side
// its parent has: the width, the style and the colour, on the first layout
// and after the parent's border changes. The parent holds the child inside
// a 10-pixel padding and has no other side, so the places below follow
// from the declarations: the child's box starts at 20 across (10 when the
// parent draws no left side) and at 10 down (20 with a top side), its
// content is 20 pixels tall, and each side it draws is as wide as the
// parent's.
TEST(HeadlessViewPaint, ABorderSideGivenAsInheritDrawsTheParentsSide) {
  const int W = 200, H = 120;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("inherited_border");
  struct probe {
    int x, y;
    bool border;  // the child's border colour, else the white page
  };
  struct row {
    const char* parent;  // the parent's border
    const char* child;   // the child's border
    probe probes[4];
    const char* why;
  };
  const row rows[] = {
      {"border-bottom: 10px solid %s",
       "border-bottom: inherit",
       {{100, 35, true}, {100, 29, false}, {100, 41, false}, {100, 55, true}},
       "the bottom side: the child's under its 20-pixel content, then the padding, then the parent's"},
      {"border-left: 10px solid %s",
       "border-left: inherit",
       {{25, 20, true}, {19, 20, false}, {31, 20, false}, {5, 20, true}},
       "the left side: the child's inside the parent's padding"},
      {"border-top: 10px solid %s",
       "border-top: inherit",
       {{100, 25, true}, {100, 19, false}, {100, 31, false}, {100, 5, true}},
       "the top side: the child's below the padding"},
      {"border: 10px solid %s",
       "border: inherit",
       {{25, 40, true}, {100, 25, true}, {100, 55, true}, {100, 40, false}},
       "the whole border: four sides around the child's content"},
      {"border-bottom: 12px double %s",
       "border-bottom: inherit",
       {{100, 31, true}, {100, 36, false}, {100, 40, true}, {100, 54, true}},
       "the style comes with it: a double side has two lines and a gap between them"},
  };
  const char* colours[] = {"rgb(0,0,255)", "rgb(0,128,0)"};
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    char parent[128], child[128];
    std::snprintf(parent, sizeof parent, r.parent, colours[0]);
    std::snprintf(child, sizeof child, "%s; height: 20px", r.child);
    const std::string page = std::string(
                                 "<html><body style='margin:0; background-color: rgb(255,255,255)'>"
                                 "<div id=parent style='padding: 10px; ") +
                             parent + "'><div style='" + child + "'></div></div></body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    for (int turn = 0; turn < 2; ++turn) {
      const int want_g = turn == 0 ? 0 : 128, want_b = turn == 0 ? 255 : 0;
      const std::string png = s.write_png("inherited_border");
      for (const probe& p : r.probes) {
        const gool::argb got = s.pixel(p.x, p.y);
        const bool ok = p.border ? is(got, 0, want_g, want_b) : is(got, 255, 255, 255);
        EXPECT_TRUE(ok) << "turn " << turn << " at " << p.x << "," << p.y << ": " << int(got.r) << "," << int(got.g)
                        << "," << int(got.b) << " (" << png << ")";
      }
      if (turn == 1) break;
      // The parent's border changes colour: the child's follows it.
      std::snprintf(parent, sizeof parent, r.parent, colours[1]);
      html::element* e = v->doc()->find_by_id(u"parent");
      ASSERT_TRUE(e);
      html::set_attribute(v, e, html::symbol_v(html::ATTR_STYLE),
                          tool::ustring(tool::string((std::string("padding: 10px; ") + parent).c_str())));
      v->layout_document();
      s.gfx->fill_rect(gool::argb(255, 0, 255, 255), gool::recti(0, 0, W, H));
      paint_whole(v, s);
    }
    v->set_doc(nullptr);
  }
}

// The body's background fills the whole view, around and below the body's
// box, when the root has no background of its own: the theme's document
// colour it starts with, no colour at all, or a transparent one. A root that
// the page gives a colour paints the canvas with it, and the body's colour
// stays in the body's box. After the first paint the root is made
// transparent, and the canvas takes the body's colour.
TEST(HeadlessViewPaint, ABodyBackgroundTakesTheCanvasUnderARootWithNone) {
  const int W = 200, H = 120;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("canvas_of_body");
  struct row {
    const char* root;  // the root's style attribute
    bool from_body;    // the canvas shows the body's green, else the root's yellow
    const char* why;
  };
  const row rows[] = {
      {"", true, "the theme's document colour gives way"},
      {"background: transparent", true, "a transparent root"},
      {"background-color: rgba(255,255,0,0)", true, "a colour of no opacity"},
      {"background: none", true, "a root whose background the page resets"},
      {"background: rgb(255,255,0)", false, "a root of a colour of its own keeps the canvas"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string page = std::string("<html style='") + r.root +
                             "'><body style='margin:20px; height:30px; background: rgb(0,128,0)'>"
                             "<div style='height:10px; background: rgb(0,0,255)'></div></body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    for (int turn = 0; turn < 2; ++turn) {
      const bool green = turn == 1 || r.from_body;
      const int cr = green ? 0 : 255, cg = green ? 128 : 255, cb = 0;
      const probe probes[] = {
          {5, 5, cr, cg, cb, "the canvas above the body's margin"},
          {100, 100, cr, cg, cb, "the canvas below the body's box"},
          {100, 40, 0, 128, 0, "the body's box"},
          {100, 25, 0, 0, 255, "the block in the body"},
      };
      expect_probes(s, probes, s.write_png("canvas_of_body"));
      if (turn == 1) break;
      html::set_attribute(v, v->doc(), html::symbol_v(html::ATTR_STYLE), tool::ustring(u"background: transparent"));
      v->layout_document();
      s.gfx->fill_rect(gool::argb(255, 0, 255, 255), gool::recti(0, 0, W, H));
      paint_whole(v, s);
    }
    v->set_doc(nullptr);
  }
}

// An inline element with no content has its box in its line: its side
// edges take room and its background and border are painted there, its
// line-height reaches the line box, and the empty first or last part of an
// inline split around a block is a line of its own; one without side edges makes
// no line where nothing else stands.
TEST(HeadlessViewPaint, EmptyInlineElementsHaveTheirBoxesInTheLine) {
  const int W = 200, H = 100;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("empty_inline");
  struct probe {
    int x, y, r, g, b;
  };
  struct row {
    const char* body;
    std::vector<probe> probes;
    const char* why;
  };
  const row rows[] = {
      {"<div style='line-height: 20px'><span style='margin-left: 30px; border-left: 10px solid rgb(0,0,255); "
       "padding-right: 20px; background-color: rgb(0,128,0)'></span></div>",
       {{5, 10, 255, 255, 255}, {35, 10, 0, 0, 255}, {50, 10, 0, 128, 0}, {65, 10, 255, 255, 255}},
       "the margin, then the border and the padding with the background, then nothing"},
      {"<div style='line-height: 10px; font-size: 10px; color: rgb(0,0,255); background-color: rgb(0,0,255)'>"
       "<span style='line-height: 60px'></span>X</div>",
       {{100, 50, 0, 0, 255}, {100, 70, 255, 255, 255}},
       "the empty element's line-height makes the line 60 pixels high"},
      {"<div style='background-color: rgb(0,0,255)'><span style='line-height: 60px'></span></div>"
       "<div style='height: 20px; background-color: rgb(255,0,0)'></div>",
       {{100, 10, 255, 0, 0}, {100, 30, 255, 255, 255}},
       "alone and without side edges: no line, the block after it at the top"},
      {"<div style='line-height: 20px'><span style='border-left: 10px solid rgb(0,0,255)'>"
       "<div style='height: 20px; background-color: rgb(255,0,0)'></div></span></div>",
       {{5, 10, 0, 0, 255}, {50, 10, 255, 255, 255}, {50, 30, 255, 0, 0}},
       "the empty first part of a split inline is a line with its start border, the block below it"},
      {"<div style='line-height: 20px'><span style='border-right: 10px solid rgb(0,0,255)'>"
       "<div style='height: 20px; background-color: rgb(255,0,0)'></div></span></div>",
       {{50, 10, 255, 0, 0}, {5, 30, 0, 0, 255}, {50, 30, 255, 255, 255}},
       "and the empty last part a line with its end border, below the block"},
      {"<style>#g::before { display: block; content: ''; height: 20px; background-color: rgb(255,0,0) }</style>"
       "<div style='line-height: 20px'><span id='g' style='border-left: 10px solid rgb(0,0,255)'></span></div>",
       {{5, 10, 0, 0, 255}, {50, 10, 255, 255, 255}, {50, 30, 255, 0, 0}},
       "a ::before displayed as a block splits its inline as a child block does: the empty first part is a line"},
      {"<style>#g::before { display: block; content: ''; height: 20px; background-color: rgb(255,0,0) }</style>"
       "<div style='line-height: 20px'><span id='g' style='border-right: 10px solid rgb(0,0,255)'>"
       "<span style='display: none'>x</span></span></div>",
       {{50, 10, 255, 0, 0}, {5, 30, 0, 0, 255}, {50, 30, 255, 255, 255}},
       "and the part after it, holding nothing shown, a line with the end border below the generated block"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string page =
        std::string("<html><body style='margin:0; font-size: 20px; background-color: rgb(255,255,255)'>") + r.body +
        "</body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    for (const probe& p : r.probes) {
      const gool::argb got = s.pixel(p.x, p.y);
      EXPECT_TRUE(is(got, p.r, p.g, p.b)) << "at " << p.x << "," << p.y << ": " << int(got.r) << "," << int(got.g)
                                          << "," << int(got.b) << " (" << s.write_png("empty_inline") << ")";
    }
    v->set_doc(nullptr);
  }
}

// An inline element's background reaches over the side edges of the
// elements inside it, and theirs stop at their edges: an element around
// one with side edges paints its background as a box, and the band of a
// piece leaves out the room of the edges of the elements around its own.
TEST(HeadlessViewPaint, AnInlineBackgroundLiesUnderTheEdgesOfTheElementsInside) {
  const int W = 200, H = 40;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("inline_backgrounds");
  const char* white = "background-color: rgb(255,255,255); color: rgb(255,255,255)";
  struct row {
    const char* outer;  // the outer element's declarations after its black background
    const char* inner;  // the inner one's after its white background and text
    int black_x, white_x;
    const char* why;
  } rows[] = {
      {"", "margin-left: 100px", 50, 150, "the outer background under the inner element's margin"},
      {"padding-left: 100px", "", 50, 150, "the outer padding beside the inner element's text"},
      {"padding-right: 100px", "", 150, 20, "and on its end side, after the text"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string page = std::string(
                                 "<html><body style='margin:0; font-size: 20px; line-height: 40px; "
                                 "background-color: rgb(0,0,255)'><span style='background-color: rgb(0,0,0); ") +
                             r.outer + "'><span style='" + white + "; " + r.inner +
                             "'>XXXXX</span></span></body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    const gool::argb b = s.pixel(r.black_x, 20), w = s.pixel(r.white_x, 20);
    const std::string png = s.write_png("inline_backgrounds");
    EXPECT_TRUE(is(b, 0, 0, 0)) << "at " << r.black_x << ": " << int(b.r) << "," << int(b.g) << "," << int(b.b) << " ("
                                << png << ")";
    EXPECT_TRUE(is(w, 255, 255, 255)) << "at " << r.white_x << ": " << int(w.r) << "," << int(w.g) << "," << int(w.b)
                                      << " (" << png << ")";
    v->set_doc(nullptr);
  }
}

// The side edges of an inline split around a block: the start edge on the
// first part only, the end edge on the last, whichever content stands at
// the split (a ::before or ::after displayed as a block, generated inline
// content beside a child block), in either direction, and once text is put
// into the inline after the first layout. #s has a 10-pixel blue left
// border and a 20-pixel right one, its text white on white: the middle row
// of each line shows the side borders drawn there, told apart by their
// widths.
std::string side_borders(test::xgl_surface& s, int y, int w) {
  std::string out;
  for (int x = 0; x < w;) {
    if (!is(s.pixel(x, y), 0, 0, 255)) {
      ++x;
      continue;
    }
    int end = x;
    while (end < w && is(s.pixel(end, y), 0, 0, 255)) ++end;
    out += std::string(out.empty() ? "" : " ") + (end - x < 15 ? "left" : "right");
    x = end;
  }
  return out.empty() ? "none" : out;
}

struct split_edge_row {
  const char* rules;  // the page's rules for #s
  const char* body;   // the content of the line's block
  void (*change)(html::headless_view* v);
  const char* first_line;  // the side borders drawn on the first line
  const char* last_line;   // and on the last, below the block (after the change)
  const char* last_before_change;
  const char* why;
};

// The page written into the folder and loaded by a queue view of the
// surface's size, its update queue carried out and the page painted into
// the surface: its tree changes go through the queue, carried out before
// the next picture, as a window's are. Null when it does not load.
tool::handle<dravin_test::queue_view> paint_queued_page(xgl::application* app, const std::string& dir,
                                                        const std::string& page, test::xgl_surface& s) {
  const int W = cairo_image_surface_get_width(s.surface), H = cairo_image_surface_get_height(s.surface);
  if (!dravin_test::write_text_file(dir + "/page.htm", page)) return nullptr;
  tool::handle<dravin_test::queue_view> v = new dravin_test::queue_view(html::sizei(W, H));
  v->set_app(app);
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  if (!v->load_file("page.htm")) return nullptr;
  v->q.flush(v);
  paint_whole(v, s);
  return v;
}

// The changes made to the tree carried out, the page laid out again at the
// surface's width and painted over a cleared surface.
void paint_after_change(dravin_test::queue_view* v, test::xgl_surface& s) {
  const int W = cairo_image_surface_get_width(s.surface), H = cairo_image_surface_get_height(s.surface);
  v->q.flush(v);
  v->doc()->ensure_subtree_styles(v);
  v->doc()->set_height(v, v->doc()->set_width(v, W));
  s.gfx->fill_rect(gool::argb(255, 0, 255, 255), gool::recti(0, 0, W, H));
  paint_whole(v, s);
}

void insert_text_first(html::headless_view* v) {
  html::element* e = v->doc()->find_by_id(u"s");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->insert_child(0, new html::text(tool::make_slice(u"Two")), v));
}

TEST(HeadlessViewPaint, ASplitInlineDrawsItsStartEdgeOnItsFirstPartAndItsEndOnItsLast) {
  const int W = 300, H = 80;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("split_edges");
  const split_edge_row rows[] = {
      {"#s::before { display: block; content: 'One' } #s::after { content: 'Three' }", "<span id=s>Two</span>", nullptr,
       "left", "right", nullptr,
       "after a ::before block: the empty first part has the left edge, the last part the right one only"},
      {"#s::before { content: 'One' } #s::after { display: block; content: 'Three' }", "<span id=s>Two</span>", nullptr,
       "left", "right", nullptr, "before an ::after block: the first part has the left edge only"},
      {"#s::before { content: 'One' } #s::after { content: 'Three' }", "<span id=s><div>Block</div></span>", nullptr,
       "left", "right", nullptr, "generated inline content on either side of a child block"},
      {"#s::before { display: block; content: 'One' } #s::after { content: 'Three' }",
       "<div style='direction: rtl'><span id=s>Two</span></div>", nullptr, "right", "left", nullptr,
       "right to left: the start edge is the right one, on the first part; the end edge the left one, on the last"},
      {"#s::before { display: block; content: 'One' } #s::after { content: 'Three' }",
       "<span id=s><span style='display: none'></span></span>", insert_text_first, "left", "right", "right",
       "text put before the first child once the page was laid out"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const split_edge_row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string page =
        std::string(
            "<html><head><style>#s { border-left: 10px solid rgb(0,0,255); border-right: 20px solid "
            "rgb(0,0,255) } ") +
        r.rules +
        "</style></head><body style='margin: 0; font-size: 20px; color: rgb(255,255,255); background-color: "
        "rgb(255,255,255)'><div style='line-height: 20px'>" +
        r.body + "</div></body></html>";
    test::xgl_surface s(W, H);
    tool::handle<dravin_test::queue_view> v = paint_queued_page(app, dir, page, s);
    ASSERT_TRUE(v);
    if (r.change) {
      EXPECT_EQ(side_borders(s, 50, W), r.last_before_change)
          << "before the change (" << s.write_png("split_edges") << ")";
      r.change(v);
      paint_after_change(v, s);
    }
    const std::string png = s.write_png("split_edges");
    EXPECT_EQ(side_borders(s, 10, W), r.first_line) << "the first line (" << png << ")";
    EXPECT_EQ(side_borders(s, 50, W), r.last_line) << "the last line (" << png << ")";
    v->q.clear();
    v->set_doc(nullptr);
  }
}

// The white space that ends an inline element's text at the end of a line
// goes with the line's trailing white space, and the element's end edge
// stays beside its last word: a page whose inlines end in such a space
// paints as the same page without it, at the end of a block, of the parts
// of an inline split around a block, one and two inlines deep, at a line
// the text wraps after, on a line aligned right (the edge counts in the
// line's width), and when the block is put into the inline, taken out of
// it, or text put after it once the page was laid out. Every span and b has
// a 10-pixel blue left border and a 20-pixel right one.
struct trailing_space_row {
  const char* body;                        // the content of the line's block, its inlines' text ending in spaces
  const char* reference;                   // the same content without those spaces
  void (*change)(html::headless_view* v);  // made to the page once laid out (not to the reference)
  const char* why;
};

html::element* element_by_id(html::headless_view* v, const char16_t* id) {
  html::element* e = v->doc()->find_by_id(id);
  EXPECT_TRUE(e) << "no element #" << tool::string(tool::ustring(id)).c_str();
  return e;
}

tool::handle<html::element> block_of_text(const char16_t* text) {
  tool::handle<html::element> d = html::create_element(html::tag_id(html::tag::T_DIV));
  d->append_child(new html::text(tool::make_slice(text)), nullptr);
  return d;
}

void put_block_second(html::headless_view* v) {
  if (html::element* s = element_by_id(v, u"s")) EXPECT_TRUE(s->insert_child(1, block_of_text(u"Block"), v));
}

void take_block_out(html::headless_view* v) {
  if (html::element* d = element_by_id(v, u"d")) EXPECT_TRUE(d->detach(true, v));
}

void put_span_second(html::headless_view* v) {
  html::element* s = element_by_id(v, u"s");
  if (!s) return;
  tool::handle<html::element> t = html::create_element(html::tag_id(html::tag::T_SPAN));
  t->append_child(new html::text(tool::make_slice(u"Two")), nullptr);
  EXPECT_TRUE(s->insert_child(2, t, v));
}

// The page painted at W x H, after `change` when one is given; the
// picture's pixels row by row.
std::vector<uint32_t> paint_trailing_space_page(xgl::application* app, const std::string& dir, const std::string& body,
                                                void (*change)(html::headless_view* v), test::xgl_surface& s) {
  const int W = cairo_image_surface_get_width(s.surface), H = cairo_image_surface_get_height(s.surface);
  const std::string page =
      "<html><head><style>span, b { font-weight: normal; border-left: 10px solid rgb(0,0,255); border-right: 20px "
      "solid rgb(0,0,255) }</style></head><body style='margin: 0; font-size: 20px; background-color: "
      "rgb(255,255,255)'><div style='line-height: 20px'>" +
      body + "</div></body></html>";
  tool::handle<dravin_test::queue_view> v = paint_queued_page(app, dir, page, s);
  EXPECT_TRUE(v);
  if (!v) return {};
  if (change) {
    change(v);
    paint_after_change(v, s);
  }
  std::vector<uint32_t> out;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const gool::argb p = s.pixel(x, y);
      out.push_back(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b));
    }
  v->q.clear();
  v->set_doc(nullptr);
  return out;
}

TEST(HeadlessViewPaint, AnInlineWhoseTextEndsInASpaceAtALinesEndKeepsItsEndEdgeBesideItsLastWord) {
  const int W = 300, H = 100;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("trailing_space_edges");
  const trailing_space_row rows[] = {
      {"<span>One </span> ", "<span>One</span>", nullptr, "the end of the block's only line"},
      {"<span>One <div>Block</div>Two </span> ", "<span>One<div>Block</div>Two</span>", nullptr,
       "the last part of an inline split around a block"},
      {"<span><span>One <div>Block</div>Two </span> </span> ", "<span><span>One<div>Block</div>Two</span></span>",
       nullptr, "two inlines deep: both end edges close the last part"},
      {"<div style='text-align: right'><span>One </span> </div>",
       "<div style='text-align: right'><span>One</span></div>", nullptr,
       "aligned right, the end edge stands at the line's end"},
      {"<div style='width: 1px'><span>One </span>Two</div>", "<div style='width: 1px'><span>One</span> Two</div>",
       nullptr, "the line the text wraps after"},
      {"<span id=s>One <b>Two </b></span> ", "<span>One<div>Block</div><b>Two</b></span>", put_block_second,
       "a block put into the inline after the first layout"},
      {"<span><span id=s>One <b>Two </b></span> </span> ", "<span><span>One<div>Block</div><b>Two</b></span></span>",
       put_block_second, "a block put into an inline two deep after the first layout"},
      {"<span>One <div id=d>Block</div><b>Two </b></span> ", "<span>One <b>Two</b></span>", take_block_out,
       "the block taken out after the first layout: one line"},
      {"<span><span id=s>One<div>Block</div> </span> </span> ",
       "<span><span>One<div>Block</div><span>Two</span></span></span>", put_span_second,
       "text put into the last part of an inline two deep after the first layout"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const trailing_space_row& r : rows) {
    SCOPED_TRACE(r.why);
    test::xgl_surface s(W, H);
    const std::vector<uint32_t> want = paint_trailing_space_page(app, dir, r.reference, nullptr, s);
    const std::string want_png = s.write_png("trailing_space_reference");
    const std::vector<uint32_t> got = paint_trailing_space_page(app, dir, r.body, r.change, s);
    const std::string got_png = s.write_png("trailing_space_page");
    ASSERT_EQ(got.size(), want.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at " << first % W << "," << first / W << " (" << got_png << " against " << want_png
                          << ")";
    EXPECT_NE(side_borders(s, 10, W), "none") << "the page shows its edges (" << got_png << ")";
  }
}

// The root's background and border are the first things of the page painted:
// a block of the body that a negative margin takes over the root's border
// covers it, and so does a box that a relative offset takes there.
TEST(HeadlessViewPaint, TheRootsBorderLiesUnderTheBoxesDrawnOverIt) {
  const int W = 200, H = 120;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("root_border_under");
  const std::string page =
      "<html><head><style>html { border: 10px solid rgb(255,0,0); background: rgb(255,255,0) }</style></head>"
      "<body style='margin: 0'><div style='margin: -10px 0 0 -10px; width: 50px; height: 30px; background: "
      "rgb(0,0,255)'></div><div style='position: relative; left: 100px; top: -40px; width: 20px; height: 20px; "
      "background: rgb(0,128,0)'></div></body></html>";
  tool::handle<xgl::application> app = xgl::app_instance();
  test::xgl_surface s(W, H);
  tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
  ASSERT_TRUE(v);
  // Laid out whole at the view's width, as the reftest painter lays out a
  // page once its styles have settled.
  v->doc()->set_height(v, v->doc()->set_width(v, W));
  paint_whole(v, s);
  const probe probes[] = {
      {2, 2, 0, 0, 255, "the block over the root's top left corner"},
      {2, 15, 0, 0, 255, "the block over the root's left border"},
      {30, 5, 0, 0, 255, "the block over the root's top border"},
      {115, 5, 0, 128, 0, "the offset block over the root's top border"},
      {150, 5, 255, 0, 0, "the root's top border beside them"},
      {5, 60, 255, 0, 0, "the root's left border below them"},
      {60, 60, 255, 255, 0, "the root's background"},
  };
  expect_probes(s, probes, s.write_png("root_border_under"));
  v->set_doc(nullptr);
}

// z-index: inherit takes the parent's z-index: a positioned box that inherits
// 1 from its stacking parent lies over a later sibling of z-index auto (0),
// one that inherits -1 under it.
TEST(HeadlessViewPaint, AnInheritedZIndexIsTheParents) {
  const int W = 120, H = 120;
  html::names_and_styles_init(true);
  const std::string dir = dravin_test::temp_dir("z_index_inherit");
  struct row {
    const char* parent;  // the wrapper's z-index
    int r, g, b;         // what the shared square shows
    const char* why;
  };
  const row rows[] = {
      {"1", 0, 128, 0, "inheriting 1, the first box lies over the second"},
      {"-1", 255, 0, 0, "inheriting -1, the first box lies under the second"},
  };
  tool::handle<xgl::application> app = xgl::app_instance();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string page =
        std::string(
            "<html><head><style>#a, #b { position: absolute; left: 0; top: 0; width: 50px; height: 50px } "
            "#a { background: rgb(0,128,0); z-index: -5; z-index: inherit } #b { background: rgb(255,0,0) } "
            "#w { position: relative; z-index: ") +
        r.parent + " }</style></head><body style='margin: 10px'><div id=w><div id=a></div><div id=b></div></div>" +
        "</body></html>";
    test::xgl_surface s(W, H);
    tool::handle<html::headless_view> v = paint_page(app, dir, page, s);
    ASSERT_TRUE(v);
    const probe probes[] = {{30, 30, r.r, r.g, r.b, "the square both boxes cover"}};
    expect_probes(s, probes, s.write_png("z_index_inherit"));
    v->set_doc(nullptr);
  }
}

}  // namespace

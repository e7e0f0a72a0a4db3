// List markers painted by the headless view through the vector back end
// in DejaVu Sans: where bullets and text markers lie
// outside, inside, right to left and without edges, their colours and
// sizes, the "::marker" element kept between paints, and the marker hit
// test with the cursor and the icon element of the mouse handling; the
// line of its own an inside marker takes before a block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_list_marker.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"
#include "tests/support/xgl_surface.h"

namespace {

using rect = gool::geom::rect_t<int>;
using point = gool::geom::point_t<int>;

constexpr int W = 300, H = 440;

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

// One item of each kind, each list 40 pixels of padding on its start side
// unless it says otherwise, lines 20 pixels high.
const char* const lists_page =
    "<html><head><style>#gen::after { content: 'after'; display: list-item; margin-left: 40px }</style></head>"
    "<body style='margin:0; font-family: \"DejaVu Sans\"; font-size:16px; line-height:20px'>"
    "<ul id=u1 style=\"margin:0; padding-left:40px\"><li id=disc>disc</li></ul>"
    "<ul style=\"margin:0; padding-left:40px; list-style-type:circle\"><li id=circle>circle</li></ul>"
    "<ul style=\"margin:0; padding-left:40px; list-style-type:square\"><li id=square>square</li></ul>"
    "<ul style=\"margin:0; padding-left:40px; list-style-position:inside\"><li id=inside>inside</li></ul>"
    "<ul style=\"margin:0; padding:0\"><li id=bare>no edges</li></ul>"
    "<ul style=\"margin:0; padding-left:0; padding-right:40px; direction:rtl\"><li id=rtl>rtl</li></ul>"
    "<ul style=\"margin:0; padding-left:40px\"><li id=margin style=\"margin-left:20px\">margin</li></ul>"
    "<ul style=\"margin:0; padding-left:40px; list-style-type:none\"><li id=none>none</li></ul>"
    "<ol style=\"margin:0; padding-left:40px; color:rgb(255,0,0)\"><li id=one>one</li><li id=two>two</li></ol>"
    "<ol style=\"margin:0; padding-left:40px; list-style-position:inside\"><li id=oinside>inside</li></ol>"
    "<ol style=\"margin:0; padding-left:0; padding-right:40px; direction:rtl\"><li id=ortl>rtl</li></ol>"
    "<ul style=\"margin:0; padding-left:40px; list-marker-color:rgb(0,0,255); list-marker-size:32px\"><li id=blue>big "
    "blue</li></ul>"
    "<ul style=\"margin:0; padding-left:40px; list-style-type:tree-line; list-marker-size:1px\">"
    "<li id=t1>tree one</li><li id=t2>tree two</li></ul>"
    "<div id=plain>plain</div>"
    "<div id=item style=\"display:list-item; margin-left:40px\">item</div>"
    "<div id=noitem style=\"display:list-item; margin-left:40px; list-style-type:none\">none</div>"
    "<div id=gen>gen</div>"
    "</body></html>";

// The whole view painted over white into the surface.
void paint_into(html::headless_view* v, test::xgl_surface& s) {
  s.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, W, H));
  v->graphics = s.gfx;
  v->invalidate(html::recti(0, 0, W, H));
  v->paint(nullptr, true);
  v->graphics = nullptr;
}

struct ListMarkers : ::testing::Test {
  dravin_test::dom_fixture names;
  html::text_block_setup_fn previous = html::set_text_block_setup(&html::text_block::setup_with_content);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, H));
  tool::handle<html::document> doc;
  test::xgl_surface s{W, H};
  std::string png;

  void SetUp() override {
    if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
    v->set_app(xgl::app_instance());
    doc = dravin_test::parse(lists_page, v);
    v->set_doc(doc);
    paint();
  }
  void TearDown() override {
    v->set_doc(nullptr);
    v->destroy_window();
    html::set_text_block_setup(previous);
  }
  void paint() {
    paint_into(v, s);
    png = s.write_png("list_markers");
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // The marker's rectangle in view coordinates.
  rect marker_of(const char* id) {
    rect r;
    if (!el(id)->list_marker_rect(v, r)) return rect();
    const point at = el(id)->view_position(v);
    return rect(r.p1.x + at.x, r.p1.y + at.y, r.p2.x + at.x, r.p2.y + at.y);
  }
  point item_at(const char* id) { return el(id)->view_position(v); }
  gool::argb pixel(point p) { return s.pixel(p.x, p.y); }
};

// Bullets as browsers place them: of a 16-pixel font (ascent 15) they are
// 5 pixels wide ((2 x 15 / 3 + 1) / 2); outside, they end 7 pixels and a
// third of the ascent before the start edge (their centre 15 before it),
// inside their centre is on it; a right-to-left item mirrors it past its
// right edge; an item with no edges puts it before its edge all the same.
// The centre stands 6 pixels above the first line's baseline (the top
// 3 (15 - 10) / 2 below the ascent's).
TEST_F(ListMarkers, BulletsSitBeforeTheText) {
  struct row {
    const char* id;
    int centre_x;  // in the view
    const char* why;
  } rows[] = {
      {"disc", 40 - 15, "before the text"},
      {"circle", 25, "a circle at the same centre"},
      {"square", 25, "a square too"},
      {"inside", 40, "inside: on the start edge"},
      {"bare", 0 - 15, "no edges: before the edge all the same"},
      {"rtl", 260 + 14, "right to left: past the right edge"},
      {"margin", 60 - 15, "the item's own margin comes first"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const rect box = marker_of(r.id);
    ASSERT_FALSE(box.empty()) << r.id;
    EXPECT_EQ((box.p1.x + box.p2.x - 1) / 2, r.centre_x) << r.id;
    EXPECT_EQ(box.width(), 5) << r.id;
    int top = 0, height = 0, baseline = 0;
    ASSERT_TRUE(el(r.id)->first_line_metrics(v, top, height, baseline)) << r.id;
    const int centre_y = item_at(r.id).y + top + baseline - 6;
    EXPECT_LE(std::abs((box.p1.y + box.p2.y) / 2 - centre_y), 1) << r.id;
  }
  // A disc and a square are filled in the text colour, a circle is a ring.
  const auto middle = [&](const char* id) {
    const rect b = marker_of(id);
    return point((b.p1.x + b.p2.x) / 2, (b.p1.y + b.p2.y) / 2);
  };
  EXPECT_LT(pixel(middle("disc")).r, 80) << png;
  EXPECT_LT(pixel(middle("square")).r, 80) << png;
  EXPECT_GT(pixel(middle("circle")).r, 200) << png;
  EXPECT_EQ(marker_of("none"), rect());
}

// An element displayed as a list item outside any list, and a ::after so
// displayed, take list-style-type's initial disc (the lists above take
// their types from UL and OL): a disc before the start edge, as a list's
// item has; "none" still draws nothing.
TEST_F(ListMarkers, ItemsOutsideListsTakeADisc) {
  const rect box = marker_of("item");
  ASSERT_FALSE(box.empty()) << png;
  EXPECT_EQ((box.p1.x + box.p2.x - 1) / 2, 40 - 15);
  EXPECT_EQ(box.width(), 5);
  EXPECT_LT(pixel(point((box.p1.x + box.p2.x) / 2, (box.p1.y + box.p2.y) / 2)).r, 80) << png;
  EXPECT_EQ(marker_of("noitem"), rect());
  // The ::after's line is the one below its element's own text.
  const point gen = item_at("gen");
  int dark = 0;
  for (int y = gen.y + 20; y < gen.y + 40; ++y)
    for (int x = 20; x <= 30; ++x) dark += pixel(point(x, y)).r < 80 ? 1 : 0;
  EXPECT_GT(dark, 10) << "no disc before the ::after's text: " << png;
}

// Marker colour and size: list-marker-color paints the bullet, and
// list-marker-size of 32 pixels (an ascent of 30) gives a side of 10.
TEST_F(ListMarkers, MarkerColourAndSize) {
  const rect b = marker_of("blue");
  EXPECT_EQ(b.width(), 10);
  const gool::argb c = pixel(point((b.p1.x + b.p2.x) / 2, (b.p1.y + b.p2.y) / 2));
  EXPECT_TRUE(c.b > 200 && c.r < 60 && c.g < 60) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " " << png;
}

// Text markers: outside they end a space's width (about a third of the
// marker size: 5 pixels) before the start edge, inside they begin on it,
// right to left they begin that far past the right edge. Each is one "::marker" element laid out
// once and kept while its type and number stay, painted in the item's
// colour.
TEST_F(ListMarkers, TextMarkers) {
  struct row {
    const char* id;
    int number;
  } rows[] = {{"one", 1}, {"two", 2}, {"oinside", 1}, {"ortl", 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.id);
    const html::list_marker* m = static_cast<const html::list_marker*>(el(r.id)->ldata->list_marker());
    ASSERT_TRUE(m && m->element);
    EXPECT_EQ(m->number, r.number);
    EXPECT_EQ(m->type, html::LIST_DECIMAL);
    EXPECT_EQ(m->element->tag.val(), html::tag::T_MARKER);
    int top = 0, height = 0, baseline = 0;
    ASSERT_TRUE(m->element->first_line_metrics(v, top, height, baseline));
    const rect box = marker_of(r.id);
    EXPECT_GT(box.width(), 8);
    EXPECT_LT(box.width(), 24);
    const std::string id = r.id;
    if (id == "oinside")
      EXPECT_EQ(box.p1.x, 40);
    else if (id == "ortl")
      EXPECT_EQ(box.p1.x, 260 + 5);
    else
      EXPECT_EQ(box.p2.x, 40 - 5);
    // The marker's baseline is the item's.
    EXPECT_EQ(box.p1.y, item_at(r.id).y);
  }
  // Some of the marker's pixels are the item's red.
  const rect b = marker_of("one");
  bool red = false;
  for (int y = b.p1.y; y < b.p2.y; ++y)
    for (int x = b.p1.x; x < b.p2.x; ++x) {
      const gool::argb p = s.pixel(x, y);
      red = red || (p.r > 200 && p.g < 80 && p.b < 80);
    }
  EXPECT_TRUE(red) << png;
  // The next paint uses the same element.
  const html::element* made = static_cast<const html::list_marker*>(el("one")->ldata->list_marker())->element.ptr();
  paint();
  EXPECT_EQ(static_cast<const html::list_marker*>(el("one")->ldata->list_marker())->element.ptr(), made);
}

// Tree lines without an expander image on the list: a vertical line half
// the list's padding before the items, down the first item and to the
// middle of the last one's first line, and a connector across to each
// item; one pixel wide for a marker size of 1 pixel.
TEST_F(ListMarkers, TreeLines) {
  const point t1 = item_at("t1"), t2 = item_at("t2");
  const auto dark = [&](int x, int y) { return pixel(point(x, y)).r < 100; };
  struct row {
    int x, y;
    bool line;
    const char* why;
  } rows[] = {
      {30, t1.y + 10, true, "the first item's connector"},
      {30, t2.y + 10, true, "the last item's connector"},
      {30, t1.y + 11, false, "a connector is one pixel high"},
      {20, t1.y + 2, true, "the vertical line along the first item"},
      {21, t1.y + 2, false, "one pixel wide"},
      {20, t2.y + 5, true, "down to the last item's connector"},
      {20, t2.y + 15, false, "and no further"},
      {10, t1.y + 10, false, "nothing before the line"},
  };
  for (const row& r : rows) EXPECT_EQ(dark(r.x, r.y), r.line) << r.why << " (" << png << ")";
  rect box;
  EXPECT_FALSE(el("t1")->list_marker_rect(v, box));  // nothing to hit
}

// The hit test follows the drawn marker (positions in the item's box
// coordinates); over it the mouse handling names the item as the event's
// icon element.
TEST_F(ListMarkers, HitTest) {
  rect box;
  ASSERT_TRUE(el("disc")->list_marker_rect(v, box));
  const point c((box.p1.x + box.p2.x) / 2, (box.p1.y + box.p2.y) / 2);
  struct row {
    const char* id;
    point at;
    bool over;
    const char* why;
  } rows[] = {
      {"disc", c, true, "the bullet's centre"},
      {"disc", box.p1, true, "its first pixel"},
      {"disc", {box.p2.x, c.y}, false, "just past its right side"},
      {"disc", {c.x, box.p1.y - 1}, false, "just above it"},
      {"disc", {5, 5}, false, "the item's text"},
      {"one", {-10, 10}, true, "a text marker"},
      {"none", c, false, "an item without a marker"},
      {"plain", c, false, "not a list item"},
  };
  for (const row& r : rows) EXPECT_EQ(el(r.id)->is_over_marker(v, r.at), r.over) << r.why;

  html::event_mouse over(el("disc"), 2, c, 0, 0, 4);
  el("disc")->on_mouse(v, over);
  EXPECT_EQ(over.icon_element, el("disc"));
  html::event_mouse off(el("disc"), 2, point(5, 5), 0, 0, 4);
  el("disc")->on_mouse(v, off);
  EXPECT_EQ(off.icon_element, nullptr);
}

// An item laid out alone in a list padded 40 pixels on its start side,
// in lines 20 pixels high unless its style says otherwise; the item's
// content follows it.
struct InsideMarkerLines : ::testing::Test {
  dravin_test::dom_fixture names;
  html::text_block_setup_fn previous = html::set_text_block_setup(&html::text_block::setup_with_content);
  // Requests go through an update queue, so that a change made after the
  // first layout is laid out by the next paint.
  tool::handle<dravin_test::queue_view> v = new dravin_test::queue_view(html::sizei(W, H));
  tool::handle<html::document> doc;
  test::xgl_surface s{W, H};

  void SetUp() override {
    if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
    v->set_app(xgl::app_instance());
  }
  void TearDown() override {
    v->q.clear();
    if (doc) v->set_doc(nullptr);
    v->destroy_window();
    html::set_text_block_setup(previous);
  }
  void show(const std::string& item_style, const std::string& content) {
    v->q.clear();
    if (doc) v->set_doc(nullptr);
    doc = dravin_test::parse(
        "<html><body style='margin:0; font-family: \"DejaVu Sans\"; font-size:16px; line-height:20px'>"
        "<ol style='margin:0; padding-left:40px'><li id=li style='" +
            item_style + "'>" + content + "</li></ol></body></html>",
        v);
    v->set_doc(doc);
    paint();
  }
  void paint() { paint_into(v, s); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // The child's top below the item's, in the view.
  int child_offset() { return el("child")->view_position(v).y - el("li")->view_position(v).y; }
};

// An inside marker is the first inline box of its item: before a block it
// stands in a line of its own (one line of the item's font and line
// height) and the block starts below it, a margin of the block staying
// below the line; content that starts with text keeps the marker in its
// first line, a float before the block changes nothing, and an outside
// marker or none makes no line. The marker lies in that line, at the
// item's start edge.
TEST_F(InsideMarkerLines, ABlockAfterTheMarkerStartsBelowItsLine) {
  const std::string block = "<div id=child style='height:30px'></div>";
  const std::string margin_block = "<div id=child style='height:30px; margin-top:10px'></div>";
  struct row {
    std::string item, content;
    int child_offset, item_height;
    bool own_line;
    const char* why;
  } rows[] = {
      {"list-style-position:inside", block, 20, 50, true, "a decimal marker's line, then the block"},
      {"list-style-position:inside; list-style-type:disc", block, 20, 50, true, "a bullet's line"},
      {"list-style-position:inside; list-style-type:lower-roman", block, 20, 50, true, "a roman marker's"},
      {"list-style-position:inside; list-style-type:disc; line-height:30px", block, 30, 60, true,
       "the line is as high as the item's line height"},
      {"list-style-position:inside; line-height:30px", block, 30, 60, true, "a text marker's too"},
      {"list-style-position:inside", margin_block, 30, 60, true, "the block's margin stays below the line"},
      {"list-style-position:inside; direction:rtl", block, 20, 50, true, "right to left"},
      {"list-style-position:inside", "<div style='float:left; width:10px; height:5px'></div>" + block, 20, 50, true,
       "a float before the block"},
      {"list-style-position:inside", "text" + block, 20, 50, false, "text first: the marker stands in its line"},
      {"", block, 0, 30, false, "outside: no line"},
      {"", margin_block, 0, 30, false, "outside: the margin passes out of the item"},
      {"list-style-position:inside; list-style-type:none", block, 0, 30, false, "no marker: no line"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show(r.item, r.content);
    EXPECT_EQ(child_offset(), r.child_offset);
    EXPECT_EQ(el("li")->ldata->dim.y, r.item_height);
    int height = 0, baseline = 0;
    EXPECT_EQ(html::inside_marker_line(v, el("li"), height, baseline), r.own_line);
    if (!r.own_line) continue;
    EXPECT_EQ(height, r.child_offset - (r.content == margin_block ? 10 : 0));
    // The marker's box lies in the line, above the block.
    rect box;
    ASSERT_TRUE(el("li")->list_marker_rect(v, box));
    EXPECT_GE(box.p1.y, 0);
    EXPECT_LE(box.p2.y, height);
    EXPECT_GT(box.height(), 3);
  }
}

// Changing the position or the type after the first layout adds or takes
// away the line, and the block moves with it.
TEST_F(InsideMarkerLines, ChangingThePositionMovesTheBlock) {
  show("", "<div id=child style='height:30px'></div>");
  EXPECT_EQ(child_offset(), 0);
  struct row {
    const char16_t* style;
    int child_offset;
    const char* why;
  } rows[] = {
      {u"list-style-position:inside", 20, "inside: the line comes"},
      {u"list-style-position:inside; list-style-type:none", 0, "no marker: it goes"},
      {u"list-style-position:inside; list-style-type:square", 20, "a bullet again"},
      {u"list-style-position:outside", 0, "outside"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::set_attr(el("li"), html::ATTR_STYLE, r.style, v);
    paint();
    EXPECT_EQ(child_offset(), r.child_offset);
    EXPECT_EQ(el("li")->ldata->dim.y, 30 + r.child_offset);
  }
}

}  // namespace

// Inline SVG: the root's record (size, viewbox, aspect) and its viewport
// mapping; the shapes built from attributes (recorded paths); fill, stroke
// and gradients; the drawing calls (recorded graphics); and, through the
// vector back end, pixels and hits of a page.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/layout/html_svg_budget.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_svg_path_data.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_used_style.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_view.h"
#include "tests/support/view_painting.h"

namespace {

using html::svg_aspect_flags;

// A document of markup in a recording view: paths are recorded, drawing
// goes to a recording graphics.
struct SvgModel : ::testing::Test {
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;

  void SetUp() override { v->set_app(app); }
  void TearDown() override {
    v->set_doc(nullptr);
    if (doc) doc->set_view(nullptr);
    v->set_app(nullptr);
  }
  html::element* show(const std::string& body) {
    doc = dravin_test::parse("<html><body>" + body + "</body></html>", nullptr, "file:///site/page.htm");
    v->set_doc(doc);
    doc->ensure_subtree_styles(v);
    html::element* root = doc->find_by_id(u"s");
    if (root) root->ensure_layout(v);
    if (root && root->is_of_type(html::block_svg::class_id())) static_cast<html::block_svg*>(root)->measure(v);
    return root;
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  html::block_svg_element* shape(const char* id) {
    html::element* e = el(id);
    if (!e || !e->is_of_type(html::block_svg_element::class_id())) return nullptr;
    auto* s = static_cast<html::block_svg_element*>(e);
    s->build_geometry(v);
    return s;
  }
  std::string path_of(const char* id) {
    html::block_svg_element* s = shape(id);
    if (!s || !s->svg_data().path) return "(none)";
    return static_cast<dravin_test::recording_path*>(s->svg_data().path.ptr())->text();
  }
  html::svg_root_data& root_record() { return static_cast<html::block_svg*>(el("s"))->svg_data(); }
  // The root drawn at (0, 0) into a recording graphics; its log.
  std::string draw() {
    html::block_svg* root = static_cast<html::block_svg*>(el("s"));
    root->ldata->dim = gool::geom::size_t<int>(int(root_record().size.x), int(root_record().size.y));
    dravin_test::recording_graphics gx(app);
    root->draw_content(v, &gx, gool::geom::point_t<int>(0, 0), html::draw_flag(0));
    std::string s;
    for (const std::string& l : gx.log_lines) s += l + "\n";
    return s;
  }
};

int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(SvgModel, TheRootReadsItsSizeViewboxAndAspect) {
  using A = svg_aspect_flags;
  struct row {
    const char* markup;
    float w, h, vx, vy, vw, vh;
    uint32_t aspect;
    const char* why;
  } rows[] = {
      {"<svg id=s></svg>", 100, 100, 0, 0, 100, 100, A::X_MID | A::Y_MID, "no attributes: 100 x 100, viewbox the size"},
      {"<svg id=s width=0 height=30></svg>", 100, 30, 0, 0, 100, 30, A::X_MID | A::Y_MID, "width 0 is 100"},
      {"<svg id=s width=-5 height=40></svg>", 100, 40, 0, 0, 100, 40, A::X_MID | A::Y_MID, "a negative width is 100"},
      {"<svg id=s width=80 height=60 viewBox='1,2 30 40' preserveAspectRatio='xMaxYMin slice'></svg>", 80, 60, 1, 2, 30,
       40, A::SLICE | A::X_MAX | A::Y_MIN, "commas between numbers; slice with max and min"},
      {"<svg id=s viewBox='0 0 10 10' preserveAspectRatio='XMIDYMID'></svg>", 100, 100, 0, 0, 10, 10,
       A::X_MID | A::Y_MID, "any case"},
      {"<svg id=s viewBox='0 0 10 10' preserveAspectRatio='xMinYMax-none slice'></svg>", 100, 100, 0, 0, 10, 10,
       A::NONE, "a value holding none anywhere is none alone"},
      {"<svg id=s viewBox='0 0 0 10' preserveAspectRatio='xMinYMin'></svg>", 100, 100, 0, 0, 0, 10, A::X_MID | A::Y_MID,
       "a viewbox of no width keeps the aspect"},
      {"<svg id=s width=50 viewBox='5 6 x 20'></svg>", 50, 100, 5, 6, 0, 0, A::X_MID | A::Y_MID,
       "reading stops at a number it cannot read; the fields from there keep theirs"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    ASSERT_NE(show(r.markup), nullptr);
    const html::svg_root_data& d = root_record();
    EXPECT_FLOAT_EQ(d.size.x, r.w);
    EXPECT_FLOAT_EQ(d.size.y, r.h);
    EXPECT_FLOAT_EQ(d.viewbox_origin.x, r.vx);
    EXPECT_FLOAT_EQ(d.viewbox_origin.y, r.vy);
    EXPECT_FLOAT_EQ(d.viewbox_size.x, r.vw);
    EXPECT_FLOAT_EQ(d.viewbox_size.y, r.vh);
    EXPECT_EQ(d.aspect.bits, r.aspect);
  }
}

// Sizes written past any int are held to the largest side a root takes
// in layout, whatever unit or viewbox brings them.
TEST_F(SvgModel, AHugeRootIsHeldToTheLargestLayoutSide) {
  const int most = html::svg_max_layout_side;
  struct row {
    const char* attrs;
    int width, height, natural;
  } rows[] = {
      {"width=1e30 height=3e38", most, most, most},
      {"width=100 height=50 viewBox='0 0 1e30 1e30'", 100, 50, most},
      {"width=20000 height=16383", most, 16383, most},
      {"width=-5 height=nan", 100, 100, 100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.attrs);
    html::element* root = show(std::string("<svg id=s ") + r.attrs + "></svg>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(int(root->ldata->dim_max.x.val()), r.width);
    EXPECT_EQ(int(root->ldata->dim_max.y.val()), r.height);
    EXPECT_EQ(int(root->get_intrinsic_width(v).val()), r.natural);
  }
}

TEST(SvgViewport, TheViewboxMapsOntoTheViewportByTheAspect) {
  using A = svg_aspect_flags;
  struct row {
    uint32_t bits;
    gool::rectf box, port;
    float px, py, want_x, want_y;
    const char* why;
  } rows[] = {
      {A::X_MID | A::Y_MID,
       {0, 0, 200, 100},
       {0, 0, 100, 100},
       200,
       100,
       100,
       75,
       "fit: half the scale, centred down 25"},
      {A::X_MID | A::Y_MID, {0, 0, 200, 100}, {0, 0, 100, 100}, 0, 0, 0, 25, "the origin moves down 25"},
      {A::X_MIN | A::Y_MIN, {0, 0, 200, 100}, {0, 0, 100, 100}, 0, 0, 0, 0, "min: no move"},
      {A::X_MAX | A::Y_MAX, {0, 0, 200, 100}, {0, 0, 100, 100}, 0, 0, 0, 50, "max: down by all the room"},
      {A::SLICE | A::X_MID | A::Y_MID, {0, 0, 200, 100}, {0, 0, 100, 100}, 0, 0, -50, 0, "slice: scale 1, centred"},
      {A::NONE, {0, 0, 200, 100}, {0, 0, 100, 100}, 200, 100, 100, 100, "none: each axis its own scale"},
      {A::X_MIN | A::Y_MIN, {10, 20, 20, 30}, {5, 5, 105, 105}, 15, 25, 55, 55, "the viewbox origin and the port's"},
      {A::X_MIN | A::Y_MIN | A::AT_MOST_ONE, {0, 0, 10, 10}, {0, 0, 100, 100}, 10, 10, 10, 10, "at most one"},
      {A::X_MIN | A::Y_MIN | A::AT_LEAST_ONE, {0, 0, 200, 200}, {0, 0, 100, 100}, 200, 200, 200, 200, "at least one"},
      {A::X_MID | A::Y_MID, {0, 0, 0, 10}, {0, 0, 100, 100}, 7, 8, 7, 8, "an empty viewbox is the identity"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    svg_aspect_flags f;
    f.bits = r.bits;
    const gool::pointf p = f.viewport_transform(r.box, r.port).apply(gool::pointf(r.px, r.py));
    EXPECT_NEAR(p.x, r.want_x, 1e-4);
    EXPECT_NEAR(p.y, r.want_y, 1e-4);
  }
}

TEST_F(SvgModel, AnyAttributeChangeReadsAllAgain) {
  html::element* root = show("<svg id=s width=40 height=30></svg>");
  auto* svg = static_cast<html::block_svg*>(root);
  // Changed behind the element's back: the record keeps what it read.
  root->attributes.set(html::symbol_v(html::ATTR_WIDTH), tool::ustring(u"70"));
  svg->measure(v);
  EXPECT_FLOAT_EQ(root_record().size.x, 40);
  // Any change told to the element, even of an attribute the root does not
  // read, makes the next measure read everything.
  html::set_attr(root, html::symbol_v(gool::symbol_of(tool::string("data-x")).id()), u"1", v);
  svg->measure(v);
  EXPECT_FLOAT_EQ(root_record().size.x, 70);
  EXPECT_EQ(root->get_intrinsic_width(v).val(), 70);
  EXPECT_EQ(root->get_intrinsic_height(v).val(), 30);
  // The root's content height is its height whatever width it is given.
  EXPECT_EQ(svg->layout_width(v, 500), 30);
}

TEST_F(SvgModel, ShapesComeFromTheirAttributes) {
  show(
      "<svg id=s width=200 height=100 viewBox='0 0 200 100'>"
      "<circle id=c1 cx=30 cy=40 />"
      "<circle id=c2 cx=30 cy=40 r=5 />"
      "<ellipse id=e1 cx=10 cy=20 rx=4 ry=3 />"
      "<rect id=r1 x=1 y=2 width=50 height=30 ry=10% />"
      "<rect id=r2 x=1 y=2 width=50% height=30 />"
      "<line id=l1 x1=1 y1=2 x2=3 y2=4 />"
      "<polyline id=p1 points='0,0 10,0 10,10 0,0' />"
      "<polyline id=p2 points='0,0 10,0 10,10' />"
      "<polygon id=p3 points='0 0, 10 0 10 10' />"
      "<path id=d1 d='M 1 1 L 5 5 X 9 9' />"
      "<rect id=ref width=10 height=5 /><rect id=refx x=7 width=10 height=5 />"
      "<use id=u1 xlink:href='#ref' x=20 /><use id=u2 xlink:href='#refx' x=20 /><use id=u3 xlink:href='#nothing' />"
      "<g id=g1><rect id=inner x=1 y=1 width=2 height=2 /></g>"
      "</svg>");
  struct row {
    const char* id;
    const char* want;
    const char* why;
  } rows[] = {
      {"c1", "F 30,40 filled A 0,0 0 01 30,40 A 0,0 0 01 30,40 Z", "a circle without r: a figure of no size"},
      {"c2", "F 25,40 filled A 5,5 0 01 35,40 A 5,5 0 01 25,40 Z", "two half arcs"},
      {"e1", "F 6,20 filled A 4,3 0 01 14,20 A 4,3 0 01 6,20 Z", "an ellipse"},
      {"r1", "RR 1,2 50,30 20,10 20,10 20,10 20,10", "ry alone: rx takes its length, each against its own axis"},
      {"l1", "F 1,2 L 3,4", "a line is a hollow figure"},
      {"p1", "F 0,0 filled L 10,0 L 10,10 L 0,0 Z", "a polyline ending at its start is closed"},
      {"p2", "F 0,0 filled L 10,0 L 10,10", "one that does not stays open"},
      {"p3", "F 0,0 filled L 10,0 L 10,10 Z", "a polygon is closed"},
      {"d1", "M 1,1 L 5,5", "path data stops at an unknown command, keeping what came before"},
      {"u3", "(none)", "a reference to nothing builds nothing"},
      {"g1", "(none)", "a group has no shape"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(path_of(r.id), r.want);
  }
  // Square corners and percentages of the viewbox: a plain rectangle 100 wide.
  const std::string r2 = path_of("r2");
  EXPECT_EQ(r2.find("RR"), std::string::npos) << r2;
  html::block_svg_element* rect = shape("r2");
  EXPECT_FLOAT_EQ(rect->svg_data().path->bounds().p2.x, 101) << r2;
  // use: its own x where the referenced element has none; the referenced
  // element's x wins over it.
  EXPECT_FLOAT_EQ(shape("u1")->svg_data().path->bounds().p1.x, 20);
  EXPECT_FLOAT_EQ(shape("u2")->svg_data().path->bounds().p1.x, 7);
  // A changed attribute rebuilds the shape on the next build.
  html::set_attr(el("c2"), html::symbol_v(html::ATTR_R), u"6", v);
  EXPECT_EQ(path_of("c2"), "F 24,40 filled A 6,6 0 01 36,40 A 6,6 0 01 24,40 Z");
}

TEST_F(SvgModel, FillAndStrokeComeFromTheStyle) {
  show(
      "<svg id=s width=100 height=100 style='color: rgb(1,2,3)'>"
      "<rect id=none fill=none width=5 height=5 />"
      "<g fill='rgb(0,255,0)'><rect id=missing fill='url(#missing)' width=5 height=5 /></g>"
      "<rect id=fallback style='fill: url(#missing) rgb(0,0,255)' width=5 height=5 />"
      "<g fill=none><rect id=child fill='rgb(7,8,9)' width=5 height=5 /></g>"
      "<rect id=half fill='rgb(255,0,0)' fill-opacity=0.5 width=5 height=5 />"
      "<rect id=dash stroke='rgb(0,0,255)' stroke-width=3 stroke-dasharray='5 2 1' width=5 height=5 />"
      "<g id=open><rect x=50 y=50 width=10 height=10 /></g>"
      "<g id=shut style='overflow:hidden'><rect x=50 y=50 width=10 height=10 /></g>"
      "</svg>");
  struct row {
    const char* id;
    bool fill_solid;
    int r, g, b, a;
    const char* why;
  } rows[] = {
      {"none", true, 1, 2, 3, 255, "fill none without a stroke fills with color"},
      {"missing", true, 0, 255, 0, 255, "a missing reference leaves the fill colour"},
      {"half", true, 255, 0, 0, 126, "fill-opacity 127 scales the alpha: 127 * 255 / 256"},
      {"fallback", true, 0, 0, 255, 255, "the colour written after a missing reference"},
      {"child", true, 7, 8, 9, 255, "a colour ends an inherited none"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::block_svg_element* s = shape(r.id);
    ASSERT_NE(s, nullptr);
    auto* b = dynamic_cast<gool::solid_brush*>(s->svg_data().fill.ptr());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(int(b->color.r), r.r);
    EXPECT_EQ(int(b->color.g), r.g);
    EXPECT_EQ(int(b->color.b), r.b);
    EXPECT_EQ(int(b->color.a), r.a);
  }
  const html::block_svg_element::layout_data& d = shape("dash")->svg_data();
  ASSERT_NE(d.stroke, nullptr);
  EXPECT_FLOAT_EQ(d.stroke_width, 3);
  ASSERT_EQ(d.dashes.size(), 6);  // an odd list is used twice
  const float want[6] = {5, 2, 1, 5, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(d.dashes[i], want[i]);
  // A group's bounds take its children in unless it clips.
  EXPECT_FLOAT_EQ(shape("open")->svg_data().bounds.p2.x, 61);
  EXPECT_TRUE(shape("shut")->svg_data().bounds.p2.x <= shape("shut")->svg_data().bounds.p1.x);
}

TEST_F(SvgModel, GradientsFromTheirElements) {
  show(
      "<svg id=s width=200 height=100 viewBox='0 0 200 100'><defs>"
      "<linearGradient id=bb x2=0.5><stop offset=150% stop-color='rgb(255,0,0)'/><stop offset=-0.2 />"
      "<stop offset=0.5% /><stop offset=junk /></linearGradient>"
      "<linearGradient id=us gradientUnits=USERSPACEONUSE x1=10 x2=30 />"
      "<linearGradient id=same x1=5 x2=5 gradientUnits=userSpaceOnUse><stop offset=0 stop-color='rgb(255,0,0)'/>"
      "<stop offset=1 stop-color='rgb(0,0,255)'/></linearGradient>"
      "<linearGradient id=sheared gradientUnits=userSpaceOnUse x1=0 y1=0 x2=10 y2=0 "
      "gradientTransform='matrix(1,0,1,1,0,0)' />"
      "<radialGradient id=rad xlink:href='#bb' /></defs>"
      "<rect id=a x=20 y=10 width=100 height=50 fill='url(#bb)' />"
      "<rect id=b x=20 y=10 width=100 height=50 fill='url(#us)' />"
      "<rect id=c x=20 y=10 width=100 height=50 fill='url(#same)' />"
      "<rect id=d x=20 y=10 width=100 height=50 fill='url(#sheared)' />"
      "<rect id=e x=20 y=10 width=100 height=50 fill='url(#rad)' />"
      "</svg>");
  // Bounding-box units: fractions of the bounds (grown by the stroke width
  // of 1): x2 0.5 ends half the box from its left edge.
  auto* a = dynamic_cast<gool::linear_brush*>(shape("a")->svg_data().fill.ptr());
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->start.x, 19, 1e-4);
  EXPECT_NEAR(a->end.x, 19 + 102 * 0.5, 1e-4);
  ASSERT_EQ(a->stops.size(), 4);
  EXPECT_FLOAT_EQ(a->stops[0].position.val(), 1);
  EXPECT_FLOAT_EQ(a->stops[1].position.val(), 0);
  EXPECT_FLOAT_EQ(a->stops[2].position.val(), 0.005f);
  EXPECT_TRUE(a->stops[3].position.is_undefined());
  EXPECT_EQ(int(a->stops[0].color.r), 255);
  // The units' case does not matter.
  auto* b = dynamic_cast<gool::linear_brush*>(shape("b")->svg_data().fill.ptr());
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->start.x, 10, 1e-4);
  EXPECT_NEAR(b->end.x, 30, 1e-4);
  // Two points that coincide: the last stop's colour, no division by zero.
  auto* c = dynamic_cast<gool::solid_brush*>(shape("c")->svg_data().fill.ptr());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(int(c->color.b), 255);
  EXPECT_EQ(int(c->color.r), 0);
  // Sheared: the end moves so that the colour lines follow the shear (the
  // direction stays perpendicular to the sheared vertical).
  auto* d = dynamic_cast<gool::linear_brush*>(shape("d")->svg_data().fill.ptr());
  ASSERT_NE(d, nullptr);
  const float dx = d->end.x - d->start.x, dy = d->end.y - d->start.y;
  // The sheared isoline direction is (tan 45, 1) = (1, 1).
  EXPECT_NEAR(dx * 1 + dy * 1, 0, 1e-3);
  EXPECT_GT(std::hypot(dx, dy), 1);
  // Stops from the element the href names.
  auto* e = dynamic_cast<gool::radial_brush*>(shape("e")->svg_data().fill.ptr());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->stops.size(), 4);
}

TEST_F(SvgModel, DrawingCallsFollowTheTree) {
  show(
      "<svg id=s width=100 height=100>"
      "<switch><rect id=sr width=1 height=1 fill='rgb(9,9,9)' /><g><rect width=2 height=2 "
      "fill='rgb(8,8,8)'/></g></switch>"
      "<defs><rect width=3 height=3 fill='rgb(7,7,7)' /></defs>"
      "<rect id=tiny transform='translate(0.00000005, 0)' width=4 height=4 fill='rgb(6,6,6)' />"
      "<rect opacity=0.502 width=5 height=5 fill='rgb(5,5,5)' />"
      "<rect opacity=0 width=6 height=6 fill='rgb(4,4,4)' />"
      "</svg>");
  const std::string log = draw();
  EXPECT_EQ(count_of(log, "fill_color 9,9,9"), 0) << "switch draws its g only\n" << log;
  EXPECT_EQ(count_of(log, "fill_color 8,8,8"), 1) << log;
  EXPECT_EQ(count_of(log, "fill_color 7,7,7"), 0) << "defs are never drawn\n" << log;
  EXPECT_EQ(count_of(log, "transform\n"), 1) << "only the root's mapping; 5e-8 is no transform\n" << log;
  EXPECT_EQ(count_of(log, " 128\n"), 1) << "opacity 128 through a layer of 128\n" << log;
  EXPECT_EQ(count_of(log, " 0\n"), 1) << "opacity 0 through a layer of 0\n" << log;
  EXPECT_EQ(count_of(log, "draw_path"), 4) << log;
}

TEST_F(SvgModel, TheSvgSwitchIsNoControl) {
  show("<switch id=hs></switch><svg id=s><switch id=sw><rect /></switch></svg>");
  EXPECT_EQ(el("sw")->layout_type(), html::flow_svg_element);
  el("hs")->ensure_layout(v);
  EXPECT_NE(el("hs")->layout_type(), html::flow_svg_element) << "an HTML switch stays the control";
}

TEST_F(SvgModel, DeepGroupsStopAtTheNestingLimit) {
  html::element* root = show("<svg id=s width=100 height=100><g id=top></g></svg>");
  html::element* at = el("top");
  for (int i = 0; i < 3000; ++i) {
    tool::handle<html::element> g = html::create_element(html::tag_id(html::tag::T_G));
    ASSERT_TRUE(at->append_child(g, v));
    at = g;
  }
  tool::handle<html::element> r = html::create_element(html::tag_id(html::tag::T_RECT));
  r->attributes.set(html::symbol_v(html::ATTR_WIDTH), tool::ustring(u"100"));
  r->attributes.set(html::symbol_v(html::ATTR_HEIGHT), tool::ustring(u"100"));
  at->append_child(r, v);
  doc->ensure_subtree_styles(v);
  root->ensure_layout(v);
  // Bounds, drawing and hit testing come back without exhausting the stack.
  ASSERT_NE(shape("top"), nullptr);
  const std::string log = draw();
  EXPECT_EQ(count_of(log, "draw_path"), 0) << "the shape below the limit is not reached";
  EXPECT_EQ(root->find_element_at(v, gool::geom::point_t<int>(50, 50), html::hit_mode(0), html::hit_flag(0)), root);
}

// Debug output captured while in scope, as one text.
struct captured_text {
  std::string text;
  void* old_param = nullptr;
  tool::debug_output_func old = nullptr;
  captured_text() {
    old = tool::get_debug_output(&old_param);
    tool::set_debug_output(this, [](void* p, uint32_t, uint32_t, const char16_t* t, uint32_t n) {
      static_cast<captured_text*>(p)->text += tool::string(tool::ustring(std::u16string(t, n).c_str())).c_str();
    });
  }
  ~captured_text() { tool::set_debug_output(old_param, old); }
};

// The commands of a recorded path ("M 0,0 L 1,0 Z": three).
int ops_of(const std::string& path) {
  int n = 0;
  for (size_t at = 0; at < path.size(); ++at)
    if (std::isupper(static_cast<unsigned char>(path[at])) && (at + 1 == path.size() || path[at + 1] == ' ')) ++n;
  return path == "(none)" ? 0 : n;
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

constexpr uint64_t element_bytes = html::svg_bounds::element_bytes;
// A path of 100,000 arcs, each counted at the most it can keep (four
// curves, 100 bytes); arcs that end where they start add nothing to the
// path, so the test builds them quickly.
const std::string arcs = "M0 0" + repeat(" a1 1 0 0 0 0 0", 100000);
constexpr uint64_t arcs_bytes = element_bytes + 9 + 100000 * 100;

// Markup that leaves less than `room` bytes (by under one element) of the
// bound when read: the path of arcs, uses of it (each costs its bytes
// again) and rectangles; its elements in `count`.
std::string filler(uint64_t room, size_t& count) {
  const uint64_t uses = (html::svg_bounds::max_bytes - room) / arcs_bytes - 1;
  const uint64_t used = (uses + 1) * arcs_bytes;
  const uint64_t rects = (html::svg_bounds::max_bytes - room - used) / element_bytes + 1;
  count = size_t(1 + uses + rects);
  return "<path id=f d='" + arcs + "'/>" + repeat("<use xlink:href='#f'/>", size_t(uses)) +
         repeat("<rect width=1 height=1 />", size_t(rects));
}

const std::string bound_said =
    " needs more than 128 MB for its elements, paths, points and gradient stops: the "
    "elements past the bound are not drawn";

// One SVG's shapes share one bound on their memory: what passes it is not
// drawn - a shape that does not fit is left out whole - and the SVG is
// named once in the diagnostics.
TEST_F(SvgModel, OneSvgsMemoryIsBoundedWithOneDiagnostic) {
  // Uses of a later path cost their elements only while read; drawn, each
  // builds the path's 100,000 arcs again (10 MB), and 13 fit: those have
  // the path's move, the others no shape.
  const size_t fit = size_t(html::svg_bounds::max_bytes / arcs_bytes);
  ASSERT_EQ(fit, 13u);
  std::string uses;
  for (size_t i = 0; i <= fit; ++i) uses += "<use id=u" + std::to_string(i) + " xlink:href='#p'/>";
  struct row {
    std::string svg;
    std::vector<std::pair<std::string, int>> ops;  // element, commands built
    bool cut;
    const char* why;
  } rows[] = {
      {uses + "<path id=p d='" + arcs + "'/>",
       {{"u0", 1}, {"u" + std::to_string(fit - 1), 1}, {"u" + std::to_string(fit), 0}, {"p", 0}},
       true,
       "each use builds the path again; the shapes past the bound are left out whole, never cut inside"},
      {"<path id=a d='M0 0" + repeat(" l1 0", 10) + "'/><rect id=b width=1 height=1 />",
       {{"a", 11}, {"b", 5}},
       false,
       "within the bound: nothing reported"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    captured_text out;
    show("<svg id=s width=100 height=100>" + r.svg + "</svg>");
    // Built in document order, as drawing builds them.
    for (html::element* e = el("s")->first_element_child(); e; e = e->next_element_sibling())
      if (e->is_of_type(html::block_svg_element::class_id()))
        static_cast<html::block_svg_element*>(e)->build_geometry(v);
    for (const auto& [id, n] : r.ops) EXPECT_EQ(ops_of(path_of(id.c_str())), n) << id;
    const std::string said = "svg <svg[0] #s> in file:///site/page.htm" + bound_said;
    EXPECT_EQ(count_of(out.text, said), r.cut ? 1 : 0) << out.text.substr(0, 2000);
    ASSERT_TRUE(root_record().budget);
    EXPECT_LE(root_record().budget->used(), html::svg_bounds::max_bytes);
  }
}

// A shape built again gives back what it took: the count is what the
// shapes hold now.
TEST_F(SvgModel, ARebuiltShapeGivesItsBytesBack) {
  show("<svg id=s width=100 height=100><path id=a d='M0 0 l1 0 l1 0'/><rect id=b width=1 height=1 /></svg>");
  path_of("a");
  path_of("b");
  ASSERT_TRUE(root_record().budget);
  EXPECT_EQ(root_record().budget->used(), 2 * element_bytes + 3 * 9 + 0);
  html::set_attr(el("a"), html::symbol_v(html::ATTR_D), u"M0 0", v);
  EXPECT_EQ(path_of("a"), "M 0,0");
  EXPECT_EQ(root_record().budget->used(), 2 * element_bytes + 9);
}

// A gradient takes at most max_stops stops, and its stops count in the
// SVG's bound.
TEST_F(SvgModel, AGradientKeepsItsFirstStops) {
  const int most = int(html::svg_budget::max_stops);
  std::string stops;
  for (int i = 0; i < most + 5; ++i) stops += "<stop offset=" + std::to_string(i % 2) + " stop-color='rgb(0,0,255)'/>";
  captured_text out;
  show("<svg id=s width=100 height=100><defs><linearGradient id=many>" + stops +
       "</linearGradient></defs><rect id=a width=10 height=10 fill='url(#many)'/></svg>");
  auto* a = dynamic_cast<gool::linear_brush*>(shape("a")->svg_data().fill.ptr());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->stops.size(), most);
  EXPECT_EQ(root_record().budget->used(), element_bytes + uint64_t(most) * html::svg_bounds::stop_bytes)
      << "the rect and its stops";
  EXPECT_EQ(count_of(out.text, "gradient \"many\" has more than " + std::to_string(most) + " stops"), 1) << out.text;
}

// The bound holds while the markup is read: a drawing within it is built
// whole, however many commands its paths have; past it nothing is built
// (the reading goes on after the SVG's end tag), a path that does not fit
// is not built at all, and the SVG is named once, whether its reading or
// its drawing met the bound first.
TEST_F(SvgModel, AnSvgIsBoundedWhileItIsRead) {
  const std::string rect = "<rect width=1 height=1 />";
  // Less than 90 KB left: a path of 10,000 lines (90,009 bytes) or a
  // polyline of 10,001 points no longer fits.
  size_t filled = 0;
  const std::string full = filler(90000, filled);
  struct row {
    std::string svg;
    int children;                                  // element children of the root after reading
    std::vector<std::pair<const char*, int>> ops;  // element, commands built
    bool said;                                     // the bound's diagnostic
    const char* why;
  } rows[] = {
      {"<path id=a fill=#acf d='M0 50" + repeat(" l0.001 -0.5 l0.001 0.5", 150000) + " L300 100 L0 100 Z'/>",
       1,
       {{"a", 300004}},
       false,
       "a chart of 300,000 points is built whole, its closing commands and all"},
      {"<rect id=a width=1 height=1 />" + full + "<path id=z d='M0 0" + repeat(" l1 0", 10000) + "'/>" +
           repeat(rect, 100),
       int(filled) + 1,
       {{"a", 5}},
       true,
       "a path that does not fit is not built, nor is anything after it"},
      {full + "<g><g id=g><polyline id=z points='0,0" + repeat(" 1px,1", 10000) +
           "'/></g><rect id=b /></g><rect id=c />",
       int(filled) + 1,
       {},
       true,
       "nor a polyline whose points do not fit, units and all; a cut deep in groups leaves the rest of every group "
       "out"},
      {"<path id=p d='M0 0" + repeat(" l1 0", 59999) + "'/>" + repeat("<use xlink:href='#p'/>", 250) + "<rect id=b />",
       int(html::svg_bounds::max_bytes / (element_bytes + 60000 * 9)),
       {{"p", 60000}},
       true,
       "a use of a path read before it costs the path's bytes"},
      {"<linearGradient id=many>" + repeat("<stop offset=0 stop-color=red />", 1100) +
           "</linearGradient><rect id=a width=1 height=1 fill='url(#many)'/>",
       2,
       {{"a", 5}},
       false,
       "a gradient's stops past those it takes are not built; the rest is"},
      {repeat(rect, 100), 100, {}, false, "within the bound"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    captured_text out;
    show("<svg id=s width=100 height=100>" + r.svg + "</svg><p id=after>after</p>");
    ASSERT_TRUE(el("s"));
    EXPECT_EQ(el("s")->children.size(), r.children);
    ASSERT_TRUE(el("after"));
    EXPECT_EQ(el("after")->parent_element(), el("s")->parent_element()) << "read on after the SVG";
    EXPECT_EQ(el("b"), nullptr);
    EXPECT_EQ(el("c"), nullptr);
    EXPECT_EQ(el("z"), nullptr);
    if (html::element* g = el("many")) EXPECT_EQ(g->children.size(), int(html::svg_budget::max_stops));
    for (const auto& [id, n] : r.ops) EXPECT_EQ(ops_of(path_of(id)), n) << id;
    // Drawing adds no second line (a few small elements: a recorded
    // drawing of the filled ones is slow).
    if (r.children < 10) EXPECT_GT(count_of(draw(), "draw_path"), 0);
    EXPECT_EQ(count_of(out.text, "svg <svg[0] #s> in file:///site/page.htm" + bound_said), r.said ? 1 : 0)
        << out.text.substr(0, 2000);
  }

  // Markup inserted into an SVG is one reading of that SVG: past the bound
  // the rest of it is not read.
  captured_text out;
  show("<svg id=s width=100 height=100><rect id=first width=1 height=1 /></svg>");
  const std::string markup = full + "<path id=a d='M0 0" + repeat(" l1 0", 10000) + "'/><rect id=b /><g><rect/></g>";
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"inserted"));
  tool::handle<html::element> at = el("s");
  ASSERT_TRUE(html::insert_markup(v, in, doc, at, html::append));
  doc->ensure_subtree_styles(v);
  EXPECT_EQ(el("s")->children.size(), int(filled) + 1);
  EXPECT_EQ(el("a"), nullptr);
  EXPECT_EQ(el("b"), nullptr);
  EXPECT_EQ(count_of(out.text, "svg <svg[0] #s> in file:///site/page.htm" + bound_said), 1) << out.text;
}

// Pixels and hits through the vector back end.
using SvgPage = test::painted_page<200, 150>;

bool near_colour(gool::argb p, int r, int g, int b) {
  return std::abs(p.r - r) < 8 && std::abs(p.g - g) < 8 && std::abs(p.b - b) < 8 && p.a == 255;
}

TEST_F(SvgPage, TheRootMapsItsViewboxAndShapesAreHitByTheirFill) {
  ASSERT_TRUE(open("svg_basic.html"));
  paint("svg_basic");
  struct probe {
    int x, y, r, g, b;
    const char* why;
  } probes[] = {
      {25, 50, 255, 0, 0, "the circle, at half size, moved down 25"},
      {25, 10, 255, 255, 255, "nothing above the moved content"},
      {5, 30, 0, 0, 255, "the rectangle around the circle"},
      {75, 50, 0, 128, 0, "the stroked line"},
      {150, 50, 255, 255, 255, "nothing beside the box"},
  };
  for (const probe& p : probes) {
    const gool::argb c = surface->pixel(p.x, p.y);
    EXPECT_TRUE(near_colour(c, p.r, p.g, p.b)) << p.why << " at " << p.x << "," << p.y << ": " << int(c.r) << ","
                                               << int(c.g) << "," << int(c.b) << " " << shot;
  }
  html::element* root = el("root");
  auto hit = [&](int x, int y) {
    return root->find_element_at(v, gool::geom::point_t<int>(x, y), html::hit_mode(0), html::hit_flag(0));
  };
  EXPECT_EQ(hit(25, 50), el("dot"));
  EXPECT_EQ(hit(76, 50), el("box")) << "a stroked, unfilled line is not hit: the box below is";
  EXPECT_EQ(hit(150, 50), nullptr);
}

TEST_F(SvgPage, AClippingShapeStopsPointsOutsideItAndTextStandsByItsAnchor) {
  ASSERT_TRUE(open("svg_hits.html"));
  paint("svg_hits");
  html::element* root = el("root");
  auto hit = [&](int x, int y) {
    return root->find_element_at(v, gool::geom::point_t<int>(x, y), html::hit_mode(0), html::hit_flag(0));
  };
  EXPECT_EQ(hit(45, 45), el("in1")) << "inside both";
  EXPECT_EQ(hit(65, 50), root) << "in the child but outside the clipping shape";
  EXPECT_EQ(hit(165, 50), el("in2")) << "a shape that does not clip lets its children answer";
  // Text anchors: a right-to-left start ends at x, middle is centred on x,
  // end (left to right) ends at x.
  struct row {
    const char* id;
    int right_minus_x, centre_minus_x;
    const char* why;
  } rows[] = {{"t1", 0, -1, "rtl start ends at x"}, {"t2", -1, 0, "middle is centred"}, {"t3", 0, -1, "end ends at x"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const html::layout_data& d = *el(r.id)->ldata;
    ASSERT_GT(d.dim.x, 0);
    if (r.right_minus_x == 0) EXPECT_EQ(d.pos.x + d.dim.x, 100);
    if (r.centre_minus_x == 0) EXPECT_EQ(d.pos.x, 100 - d.dim.x / 2);
  }
}

TEST_F(SvgModel, AFragmentOfAnSvgDocumentTakesItsElementsViewbox) {
  show("<svg id=s></svg>");
  tool::handle<html::svg_document> sd = new html::svg_document(tool::string("file:///site/icons.svg"));
  sd->attributes.set(html::symbol_v(html::ATTR_WIDTH), tool::ustring(u"200"));
  sd->attributes.set(html::symbol_v(html::ATTR_HEIGHT), tool::ustring(u"100"));
  sd->attributes.set(html::symbol_v(html::ATTR_VIEWBOX), tool::ustring(u"0 0 400 200"));
  tool::handle<html::element> icon = html::create_element(html::tag_id(html::tag::T_G));
  icon->attributes.set(html::symbol_v(html::ATTR_ID), tool::ustring(u"icon"));
  icon->attributes.set(html::symbol_v(html::ATTR_VIEWBOX), tool::ustring(u"100 50 40 20"));
  icon->attributes.set(html::symbol_v(gool::symbol_of(tool::string("preserveaspectratio")).id()),
                       tool::ustring(u"xMinYMin"));
  sd->append_child(icon, v);
  html::svg_root_data frag;
  frag.measure_fragment(v, sd, tool::ustring(u"icon").chars());
  EXPECT_FLOAT_EQ(frag.viewbox_origin.x, 100);
  EXPECT_FLOAT_EQ(frag.viewbox_size.x, 40);
  EXPECT_FLOAT_EQ(frag.viewbox_size.y, 20);
  EXPECT_EQ(frag.aspect.bits, svg_aspect_flags::X_MIN | svg_aspect_flags::Y_MIN);
  // Its size is its share of the document's: 40 of 400 units of 200 pixels.
  EXPECT_FLOAT_EQ(frag.size.x, 20);
  EXPECT_FLOAT_EQ(frag.size.y, 10);
  // Not measured again while nothing changed; an unknown id keeps the
  // document's record.
  frag.size.x = 7;
  frag.measure_fragment(v, sd, tool::ustring(u"icon").chars());
  EXPECT_FLOAT_EQ(frag.size.x, 7);
  html::svg_root_data other;
  other.measure_fragment(v, sd, tool::ustring(u"nothing").chars());
  EXPECT_FLOAT_EQ(other.size.x, 200);
  EXPECT_FLOAT_EQ(other.viewbox_size.x, 400);
  // The document's natural size is its viewbox in device pixels.
  EXPECT_EQ(sd->get_intrinsic_width(v).val(), 400);
  EXPECT_EQ(html::find_svg_root(icon), sd.ptr());
  sd->set_view(nullptr);
}

}  // namespace

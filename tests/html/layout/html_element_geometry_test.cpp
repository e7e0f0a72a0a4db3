// An element's boxes in the coordinate spaces, over a parsed page laid out
// in a headless view: the dimension, padding, border and margin boxes the
// box sizing splits, inline elements as the union of their pieces, the
// origins of relative, absolute, fixed, scrolled, transformed and popup
// elements in each space, the matrix through a scaled container and back,
// and the metrics scripts read, in DIPs at two resolutions.
#include <gtest/gtest.h>

#include <climits>

#include <string>

#include "engine/gool/gool_affine.h"
#include "engine/html/base/html_mul_div.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_transform_steps.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/markup_support.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using html::element;
using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

// A view that shows one element as the root of a popup window of its own.
class popup_window_view : public dravin_test::pixel_view {
 public:
  explicit popup_window_view(int ppi) : pixel_view(ppi, true) {}
  html::element* popup_window_root_of(html::element* e) override {
    for (html::element* p = e; p; p = p->parent_element())
      if (p == window_root) return p;
    return nullptr;
  }
  html::element* window_root = nullptr;
};

const char* const page =
    "<html><body style='margin:0; padding:0'>"
    // first, so that its box starts at the view's origin
    "<div id=turned style='width:100px; height:100px'>"
    "<div id=halved style='height:10px'></div></div>"
    "<div id=outer style='position:relative; left:10px; top:5px; height:200px'>"
    "<div id=inner style='position:relative; right:4px; bottom:3px; height:50px'>"
    "<div id=abs style='position:absolute; width:40px; height:40px'></div></div>"
    "<div id=scroller style='overflow:hidden; height:60px'>"
    "<div style='height:30px'></div><div id=deep style='height:10px'></div><div style='height:300px'></div>"
    "</div></div>"
    "<div id=fixed style='position:fixed; width:5px; height:5px'></div>"
    "<div id=content_box style='width:100px; height:50px; padding:5px; border:2px solid; margin:10px'></div>"
    "<div id=border_box style='box-sizing:border-box; width:100px; height:50px; padding:5px; border:2px solid; "
    "margin:10px'></div>"
    "<div id=scrolling style='overflow:auto; width:100px; height:50px; padding:5px; border:2px solid'></div>"
    "<div id=clipped style='background-clip:hit-margin-box; width:100px; height:50px; padding:5px; "
    "border:2px solid'></div>"
    "<div id=metric style='width:100px; height:50px; padding:4px; border:2px solid'></div>"
    "<p id=para style='width:100px; line-height:16px; margin:0'>abc <b id=wrap>defgh ijklm</b></p>"
    "</body></html>";

struct GeometryTest : ::testing::Test {
  dravin_test::fixed_analyzer_scope analyzer;  // 10 pixels a character
  tool::handle<popup_window_view> v;
  tool::handle<html::document> doc;
  explicit GeometryTest(int ppi = 96) : v(new popup_window_view(ppi)) {}
  void SetUp() override {
    v->set_client_size(html::sizei(400, 900));
    v->client_origin = html::pointi(100, 50);
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override { v->set_doc(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // Gives the element's used style a scale about its corner.
  static void scale_about_corner(element* e, float k) {
    tool::handle<html::style> st = new html::style(*e->c_style);
    st->transforms = new html::transforms;
    st->transforms->items.push(new html::x_scaling(k, k));
    st->transform_origin_x = dravin_test::len("0px");
    st->transform_origin_y = dravin_test::len("0px");
    e->c_style = st;
  }
  // Places an element by hand (layout leaves out-of-flow boxes where it
  // found them) and has its stacking context measure its items again.
  // Gives the element a new "style" attribute and lays the page out again.
  void restyle(element* e, const std::string& css) {
    html::set_attribute(v, e, html::symbol_v(html::ATTR_STYLE), tool::ustring(tool::string(css.c_str())));
    v->layout_document();
  }
  void place(element* e, point at) {
    e->set_pos(at);
    if (element* owner = e->register_positioned(v)) owner->ldata->zctx_invalidate();
  }
};

// The box-sizing rows: each box grown from the one inside it by the
// record's outside widths; what border-box or a scrolling axis folds in
// stays inside the dimension box.
TEST_F(GeometryTest, BoxesGrowBySizing) {
  struct row {
    const char* id;
    rect origin, padding, border, margin, widths;
    const char* why;
  };
  const row rows[] = {
      {"content_box",
       {0, 0, 100, 50},
       {-5, -5, 105, 55},
       {-7, -7, 107, 57},
       {-17, -17, 117, 67},
       {7, 7, 7, 7},
       "content-box: paddings and borders outside, then the margins"},
      {"border_box",
       {0, 0, 100, 50},
       {0, 0, 100, 50},
       {0, 0, 100, 50},
       {-10, -10, 110, 60},
       {7, 7, 7, 7},
       "border-box: the padding and border boxes are the dimension box itself"},
      {"scrolling",
       {0, 0, 100, 50},
       {0, 0, 100, 50},
       {-2, -2, 102, 52},
       {-2, -2, 102, 52},
       {7, 7, 7, 7},
       "overflow auto keeps the paddings inside, the borders outside"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const element* e = el(r.id);
    EXPECT_EQ(e->origin_in(v, html::SPACE_OWN), r.origin);
    EXPECT_EQ(e->pos_in(v, html::SPACE_OWN), r.padding);
    EXPECT_EQ(e->box_pos_in(v, html::SPACE_OWN), r.border);
    EXPECT_EQ(e->content_pos_in(v, html::SPACE_OWN), r.margin);
    EXPECT_EQ(e->rect_in(), r.widths);
  }
  // The same boxes in another space move by the element's origin there.
  const element* e = el("content_box");
  const point at = e->view_pos(v);
  EXPECT_EQ(e->content_pos_in(v, html::SPACE_VIEW), rect(-17, -17, 117, 67) + at);
  // An element whose record holds no widths at all.
  EXPECT_EQ(el("deep")->rect_in(), rect());
}

// The box the used clip code names: the border box for hit-margin-box.
TEST_F(GeometryTest, BoxByClipCode) {
  element* e = el("clipped");
  EXPECT_EQ(e->box_origin_in(v, html::SPACE_OWN), e->box_pos_in(v, html::SPACE_OWN));
  struct row {
    const char* clip;
    rect expected;
  };
  const row rows[] = {
      {"padding-box", {-5, -5, 105, 55}},
      {"margin-box", {-7, -7, 107, 57}},  // no margins: the border box
      {"content-box", {0, 0, 100, 50}},   // the client rectangle at the dimension box
      {"border-box", {-7, -7, 107, 57}},
  };
  for (const row& r : rows) {
    restyle(e, std::string("background-clip:") + r.clip + "; width:100px; height:50px; padding:5px; border:2px solid");
    EXPECT_EQ(e->box_origin_in(v, html::SPACE_OWN), r.expected) << r.clip;
  }
}

// An inline element spread over two lines covers the union of its pieces,
// placed where its text block is; out of the tree it is its bare size.
TEST_F(GeometryTest, InlineBoxes) {
  element* b = el("wrap");
  element* para = el("para");
  auto* flow = dynamic_cast<html::tflow::text_flow*>(para->ldata.ptr());
  ASSERT_TRUE(flow);
  ASSERT_EQ(flow->lines.size(), 2);
  const rect own = b->origin_in(v, html::SPACE_OWN);
  EXPECT_EQ(own.p1, point(0, 0));  // the second line starts at the left edge
  EXPECT_EQ(own.p2.y, 32);         // two lines of 16
  EXPECT_GE(own.p2.x, 90);         // "abc defgh" on the first line
  EXPECT_EQ(own, b->node::box_rect(v));
  EXPECT_EQ(b->origin_in(v, html::SPACE_VIEW), own + para->view_pos(v));
  // Detached, it answers a box of its dimension at the origin.
  tool::handle<element> keep(b);
  para->remove_child(b, true, v);
  EXPECT_EQ(b->origin_in(v, html::SPACE_VIEW), rect(b->ldata->dim));
}

// The origins of nested relative, absolute, fixed and scrolled elements in
// every space; the view shows the document at its origin, its client
// area is at (100, 50) on the screen.
TEST_F(GeometryTest, OriginsInEachSpace) {
  place(el("abs"), {20, 30});
  place(el("fixed"), {7, 9});
  el("scroller")->set_scroll_pos(v, point(0, 15), false, true);
  ASSERT_EQ(el("scroller")->content_scroll_offset().y, 15);
  struct row {
    const char* id;
    point parent, document;
    const char* why;
  };
  const row rows[] = {
      {"outer", {10, 105}, {10, 105}, "stored at (0, 100), shifted by left 10 and top 5"},
      {"inner", {-4, -3}, {6, 102}, "right and bottom shift the other way, on top of outer's shift"},
      {"scroller", {0, 50}, {10, 155}, "a static box below inner"},
      {"deep", {0, 30}, {10, 170}, "inside the scroller: its scroll offset of 15 taken off"},
      {"abs",
       {20, 30},
       {26, 132},
       "absolute with auto offsets: its place in the document's stacking context, at its static place moved by "
       "the shifts of outer and inner (6, 2), as a browser places it"},
      {"fixed", {7, 9}, {7, 9}, "fixed: its place in the document's stacking context"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const element* e = el(r.id);
    EXPECT_EQ(e->origin_of_space(v, html::SPACE_OWN), point());
    EXPECT_EQ(e->parent_pos(v), r.parent);
    EXPECT_EQ(e->parent_pos_2(v), r.parent);
    EXPECT_EQ(e->document_pos(v), r.document);
    EXPECT_EQ(e->view_pos(v), r.document);
    EXPECT_EQ(e->screen_pos(v), r.document + point(100, 50));
    EXPECT_EQ(e->window_pos(v), r.document);
    EXPECT_EQ(e->origin_of_space(v, 7), point()) << "no such space";
    // Where painting and the mouse put a box in the flow: the relative
    // shifts count there too.
    if (!e->is_positioned(v)) EXPECT_EQ(e->view_position(v), r.document);
  }
  // The absolute box registers once with its stacking context, however
  // often it is asked.
  element* abs = el("abs");
  element* owner = abs->register_positioned(v);
  ASSERT_TRUE(owner);
  abs->register_positioned(v);
  int listed = 0;
  for (const auto& it : owner->ldata->zctx().list->items) listed += it.e.ptr() == abs;
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(el("deep")->position_relative_to(v, el("deep")), point());
  EXPECT_EQ(el("deep")->position_relative_to(v, el("scroller")), point(0, 15));
  EXPECT_EQ(el("inner")->relative_shift_to(v, el("outer")), point(-4, -3));
  EXPECT_EQ(el("inner")->relative_shift_to(v, nullptr), point(6, 2));
  EXPECT_EQ(el("deep")->relative_shift_to(v, nullptr), point()) << "deep itself is static";
}

// When its stacking parent changes, an absolute box leaves the old
// parent's list for the new one, where it is listed once.
TEST_F(GeometryTest, PositionedParentMoves) {
  element* abs = el("abs");
  element* inner = el("inner");
  element* was = abs->register_positioned(v);
  ASSERT_EQ(was, doc.ptr());
  // A z-index makes the relatively positioned inner a stacking parent.
  tool::handle<html::style> st = new html::style(*inner->c_style);
  st->z_index = 1;
  inner->c_style = st;
  EXPECT_EQ(abs->register_positioned(v), inner);
  EXPECT_EQ(abs->register_positioned(v), inner);
  EXPECT_FALSE(was->ldata->zctx_contains(abs));
  int listed = 0;
  for (const auto& it : inner->ldata->zctx().list->items) listed += it.e.ptr() == abs;
  EXPECT_EQ(listed, 1);
  place(abs, {20, 30});
  EXPECT_EQ(abs->document_pos(v), inner->document_pos(v) + point(20, 30)) << "its place in inner's context";
}

// A relative shift reads "left" before "right" and "top" before "bottom";
// an offset of auto leaves the opposite side to move the box.
TEST_F(GeometryTest, RelativeShift) {
  struct row {
    const char* style;
    point shift;
  };
  const row rows[] = {
      {"position:relative; left:10px; right:30px", {10, 0}},
      {"position:relative; right:10px", {-10, 0}},
      {"position:relative; top:4px; bottom:9px", {0, 4}},
      {"position:relative; bottom:9px", {0, -9}},
      {"position:static; left:10px; top:4px", {0, 0}},
      {"position:relative; top:auto; bottom:9px", {0, -9}},
      {"position:relative; left:auto; right:10px", {-10, 0}},
      {"position:relative; left:auto; right:auto; top:auto; bottom:auto", {0, 0}},
  };
  element* e = el("deep");
  for (const row& r : rows) {
    restyle(e, r.style);
    EXPECT_EQ(e->relative_shift(v), r.shift) << r.style;
  }
}

// With both horizontal sides set, the start side of the containing block
// wins: "left" in a left-to-right block, "right" in a right-to-left one,
// whatever the box's own direction; the painted place moves with it.
TEST_F(GeometryTest, RelativeShiftInTheContainersDirection) {
  struct row {
    const char* container;
    const char* style;
    point shift;
  };
  const row rows[] = {
      {"direction:ltr", "position:relative; left:10px; right:30px", {10, 0}},
      {"direction:rtl", "position:relative; left:10px; right:30px", {-30, 0}},
      {"direction:rtl", "position:relative; left:10px; right:30px; direction:ltr", {-30, 0}},
      {"direction:ltr", "position:relative; left:10px; right:30px; direction:rtl", {10, 0}},
      {"direction:rtl", "position:relative; left:10px", {10, 0}},
      {"direction:rtl", "position:relative; left:10px; right:auto", {10, 0}},
      {"direction:rtl", "position:relative; right:7px", {-7, 0}},
  };
  element* e = el("deep");
  element* container = el("scroller");
  for (const row& r : rows) {
    restyle(container, std::string("overflow:hidden; height:60px; ") + r.container);
    restyle(e, std::string("height:10px; ") + r.style);
    const point unshifted = e->ldata->pos;
    EXPECT_EQ(e->relative_shift(v), r.shift) << r.container << " / " << r.style;
    EXPECT_EQ(e->parent_pos(v), unshifted + r.shift) << r.container << " / " << r.style;
  }
}

// A popup is placed where it stands, apart from its ancestors; inside a
// popup window its window space starts at that window's root.
TEST_F(GeometryTest, PopupsAndWindows) {
  element* deep = el("deep");
  deep->state.set_popup(true);
  EXPECT_EQ(deep->document_pos(v), point(0, 30));
  deep->state.set_popup(false);
  v->window_root = el("scroller");
  EXPECT_EQ(deep->view_pos(v), point(10, 185));
  EXPECT_EQ(deep->window_pos(v), point(0, 30)) << "from the corner of the popup window's root";
  EXPECT_EQ(el("outer")->window_pos(v), el("outer")->view_pos(v)) << "outside the popup window";
}

// A popup stands where it is placed, in view coordinates as in document
// ones: hit tests and its window's frame read its view position.
TEST_F(GeometryTest, APopupsViewPositionIsItsPlacement) {
  element* deep = el("deep");
  EXPECT_EQ(deep->view_position(v), point(10, 185));
  deep->state.set_popup(true);
  EXPECT_EQ(deep->view_position(v), point(0, 30));
  EXPECT_EQ(deep->view_position(v), deep->document_pos(v));
}

// A child shown as a popup lies outside its parent: it adds nothing to the
// parent's intrinsic widths.
TEST_F(GeometryTest, APopupTakesNoRoomInItsParentsWidths) {
  v->set_doc(nullptr);
  doc = dravin_test::parse(
      "<html><body><div id=host style='float:left'><div style='width:30px; height:5px'></div>"
      "<div id=pop style='width:300px; height:5px'></div></div></body></html>",
      v);
  v->set_doc(doc);
  v->layout_document();
  element* host = el("host");
  EXPECT_EQ(host->max_content_width(v), 300);
  el("pop")->state.set_popup(true);
  host->ldata->reset_intrinsics();
  EXPECT_EQ(host->max_content_width(v), 30);
  EXPECT_EQ(host->min_content_width(v), 30);
}

// Through a container scaled by 0.5 about its corner: (5, 5) maps to
// (2.5, 2.5), kept as (2, 2), which maps back to (4, 4); a scale of 0
// cannot be undone and leaves a view point as it is. (Style sheets do not
// reach "transform" yet: the used style gets its steps and origin by
// hand.)
TEST_F(GeometryTest, MatrixRoundTrip) {
  element* turned = el("turned");
  element* halved = el("halved");
  auto scale = [&](float k) { scale_about_corner(turned, k); };
  scale(0.5f);
  const point there = halved->local_to_view(v, point(5, 5));
  EXPECT_EQ(there, point(2, 2));
  EXPECT_EQ(halved->view_to_local(v, there), point(4, 4));
  // Without transforms the mapping is the view position.
  element* deep = el("deep");
  EXPECT_EQ(deep->local_to_view(v, point(3, 4)), point(3, 4) + deep->view_pos(v));
  EXPECT_EQ(deep->view_to_local(v, point(3, 4) + deep->view_pos(v)), point(3, 4));
  scale(0.0f);
  EXPECT_EQ(halved->local_to_view(v, point(7, 8)), point(0, 0));
  EXPECT_EQ(halved->view_to_local(v, point(7, 8)), point(7, 8));
}

// The element's own transform, about its corner: a scale of 2 maps (3, 4)
// to (6, 8) and back; a scale of 0 flattens the box, so going back leaves
// the point as it is instead of dividing by a zero determinant; a huge
// scale saturates instead of wrapping; an element without a transform
// maps a point to itself.
TEST_F(GeometryTest, OwnTransformRoundTrip) {
  element* turned = el("turned");
  auto scale = [&](float k) { scale_about_corner(turned, k); };
  EXPECT_EQ(turned->transform_point(v, point(3, 4)), point(3, 4));
  EXPECT_EQ(turned->untransform_point(v, point(3, 4)), point(3, 4));
  scale(2.0f);
  EXPECT_EQ(turned->transform_point(v, point(3, 4)), point(6, 8));
  EXPECT_EQ(turned->untransform_point(v, point(6, 8)), point(3, 4));
  EXPECT_EQ(turned->untransform_point(v, turned->transform_point(v, point(-7, 11))), point(-7, 11));
  scale(0.0f);
  EXPECT_EQ(turned->transform_point(v, point(7, 8)), point(0, 0));
  EXPECT_EQ(turned->untransform_point(v, point(7, 8)), point(7, 8));
  scale(1e30f);
  EXPECT_EQ(turned->transform_point(v, point(7, -8)), point(INT_MAX, INT_MIN));
}

// Huge or undefined floats truncate within the integer range.
TEST(TruncToInt, Saturates) {
  struct row {
    double x;
    int expected;
  };
  const row rows[] = {{2.9, 2},           {-2.9, -2},         {1e20, INT32_MAX},
                      {-1e20, INT32_MIN}, {0.0 / 0.0 + 0, 0}, {2147483647.5, INT32_MAX}};
  for (const row& r : rows) EXPECT_EQ(html::trunc_to_int(r.x), r.expected) << r.x;
}

TEST_F(GeometryTest, SmallQueries) {
  EXPECT_EQ(std::string(el("deep")->document_url().c_str()), std::string(doc->get_url().src.c_str()));
  EXPECT_EQ(el("deep")->attached_parent(), el("scroller"));
  EXPECT_TRUE(el("deep")->is_flow_visible(v));
  EXPECT_FALSE(el("abs")->is_flow_visible(v));
  EXPECT_TRUE(el("deep")->is_block_like_tag());
  EXPECT_FALSE(el("wrap")->is_block_like_tag());
  EXPECT_FALSE(el("para")->is_block_like_tag()) << "P is neither listed nor of kind 1";
  for (int t : {html::tag::T_PRE, html::tag::T_DD, html::tag::T_DT, html::tag::T_LI, html::tag::T_BODY, html::tag::T_TD,
                html::tag::T_TH})
    EXPECT_TRUE(html::create_element(html::tag_id(t))->is_block_like_tag()) << t;
  // A tag of kind 1 (the inline-block class of the tag table) is one too.
  int kind_one = 0;
  for (int t = 1; t < html::tag::count() && !kind_one; ++t)
    if (html::tag::type_of(html::tag_id(t)) == html::tag::TYPE_INLINE_BLOCK) kind_one = t;
  ASSERT_NE(kind_one, 0);
  EXPECT_TRUE(html::create_element(html::tag_id(kind_one))->is_block_like_tag());
  tool::handle<element> keep(el("deep"));
  el("scroller")->remove_child(keep, true, v);
  EXPECT_EQ(keep->attached_parent(), nullptr);
  EXPECT_TRUE(keep->document_url().length() == 0);
}

// The content box of a record without one is reported.
TEST_F(GeometryTest, ContentBoxWithoutRecord) {
  tool::handle<element> loose = html::create_element(html::tag_id(html::tag::T_DIV));
  loose->ldata = nullptr;
  dravin_test::report_recorder reports;
  EXPECT_EQ(loose->content_box(), gool::geom::size_t<int>());
  EXPECT_TRUE(reports.only("ldata"));
  // The min-content width (the longest word) and the content height.
  EXPECT_EQ(el("para")->content_box(), gool::geom::size_t<int>(50, 32));
  EXPECT_EQ(el("metric")->content_box(), gool::geom::size_t<int>(0, 0)) << "an empty box holds no content";
}

// Script metrics are DIPs: the same page at 96 and at 144 pixels per inch
// answers the same numbers.
struct MetricsTest : GeometryTest, ::testing::WithParamInterface<int> {
  MetricsTest() : GeometryTest(GetParam()) {}
};

TEST_P(MetricsTest, DipMetrics) {
  element* e = el("metric");
  EXPECT_EQ(e->offset_size(v), gool::geom::size_t<int>(112, 62));
  EXPECT_EQ(e->client_size(v), gool::geom::size_t<int>(100, 50));
  EXPECT_EQ(e->client_origin(v), point(2, 2));
  EXPECT_EQ(e->offset_parent(v), doc.ptr());
  EXPECT_EQ(e->offset_pos(v), element::to_script_units(v, e->box_pos_in(v, html::SPACE_VIEW).p1, false));
  EXPECT_EQ(el("abs")->offset_parent(v), el("inner")) << "the nearest positioned ancestor";
  element* s = el("scroller");
  ASSERT_TRUE(s->scroll_to_dips(v, point(0, 20)));
  EXPECT_EQ(s->scroll_pos_dips(v), point(0, 20));
  EXPECT_EQ(s->scroll_size(v).y, 340);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MetricsTest, ::testing::Values(96, 144));

// Device pixels turn into DIPs only when the view measures px as DIPs, or
// always when asked.
TEST(ScriptUnits, FollowTheViewsFlag) {
  dravin_test::pixel_view dips(144, true), device(144, false);
  EXPECT_EQ(element::to_script_units(&dips, point(150, 30), false), point(100, 20));
  EXPECT_EQ(element::to_script_units(&device, point(150, 30), false), point(150, 30));
  EXPECT_EQ(element::to_script_units(&device, point(150, 30), true), point(100, 20));
}

}  // namespace

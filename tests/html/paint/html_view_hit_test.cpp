// The element under a point of the view, over a parsed page laid out by
// the engine: the document's blocks where they were placed, the lifted
// elements above them, and the capture element answering for the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_scroll_animator.h"
#include "tests/support/markup_support.h"
#include "tests/support/pixel_view.h"
#include "tests/support/test_view.h"

namespace {

// In a 100 x 80 client area: a 10-pixel body margin, a red block 20 high
// holding a 30 x 10 inner box, then a green block 30 high.
const char* const page =
    "<html><body style='margin:10px'>"
    "<div id=red style='height:20px'><div id=inner style='width:30px; height:10px'></div></div>"
    "<div id=green style='height:30px'></div>"
    "</body></html>";

struct ViewHit : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;

  virtual const char* markup() const { return page; }
  void SetUp() override {
    v->set_client_size(html::sizei(100, 80));
    doc = dravin_test::parse(markup(), v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override {
    v->airborn_elements.clear();
    v->set_doc(nullptr);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  html::element* at(int x, int y) { return v->find_element_at(html::pointi(x, y), true); }
};

TEST_F(ViewHit, TheDocumentFindsTheInnermostBoxAtItsPlace) {
  const struct {
    int x, y;
    const char* want;
    const char* why;
  } rows[] = {
      {15, 15, "inner", "inside the inner box, which lies inside red"},
      {50, 15, "red", "beside the inner box: its parent"},
      {10, 10, "inner", "the first pixel of the content"},
      {50, 30, "green", "red ends at y 30, green starts there"},
      {50, 59, "green", "green's last row"},
      {50, 70, nullptr, "below the blocks: the root fills the view"},
      {5, 5, nullptr, "in the body's margin"},
  };
  for (const auto& r : rows) EXPECT_EQ(at(r.x, r.y), r.want ? el(r.want) : doc.ptr()) << r.why;
}

// A lifted element drawn by the view lies above the document where the view shows
// it; one of another kind is shown elsewhere and is not hit here.
TEST_F(ViewHit, LiftedElementsLieAboveTheDocument) {
  html::element* inner = el("inner");
  inner->set_airborn(new html::airborn_ctx);
  inner->airborn()->pos = html::pointi(60, 50);
  v->airborn_elements.push(inner);
  EXPECT_EQ(at(65, 55), el("inner")) << "over green, the lifted box wins";
  EXPECT_EQ(at(55, 55), el("green")) << "beside the lifted box the document answers";
  inner->airborn()->kind = html::AIRBORN_VIEW_WINDOW;
  EXPECT_EQ(at(65, 55), el("green"));
}

// While an element holds the capture, the document is not asked: points
// outside the capture element answer the capture element itself.
TEST_F(ViewHit, TheCaptureElementAnswersForTheView) {
  v->set_capture(el("red"));
  EXPECT_EQ(at(15, 15), el("inner")) << "inside the capture element its content is hit";
  EXPECT_EQ(at(50, 40), el("red")) << "over green";
  EXPECT_EQ(at(5, 75), el("red")) << "in the margin";
  v->set_capture(nullptr);
  EXPECT_EQ(at(50, 40), el("green"));
}

TEST_F(ViewHit, WithoutADocumentNothingIsHit) {
  v->set_doc(nullptr);
  EXPECT_EQ(v->find_element_at(html::pointi(15, 15), true), nullptr);
}

// A 10 x 10 ::marker box of green with 5-pixel margins, placed at (5, 5)
// in green, which starts at (10, 30) in the view: hit before green's
// content unless its z-index puts it below.
TEST_F(ViewHit, AMarkerBelowTheContentIsNeverHit) {
  html::element* green = el("green");
  tool::handle<html::element> marker = new html::element(html::tag::T_DIV);
  html::style& ms = dravin_test::own_style(marker);
  ms.display = 3;
  ms.width = dravin_test::len("10px");
  ms.height = dravin_test::len("10px");
  for (int side = 0; side < 4; ++side) ms.margin[side] = dravin_test::len("5px");
  marker->parent = green;
  green->set_generated_content(new html::css_content);
  green->generated_content()->marker = marker;
  const struct {
    int z;
    bool hit;
  } rows[] = {{-1, false}, {0, true}, {2, true}};
  for (const auto& r : rows) {
    ms.z_index = r.z;
    EXPECT_EQ(at(20, 40), r.hit ? marker.ptr() : green) << "z-index " << r.z;
    EXPECT_EQ(at(30, 40), green) << "beside the marker, z-index " << r.z;
  }
  EXPECT_EQ(marker->placed_pos(v), html::pointi(5, 5));
  green->set_generated_content(nullptr);
}

// A host whose content box is 70 x 40 inside 10 pixels of padding, at the
// view's corner: its padding box is 90 x 60 from (-10, -10) of its own
// space, inside the view.
struct PaddedHost : ViewHit {
  const char* markup() const override {
    return "<html><body style='margin:0'><div id=host style='width:70px; height:40px; padding:10px'></div>"
           "</body></html>";
  }
};

// A 10 x 10 marker is placed in the host's padding box by its own content
// alignments, its margins inside the box, and is hit where it was placed.
TEST_F(PaddedHost, PseudoBoxesAreAlignedInThePaddingBox) {
  html::element* host = el("host");
  tool::handle<html::element> marker = new html::element(html::tag::T_DIV);
  html::style& ms = dravin_test::own_style(marker);
  ms.display = 3;
  ms.width = dravin_test::len("10px");
  ms.height = dravin_test::len("10px");
  ms.z_index = 0;
  marker->parent = host;
  host->set_generated_content(new html::css_content);
  host->generated_content()->marker = marker;
  const struct {
    int across, down;  // 0 unset, 1 start, 2 centre, 3 end
    const char* margin;
    html::pointi want;  // in the host's own space
    const char* why;
  } rows[] = {
      {0, 0, "0", {-10, -10}, "unset: the padding box's corner"},
      {2, 2, "0", {30, 15}, "centred: (90 - 10) / 2 and (60 - 10) / 2 from the corner"},
      {3, 3, "0", {70, 40}, "at the far corner"},
      {1, 3, "5px", {-5, 35}, "the margins stay inside the box at the start and at the end"},
      {3, 1, "5px", {65, -5}, "the same, the other way round"},
      {2, 0, "5px", {30, -5}, "centred with margins on both sides: the same centre"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    ms.horizontal_align = r.across ? tool::int_v(r.across) : tool::int_v();
    ms.content_vertical_align = r.down ? tool::int_v(r.down) : tool::int_v();
    for (int side = 0; side < 4; ++side) ms.margin[side] = dravin_test::len(r.margin);
    ms.refresh_layout();
    host->place_pseudo(v, marker);
    EXPECT_EQ(marker->placed_pos(v), r.want);
    // The host's content starts at (10, 10) of the view.
    EXPECT_EQ(at(r.want.x + 15, r.want.y + 15), marker.ptr());
  }
  // A box that is not attached to an element is not placed.
  marker->parent = nullptr;
  marker->set_pos({1, 2});
  host->place_pseudo(v, marker);
  EXPECT_EQ(marker->placed_pos(v), html::pointi(1, 2));
  host->set_generated_content(nullptr);
}

// Rows 10 high from the top of a 40-pixel scroller: a button, an overlay
// that takes no pointer events, a hidden row and a plain one; content
// below them makes the scroller scroll.
const char* const rows_page =
    "<html><body style='margin:0'><div id=scroller style='height:40px; overflow:auto'>"
    "<div id=button style='height:10px'></div>"
    "<div id=overlay style='height:10px; pointer-events:none'></div>"
    "<div id=hidden style='height:10px; visibility:hidden'></div>"
    "<div id=plain style='height:10px'></div>"
    "<div style='height:200px'></div>"
    "</div></body></html>";

struct PointerHit : ViewHit {
  const char* markup() const override { return rows_page; }
  html::element* any_at(int x, int y) {
    return doc->find_element_at(v, html::pointi(x, y) - doc->view_position(v), html::HIT_ANY, html::HIT_EXACT);
  }
};

// Pointer input passes over what takes no pointer events (the element
// beneath answers, here the scroller); other lookups see every element
// that is shown.
TEST_F(PointerHit, PointerInputSkipsDisabledAndEventlessElements) {
  el("button")->state.set_disabled(true);
  const struct {
    int y;
    const char *pointer, *any, *why;
  } rows[] = {
      {5, "scroller", "button", "a disabled button"},
      {15, "scroller", "overlay", "pointer-events none"},
      {25, "scroller", "scroller", "a hidden row is no target of either"},
      {35, "plain", "plain", "a plain row"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(at(50, r.y), el(r.pointer)) << r.why;
    EXPECT_EQ(any_at(50, r.y), el(r.any)) << r.why;
  }
  el("button")->state.set_disabled(false);
  EXPECT_EQ(at(50, 5), el("button"));
}

// While its parent scrolls by animation a child takes no pointer input.
TEST_F(PointerHit, AScrollAnimatingParentKeepsThePointerFromItsChildren) {
  html::element* scroller = el("scroller");
  html::scroll_to_y(v, scroller, 100);
  ASSERT_NE(html::find_scroll_animator(scroller), nullptr);
  EXPECT_EQ(at(50, 35), scroller);
  EXPECT_EQ(any_at(50, 35), el("plain"));
}

// A clipping box's rounded corners hold nothing, and a transformed box is
// hit where it is drawn, not where its box lay before the transform.
const char* const shaped_page =
    "<html><body style='margin:0'>"
    "<div id=round style='position:absolute; left:0; top:0; width:40px; height:40px; border-radius:20px;"
    " overflow:hidden'></div>"
    "<div id=open style='position:absolute; left:50px; top:0; width:40px; height:40px; border-radius:20px'></div>"
    "<div id=turned style='position:absolute; left:0; top:50px; width:40px; height:10px;"
    " transform:rotate(90deg)'></div>"
    "</body></html>";

struct ShapedHit : ViewHit {
  const char* markup() const override { return shaped_page; }
};

TEST_F(ShapedHit, RoundedClipsAndTransformsMoveTheHitArea) {
  const struct {
    int x, y;
    const char* want;
    const char* why;
  } rows[] = {
      {2, 2, nullptr, "the corner a rounded clipping border cuts off"},
      {20, 20, "round", "inside the rounded box"},
      {20, 1, "round", "the top edge's middle lies inside the curve"},
      {52, 2, "open", "a box that does not clip is hit in its corner"},
      {20, 70, "turned", "below the box before the rotation, on it after"},
      {2, 55, nullptr, "on the box before the rotation, beside it after"},
  };
  for (const auto& r : rows) {
    html::element* hit = at(r.x, r.y);
    if (r.want)
      EXPECT_EQ(hit, el(r.want)) << r.why;
    else
      EXPECT_TRUE(hit != el("round") && hit != el("turned")) << r.why;
  }
}

// A rotated block in the flow has its transform from the layout, before
// anything is painted, and is hit where it turned to: in a corner the
// rotation reaches, not in one it left.
const char* const turned_flow_page =
    "<html><body style='margin:0'>"
    "<div id=flow style='width:40px; height:40px; margin-left:20px; transform:rotate(45deg)'></div>"
    "</body></html>";

struct TurnedFlowHit : ViewHit {
  const char* markup() const override { return turned_flow_page; }
};

TEST_F(TurnedFlowHit, TheLayoutGivesTheTransformBeforeAnyPaint) {
  html::element* flow = el("flow");
  ASSERT_TRUE(flow->ldata);
  const gool::affine_mtx& m = flow->ldata->transform().matrix;
  EXPECT_FALSE(m.is_identity());
  const gool::geom::point_t<float> x = m.apply(gool::geom::point_t<float>(1, 0));
  EXPECT_NEAR(x.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(std::fabs(x.y), std::sqrt(0.5f), 1e-4f);
  // The square 20..60 x 0..40 turned about (40, 20): a diamond reaching
  // x 11.7..68.3 and y -8.3..48.3.
  const struct {
    int x, y;
    bool on;
    const char* why;
  } rows[] = {
      {64, 20, true, "the right corner the rotation reaches, outside the square"},
      {22, 2, false, "the square's top left corner, which the rotation left"},
      {40, 20, true, "the middle lies in both"},
      {58, 38, false, "the square's bottom right corner"},
  };
  for (const auto& r : rows) EXPECT_EQ(at(r.x, r.y) == flow, r.on) << r.why;
}

}  // namespace

namespace {

// Strict hits: an element that answers only for its own box answers
// nothing; its children still answer (this view shows no scrollbars).
const char* const strict_page =
    "<html><body style='margin:0'>"
    "<div id=outer style='width:80px; height:40px'><div id=child style='width:20px; height:10px'></div></div>"
    "<div id=scroller style='width:60px; height:30px; overflow-y:scroll'><div style='height:100px'></div></div>"
    "</body></html>";

struct StrictHit : ViewHit {
  const char* markup() const override { return strict_page; }
};

TEST_F(StrictHit, OnlyContentAnswersStrictly) {
  html::element* outer = el("outer");
  html::element* scroller = el("scroller");
  const struct {
    html::element* e;
    int x, y;
    bool strict;
    html::element* want;
    const char* why;
  } rows[] = {
      {outer, 5, 5, true, el("child"), "a child under the point"},
      {outer, 50, 30, false, outer, "the element's own box"},
      {outer, 50, 30, true, nullptr, "only the element's own box, strictly"},
      {outer, 200, 30, false, nullptr, "outside the box"},
      {scroller, 5, 5, true, scroller->first_element_child(), "scrolled content"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(r.e->hit_test_at(v, html::pointi(r.x, r.y), html::HIT_ANY, r.strict), r.want) << r.why;
}

// A view whose hit hook refuses one element: the element lets a hit on its
// own box go on to what lies under it (its parent), its children are still
// found, and so is the element over its scrollbar.
struct RefusingView : dravin_test::test_view {
  bool accepts_hit(html::element* e, html::pointi at) override {
    asked.push_back(e);
    return e != refused;
  }
  html::element* refused = nullptr;
  std::vector<html::element*> asked;
};

TEST(ViewHitHook, ARefusedElementLetsTheHitThrough) {
  tool::handle<RefusingView> v = new RefusingView;
  v->set_client_size(html::sizei(100, 80));
  tool::handle<html::document> doc = dravin_test::parse(page, v);
  v->set_doc(doc);
  v->layout_document();
  auto el = [&](const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); };
  auto at = [&](int x, int y) { return v->find_element_at(html::pointi(x, y), true); };
  EXPECT_EQ(at(50, 15), el("red")) << "accepted";
  v->refused = el("red");
  const struct {
    int x, y;
    html::element* want;
    const char* why;
  } rows[] = {
      {50, 15, doc->find_by_id(u"red")->parent_element(), "red's own box goes on to the body"},
      {15, 15, doc->find_by_id(u"inner"), "its child is still found"},
      {50, 40, doc->find_by_id(u"green"), "another element"},
  };
  for (const auto& r : rows) EXPECT_EQ(at(r.x, r.y), r.want) << r.why;
  v->asked.clear();
  at(15, 15);
  EXPECT_TRUE(std::find(v->asked.begin(), v->asked.end(), el("red")) == v->asked.end())
      << "not asked where a child answers";
  v->set_doc(nullptr);
}

}  // namespace

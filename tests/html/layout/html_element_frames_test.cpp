// Frame sums, ink and hit reaches, the foreground clip box and the icon box
// of laid-out elements. The expected widths are worked out from the styles
// of the page, not read back from the layout record.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/layout/html_scrollbar.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::box_insets;
using html::element;
using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

const char* const page =
    "<html><body style='margin:0'>"
    "<div id=framed style='width:50px; height:20px; margin:1px; border:2px solid; padding:3px'></div>"
    "<div id=inner style='box-sizing:border-box; width:50px; height:20px; margin:1px; border:2px solid; "
    "padding:3px'></div>"
    "<div id=outlined style='width:10px; height:10px; outline-style:solid; outline-width:0; "
    "outline-offset:0'></div>"
    "<div id=flat_shadow style='width:10px; height:10px; box-shadow: 5px 5px 0 0 black'></div>"
    "<div id=blur_shadow style='width:10px; height:10px; box-shadow: 3px 0 2px 0 black'></div>"
    "<div id=scroller style='width:50px; height:30px; overflow-y:scroll'>x</div>"
    "<div id=hinted style='width:50px; height:30px; overflow-y:scroll-indicator'>x</div>"
    "<div id=hit style='width:10px; height:10px; hit-margin:4px'></div>"
    "<div id=icon style='width:40px; height:40px; font-size:10px'></div>"
    "<div id=clipped style='width:50px; height:30px; overflow:hidden'><div style='width:90px; height:90px'></div>"
    "</div>"
    "<div id=tall style='width:50px; height:30px; overflow:auto'><div style='height:90px'></div></div>"
    "</body></html>";

class ElementFrames : public ::testing::Test {
 public:
  void SetUp() override {
    v->set_client_size(html::sizei(300, 600));
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->root_doc = doc;
    v->layout_document();
  }
  void TearDown() override { v->set_doc(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  static void expect_insets(const box_insets& got, int l, int t, int r, int b, const char* what) {
    EXPECT_EQ(got.left, l) << what;
    EXPECT_EQ(got.top, t) << what;
    EXPECT_EQ(got.right, r) << what;
    EXPECT_EQ(got.bottom, b) << what;
  }

  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
};

// Margin 1 + border 2 + padding 3 on every side, wherever the box sizing
// put the border and padding; only the outside paddings are outer.
TEST_F(ElementFrames, TotalFrameSumsEveryWidth) {
  expect_insets(el("framed")->total_frame(v), 6, 6, 6, 6, "content-box");
  expect_insets(el("inner")->total_frame(v), 6, 6, 6, 6, "border-box");
  expect_insets(el("framed")->outer_paddings(), 3, 3, 3, 3, "content-box paddings lie outside");
  expect_insets(el("inner")->outer_paddings(), 0, 0, 0, 0, "border-box paddings lie inside");
  tool::handle<element> loose = new element(html::tag_id(html::tag::T_DIV));
  expect_insets(loose->total_frame(v), 0, 0, 0, 0, "no layout record");
}

// An outline with every length 0 still reaches 2 * 0 + 30 + 0 + 1 = 31;
// a shadow without blur or spread adds nothing, a blurred one its blur and
// offset.
TEST_F(ElementFrames, InkReachOfOutlinesAndShadows) {
  expect_insets(el("outlined")->ink_outsets(v, html::SPACE_OWN), 31, 31, 31, 31, "empty outline");
  expect_insets(el("flat_shadow")->ink_outsets(v, html::SPACE_OWN), 0, 0, 0, 0, "blur 0 spread 0");
  expect_insets(el("blur_shadow")->ink_outsets(v, html::SPACE_OWN), 0, 2, 5, 2, "blur 2 moved right by 3");
  // The same against the dimension box, which border and padding widen.
  expect_insets(el("framed")->ink_outsets_from_origin(v, html::SPACE_OWN), 5, 5, 5, 5,
                "the border box beyond the dimension box");
}

// An axis of "scroll" gets its bar once; its width goes to the right, or
// to the left under rtl; an overlay indicator takes no room.
TEST_F(ElementFrames, FrameWithScrollbars) {
  element* s = el("scroller");
  const box_insets plain = s->total_frame(v);
  const box_insets first = s->frame_with_scrollbars(v);
  html::scrollbar* bar = s->ldata->sb().vsb();
  ASSERT_NE(bar, nullptr);
  const int w = bar->bar_width(v, s);
  ASSERT_GT(w, 0);
  expect_insets(first, plain.left, plain.top, plain.right + w, plain.bottom, "ltr");
  s->frame_with_scrollbars(v);
  EXPECT_EQ(s->ldata->sb().vsb(), bar) << "the second call reuses the bar";
  s->state.set_rtl(true);
  expect_insets(s->frame_with_scrollbars(v), plain.left + w, plain.top, plain.right, plain.bottom, "rtl");
  s->state.set_rtl(false);

  element* h = el("hinted");
  const box_insets hp = h->total_frame(v);
  expect_insets(h->frame_with_scrollbars(v), hp.left, hp.top, hp.right, hp.bottom, "an indicator lies over");
}

TEST_F(ElementFrames, HitMarginsAndClipBoxes) {
  expect_insets(el("hit")->hit_margins(v), 4, 4, 4, 4, "hit-margin 4px");
  expect_insets(el("framed")->hit_margins(v), 0, 0, 0, 0, "none");
  element* f = el("framed");
  // The dimension box is 50 x 20 at (0, 0) in its own space.
  EXPECT_EQ(f->foreground_clip_rect(v, html::SPACE_OWN), rect(-5, -5, 55, 25)) << "border box by default";
}

// A 4 x 4 icon whose element's 1.2em is 12 pixels answers points up to 6
// pixels from the icon's centre.
TEST_F(ElementFrames, IconBoxAnswersAround12Pixels) {
  element* e = el("icon");
  EXPECT_FALSE(e->hit_icon_box(v, point(0, 0))) << "no icon box";
  html::frame4<int16_t> box;
  box.left = 10;
  box.top = 10;
  box.right = 14;
  box.bottom = 14;
  e->ldata->set_fore_box(box);
  struct row {
    point p;
    bool hit;
  } rows[] = {{{12, 12}, true}, {{6, 12}, true},   {{5, 12}, false},
              {{17, 17}, true}, {{18, 12}, false}, {{12, 18}, false}};
  for (const row& r : rows) EXPECT_EQ(e->hit_icon_box(v, r.p), r.hit) << r.p.x << "," << r.p.y;
  EXPECT_EQ(e->icon_box_in(v, html::SPACE_OWN), rect(10, 10, 14, 14));
}

TEST_F(ElementFrames, ContentExtentTakesTheLargerPerAxis) {
  element* e = el("icon");
  e->ldata->dim_min.x = 30;
  e->ldata->dim_min.y = tool::int_v();
  e->ldata->extent.x = 20;
  e->ldata->extent.y = 70;
  EXPECT_EQ(e->content_extent(v), rect(0, 0, 30, 70));
}

// A view with an update queue of its own, as a window has.
class queued_view : public dravin_test::test_view {
 public:
  html::update_queue* get_update_queue() override { return &queue; }
  html::update_queue queue;
};

// A scroll request runs at once for a measured element that no pending
// update covers; otherwise the queue keeps one request per element, the
// last one's point, options and smoothness, until it flushes.
TEST(ScrollRequests, DeferredUntilTheQueueRuns) {
  tool::handle<queued_view> v = new queued_view;
  v->set_client_size(html::sizei(200, 200));
  tool::handle<html::document> doc = dravin_test::parse(
      "<html><body style='margin:0'><div id=s style='width:50px; height:30px; overflow:scroll'>"
      "<div style='height:200px'></div></div></body></html>",
      v);
  v->set_doc(doc);
  v->root_doc = doc;
  v->layout_document();
  element* s = doc->find_by_id(tool::ustring(u"s"));
  ASSERT_TRUE(s->has_width_intrinsics() && s->has_height_intrinsics());
  ASSERT_TRUE(s->scroll_to(v, point(0, 40), 0, 0));
  EXPECT_EQ(s->scroll_pos(), point(0, 40)) << "measured and not covered: at once";
  EXPECT_EQ(v->queue.scroll_requests().size(), 0);

  v->queue.add(v, s->parent_element(), html::UPDATE_RELAYOUT);
  ASSERT_TRUE(v->queue.covers(s));
  s->scroll_to(v, point(0, 10), 1, 1);
  s->scroll_to(v, point(0, 20), 2, 0);
  ASSERT_EQ(v->queue.scroll_requests().size(), 1) << "merged into one request";
  const html::update_queue::scroll_request& r = v->queue.scroll_requests()[0];
  EXPECT_EQ(r.pos, point(0, 20));
  EXPECT_EQ(r.options, 2u);
  EXPECT_EQ(r.flag, 0);
  EXPECT_EQ(s->scroll_pos(), point(0, 40)) << "nothing moved yet";
  v->queue.flush(v);
  EXPECT_EQ(v->queue.scroll_requests().size(), 0);
  EXPECT_EQ(s->scroll_pos(), point(0, 20));

  // An element not measured yet waits as well.
  s->ldata->dim_min.x = tool::int_v();
  s->scroll_to(v, point(0, 5), 0, 0);
  EXPECT_EQ(v->queue.scroll_requests().size(), 1);
  EXPECT_EQ(s->scroll_pos(), point(0, 20));
  v->set_doc(nullptr);
}

// A behavior with a viewport of its own: it answers the geometry, or
// leaves it as the element worked it out.
class own_viewport : public html::ctl {
 public:
  explicit own_viewport(bool answers) : answers(answers) {}
  bool get_scroll_geometry(html::view&, element*, html::scroll_geometry& g) override {
    ++asked;
    if (answers) g.extent = rect(0, 0, 500, 900);
    return answers;
  }
  bool answers;
  int asked = 0;
};

TEST_F(ElementFrames, ScrollGeometryIsOfferedToTheBehaviors) {
  element* e = el("scroller");
  html::scroll_geometry plain;
  e->get_scroll_geometry(v, plain);
  auto* quiet = new own_viewport(false);
  auto* answering = new own_viewport(true);
  auto* after = new own_viewport(true);
  ASSERT_TRUE(e->append_behavior(v, quiet));
  ASSERT_TRUE(e->append_behavior(v, answering));
  ASSERT_TRUE(e->append_behavior(v, after));
  html::scroll_geometry g;
  e->get_scroll_geometry(v, g);
  EXPECT_EQ(g.extent, rect(0, 0, 500, 900));
  EXPECT_EQ(g.client, plain.client) << "what the behavior left alone";
  EXPECT_EQ(quiet->asked, 1);
  EXPECT_EQ(after->asked, 0) << "the first true answer ends the offers";
}

// Reads the geometry of another element from inside the pass that places
// this element's scrollbars, after emptying that element's least size as a
// pass of its own would.
class reads_during_pass : public html::ctl {
 public:
  explicit reads_during_pass(element* other) : other(other) {}
  bool on_scrollbars_changed(html::view& v, element*) override {
    other->ldata->dim_min = html::int_v_pair();
    other->ldata->extent = html::int_v_pair();
    other->get_scroll_geometry(&v, seen);
    measured = other->ldata->dim_min.y.is_defined();
    ++asked;
    return false;
  }
  element* other;
  html::scroll_geometry seen;
  bool measured = false;
  int asked = 0;
};

// A least size left unknown since the last layout (the content changed)
// is measured again at the element's size before the geometry is read,
// but never while a layout pass runs in the view, and never for an element
// that no layout has sized.
TEST_F(ElementFrames, ScrollGeometryMeasuresAnUnknownLeastSizeOutsidePasses) {
  element* e = el("tall");
  enum class when { outside, in_a_pass, never_sized };
  const struct {
    const char* why;
    when at;
    bool measured;
    int height;  // the content is 90 pixels tall in a 30-pixel box
  } rows[] = {
      {"outside a pass: measured again", when::outside, true, 90},
      {"inside a pass: read as it stands", when::in_a_pass, false, 30},
      {"no layout sized it: nothing to measure at", when::never_sized, false, 30},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    e->ldata->dim_min = html::int_v_pair();
    e->ldata->extent = html::int_v_pair();
    if (r.at == when::never_sized) e->ldata->sized = 0;
    html::scroll_geometry g;
    {
      std::optional<html::layout_pass> pass;
      if (r.at == when::in_a_pass) pass.emplace(v.ptr());
      e->get_scroll_geometry(v, g);
    }
    EXPECT_EQ(e->ldata->dim_min.y.is_defined(), r.measured);
    EXPECT_EQ(g.extent.height(), r.height);
    EXPECT_EQ(e->ldata->dim, html::sizei(50, 30)) << "the element keeps its size";
    EXPECT_EQ(v->layout_passes, 0);
  }
}

// A view that shows scrollbars, so that sizing a scroller places them.
class scrollbar_view : public dravin_test::test_view {
 public:
  bool shows_scrollbars() override { return true; }
};

// An element's own sizing is a pass: geometry read from inside it (here
// by a behavior told of the scrollbars the pass placed) is read as it
// stands, the other element's least size left for its own pass.
TEST(ScrollGeometry, ReadInsideASizingPassMeasuresNothing) {
  tool::handle<scrollbar_view> v = new scrollbar_view;
  v->set_client_size(html::sizei(300, 300));
  tool::handle<html::document> doc = dravin_test::parse(page, v);
  v->set_doc(doc);
  v->root_doc = doc;
  v->layout_document();
  element* scroller = doc->find_by_id(tool::ustring(u"scroller"));
  auto* reader = new reads_during_pass(doc->find_by_id(tool::ustring(u"tall")));
  ASSERT_TRUE(scroller->append_behavior(v, reader));
  scroller->set_height(v, 30);
  ASSERT_GE(reader->asked, 1);
  EXPECT_FALSE(reader->measured);
  EXPECT_EQ(reader->seen.extent.height(), 30);
  EXPECT_EQ(v->layout_passes, 0);
  v->set_doc(nullptr);
}

// The document before its first layout: the root has no size a layout
// gave, so reading its geometry (focus scrolls it into view) lays nothing
// out, and a child sized by hand keeps its size.
TEST(ScrollGeometry, ANeverLaidOutDocumentIsNotLaidOutAtNoSize) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  v->set_client_size(html::sizei(300, 300));
  tool::handle<html::document> doc = dravin_test::parse("<html><body><div id=s>text</div></body></html>", v);
  v->set_doc(doc);
  element* s = doc->find_by_id(tool::ustring(u"s"));
  s->used_style(v);
  s->ensure_layout(v);
  s->set_border_box_dim(html::sizei(200, 20));
  html::element* root = doc.ptr();
  html::scroll_geometry g;
  root->get_scroll_geometry(v, g);
  EXPECT_EQ(s->dim(), html::sizei(200, 20));
  EXPECT_FALSE(root->ldata->dim_min.y.is_defined());
  v->set_doc(nullptr);
}

// An axis that need not scroll answers the content's start, whatever a
// script set; an axis that scrolls answers its position.
TEST_F(ElementFrames, ScrollGeometryOfAxesThatNeedNoScrolling) {
  const struct {
    const char* id;
    point set, geometry;
  } rows[] = {
      {"clipped", {20, 40}, {0, 0}},
      {"tall", {0, 40}, {0, 40}},
  };
  for (const auto& r : rows) {
    element* e = el(r.id);
    e->set_scroll_pos(v, r.set, false, true);
    html::scroll_geometry g;
    e->get_scroll_geometry(v, g);
    EXPECT_EQ(g.pos, r.geometry) << r.id;
    EXPECT_EQ(e->scroll_pos(), r.set) << r.id << ": the stored position stays";
  }
}

}  // namespace

// The view's paint over a parsed page of coloured blocks laid out by the
// engine, drawn into a recording graphics: what is drawn and where, the
// walk over the lifted (airborne) elements, and the state a paint leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

// Two blocks across a 100 x 80 client area: red 20 high, green 30 high.
const char* const page =
    "<html><body style='margin:0'>"
    "<div id=red style='height:20px; background-color: rgb(255,0,0)'></div>"
    "<div id=green style='height:30px; background-color: rgb(0,255,0)'></div>"
    "</body></html>";
// The page's own background (white by the master style sheet) over the
// whole client area: the document is laid out to the window's size.
const char* const page_fill = "fill_rect 255,255,255,255 0,0,100,80";
const char* const red_fill = "fill_rect 255,0,0,255 0,0,100,20";
const char* const green_fill = "fill_rect 0,255,0,255 0,20,100,50";

struct ViewPaint : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  tool::handle<html::document> doc;

  void SetUp() override {
    v->set_client_size(html::sizei(100, 80));
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->graphics = gx.ptr();
  }
  void TearDown() override {
    v->airborn_elements.clear();
    v->set_doc(nullptr);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  std::vector<std::string> fills() const { return gx->calls("fill_rect"); }
  // Lifts the element: drawn by the view at the position, or with another
  // kind.
  void lift(html::element* e, gool::geom::point_t<int> at, html::airborn_kind kind = html::AIRBORN_IN_VIEW) {
    e->set_airborn(new html::airborn_ctx);
    e->airborn()->kind = kind;
    e->airborn()->pos = at;
    v->airborn_elements.push(e);
  }
};

TEST_F(ViewPaint, TheDocumentIsLaidOutAndDrawnAtItsPlaces) {
  v->invalidate(html::recti(0, 0, 10, 10));
  v->paint(nullptr, true);
  EXPECT_EQ(fills(), (std::vector<std::string>{page_fill, red_fill, green_fill}));
  // The blocks were laid out to the client width by the paint itself.
  EXPECT_EQ(el("green")->dim(), html::sizei(100, 30));
  EXPECT_TRUE(v->take_invalid_area().empty());
  // The graphics keeps the document; the view was its resolution only for
  // the paint.
  EXPECT_EQ(gx->document.ptr(), doc.ptr());
  EXPECT_EQ(gx->given_resolution_provider(), nullptr);
}

// A view whose document is not laid out before its paint: the paint
// reports the invalid layout and still draws what the document holds.
TEST(ViewPaintUnlaid, AnInvalidLayoutIsReportedAndPaintingGoesOn) {
  struct unlaid_view : dravin_test::test_view {
    void layout_document() override {}
  };
  tool::handle<unlaid_view> v = new unlaid_view;
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  v->set_client_size(html::sizei(100, 80));
  tool::handle<html::document> doc = dravin_test::parse(page, v);
  v->set_doc(doc);
  v->graphics = gx.ptr();
  dravin_test::report_recorder reports;
  v->paint(nullptr, false);
  ASSERT_EQ(reports.count("PANIC: view::paint INVALID LAYOUT!"), 1u);
  EXPECT_EQ(reports.reports()[0].expr, "PANIC: view::paint INVALID LAYOUT!");
  EXPECT_EQ(reports.reports()[0].file, "engine/html/paint/html_view_paint");
  EXPECT_FALSE(gx->calls("fill_rect").empty()) << "the document is drawn all the same";
  v->set_doc(nullptr);
}

// A given element is drawn at its own place in the view, not at (0, 0).
TEST_F(ViewPaint, AGivenElementIsDrawnAtItsViewPosition) {
  v->paint(el("green"), false);
  EXPECT_EQ(fills(), (std::vector<std::string>{green_fill}));
}

// Without a document or a graphics nothing is drawn, yet the window is
// told it is shown and its invalid area is emptied.
TEST_F(ViewPaint, NothingToPaintStillSettlesTheWindow) {
  struct showing_view : dravin_test::test_view {
    std::vector<bool> shows;
    void on_visibility_change(bool shown) override { shows.push_back(shown); }
  };
  struct row {
    bool document, graphics;
    const char* why;
  } rows[] = {
      {false, true, "no document"},
      {true, false, "no graphics"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<showing_view> w = new showing_view;
    tool::handle<dravin_test::recording_graphics> g = new dravin_test::recording_graphics;
    w->set_client_size(html::sizei(100, 80));
    tool::handle<html::document> d = dravin_test::parse(page, w);
    if (r.document) w->set_doc(d);
    if (r.graphics) w->graphics = g.ptr();
    w->invalidate(html::recti(0, 0, 5, 5));
    w->paint(nullptr, true);
    EXPECT_TRUE(g->calls("fill_rect").empty());
    EXPECT_TRUE(w->take_invalid_area().empty());
    EXPECT_EQ(w->shows, std::vector<bool>{true});
    w->set_doc(nullptr);
  }
}

// The airborne walk: an entry that left the view goes and the one after it
// is still drawn; entries of another kind or without a record are passed
// over; AIRBORN_IN_VIEW entries are drawn at their positions, in list order.
TEST_F(ViewPaint, AirborneElementsAreDrawnInListOrder) {
  tool::handle<dravin_test::test_view> other = new dravin_test::test_view;
  tool::handle<html::document> other_doc = dravin_test::parse(page, other);
  other->set_doc(other_doc);
  html::element* stranger = other_doc->find_by_id(tool::ustring(u"red"));
  lift(stranger, {1, 1});
  lift(el("red"), {50, 60});
  v->airborn_elements.push(el("green"));  // no record
  html::element* screen = el("red")->parent_element();
  lift(screen, {7, 7}, html::AIRBORN_SCREEN);
  v->paint(nullptr, true);
  EXPECT_EQ(fills(), (std::vector<std::string>{page_fill, red_fill, green_fill, "fill_rect 255,0,0,255 50,60,150,80"}));
  ASSERT_EQ(v->airborn_elements.size(), 3);
  EXPECT_EQ(v->airborn_elements[0].ptr(), el("red"));
  other->set_doc(nullptr);
}

// An entry that moves to another view while an earlier one draws is
// dropped when the walk reaches it, and the entry after it is still drawn
// in the same paint.
TEST_F(ViewPaint, AnEntryMovedAwayMidWalkLetsTheNextDraw) {
  tool::handle<dravin_test::test_view> other = new dravin_test::test_view;
  tool::handle<html::document> other_doc = dravin_test::parse(page, other);
  other->set_doc(other_doc);
  html::element* green = el("green");
  // Drawing the first entry takes the second out of this view.
  struct mover : html::ctl {
    html::element* moved = nullptr;
    html::element* to = nullptr;
    bool draw_background(html::view*, html::element*, gool::graphics*, gool::geom::point_t<int>) override {
      if (moved && moved->get_view() != to->get_view()) {
        moved->detach(true, nullptr);
        to->append_child(moved, nullptr);
      }
      return false;
    }
  };
  tool::handle<mover> m = new mover;
  m->moved = green;
  m->to = other_doc->find_by_id(tool::ustring(u"red"))->parent_element();
  v->paint(nullptr, false);
  html::element* red = el("red");
  red->behaviors = m;
  lift(red, {0, 60});
  lift(green, {10, 10});
  html::element* body = red->parent_element();
  lift(body, {70, 70});
  gx->log_lines.clear();
  v->paint(nullptr, true);
  EXPECT_EQ(green->get_view(), other.ptr());
  ASSERT_EQ(v->airborn_elements.size(), 2);
  EXPECT_EQ(v->airborn_elements[1].ptr(), body);
  const std::vector<std::string> f = fills();
  EXPECT_NE(std::find(f.begin(), f.end(), "fill_rect 255,0,0,255 70,70,170,90"), f.end());
  EXPECT_EQ(std::find(f.begin(), f.end(), "fill_rect 0,255,0,255 10,10,110,40"), f.end());
  red->behaviors = nullptr;
  v->airborn_elements.clear();
  other->set_doc(nullptr);
}

// Without the airborne flag only the root is drawn and stale entries stay.
TEST_F(ViewPaint, WithoutAirbornesStaleEntriesStay) {
  tool::handle<dravin_test::test_view> other = new dravin_test::test_view;
  tool::handle<html::document> other_doc = dravin_test::parse(page, other);
  other->set_doc(other_doc);
  lift(other_doc->find_by_id(tool::ustring(u"red")), {1, 1});
  lift(el("red"), {50, 60});
  v->paint(nullptr, false);
  EXPECT_EQ(fills(), (std::vector<std::string>{page_fill, red_fill, green_fill}));
  EXPECT_EQ(v->airborn_elements.size(), 2);
  other->set_doc(nullptr);
}

// A declared size that differs from the laid-out one lays the element out
// again before it is drawn; an equal one leaves it alone.
TEST_F(ViewPaint, AirborneDeclaredSizeLaysTheElementOut) {
  v->paint(nullptr, false);
  html::element* green = el("green");
  lift(green, {0, 0});
  green->airborn()->dim_x = 40;
  green->airborn()->dim_y = 30;
  gx->log_lines.clear();
  v->paint(nullptr, true);
  EXPECT_EQ(green->dim().x, 40);
  EXPECT_EQ(fills().back(), "fill_rect 0,255,0,255 0,0,40,30");
}

TEST_F(ViewPaint, AirbornePositions) {
  v->paint(nullptr, false);
  v->client_origin = html::pointi(100, 50);
  lift(el("red"), {300, 200}, html::AIRBORN_SCREEN);
  lift(el("green"), {4, 5}, html::AIRBORN_IN_VIEW);
  v->airborn_elements.push(el("green")->parent_element());
  struct row {
    html::element* e;
    int index;  // -2: not given
    html::pointi want;
    const char* why;
  } rows[] = {
      {el("red"), -2, {200, 150}, "screen positions count from the client area"},
      {el("green"), -2, {4, 5}, "view positions are taken as they are"},
      {el("green"), 0, {200, 150}, "a given index names the entry"},
      {el("green")->parent_element(), -2, {0, 0}, "without a record: where the layout put it"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(v->airborn_position(r.e, r.index == -2 ? tool::int_v() : tool::int_v(r.index)), r.want);
  }
  // An element not in the list is a caller's error: (0, 0).
  dravin_test::report_recorder reports;
  EXPECT_EQ(v->airborn_position(doc, tool::int_v()), html::pointi(0, 0));
  EXPECT_TRUE(reports.only("idx >= 0"));
}

// A lost graphics is the host's to hear of, else the parent view's.
TEST_F(ViewPaint, GraphicsFailureGoesToTheParent) {
  struct counting_view : dravin_test::test_view {
    int failures = 0;
    void on_graphics_failure() override {
      ++failures;
      dravin_test::test_view::on_graphics_failure();
    }
  };
  tool::handle<counting_view> parent = new counting_view;
  tool::handle<counting_view> child = new counting_view;
  child->set_parent(parent);
  child->on_graphics_failure();
  EXPECT_EQ(child->failures, 1);
  EXPECT_EQ(parent->failures, 1);
  parent->on_graphics_failure();
  EXPECT_EQ(parent->failures, 2);
}

// Committing updates flushes the queue and lays the document out; only
// when asked does the window repaint at once.
TEST_F(ViewPaint, CommitUpdatesRepaintsOnlyWhenAsked) {
  struct queue_view : dravin_test::test_view {
    html::update_queue q;
    html::update_queue* get_update_queue() override { return &q; }
    void add_to_update(html::element* e, html::update_kind kind) override { q.add_to_update(this, e, kind); }
  };
  tool::handle<queue_view> w = new queue_view;
  w->set_client_size(html::sizei(100, 80));
  tool::handle<html::document> d = dravin_test::parse(page, w);
  w->set_doc(d);
  html::element* green = d->find_by_id(tool::ustring(u"green"));
  w->add_to_update(green, html::UPDATE_REPAINT);
  EXPECT_FALSE(w->q.is_idle());
  EXPECT_FALSE(w->commit_updates(false));
  EXPECT_TRUE(w->q.is_idle());
  EXPECT_EQ(green->dim(), html::sizei(100, 30));
  EXPECT_EQ(w->window_updates, 0);
  // Asked from elsewhere: queued, and the UI thread is woken.
  const int woken = w->wakeups;
  tool::handle<tool::resource> origin = new tool::resource;
  EXPECT_TRUE(w->add_to_update_with(green, html::UPDATE_REPAINT, origin));
  EXPECT_FALSE(w->q.is_idle());
  EXPECT_EQ(w->wakeups, woken + 1);
  EXPECT_TRUE(w->commit_updates(true));
  EXPECT_TRUE(w->q.is_idle());
  EXPECT_EQ(w->window_updates, 1);
  w->set_doc(nullptr);
}

// The element drawing's rectangle fill goes to the graphics as it is.
TEST_F(ViewPaint, DrawElementOnFillsTheRectangle) {
  EXPECT_TRUE(v->draw_element_on(gx, 1, 2, html::recti(3, 4, 10, 12), gool::argb(9, 8, 7, 255)));
  EXPECT_EQ(fills(), (std::vector<std::string>{"fill_rect 9,8,7,255 3,4,10,12"}));
  EXPECT_FALSE(v->draw_element_on(nullptr, 0, 0, html::recti(0, 0, 1, 1), gool::argb(0, 0, 0, 255)));
}

}  // namespace

// Asking for an element's style with the measurement of large scrollable
// subtrees moved to the 20 ms internal element timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/input_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using dravin_test::InputFixture;

std::string children(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "<p>" + std::to_string(i) + "</p>";
  return out;
}

class DelayedMeasurement : public InputFixture {
 public:
  bool delayed(const char* id) { return (el(id)->flags.bits & html::EF_DELAYED_MEASUREMENT) != 0; }
  int timers_of(const char* id) {
    int n = 0;
    for (const auto& t : v->element_timers)
      if (t.element.ptr() == el(id) && t.id == 5 && t.kind == uint32_t(html::INTERNAL_TIMER)) ++n;
    return n;
  }
};

TEST_F(DelayedMeasurement, LargeScrollableContainersWait) {
  const struct {
    const char* why;
    const char* overflow;
    int count;
    bool waits;
  } rows[] = {
      {"eight children are measured at once", "auto", 8, false},
      {"nine children wait", "auto", 9, true},
      {"scroll waits", "scroll", 9, true},
      {"hidden never waits", "hidden", 30, false},
      {"visible never waits", "visible", 30, false},
  };
  for (const auto& r : rows) {
    show(std::string("<div id=top><div id=box style='overflow:") + r.overflow + "'>" + children(r.count) +
         "</div></div>");
    EXPECT_EQ(el("top")->request_style_or_delay(v, 0), r.waits) << r.why;
    EXPECT_EQ(delayed("box"), r.waits) << r.why;
    EXPECT_EQ(timers_of("box"), r.waits ? 1 : 0) << r.why;
    TearDown();
  }
}

// The element itself and two levels below it are searched, every child of
// each level; a fourth level is not.
TEST_F(DelayedMeasurement, ThreeLevelsAndEveryChild) {
  const std::string big = children(9);
  show(
      "<div id=a>"
      "<div id=b1><div id=c1 style='overflow:auto'>" +
      big +
      "</div></div>"
      "<div id=b2><div id=c2 style='overflow:auto'>" +
      big +
      "</div></div>"
      "<div id=b3><div><div id=d style='overflow:auto'>" +
      big +
      "</div></div></div>"
      "</div>");
  EXPECT_TRUE(el("a")->request_style_or_delay(v, 0));
  EXPECT_TRUE(delayed("c1"));
  EXPECT_TRUE(delayed("c2")) << "the search goes on past the first child that waits";
  EXPECT_FALSE(delayed("d")) << "a fourth level";
  EXPECT_TRUE(el("b3")->request_style_or_delay(v, 0));
  EXPECT_TRUE(delayed("d")) << "from b3, d is the third level";
}

// A pending measurement neither re-arms its timer nor searches below it;
// the timer comes due only when the clock passes 20 ms.
TEST_F(DelayedMeasurement, PendingIsNotArmedAgainAndFiresAfter20Ms) {
  show("<div id=box style='overflow:auto'>" + children(9) + "<div id=inner style='overflow:auto'>" + children(9) +
       "</div></div>");
  ASSERT_TRUE(el("box")->request_style_or_delay(v, 0));
  EXPECT_FALSE(delayed("inner"));
  advance(15);
  EXPECT_FALSE(el("box")->request_style_or_delay(v, 0));
  EXPECT_FALSE(delayed("inner")) << "the pending element's children are not searched";
  EXPECT_EQ(timers_of("box"), 1);
  advance(4);
  EXPECT_TRUE(delayed("box")) << "19 ms: the first arming still stands";
  advance(1);
  EXPECT_FALSE(delayed("box"));
}

}  // namespace

namespace {

// A style change left pending while the document had no view, flushed once
// it has one; and one runtime style change through the document's view.
class PendingStyleUpdate : public ::testing::Test {
 public:
  void SetUp() override {
    doc = dravin_test::parse("<body><div id=box style='color: red'></div><p id=plain></p></body>");
  }
  void TearDown() override {
    if (v) v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  void bind() {
    v = new dravin_test::test_view;
    v->set_doc(doc);
    doc->ensure_subtree_styles(v);
    v->updates.clear();
    v->requests.clear();
    v->repaints.clear();
  }
  static html::prop_entry width_of(int px) {
    return html::prop_entry{html::CSS_WIDTH, html::length_v(double(px), html::unit_type::px).to_value()};
  }
  tool::handle<html::document> doc;
  tool::handle<dravin_test::test_view> v;
};

TEST_F(PendingStyleUpdate, WaitsForTheViewThenQueuesItsKind) {
  html::element* box = el("box");
  box->apply_runtime_style(width_of(10));
  ASSERT_TRUE(box->has_pending_style_update()) << "no view: the update waits";
  box->flush_pending_style_update();
  EXPECT_TRUE(box->has_pending_style_update()) << "still no view";

  bind();
  box->used_style(v);
  box->flush_pending_style_update();
  EXPECT_FALSE(box->has_pending_style_update());
  ASSERT_EQ(v->updates.size(), 1u);
  EXPECT_EQ(v->updates[0].e, box);
  EXPECT_EQ(v->updates[0].kind, int(html::UPDATE_RELAYOUT)) << "a width asks for a layout";
  EXPECT_EQ(std::count(v->repaints.begin(), v->repaints.end(), box), 1);
  EXPECT_EQ(box->c_style.ptr(), html::null_style()) << "the style is dropped";
  box->flush_pending_style_update();
  EXPECT_EQ(v->updates.size(), 1u) << "once";

  box->note_pending_style_update(html::update_kind(0));
  box->flush_pending_style_update();
  EXPECT_TRUE(box->has_pending_style_update()) << "kind 0 asks for nothing and stays";

  tool::handle<html::element> loose = new html::element(html::tag_id(html::tag::T_DIV));
  loose->note_pending_style_update(html::UPDATE_RELAYOUT);
  loose->flush_pending_style_update();
  EXPECT_FALSE(loose->has_pending_style_update()) << "without a document the record goes";
}

TEST_F(PendingStyleUpdate, ARuntimeChangeGoesThroughTheDocumentsView) {
  bind();
  html::element* box = el("box");
  box->apply_runtime_style(width_of(12));
  ASSERT_NE(box->runtime_style(), nullptr);
  ASSERT_EQ(v->requests.size(), 1u);
  EXPECT_EQ(v->requests[0].e, box);
  EXPECT_FALSE(box->has_pending_style_update());

  html::element* plain = el("plain");
  plain->apply_runtime_style(width_of(12));
  EXPECT_EQ(plain->runtime_style(), nullptr) << "an existing map only";
  EXPECT_EQ(v->requests.size(), 1u);

  tool::handle<html::element> loose = new html::element(html::tag_id(html::tag::T_DIV));
  dravin_test::report_recorder rec;
  loose->apply_runtime_style(width_of(12));
  EXPECT_EQ(rec.size(), 1u);
  EXPECT_EQ(loose->runtime_style(), nullptr);
}

}  // namespace

namespace {

// A view of 200 x 200 whose requests go through a real update queue.
struct queue_view : dravin_test::queue_view {
  queue_view() : dravin_test::queue_view(html::sizei(200, 200)) {}
};

// A large scroller measured while a scroll animation runs over it (which
// lets its measurement wait), whose content changes meanwhile, then laid
// out again by its parent: it is painted from a complete layout, and the
// view's and the elements' checks of complete layouts stay quiet.
TEST(DelayedMeasurementWhileScrolling, ContentChangedWhileWaitingIsLaidOutBeforeThePaint) {
  std::string paragraphs;
  for (int i = 0; i < 30; ++i)
    paragraphs += "<p id=p" + std::to_string(i) + ">Paragraph " + std::to_string(i) + " wraps over lines</p>";
  tool::handle<queue_view> v = new queue_view;
  tool::handle<html::document> doc = dravin_test::parse(
      "<body style='margin:0'><div id=s style='overflow:auto; height:100px'>" + paragraphs + "</div></body>", v);
  v->set_doc(doc);
  v->paint(nullptr, true);
  html::element* box = doc->find_by_id(u"s");
  ASSERT_TRUE(box->has_valid_layout());
  box->flags.bits |= html::EF_DELAY_MEASUREMENT_ALLOWED;  // as the animator marks it
  doc->set_width(v, 190);
  EXPECT_TRUE(box->flags.bits & html::EF_DELAYED_MEASUREMENT) << "a complete layout waits";
  doc->find_by_id(u"p3")->set_text(tool::make_slice(u"rewritten, and now much longer than it was before"), v);
  v->flush_updates();
  doc->set_height(v, doc->set_width(v, 180));
  EXPECT_TRUE(box->has_valid_layout());
  EXPECT_FALSE(box->flags.bits & html::EF_DELAYED_MEASUREMENT) << "what changed is laid out now";
  v->paint(nullptr, true);  // a report of an incomplete layout fails the test
  v->q.clear();
  v->set_doc(nullptr);
}

}  // namespace

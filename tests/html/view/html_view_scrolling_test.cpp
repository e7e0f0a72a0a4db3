// Scrolling by commands and gestures, scroll positions and scrolling areas
// into view, on the headless view and its injected clock: the step and page
// targets with the scroll manner's options, the notifications a position
// change sends, and an area brought into sight through two nested scroll
// containers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_scroll_animator.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

// Records the scroll events an element hears: "<code>" or, for the
// notification, "13v@<pos>" / "13h@<pos>"; and the gestures offered.
struct scroll_log : html::ctl {
  // Subscribes to the scroll and gesture groups together, so one logger can tell in which order
  // the two kinds of notice arrive. The vector is borrowed and must outlive the logger.
  explicit scroll_log(std::vector<std::string>* log)
      : html::ctl(html::EVENT_GROUP_SCROLL | html::EVENT_GROUP_GESTURE), log(log) {}
  // Each handler here answers false, meaning not handled, so the element's own scrolling still
  // runs after the event is recorded. Answering true would change the behavior under test.
  bool on_scroll(html::view&, html::element*, html::event_scroll& evt) override {
    // Events pass through twice, sinking and then bubbling. Skipping the sinking pass keeps one
    // entry per event, which the exact list comparisons below depend on.
    if (evt.is_sinking()) return false;
    // The code word carries more than the code itself, the phase for one, so it is masked before
    // it is compared or printed.
    const uint32_t code = evt.code_word & html::EVENT_CODE_MASK;
    log->push_back(code == html::SCROLL_CODE_NOTIFICATION
                       ? "13" + std::string(evt.vertical ? "v" : "h") + "@" + std::to_string(evt.pos)
                       : std::to_string(code));
    return false;
  }
  // Declining the pan leaves it to the element's default panning; the pan test expects the
  // position to move after "pan offered" is logged.
  bool on_scroll_gesture(html::view&, html::element*, float, float, int) override {
    log->push_back("pan offered");
    return false;
  }
  bool on_gesture(html::view&, html::element*, html::event_gesture& evt) override {
    if (!evt.is_sinking()) log->push_back("gesture " + std::to_string(evt.event_code()));
    return false;
  }
  std::vector<std::string>* log;
};

// A view that shows scrollbars only when asked (their sizes would move the
// rectangles of the other tests).
struct bar_view : dravin_test::test_view {
  // Must be set before show(), because layout runs there and scrollbars take part in the sizes.
  bool bars = false;
  bool shows_scrollbars() override { return bars; }
};

// Each test calls show() to build and lay out a document, then drives the view or an element
// directly. Tests with several rounds call TearDown() by hand between documents, so view settings
// changed in one round stay in force for the next.
struct Scrolling : ::testing::Test {
  tool::handle<bar_view> v = new bar_view;
  tool::handle<html::document> doc;
  // Declared ahead of logger, which keeps this vector's address: members are destroyed in reverse
  // order, so the log outlives its writer.
  std::vector<std::string> events;
  // One logger serves all the elements passed to log_on, so entries from different elements land
  // in a single list without saying which element they came from.
  tool::handle<scroll_log> logger = new scroll_log(&events);
  std::vector<html::element*> logged;

  // Resolution and client size are set before parsing, and the document is attached to the view
  // before its styles are resolved, so the layout at the end works with final values.
  void show(const std::string& body) {
    // At 96 pixels an inch a CSS pixel equals one view pixel, so lengths in the markup can be
    // compared directly with scroll positions.
    v->set_ppi({96, 96});
    v->set_client_size({800, 600});
    doc = dravin_test::parse("<body style='margin:0'>" + body + "</body>");
    v->set_doc(doc);
    v->attach_window();  // the animation loop runs only for a native window
    doc->ensure_subtree_styles(v);
    // The width pass is the argument of the height pass and therefore runs first; its result is
    // the height the document is given.
    doc->set_height(v, doc->set_width(v, 800));
  }
  // Searches the current document. After another show() an element has to be looked up again,
  // since earlier pointers belong to the previous document.
  html::element* by_id(const char16_t* id) { return doc->find_by_id(id); }
  // Replaces whatever the element had as behaviors with the shared logger, and remembers the
  // element so that TearDown can detach it.
  void log_on(html::element* e) {
    e->behaviors = logger.ptr();
    logged.push_back(e);
  }
  // Runs more than once in a row: tests that loop call it at the end of each round and the
  // framework calls it again afterwards. Each step therefore has to bear repetition. Loggers are
  // detached first, while the document is still attached to the view.
  void TearDown() override {
    for (html::element* e : logged) e->behaviors = nullptr;
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    // The handle is empty if a test ends before its first show().
    if (doc) doc->set_view(nullptr);
  }
  // Moves the injected clock by 16 ms and then pumps, n times, so an animation sees n separate
  // frames instead of one long jump. No real time is waited for: ticks(120) stands for 1920 ms.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      v->clock->advance(16);
      v->pump();
    }
  }
  // A 400 x 200 box whose 2000-pixel content scrolls vertically.
  static std::string scroller(const std::string& manner, const std::string& content = "") {
    // The manner text goes inside a single-quoted style attribute, so it must not contain a single
    // quote. With the default content the scroll range is 0 to 1600, that is 2000 less the
    // 400-pixel viewport.
    return "<div id=s style='overflow-y:auto; height:400px; width:200px; " + manner + "'>" +
           (content.empty() ? "<div style='height:2000px'></div>" : content) + "</div>";
  }
};

// Animation is off in each row, so the target can be read as the position right after the command.
// For example, page-plus from 1500 aims at 1900 and is held at 1600, and page-minus from 100 aims
// at -300 and is held at 0.
TEST_F(Scrolling, CommandTargetsFollowTheScrollManner) {
  struct row {
    // Appended to the options after "animation: false", hence the leading comma in the rows that
    // use it.
    const char* manner;
    uint32_t code;
    int from;
    int expect;
    // What on_scroll must return: true if the command moved the position, false for notices and
    // for a command that is already at its limit.
    bool scrolled;
    const char* why;
  } rows[] = {
      {"", html::SCROLL_CODE_STEP_PLUS, 0, 40, true, "a step is a tenth of the 400-pixel viewport"},
      {"", html::SCROLL_CODE_STEP_MINUS, 100, 60, true, "a step back"},
      {"", html::SCROLL_CODE_PAGE_PLUS, 100, 500, true, "a page is the viewport"},
      {"", html::SCROLL_CODE_PAGE_MINUS, 100, 0, true, "page-minus stops at the top"},
      {"", html::SCROLL_CODE_PAGE_MINUS, 0, 0, false, "at the top nothing moves"},
      {"", html::SCROLL_CODE_END, 0, 1600, true, "end: content bottom less the viewport"},
      {"", html::SCROLL_CODE_HOME, 700, 0, true, "home"},
      {"", html::SCROLL_CODE_PAGE_PLUS, 1500, 1600, true, "a page stops at the end"},
      {"", html::SCROLL_CODE_NOTIFICATION, 100, 100, false, "the notification never scrolls"},
      {"", html::SCROLL_CODE_ANIMATION_START, 100, 100, false, "an animation notice never scrolls"},
      {", step: 25px", html::SCROLL_CODE_STEP_PLUS, 100, 125, true, "a step length"},
      {", step: 25px", html::SCROLL_CODE_STEP_MINUS, 100, 75, true, "a step length back"},
      {", page: 100px", html::SCROLL_CODE_PAGE_PLUS, 0, 100, true, "a page length"},
      {", step: 10%", html::SCROLL_CODE_STEP_PLUS, 0, 40, true, "a percentage of the viewport"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show(scroller(std::string("scroll-manner: scroll-manner(animation: false") + r.manner + ")"));
    html::element* e = by_id(u"s");
    e->set_scroll_y(v, r.from, false);
    html::event_scroll evt(e, r.code, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
    EXPECT_EQ(e->on_scroll(v, evt), r.scrolled);
    EXPECT_EQ(e->scroll_pos().y, r.expect);
    // No animator may exist, which shows that the position read above is final and not a frame of
    // a running scroll.
    EXPECT_EQ(html::find_scroll_animator(e), nullptr);
    // The next round builds a new document on the same view, so this one is taken down first.
    TearDown();
  }
}

// The position asked for, 5000, lies well beyond the scroll range of 1600. The log also fixes the
// order: the command is heard first, as "6", and the notification follows once it has been carried
// out.
TEST_F(Scrolling, ASetPositionCommandIsNotClamped) {
  show(scroller("scroll-manner: scroll-manner(animation: false)"));
  html::element* e = by_id(u"s");
  log_on(e);
  html::event_scroll evt(e, html::SCROLL_CODE_POS, true, 5000, html::SCROLL_SOURCE_UNKNOWN, 0);
  EXPECT_TRUE(e->on_scroll(v, evt));
  // The element's own setter holds the position; the notification tells
  // what was asked.
  EXPECT_EQ(events, (std::vector<std::string>{"6", "13v@5000"}));
}

TEST_F(Scrolling, ItemWiseStepsLandOnRowStarts) {
  std::string rows;
  // Forty rows of 30 pixels make 1200 pixels of content, so positions run up to 800 and no case
  // here is decided by the end of the range.
  for (int i = 0; i < 40; ++i) rows += "<div style='height:30px'>row</div>";
  struct row {
    uint32_t code;
    int from;
    int expect;
    const char* why;
  } cases[] = {
      {html::SCROLL_CODE_STEP_PLUS, 0, 30, "the next row's start"},
      {html::SCROLL_CODE_STEP_PLUS, 45, 60, "from inside a row, the next row's start"},
      {html::SCROLL_CODE_STEP_MINUS, 75, 60, "back to the start of the row at the position"},
      {html::SCROLL_CODE_STEP_MINUS, 60, 30, "at a row start, the row before"},
      {html::SCROLL_CODE_PAGE_PLUS, 0, 390, "the row cut at the bottom comes to the top"},
      {html::SCROLL_CODE_PAGE_MINUS, 445, 30, "a page back lands on the start of the row at P - E + 1"},
  };
  // Page-plus from 0: the viewport ends at 400, inside the row from 390 to 420, so 390 becomes the
  // new top. Page-minus from 445: 445 - 400 + 1 = 46 lies in the row from 30 to 60, so the result
  // is 30.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    show(scroller("scroll-manner: scroll-manner(animation: false, step: items, page: items)", rows));
    html::element* e = by_id(u"s");
    e->set_scroll_y(v, c.from, false);
    html::event_scroll evt(e, c.code, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
    e->on_scroll(v, evt);
    EXPECT_EQ(e->scroll_pos().y, c.expect);
    TearDown();
  }
}

// The page option overrides the general "animation: false" for pages alone, so one element shows
// both behaviors: pages glide and steps jump.
TEST_F(Scrolling, AnAnimatedOptionGoesThroughTheAnimator) {
  show(scroller("scroll-manner: scroll-manner(animation: false, page-animation: true)"));
  html::element* e = by_id(u"s");
  html::event_scroll page(e, html::SCROLL_CODE_PAGE_PLUS, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
  EXPECT_TRUE(e->on_scroll(v, page));
  EXPECT_EQ(e->scroll_pos().y, 0);  // nothing moved yet
  // The pointer is kept across the second command, which is expected to retarget this same
  // animator and not start another.
  html::scroll_animator* a = html::find_scroll_animator(e);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->target.y, 400);
  // A second page counts from the running animation's target.
  html::event_scroll again(e, html::SCROLL_CODE_PAGE_PLUS, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
  EXPECT_TRUE(e->on_scroll(v, again));
  // 400 + 400. Counting from the position, which is still 0, would give 400 again and lose one of
  // two quick page commands.
  EXPECT_EQ(a->target.y, 800);
  ticks(120);
  EXPECT_EQ(e->scroll_pos().y, 800);
  // The step option stays immediate.
  html::event_scroll step(e, html::SCROLL_CODE_STEP_PLUS, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
  EXPECT_TRUE(e->on_scroll(v, step));
  // The 800 reached by the pages plus one step, a tenth of the 400-pixel viewport.
  EXPECT_EQ(e->scroll_pos().y, 840);
}

TEST_F(Scrolling, SetScrollPosNotifiesEachAxisThatChanged) {
  show(
      "<div id=s style='overflow:auto; height:400px; width:200px'>"
      "<div style='height:2000px; width:1000px'></div></div>");
  html::element* e = by_id(u"s");
  log_on(e);
  // Asking for the current position still returns true, so the result does not tell whether
  // anything moved; the logs checked below do.
  EXPECT_TRUE(v->set_scroll_pos(e->scroll_pos(), e, html::SCROLL_MODE_IMMEDIATE, true, false));
  EXPECT_TRUE(events.empty()) << "the same position sends nothing";
  EXPECT_TRUE(v->closed_popups_of.empty()) << "and closes no popup";
  EXPECT_TRUE(v->repaints.empty());

  EXPECT_TRUE(v->set_scroll_pos({0, 120}, e, html::SCROLL_MODE_IMMEDIATE, true, false));
  EXPECT_EQ(events, (std::vector<std::string>{"13v@120"}));
  // The view's lists are not cleared between calls, so a single entry means that the unchanged
  // request above added nothing and this one added exactly one.
  EXPECT_EQ(v->repaints, (std::vector<html::element*>{e}));
  EXPECT_EQ(v->closed_popups_of, (std::vector<html::element*>{e}));

  events.clear();
  EXPECT_TRUE(v->set_scroll_pos({30, 200}, e, html::SCROLL_MODE_IMMEDIATE, true, false));
  EXPECT_EQ(events, (std::vector<std::string>{"13h@30", "13v@200"})) << "horizontal first";

  events.clear();
  // The x coordinate is still 30, so no horizontal notice is sent; the vertical one carries 9000
  // although the content ends far earlier.
  v->set_scroll_pos({30, 9000}, e, html::SCROLL_MODE_IMMEDIATE, true, false);
  EXPECT_EQ(events, (std::vector<std::string>{"13v@9000"})) << "the requested coordinate";
}

TEST_F(Scrolling, ModesAndSmoothScrolls) {
  show(scroller(""));
  html::element* e = by_id(u"s");
  // By the manner: animation is on by default.
  v->set_scroll_pos({0, 300}, e, html::SCROLL_MODE_BY_MANNER, false, false);
  html::scroll_animator* a = html::find_scroll_animator(e);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->target.y, 300);
  // Three frames are 48 ms, enough to have left 0 but not to have reached 300, so the next request
  // meets a scroll in progress.
  ticks(3);
  ASSERT_GT(e->scroll_pos().y, 0);
  ASSERT_LT(e->scroll_pos().y, 300);
  // An immediate request stops the smooth scroll before it moves.
  v->set_scroll_pos({0, 50}, e, html::SCROLL_MODE_IMMEDIATE, false, false);
  EXPECT_EQ(html::find_scroll_animator(e), nullptr);
  EXPECT_EQ(e->scroll_pos().y, 50);
  // Further frames show that nothing left over from the stopped scroll still pulls the position
  // towards 300.
  ticks(20);
  EXPECT_EQ(e->scroll_pos().y, 50);
  // Without animated scrolling an animated request is immediate.
  v->animated_scrolling = false;
  v->set_scroll_pos({0, 70}, e, html::SCROLL_MODE_ANIMATED, false, false);
  EXPECT_EQ(html::find_scroll_animator(e), nullptr);
  EXPECT_EQ(e->scroll_pos().y, 70);
  TearDown();
  show(scroller("scroll-manner: scroll-manner(animation: false)"));
  // Fetched again because the earlier pointer belongs to the document just taken down.
  e = by_id(u"s");
  v->set_scroll_pos({0, 300}, e, html::SCROLL_MODE_BY_MANNER, false, false);
  EXPECT_EQ(html::find_scroll_animator(e), nullptr) << "the manner turns animation off";
  EXPECT_EQ(e->scroll_pos().y, 300);
}

// Two nested scroll containers: the outer one 300 x 300 at (0, 0), its
// content 1000 x 2000; inside it at (0, 500) the inner one 200 x 200, its
// content 1000 x 1000; the target areas are given in inner content
// coordinates at scroll position 0 of both.
TEST_F(Scrolling, RectanglesComeIntoViewThroughNestedScrollers) {
  struct row {
    // Inserted in the middle of the inner box's style, so a value that is not empty has to end
    // with a semicolon.
    const char* inner_style;
    int x, y, w, h;  // the area, in the inner content
    int inner_from_y;
    // Governs the inner container alone. In the "to top" row the inner one goes to 400 and shows
    // the area at its top, yet the outer one stops at 250, where the area's bottom edge (550)
    // meets the viewport's.
    bool to_top;
    bool container_only;
    int inner_x, inner_y, outer_x, outer_y;
    const char* why;
  } rows[] = {
      // The inner box spans 500-700 of the outer content: the outer
      // scroller then brings the part the inner box shows to its bottom.
      {"", 10, 250, 50, 50, 100, false, false, 0, 100, 0, 400, "inside stays; the area still goes up"},
      {"", 10, 40, 50, 50, 100, false, false, 0, 40, 0, 250, "above: aligned with its top"},
      {"", 10, 400, 50, 50, 0, false, false, 0, 250, 0, 400, "below: aligned with its bottom"},
      {"", 10, 100, 50, 300, 150, false, false, 0, 150, 0, 400, "taller and overlapping: no vertical move"},
      {"", 10, 500, 50, 300, 0, false, false, 0, 500, 0, 400, "taller and outside: aligned with its top"},
      {"", 10, 400, 50, 50, 0, true, false, 0, 400, 0, 250, "to top"},
      {"", 10, 950, 50, 50, 0, true, false, 0, 800, 0, 400, "clamped at the content end"},
      {"", 10, -20, 50, 50, 100, false, false, 0, 0, 0, 230, "clamped at the content start"},
      {"", 10, 400, 50, 50, 0, false, true, 0, 250, 0, 0, "container only: the outer one stays"},
      {"", -40, 10, 600, 20, 0, false, false, 0, 0, 0, 230, "ltr, both sides out: the left edge"},
      {"direction: rtl;", -40, 10, 600, 20, 0, false, false, 360, 0, 0, 230, "rtl, both sides out: the right edge"},
      {"", 150, 10, 250, 20, 0, false, false, 0, 0, 0, 230, "wider, out on one side only: no horizontal move"},
      {"", 400, 10, 50, 20, 0, false, false, 250, 0, 0, 230, "right of it: aligned with its right"},
  };
  // Take the "below" row: the area ends at 450, so the inner box scrolls to 450 - 200 = 250. The
  // area then covers 650 to 700 of the outer content, and the outer box scrolls to 700 - 300 =
  // 400.
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show(std::string("<div id=outer style='overflow:auto; width:300px; height:300px; "
                     "scroll-manner: scroll-manner(animation: false)'>"
                     "<div style='height:500px'></div>"
                     "<div id=inner style='overflow:auto; width:200px; height:200px; ") +
         r.inner_style +
         " scroll-manner: scroll-manner(animation: false)'>"
         "<div style='width:1000px; height:1000px'></div></div>"
         "<div style='height:1300px'></div></div>");
    html::element* outer = by_id(u"outer");
    html::element* inner = by_id(u"inner");
    ASSERT_TRUE(outer && inner);
    inner->set_scroll_y(v, r.inner_from_y, false);
    const gool::geom::point_t<int> at = inner->view_position(v);
    // The rows give areas as if nothing were scrolled, while the view expects where they are now,
    // so the starting scroll is subtracted. In the first row 500 + 250 - 100 puts the top at 650.
    // Horizontally both boxes start at 0 and need no correction.
    const gool::geom::rect_t<int> area(at.x + r.x, at.y + r.y - r.inner_from_y, at.x + r.x + r.w,
                                       at.y + r.y - r.inner_from_y + r.h);
    EXPECT_TRUE(v->scroll_rect_into_view(inner, area, r.to_top, html::SCROLL_MODE_IMMEDIATE, r.container_only));
    EXPECT_EQ(inner->scroll_pos().x, r.inner_x);
    EXPECT_EQ(inner->scroll_pos().y, r.inner_y);
    EXPECT_EQ(outer->scroll_pos().x, r.outer_x);
    EXPECT_EQ(outer->scroll_pos().y, r.outer_y);
    TearDown();
  }
}

TEST_F(Scrolling, AHiddenContainerClipsButDoesNotScroll) {
  show(
      "<div id=outer style='overflow:auto; width:300px; height:300px; scroll-manner: scroll-manner(animation: false)'>"
      "<div style='height:600px'></div>"
      "<div id=clip style='overflow:hidden; width:200px; height:100px'>"
      "<div style='height:80px'></div><div id=t style='height:40px'></div></div>"
      "<div style='height:1000px'></div></div>");
  html::element* clip = by_id(u"clip");
  html::element* outer = by_id(u"outer");
  // The target (680-720 of the outer content) sticks out of the hidden
  // box (600-700): only the shown part goes up, so the outer scroller
  // brings 700, not 720, to its bottom.
  EXPECT_TRUE(v->scroll_to_view(by_id(u"t"), false, html::SCROLL_MODE_IMMEDIATE));
  // The box holds 120 pixels of content in a height of 100, so a scrolling container would have
  // moved by 20 here.
  EXPECT_EQ(clip->scroll_pos().y, 0);
  EXPECT_EQ(outer->scroll_pos().y, 400);
}

TEST_F(Scrolling, ScrollToViewShowsAnElementDeepInNestedBoxes) {
  show(
      "<div id=outer style='overflow:auto; width:300px; height:300px; scroll-manner: scroll-manner(animation: false)'>"
      "<div style='height:800px'></div>"
      "<div id=inner style='overflow:auto; width:200px; height:150px; scroll-manner: scroll-manner(animation: false)'>"
      "<div style='height:600px'></div><div id=t style='height:30px'></div><div style='height:300px'></div></div>"
      "<div style='height:800px'></div></div>");
  // The inner box settles first and leaves the target at 120 to 150 of its own height. The outer
  // box is then computed from that new place, not from where the target was before.
  EXPECT_TRUE(v->scroll_to_view(by_id(u"t"), false, html::SCROLL_MODE_IMMEDIATE));
  EXPECT_EQ(by_id(u"inner")->scroll_pos().y, 480);  // 600 + 30 - 150
  EXPECT_EQ(by_id(u"outer")->scroll_pos().y, 650);  // 800 + 150 - 300
}

TEST_F(Scrolling, PansAndSwipesMoveOnlyTheScrollableAxes) {
  v->bars = true;
  show("<div id=still style='width:200px; height:100px'></div>" + scroller(""));
  html::element* still = by_id(u"still");
  html::element* e = by_id(u"s");
  log_on(still);
  log_on(e);
  // A start precedes each pan, since it is at the start that the element works out its pan
  // directions.
  html::gesture_params start;
  start.cmd = html::GESTURE_CODE_START;
  html::gesture_params pan;
  pan.cmd = html::GESTURE_CODE_PAN;
  // A negative delta raises the scroll position: -50 vertically moves it from 0 to 50.
  pan.delta = {-30, -50};

  // Without scrollbars a pan is offered to no behavior.
  html::event_gesture s1(still, {10, 10}, start, 1);
  still->on_gesture(v, s1);
  // The start itself may be logged, so the list is emptied to leave just what the pan causes.
  events.clear();
  html::event_gesture p1(still, {10, 10}, pan, 1);
  EXPECT_FALSE(still->on_gesture(v, p1));
  EXPECT_TRUE(events.empty());

  // The vertical scroller pans vertically only.
  html::event_gesture s2(e, {10, 10}, start, 1);
  e->on_gesture(v, s2);
  EXPECT_EQ(e->pan_directions, html::PAN_VERTICAL);
  events.clear();
  html::event_gesture p2(e, {10, 10}, pan, 1);
  EXPECT_TRUE(e->on_gesture(v, p2));
  // The logger hears the pan as a plain gesture first and is then offered it as a scroll. It
  // declines both, so the element pans by itself.
  EXPECT_EQ(events, (std::vector<std::string>{"gesture 3", "pan offered"}));
  EXPECT_EQ(e->scroll_pos(), (gool::geom::point_t<int>(0, 50)));

  html::gesture_params swipe;
  swipe.cmd = html::GESTURE_CODE_SWIPE;
  swipe.speed = {2000, 3000};
  html::event_gesture w(e, {10, 10}, swipe, 2);
  EXPECT_TRUE(e->on_gesture(v, w));
  html::scroll_animator* a = html::find_scroll_animator(e);
  ASSERT_NE(a, nullptr);
  // The swipe also has a horizontal speed of 2000, which is dropped because this box scrolls
  // vertically only.
  EXPECT_EQ(a->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(a->velocity.y, 3.0f);  // 3000 units a second, per millisecond

  // A press stops the fling and is handled.
  html::gesture_params press;
  press.cmd = html::GESTURE_CODE_PRESS;
  html::event_gesture pr(e, {10, 10}, press, 2);
  // True because the press ended a running fling and so counts as used up.
  EXPECT_TRUE(e->on_gesture(v, pr));
  EXPECT_EQ(html::find_scroll_animator(e), nullptr);
}

}  // namespace

// The mouse: hover transitions, clicks, triple clicks, drag requests,
// capture, the wheel, the hover re-check, the window's mouse entry with its
// timers on the injected clock, and the element's default states and focus.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/view/html_scroll_animator.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

class Mouse : public InputFixture {
 public:
  void SetUp() override {
    // P holds A and B side by side; C lies outside P.
    show("<div id=P><div id=A></div><div id=B tabindex=0></div></div><div id=C></div>");
    v->hits = {{el("P"), recti(0, 0, 200, 100)},
               {el("A"), recti(10, 10, 60, 60)},
               {el("B"), recti(100, 10, 150, 60)},
               {el("C"), recti(0, 200, 100, 300)}};
    log_on({"P", "A", "B", "C"}, EVENT_GROUP_MOUSE);
  }
  bool input(uint32_t cmd, int x, int y, uint32_t buttons = 0, uint32_t keys = 0) {
    return v->on_mouse(cmd, buttons, keys, pointi(x, y), 4);
  }
  // The log entries of one event name, bubbling and sinking.
  std::vector<std::string> only(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& e : log)
      if (e.compare(0, name.size(), name) == 0 && (e[name.size()] == '@' || e[name.size()] == '+')) out.push_back(e);
    return out;
  }
  int count(const std::string& name) { return int(only(name).size()); }
};

// From A to its sibling B: enter and leave stop below P, over and out run
// through P; the move itself then reaches B.
TEST_F(Mouse, MoveBetweenSiblings) {
  input(2, 20, 20);
  log.clear();
  input(2, 120, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"mouseleave+@A", "mouseleave@A",                               //
                                           "mouseout+@P", "mouseout+@A", "mouseout@A", "mouseout@P",      //
                                           "mouseenter+@B", "mouseenter@B",                               //
                                           "mouseover+@P", "mouseover+@B", "mouseover@B", "mouseover@P",  //
                                           "mousemove+@P", "mousemove+@B", "mousemove@B", "mousemove@P"}));
  EXPECT_TRUE(el("B")->state.is_hover());
  EXPECT_FALSE(el("A")->state.is_hover());
  EXPECT_TRUE(el("P")->state.is_hover());  // still under the pointer
}

// Press on A and release on B with the first button: a click on P; with
// the second button no click.
TEST_F(Mouse, ClickOnCommonParent) {
  struct row {
    uint32_t buttons;
    int clicks;
  } rows[] = {{1, 1}, {2, 0}};
  for (const row& r : rows) {
    log.clear();
    input(2, 20, 20);
    input(4, 20, 20, r.buttons);
    input(2, 120, 20, r.buttons);
    input(3, 120, 20, r.buttons);
    const std::vector<std::string> clicks =
        r.clicks ? std::vector<std::string>{"click+@P", "click@P"} : std::vector<std::string>();
    EXPECT_EQ(only("click"), clicks) << r.buttons;
    EXPECT_EQ(count("mousedown"), 4);  // A and P in both phases
    EXPECT_EQ(only("mouseup").front(), "mouseup+@P");
    EXPECT_EQ(only("mouseup")[1], "mouseup+@B");
  }
}

// A press soon after a double click, close by, is a triple click; a late
// one stays a plain press.
TEST_F(Mouse, TripleClick) {
  struct row {
    uint64_t wait;
    int dx;
    int triples;
  } rows[] = {{300, 2, 1}, {500, 2, 0}, {300, 5, 0}};
  for (const row& r : rows) {
    input(4, 20, 20, 1);
    input(3, 20, 20, 1);
    input(5, 20, 20, 1);
    v->clock->advance(r.wait);
    log.clear();
    input(4, 20 + r.dx, 20, 1);
    input(3, 20 + r.dx, 20, 1);
    EXPECT_EQ(count("tripleclick") / 4, r.triples) << r.wait << "/" << r.dx;
    EXPECT_EQ(count("mousedown") / 4, 1) << r.wait;  // an unhandled triple click is a press too
    v->clock->advance(1000);
  }
}

// Past 3 DIPs with the first button held, one drag request; plain moves
// before and after.
TEST_F(Mouse, DragThreshold) {
  input(4, 20, 20, 1);
  log.clear();
  input(2, 23, 20, 1);
  EXPECT_EQ(count("mousedragrequest"), 0);
  input(2, 24, 20, 1);
  EXPECT_EQ(count("mousedragrequest"), 4);
  input(2, 30, 20, 1);
  EXPECT_EQ(count("mousedragrequest"), 4);
  EXPECT_EQ(count("mousemove"), 12);  // the unhandled drag request is followed by the move
}

// Strict capture keeps every event on the capturing element, with no enter
// or leave anywhere else.
TEST_F(Mouse, StrictCapture) {
  input(2, 20, 20);
  v->set_strict_capture(el("A"));
  log.clear();
  input(2, 120, 20);
  input(2, 20, 250);
  for (const std::string& e : log)
    EXPECT_TRUE(e.find("@B") == std::string::npos && e.find("@C") == std::string::npos) << e;
  EXPECT_EQ(count("mouseenter") + count("mouseleave"), 0);
  EXPECT_TRUE(el("A")->state.is_hover());
}

// Only whole notches of the wheel become mouse events.
TEST_F(Mouse, WheelNotches) {
  input(2, 20, 20);
  log.clear();
  input(6, 20, 20, 40);
  EXPECT_EQ(count("wheel"), 0);
  input(6, 20, 20, 120);
  EXPECT_EQ(count("wheel"), 4);
}

// The hover re-check: nothing right after a move unless forced, nor while
// the pointer is outside the view (before it came in, at the corner it
// never pointed at, and after it left); releasing the capture re-checks at
// once unless the check is locked.
TEST_F(Mouse, HoverRecheck) {
  v->check_hover(true);
  EXPECT_FALSE(el("P")->state.is_hover()) << "the pointer never came in";
  input(2, 20, 20);
  v->hits.push_back({el("C"), recti(10, 10, 60, 60)});  // the content moved under the pointer
  v->check_hover(false);
  EXPECT_TRUE(el("A")->state.is_hover());
  v->check_hover(true);
  EXPECT_TRUE(el("C")->state.is_hover());
  EXPECT_FALSE(el("A")->state.is_hover());

  v->hits.pop_back();     // A is under the pointer again
  v->last_mouse_cmd = 4;  // as after a press
  v->lock_hover_check();
  v->set_capture(el("C"));
  v->set_capture(nullptr);
  EXPECT_TRUE(el("C")->state.is_hover());
  v->unlock_hover_check();
  v->set_capture(el("C"));
  v->set_capture(nullptr);
  EXPECT_TRUE(el("A")->state.is_hover());

  v->mouse_inside = 0;  // the leave poll found the pointer outside the view
  v->hits.push_back({el("C"), recti(10, 10, 60, 60)});
  v->check_hover(true);
  EXPECT_FALSE(el("C")->state.is_hover()) << "no check once the pointer left";
}

// The cursor follows a style change under the resting pointer: at once when
// refreshed by force, in the idle turn when a style change marked it, and
// not at all once the pointer has left the view.
TEST_F(Mouse, CursorRefresh) {
  const auto set_cursor = [&](const char* id, int index) {
    tool::handle<html::style> s = html::style::create_unshared(el(id)->c_style);
    s->cursor = gool::cursor::stock(index);
    el(id)->c_style = s;
  };
  const auto shown = [&] { return v->cursor ? v->cursor->stock_index : -1; };
  input(2, 20, 20);  // over A
  set_cursor("A", 13);
  v->refresh_cursor(false);
  EXPECT_EQ(shown(), 0) << "right after a move only a forced refresh looks again";
  v->refresh_cursor(true);
  EXPECT_EQ(shown(), 13);
  set_cursor("A", 2);
  v->cursor_changed = true;  // as a style change that gave A another cursor marks it
  v->on_idle();
  EXPECT_EQ(shown(), 2);
  EXPECT_FALSE(v->cursor_changed);
  v->mouse_inside = 0;  // the leave poll found the pointer outside the view
  set_cursor("A", 9);
  v->refresh_cursor(true);
  EXPECT_NE(shown(), 9);
}

// The element's own defaults: active and pressed while the main button is
// down, the focus for a press nobody took, none when a behavior took it.
TEST_F(Mouse, ElementDefaults) {
  input(2, 120, 20);
  input(4, 120, 20, 1);
  EXPECT_TRUE(el("B")->state & STATE_ACTIVE);
  EXPECT_TRUE(el("B")->state & STATE_PRESSED);
  EXPECT_EQ(v->get_focus_element(), el("B"));
  input(3, 120, 20, 1);
  EXPECT_FALSE(el("B")->state & STATE_ACTIVE);
  EXPECT_FALSE(el("B")->state & STATE_PRESSED);
  v->set_focus_element(nullptr, FOCUS_BY_PROGRAM, true);
  loggers[2]->answer = [](event& e) { return e.event_code() == 4; };  // B's behavior takes the press
  input(4, 120, 20, 1);
  EXPECT_EQ(v->get_focus_element(), nullptr);
  EXPECT_TRUE(el("B")->state & STATE_PRESSED);
}

// The window's entry: "mouseenter" before the first move only; resting
// gives one "mouseidle"; a held button ticks after 408 ms and every 51 ms
// while handled; the pointer found outside gives "mouseleave".
TEST_F(Mouse, EntryAndTimers) {
  input(2, 20, 20);
  EXPECT_EQ(log[0], "mouseenter+@P");
  EXPECT_EQ(log.back(), "mousemove@P");
  const size_t after_first = log.size();
  input(2, 21, 20);
  EXPECT_EQ(std::count(log.begin() + after_first, log.end(), "mouseenter@A"), 0);

  log.clear();
  advance(501);
  EXPECT_EQ(count("mouseidle"), 0);
  advance(1);
  EXPECT_EQ(count("mouseidle"), 4);
  advance(2000);
  EXPECT_EQ(count("mouseidle"), 4);

  loggers[1]->answer = [](event& e) { return e.event_code() == 7; };  // A handles ticks
  log.clear();
  input(4, 21, 20, 1);
  advance(407);
  EXPECT_EQ(count("mousetick"), 0);
  advance(1);
  EXPECT_EQ(count("mousetick"), 4);
  advance(51);
  advance(51);
  EXPECT_EQ(count("mousetick"), 12);
  input(3, 21, 20, 1);
  advance(200);
  EXPECT_EQ(count("mousetick"), 12);

  log.clear();
  v->cursor_position = pointi(900, 20);
  advance(40);
  EXPECT_EQ(only("mouseleave"),
            (std::vector<std::string>{"mouseleave+@P", "mouseleave+@A", "mouseleave@A", "mouseleave@P"}));
  EXPECT_FALSE(v->mouse_inside.val());
}

// A release lifted from a touch screen leaves the view.
TEST_F(Mouse, TouchReleaseLeaves) {
  input(2, 20, 20, 0, KEY_STATE_PLATFORM);
  log.clear();
  input(3, 20, 20, 1, KEY_STATE_PLATFORM);
  EXPECT_EQ(count("mouseleave"), 4);
  EXPECT_EQ(v->mouse_inside.val(), 0);
}

// The wheel scrolls an element that shows a scrollbar by its wheel step
// per notch: at once within its content when its scroll manner turns the
// wheel's animation off, else through its scroll animator; and it lets the
// wheel go on from an element that cannot scroll.
class Wheel : public InputFixture {
 public:
  struct scrolling_view : dravin_test::input_view {
    bool shows_scrollbars() override { return true; }
  };
  void SetUp() override { show_with(""); }
  // `manner` is added to the scrolling element's style.
  void show_with(const std::string& manner) {
    TearDown();
    v = new scrolling_view;
    v->attach_window();  // the animation loop runs only for a native window
    v->log = &log;
    v->set_client_size(sizei(300, 300));
    doc = dravin_test::parse("<div id=sc style='overflow:auto; height:100px; width:100px; " + manner +
                             "'><div id=inner style='height:300px'></div></div>"
                             "<div id=plain style='height:10px'></div>");
    v->set_doc(doc);
    v->layout_document();
  }
  bool wheel(const char* id, int notches, uint32_t keys = 0) {
    event_mouse evt(el(id), 6, pointi(5, 5), uint32_t(uint16_t(int16_t(notches * 120))), keys, 4);
    return el(id)->on_mouse(v, evt);
  }
  int scroll_y(const char* id) { return el(id)->scroll_pos().y; }
};

TEST_F(Wheel, ScrollsAtOnceWithinTheContent) {
  show_with("scroll-manner-y: scroll-manner(wheel-animation: false)");
  ASSERT_TRUE(el("sc")->ldata->sb().vsb() && el("sc")->ldata->sb().vsb()->is_shown());
  EXPECT_TRUE(wheel("sc", -1));  // one notch down: 18% of 100
  EXPECT_EQ(scroll_y("sc"), 18);
  EXPECT_EQ(find_scroll_animator(el("sc")), nullptr);
  EXPECT_TRUE(wheel("sc", -20));  // far past the end: held at the content's end
  EXPECT_EQ(scroll_y("sc"), 200);
  EXPECT_FALSE(wheel("sc", -1));  // nothing moves: the wheel goes on
  EXPECT_TRUE(wheel("sc", 1));
  EXPECT_EQ(scroll_y("sc"), 182);
  EXPECT_FALSE(wheel("sc", 1, KEY_STATE_CONTROL));  // Ctrl never scrolls
  EXPECT_EQ(scroll_y("sc"), 182);
  EXPECT_FALSE(wheel("plain", -1));  // no scrollbar
}

// The options that decide between the two ways and the step size.
TEST_F(Wheel, ScrollMannerOptions) {
  struct row {
    const char* manner;
    bool animated;
    int first_notch;  // the position after one notch down, when not animated
    const char* why;
  } rows[] = {
      {"", true, 0, "animated by default"},
      {"scroll-manner-y: scroll-manner(animation: false)", false, 18, "the wheel follows \"animation\""},
      {"scroll-manner-y: scroll-manner(animation: false, wheel-animation: true)", true, 0,
       "\"wheel-animation\" overrides it"},
      {"scroll-manner-x: scroll-manner(wheel-animation: false)", true, 0, "only the vertical manner counts"},
      {"scroll-manner-y: scroll-manner(wheel-animation: false, wheel-step: 40px)", false, 40, "a length step"},
      {"scroll-manner-y: scroll-manner(wheel-animation: false, wheel-step: 50%)", false, 50, "a percent step"},
      {"scroll-manner-y: scroll-manner(wheel-animation: false, wheel-step: none)", false, 18,
       "not a length: the default"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show_with(r.manner);
    EXPECT_TRUE(wheel("sc", -1));
    EXPECT_EQ(find_scroll_animator(el("sc")) != nullptr, r.animated);
    EXPECT_EQ(scroll_y("sc"), r.first_notch);
  }
}

// Animated, a notch starts the element's scroll animator, which moves the
// content on the clock; further notches feed the running one; while it
// runs, input over the content goes to the scrolled element; without
// overscroll it stops at the end of the content.
TEST_F(Wheel, AnimatedThroughTheScrollAnimator) {
  EXPECT_TRUE(wheel("sc", -1));
  scroll_animator* a = find_scroll_animator(el("sc"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(scroll_y("sc"), 0);  // nothing moves before the first step
  const float v1 = a->velocity.y;
  EXPECT_LT(v1, 0.0f);  // downwards: the content moves up
  EXPECT_EQ(v->animated_scroller_of(el("inner")), el("sc"));
  EXPECT_EQ(v->animated_scroller_of(el("plain")), el("plain"));
  EXPECT_TRUE(wheel("sc", -1));
  EXPECT_EQ(find_scroll_animator(el("sc")), a);  // the same animator, faster
  EXPECT_LT(a->velocity.y, v1);
  advance(16);
  const int after_one = scroll_y("sc");
  EXPECT_GT(after_one, 0);
  EXPECT_TRUE(wheel("sc", -20));
  for (int i = 0; i < 200 && find_scroll_animator(el("sc")); ++i) advance(16);
  EXPECT_EQ(find_scroll_animator(el("sc")), nullptr);
  EXPECT_EQ(scroll_y("sc"), 200);  // held at the content's end
  EXPECT_EQ(v->animated_scroller_of(el("inner")), el("inner"));
  EXPECT_FALSE(wheel("sc", 1, KEY_STATE_CONTROL));
  EXPECT_EQ(find_scroll_animator(el("sc")), nullptr);
}

// Where the wheel aims: within the content at once, up to a third of the
// viewport past either end when animated.
TEST(WheelTarget, HeldWithinTheContentOrAThirdPastIt) {
  const recti content(0, 0, 300, 300);
  struct row {
    pointi pos, delta;
    sizei viewport;
    bool animated;
    pointi to;
    const char* why;
  } rows[] = {
      {{0, 0}, {0, -18}, {100, 100}, false, {0, 18}, "a notch down"},
      {{0, 190}, {0, -18}, {100, 100}, false, {0, 200}, "held at the end of the content"},
      {{0, 0}, {0, 18}, {100, 100}, false, {0, 0}, "held at its top"},
      {{0, 0}, {0, 18}, {100, 100}, true, {0, -18}, "animated: may pass the top"},
      {{0, 0}, {0, 90}, {100, 100}, true, {0, -33}, "by a third of the viewport at most"},
      {{0, 200}, {0, -90}, {100, 100}, true, {0, 233}, "and past the end likewise"},
      {{0, 0}, {50, 0}, {100, 100}, true, {-33, 0}, "the horizontal axis with the width"},
      {{200, 0}, {-90, 0}, {100, 100}, false, {200, 0}, "and at once within it"},
      {{0, 0}, {0, -200}, {200, 200}, true, {0, 166}, "a third truncated: 200 / 3 = 66"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const pointi to = html::wheel_scroll_target(r.pos, r.delta, content, r.viewport, r.animated);
    EXPECT_EQ(to.x, r.to.x);
    EXPECT_EQ(to.y, r.to.y);
  }
}

// Animated, the wheel's push is what remains to the bound: two notches or
// five up from the top give the scroll animator the same velocity.
TEST_F(Wheel, AnimatedWheelStopsAThirdPastTheTop) {
  struct row {
    int notches;
    float velocity;  // 18 pixels a notch, at most 33, over the wheel divisor 24
  } rows[] = {{1, 18.0f / 24.0f}, {2, 33.0f / 24.0f}, {5, 33.0f / 24.0f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.notches);
    show_with("");
    EXPECT_TRUE(wheel("sc", r.notches));
    scroll_animator* a = find_scroll_animator(el("sc"));
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->velocity.y, r.velocity);
  }
}

// Over the element's own scrollbar the cursor is the arrow, whatever its
// style asks for elsewhere.
TEST_F(Wheel, ScrollbarCursor) {
  element* sc = el("sc");
  tool::handle<style> own = new style(*sc->c_style);
  own->cursor = gool::cursor::stock(3);
  sc->c_style = own;
  struct row {
    int x, y;
    int stock;
    const char* why;
  } rows[] = {
      {95, 5, 0, "on the vertical scrollbar (16 wide at the right)"},
      {5, 5, 3, "over the content: the style's cursor"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    event_mouse evt(sc, 2, pointi(r.x, r.y), 0, 0, 4);
    sc->on_mouse(v, evt);
    EXPECT_EQ(evt.cursor.ptr(), gool::cursor::stock(r.stock));
  }
}

}  // namespace

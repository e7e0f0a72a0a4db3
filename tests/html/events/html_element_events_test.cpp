// The element's default event handling: what a disabled element still
// receives, the context menu a style names, the emptiness kept current by
// value changes, popup dismissal and drop targets.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/view/html_timers.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

// Takes every event of every group and counts them; answers `answer`.
class taker : public ctl {
 public:
  explicit taker(bool answer) : ctl(0xFFFF), answer(answer) {}
  bool take() {
    ++seen;
    return answer;
  }
  bool on_gesture(view&, element*, event_gesture&) override { return take(); }
  bool on_exchange(view&, element*, event_exchange&) override { return take(); }
  bool on_behavior_event(view&, element*, event_behavior&) override { return take(); }
  bool on_scroll(view&, element*, event_scroll&) override { return take(); }
  bool on_command(view&, element*, event_command&) override { return take(); }
  bool on_focus(view&, element*, event_focus&) override { return take(); }
  bool on_key(view&, element*, event_key&) override { return take(); }
  bool on_mouse(view&, element*, event_mouse&) override { return take(); }
  bool is_empty(element*, bool& out) override {
    out = empty;
    return true;
  }
  bool answer;
  int seen = 0;
  bool empty = true;
};

class ElementEvents : public ::testing::Test {
 public:
  void SetUp() override {
    v = new dravin_test::test_view;
    doc = dravin_test::parse(
        "<div id=box><p id=a>a</p><menu id=m1 class=menu></menu><menu id=m2 class=menu></menu></div>");
    doc->set_view(v);
    v->root_doc = doc;
  }
  void TearDown() override { doc->set_view(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }

  tool::handle<dravin_test::test_view> v;
  tool::handle<document> doc;
};

// The behaviors-changed notice reaches the element's behaviors as a
// behavior event from and to the element; without a view nothing is sent.
TEST_F(ElementEvents, BehaviorsChangedNotice) {
  struct recorder : taker {
    recorder() : taker(true) {}
    bool on_behavior_event(view&, element* e, event_behavior& evt) override {
      code = evt.cmd() & EVENT_CODE_MASK;
      target = evt.target.ptr();
      source = evt.get_source();
      return take();
    }
    uint32_t code = 0;
    element *target = nullptr, *source = nullptr;
  };
  element* a = el("a");
  recorder* r = new recorder;
  a->behaviors = r;
  EXPECT_FALSE(a->notify_behaviors_changed(nullptr));
  EXPECT_EQ(r->seen, 0);
  EXPECT_TRUE(a->notify_behaviors_changed(v));
  EXPECT_GE(r->seen, 1);
  EXPECT_EQ(r->code, 146u);
  EXPECT_EQ(r->target, a);
  EXPECT_EQ(r->source, a);
  r->answer = false;
  EXPECT_FALSE(a->notify_behaviors_changed(v));
}

// A disabled element gets no key, mouse, focus, scroll or command events
// through its behaviors, but still behavior, gesture and exchange events.
TEST_F(ElementEvents, DisabledElementsKeepSomeGroups) {
  element* a = el("a");
  taker* t = new taker(true);
  a->behaviors = t;
  a->set_state(html::ui_state(html::STATE_DISABLED));
  event_key k(a, 0, 'A', 0);
  event_mouse m(a, 4, {}, 1, 0, 4);
  event_focus f(a, nullptr, 1, 0, false);
  event_scroll s(a, 13, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
  event_command c(a, a);
  struct {
    const char* group;
    bool answer;
  } rows[] = {
      {"key", a->on_key(v, k)},       {"mouse", a->on_mouse(v, m)},     {"focus", a->on_focus(v, f)},
      {"scroll", a->on_scroll(v, s)}, {"command", a->on_command(v, c)},
  };
  for (const auto& r : rows) EXPECT_FALSE(r.answer) << r.group;
  EXPECT_EQ(t->seen, 0);
  event_behavior b(a, a, 22, 0);
  event_gesture g(a, {}, gesture_params(), 0);
  event_exchange x(a, 2, 0, nullptr, {}, nullptr);
  EXPECT_TRUE(a->on_behavior_event(v, b));
  EXPECT_TRUE(a->on_gesture(v, g));
  EXPECT_TRUE(a->on_exchange(v, x));
  EXPECT_EQ(t->seen, 3);
}

// The menu a style names: "none" answers handled with no menu, a selector
// gives the document's first match as the event's menu, and an element
// already showing its menu takes the event without its behaviors.
TEST_F(ElementEvents, ContextMenuFromTheStyle) {
  element* a = el("a");
  taker* t = new taker(false);
  a->behaviors = t;
  struct {
    const char* menu;
    bool owns_popup;
    bool result, handled;
    const char* source;  // id of the event's menu, "" for none
    int behavior_calls;
  } rows[] = {
      {"none", false, true, true, "", 1},  {".menu", false, true, true, "m1", 1},
      {"#m2", false, true, true, "m2", 1}, {".menu", true, true, false, "", 0},  // its menu is up: taken at once
      {"", false, false, false, "", 1},    {".nothing", false, true, true, "", 1},
  };
  for (const auto& r : rows) {
    tool::handle<style> st = new style;
    st->context_menu = r.menu;
    a->c_style = st;
    a->state.set_owns_popup(r.owns_popup);
    t->seen = 0;
    event_behavior e(a, a, 16, 0);
    e.source = nullptr;
    EXPECT_EQ(a->on_behavior_event(v, e), r.result) << r.menu;
    EXPECT_EQ(e.is_handled(), r.handled) << r.menu;
    EXPECT_EQ(e.source.ptr(), *r.source ? el(r.source) : nullptr) << r.menu;
    EXPECT_EQ(t->seen, r.behavior_calls) << r.menu;
  }
}

// Popup content named by URL is loaded for the element and shown as an
// out-of-flow root of its document, marked synthetic and handed to the
// request record; an element outside a document asks for nothing, and a
// URL that brings nothing shows nothing.
TEST_F(ElementEvents, PopupContentFromAUrl) {
  element* a = el("a");
  v->resources["http://example.com/pop.htm"] = "<div id=pop><b>hi</b></div>";
  v->resources["http://example.com/empty.htm"] = "";
  const struct {
    const char* url;
    bool shown;
    const char* why;
  } rows[] = {
      {"http://example.com/empty.htm", false, "empty data"},
      {"http://example.com/missing.htm", false, "nothing at the URL"},
      {"http://example.com/pop.htm", true, "content that loads"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    const int roots = doc->out_of_flow_roots.size();
    event_behavior rq(a, a, 0, 0);
    rq.target = nullptr;
    tool::handle<element> popup = a->load_popup(v, r.url, rq);
    EXPECT_EQ(popup.ptr() != nullptr, r.shown);
    EXPECT_EQ(doc->out_of_flow_roots.size(), roots + (r.shown ? 1 : 0));
    if (!r.shown) continue;
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->get_id_attr() == u"pop");
    EXPECT_TRUE(popup->state.is_synthetic());
    EXPECT_EQ(rq.target.ptr(), popup.ptr());
    EXPECT_EQ(doc->out_of_flow_roots.last().ptr(), popup.ptr());
  }
  tool::handle<element> loose = new element(tag_id(tag::T_DIV));
  const size_t loads = v->loads.size();
  event_behavior rq(loose, loose, 0, 0);
  EXPECT_EQ(loose->load_popup(v, "http://example.com/pop.htm", rq).ptr(), nullptr);
  EXPECT_EQ(v->loads.size(), loads) << "no request without a document";
}

// A menu named by URL is loaded through the view, parsed, and becomes the
// event's menu; a URL that delivers nothing gives none.
TEST_F(ElementEvents, ContextMenuFromAUrl) {
  element* a = el("a");
  v->resources["http://example.com/menus/edit.htm"] = "<menu id=loaded><li>Copy</li></menu>";
  struct row {
    const char* url;
    bool result;
    const char* why;
  } rows[] = {
      {"http://example.com/menus/edit.htm", true, "a menu that loads"},
      {"http://example.com/menus/missing.htm", false, "nothing at the URL"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<style> st = new style;
    st->context_menu_url = r.url;
    a->c_style = st;
    event_behavior e(a, a, 16, 0);
    e.source = nullptr;
    EXPECT_EQ(a->on_behavior_event(v, e), r.result);
    if (r.result) {
      ASSERT_NE(e.source.ptr(), nullptr);
      EXPECT_TRUE(e.source->get_id_attr() == u"loaded");
      EXPECT_EQ(e.source->children.size(), 1);
    } else {
      EXPECT_EQ(e.source.ptr(), nullptr);
    }
  }
  // A menu that is up already takes the event at once.
  a->state.set_owns_popup(true);
  event_behavior again(a, a, 16, 0);
  again.source = nullptr;
  EXPECT_TRUE(a->on_behavior_event(v, again));
  EXPECT_EQ(again.source.ptr(), nullptr);
  a->state.set_owns_popup(false);
}

// The first value change restyles the container once; changes with the
// same emptiness ask for nothing more.
TEST_F(ElementEvents, ValueChangesKeepEmptinessCurrent) {
  element* a = el("a");
  taker* t = new taker(false);
  a->behaviors = t;
  auto change = [&] {
    v->clear_calls();
    event_behavior e(a, a, 4, 0);
    a->on_behavior_event(v, e);
    return v->updates.size();
  };
  EXPECT_EQ(change(), 1u);  // the first change: emptiness not yet known
  EXPECT_EQ(v->updates[0].kind, UPDATE_RESTYLE);
  EXPECT_EQ(change(), 0u);
  t->empty = false;  // typing made it non-empty
  EXPECT_EQ(change(), 1u);
  EXPECT_EQ(v->updates[0].kind, UPDATE_RESTYLE);
  EXPECT_EQ(change(), 0u);
  // A change addressed to another element is not this element's.
  v->clear_calls();
  event_behavior other(el("box"), el("box"), 4, 0);
  t->empty = true;
  a->on_behavior_event(v, other);
  EXPECT_TRUE(v->updates.empty());
}

TEST_F(ElementEvents, PopupDismissedAndDropTargets) {
  element* a = el("a");
  taker* t = new taker(true);
  a->behaviors = t;
  a->state.set_owns_popup(true);
  event_behavior dismissed(a, a, 9, 0);
  EXPECT_TRUE(a->on_behavior_event(v, dismissed));  // a behavior handled it ...
  EXPECT_FALSE(a->state.is_owns_popup());           // ... and the state is cleared anyway

  // Only a behavior that takes drag-enter makes the element a drop target.
  t->answer = false;
  event_exchange enter(a, 0, 0, nullptr, {}, nullptr);
  EXPECT_FALSE(a->on_exchange(v, enter));
  EXPECT_FALSE(a->state.is_drag_over());
  t->answer = true;
  event_exchange enter2(a, 0, 0, nullptr, {}, nullptr);
  EXPECT_TRUE(a->on_exchange(v, enter2));
  EXPECT_TRUE(a->state.is_drag_over());
  v->clear_calls();
  event_exchange leave(a, SINKING | 1, 0, nullptr, {}, nullptr);
  a->on_exchange(v, leave);
  EXPECT_FALSE(a->state.is_drag_over());
  EXPECT_FALSE(v->repaints.empty());
}

}  // namespace

namespace {

// A behavior that holds a value and listens to sizes (when asked to).
class holder : public ctl {
 public:
  explicit holder(uint32_t mask, bool takes) : ctl(mask), takes(takes) {}
  bool get_value(view&, element*, tool::value& out) override {
    out = held;
    return takes;
  }
  bool set_value(view&, element*, const tool::value& v) override {
    if (takes) held = v;
    return takes;
  }
  void on_size(view&, element*) override { ++sizes; }
  bool takes;
  tool::value held;
  int sizes = 0;
};

// Values go through the behaviors, the first that takes them wins; an
// INPUT nobody takes answers its "value" attribute.
TEST_F(ElementEvents, ValuesThroughBehaviors) {
  element* a = el("a");
  tool::handle<holder> shy = new holder(0, false), keeper = new holder(EVENT_GROUP_SIZE, true);
  shy->next = keeper;
  a->behaviors = shy;
  EXPECT_TRUE(v->set_element_value(a, tool::value(7), 0));
  EXPECT_EQ(keeper->held.get_int(), 7);
  tool::value out;
  EXPECT_TRUE(v->get_element_value(a, out, 0));
  EXPECT_EQ(out.get_int(), 7);
  // Sizes reach only the subscribed behavior.
  // (the test view records sizes itself: the view's own answers are asked)
  EXPECT_TRUE(v->html::view::has_size_subscribers(a));
  v->html::view::notify_size(a);
  EXPECT_EQ(keeper->sizes, 1);
  EXPECT_EQ(shy->sizes, 0);
  a->behaviors = nullptr;
  EXPECT_FALSE(v->html::view::has_size_subscribers(a));
  EXPECT_FALSE(v->get_element_value(a, out, 0));

  tool::handle<element> input = create_element(tag_id(tag::T_INPUT));
  input->attributes.set(ATTR_VALUE, tool::ustring(u"typed"));
  el("box")->append_child(input, nullptr);
  EXPECT_TRUE(v->get_element_value(input, out, 0));
  EXPECT_TRUE(out.get<tool::ustring>() == u"typed");
}

// The wheel is the element's while the focus is on it or inside it, or
// while no layout ancestor shows a vertical scrollbar.
TEST_F(ElementEvents, OwnsWheel) {
  element* a = el("a");
  EXPECT_TRUE(a->owns_wheel(v));
  element* box = el("box");
  box->ensure_layout(v);
  ASSERT_TRUE(box->ldata && box->ldata.ptr() != element::null_layout_data());
  tool::handle<scrollbar> sb = new scrollbar;
  sb->mode = 2;
  box->ldata->kept_sb().internals = new scroll_internals;
  box->ldata->kept_sb().internals->v_bar = sb;
  EXPECT_FALSE(a->owns_wheel(v));
  v->focus = box;
  EXPECT_FALSE(a->owns_wheel(v));  // the focus is above, not inside
  v->focus = a;
  EXPECT_TRUE(a->owns_wheel(v));
  v->focus = nullptr;
}

// The repeat timers of scrollbars (internal ids 3, 8 and 9) go to the
// element's own scrollbars only; an external one stands in for none.
TEST_F(ElementEvents, ScrollbarTimers) {
  struct repeating : scrollbar {
    explicit repeating(bool external) : external(external) {}
    bool is_external() const override { return external; }
    bool on_timer(view*, element*, uint32_t id) override {
      ++fired;
      return true;
    }
    bool external;
    int fired = 0;
  };
  element* box = el("box");
  box->ensure_layout(v);
  ASSERT_TRUE(box->ldata && box->ldata.ptr() != element::null_layout_data());
  tool::handle<repeating> own = new repeating(false), other = new repeating(true);
  box->ldata->kept_sb().internals = new scroll_internals;
  box->ldata->kept_sb().internals->v_bar = own.ptr();
  box->ldata->kept_sb().internals->h_bar = other.ptr();
  EXPECT_EQ(box->v_scrollbar(), own.ptr());
  EXPECT_EQ(box->h_scrollbar(), nullptr);
  timer_def td;
  td.kind = INTERNAL_TIMER;
  td.id = 8;
  EXPECT_TRUE(box->on_timer(v, td));
  EXPECT_EQ(own->fired, 1);
  EXPECT_EQ(other->fired, 0);
  box->ldata->kept_sb().internals->v_bar = nullptr;
  EXPECT_FALSE(box->on_timer(v, td));  // nobody repeats
  EXPECT_EQ(other->fired, 0);
  box->ldata->kept_sb().internals = nullptr;
}

// A live region's content change posts its announcement with the setting.
TEST_F(ElementEvents, LiveSettings) {
  struct row {
    const char16_t* value;
    int setting;
  } rows[] = {{u"assertive", 2}, {u"polite", 1}, {u"off", 0}, {u"", 0}};
  static const gool::symbol aria_live("aria-live");
  for (const row& r : rows) {
    el("a")->attributes.set(aria_live, tool::ustring(r.value));
    EXPECT_EQ(el("a")->get_accessible_live_setting(), r.setting);
  }
}

}  // namespace

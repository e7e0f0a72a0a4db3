// Event classes and event names: the command word, what each kind answers
// through the base, copies and the script proxy, and the name table in
// both directions.
#include "engine/html/events/html_events.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dom_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;

std::string u8(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }

// Names that several rows carry find their first row; is_event_name
// answers the same lookup.
TEST(EventNames, FirstRowWins) {
  struct {
    const char16_t* name;
    int group, code;  // group 0: not found
  } rows[] = {
      {u"click", 0x100, 22},
      {u"wheel", 1, 6},
      {u"mousewheel", 1, 6},
      {u"ready", 0x100, 195},
      {u"DOMCONTENTLOADED", 0x100, 195},
      {u"start", 0x100, 210},
      {u"videostart", 0x100, 210},
      {u"exec:edit:copy", 0, 0},  // commands are no table names
      {u"trayiconclick", 0, 0},
  };
  for (const auto& r : rows) {
    const event_def* d = find_event_def(tool::make_slice(r.name));
    SCOPED_TRACE(u8(tool::ustring(r.name)));
    EXPECT_EQ(is_event_name(tool::make_slice(r.name)), r.group != 0);
    if (!r.group) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(int(d->event_group), r.group);
    EXPECT_EQ(int(d->event_code), r.code);
  }
  // The events of those codes name themselves by the first row.
  EXPECT_EQ(u8(event_behavior(nullptr, nullptr, 195, 0).event_name()), "ready");
  EXPECT_EQ(u8(event_behavior(nullptr, nullptr, 210, 0).event_name()), "start");
  EXPECT_EQ(u8(event_behavior(nullptr, nullptr, 0, 0).event_name()), "click");
  EXPECT_EQ(u8(event_mouse(nullptr, 6, {}, 0, 0, 4).event_name()), "wheel");
  EXPECT_EQ(u8(event_behavior(nullptr, nullptr, 160, 1).event_name()), "animationstart");
  EXPECT_EQ(u8(event_behavior(nullptr, nullptr, 160, 5).event_name()), "");  // a reason no row has
}

TEST(EventNames, BothFormsAndFullNames) {
  tool::ustring name, alt;
  event_mouse move(nullptr, 2, {}, 0, 0, 4);
  EXPECT_TRUE(move.event_names(name, alt));
  EXPECT_EQ(u8(name), "mousemove");
  EXPECT_EQ(u8(alt), "mouse-move");

  event_behavior unnamed(nullptr, nullptr, 99, 0);
  EXPECT_FALSE(unnamed.event_names(name, alt));
  EXPECT_TRUE(name.is_empty());

  struct {
    const char16_t* made_from;
    bool sinking;
    const char* full;
  } rows[] = {
      {u"myEvent.ns", true, "~myEvent.ns"},  // custom name kept in its case, namespace after a dot
      {u"myEvent", true, "~myEvent"},        // no namespace: no dot
      {u"myEvent.a.b", false, "myEvent.a.b"},
      {u"click.x", false, "click.x"},  // a table name
  };
  for (const auto& r : rows) {
    event_behavior e(tool::make_slice(r.made_from));
    if (r.sinking) e.code_word |= SINKING;
    EXPECT_EQ(u8(e.full_event_name()), r.full);
  }

  event_command copy(nullptr, nullptr);
  copy.command = u"edit:copy";
  EXPECT_EQ(u8(copy.event_name()), "exec:edit:copy");
  copy.code_word = 0;
  EXPECT_EQ(u8(copy.event_name()), "check:edit:copy");
  copy.code_word = 2;
  EXPECT_EQ(u8(copy.event_name()), "");
}

// Behavior events made from names take group and code from the parse; a
// name of another group is a caller's fault, reported.
TEST(EventClasses, BehaviorEventFromName) {
  struct {
    const char16_t* name;
    uint32_t code;
    const char* custom;
    bool reported;
  } rows[] = {
      {u"click", 22, "", false},
      {u"contentchange", 21, "", false},
      {u"trayiconclick", 240, "trayiconclick", false},
      {u"mousedown", 4, "", true},
  };
  for (const auto& r : rows) {
    dravin_test::report_recorder rec;
    event_behavior e(tool::make_slice(r.name));
    EXPECT_EQ(e.event_code(), r.code);
    EXPECT_EQ(u8(e.name), r.custom);
    EXPECT_EQ(rec.only("s.event_group == event_behavior::EVENT_GROUP"), r.reported);
  }
}

TEST(EventClasses, CommandWord) {
  event_behavior e(nullptr, nullptr, 0x180FD, 0);  // SINKING, HANDLED and code 253
  EXPECT_EQ(e.event_code(), 253u);
  EXPECT_TRUE(e.is_sinking());
  e.code_word = DEFAULT_PREVENTED | 5;
  EXPECT_EQ(e.cmd(), 5u);  // the prevention does not show in the phase word
  EXPECT_TRUE(e.is_default_prevented());

  dravin_test::report_recorder rec;
  e.set_handled(false);  // only ever set: a false argument is reported
  EXPECT_TRUE(rec.only("on"));
  EXPECT_FALSE(e.is_handled());
}

// Which events bubble: scroll events never, image load and error only when
// told to, and an explicit choice beats the code.
TEST(EventClasses, Bubbling) {
  event_scroll s(nullptr, 13, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
  EXPECT_FALSE(s.bubbles());
  struct {
    uint32_t code;
    int set;  // -1 not called
    bool bubbles;
  } rows[] = {{30, -1, false}, {31, -1, false}, {30, 1, true}, {22, -1, true}, {22, 0, false}, {31, 0, false}};
  for (const auto& r : rows) {
    event_behavior e(nullptr, nullptr, r.code, 0);
    if (r.set >= 0) e.set_bubbles(r.set == 1);
    EXPECT_EQ(e.bubbles(), r.bubbles) << r.code << " " << r.set;
  }
}

TEST(EventClasses, MouseButtonsAndWheel) {
  struct {
    uint32_t code, buttons, keys;
    int button;
    double wheel;
    float dx, dy;
  } rows[] = {
      {4, 0b0110, 0, 2, 0, 0, 0},  // the lowest pressed button, 1-based
      {4, 0, 0, 0, 0, 0, 0},
      {255, 0x80, 0, 8, 0, 0, 0},
      {6, 0xFF88, 0, 0, -1.0, 0, -120},                  // wheel: no button, -120 is one notch down
      {6, 0x00780000, 0, 0, 0.0, 120, 0},                // horizontal delta in the high half
      {6, 0x00780000, KEY_STATE_SHIFT, 0, 0.0, 0, 120},  // Shift swaps the axes
  };
  for (const auto& r : rows) {
    event_mouse m(nullptr, r.code, {3, 4}, r.buttons, r.keys, 4);
    EXPECT_EQ(m.get_button(), r.button) << r.code << " " << r.buttons;
    if (r.code != 6) continue;
    EXPECT_DOUBLE_EQ(m.get_wheel_delta(), r.wheel);
    EXPECT_EQ(m.wheel_deltas().x, r.dx);
    EXPECT_EQ(m.wheel_deltas().y, r.dy);
  }
  event_mouse m(nullptr, 4, {3, 4}, 1, KEY_STATE_PLATFORM, 4);
  EXPECT_TRUE(m.is_first_button_only());
  EXPECT_TRUE(m.is_platform_input());
  EXPECT_EQ(m.get_position().x, 3);
  EXPECT_EQ(m.get_view_position().y, 4);
  EXPECT_EQ(m.get_flags(), uint32_t(KEY_STATE_PLATFORM));  // the given key state, not the current one
}

TEST(EventClasses, KindsAnswerThroughTheBase) {
  dravin_test::dom_fixture f;
  element* t = f.el("t");
  current_key_state = KEY_STATE_CONTROL | KEY_STATE_ALT;
  event_scroll s(t, 13, true, 40, html::SCROLL_SOURCE_ANIMATOR, 7);
  current_key_state = 0;
  EXPECT_EQ(s.get_flags(), uint32_t(KEY_STATE_CONTROL | KEY_STATE_ALT));  // the keys when it was made
  EXPECT_EQ(uint32_t(s.get_reason()._v), 0x80030007u);                    // source high, reason low, bit 31 vertical
  EXPECT_EQ(s.get_scroll_pos(), 40);

  struct {
    uint32_t word;
    bool change;
  } changes[] = {{2, true}, {4 | HANDLED, true}, {13, true}, {6 | SINKING, false}, {5, false}, {32, false}};
  for (const auto& c : changes) {
    event_behavior e(nullptr, t, c.word, 0);
    EXPECT_EQ(e.is_value_change(), c.change) << std::hex << c.word;
  }

  event_command cmd(t, t);
  cmd.set_detail(tool::value(7));
  EXPECT_EQ(cmd.get_result().get_int(), 7);  // detail is the command's result
  EXPECT_EQ(cmd.get_source(), t);

  event_key k(t, 0, 'A', KEY_STATE_SHIFT);
  EXPECT_EQ(k.get_key_code(), uint32_t('A'));
  EXPECT_TRUE(k.get_platform_key_code().is_undefined());
  EXPECT_TRUE(k.is_target(static_cast<const event_target*>(t)));
  EXPECT_FALSE(k.is_target(static_cast<const event_target*>(f.el("other"))));

  struct {
    const event* e;
    const char* name;
    uint32_t group;
  } kinds[] = {
      {&s, "event_scroll", EVENT_GROUP_SCROLL},
      {&cmd, "event_command", EVENT_GROUP_COMMAND},
      {&k, "event_key", EVENT_GROUP_KEY},
  };
  for (const auto& r : kinds) {
    EXPECT_EQ(std::string(r.e->class_name().start, r.e->class_name().length), r.name);
    EXPECT_EQ(r.e->event_group(), r.group);
  }
}

// A class of exchanged data for the tests: one text item.
class text_item : public clipboard::item {
 public:
  explicit text_item(const char16_t* t) : clipboard::item(clipboard::FORMAT_TEXT), text(t) {}
  tool::ustring type_name() const override { return u"text"; }
  tool::value payload() const override { return tool::value(text); }
  tool::ustring text;
};

TEST(EventClasses, ExchangeResultAndDetail) {
  event_exchange none(nullptr, 3, 1, nullptr, {1, 2}, nullptr);
  EXPECT_TRUE(none.get_detail().is_undefined());
  EXPECT_TRUE(none.get_result().get_bool());
  none.set_result(tool::value(true));
  EXPECT_FALSE(none.is_default_prevented());
  none.set_result(tool::value(false));  // refusing the drop
  EXPECT_TRUE(none.is_default_prevented());
  EXPECT_FALSE(none.get_result().get_bool());

  tool::handle<clipboard::data> d = new clipboard::data;
  event_exchange empty(nullptr, 3, 1, d, {1, 2}, nullptr);
  EXPECT_TRUE(empty.get_detail().is_undefined());
  d->items.push(new text_item(u"hello"));
  d->items.push(new text_item(u"second"));
  event_exchange drop(nullptr, 3, 1, d, {1, 2}, nullptr);
  tool::value detail = drop.get_detail();
  EXPECT_EQ(u8(detail.get_item(tool::value("dataType")).get_string()), "text");
  EXPECT_EQ(u8(detail.get_item(tool::value("data")).get_string()), "hello");  // the first item only
}

// A copy keeps everything but the current target and the proxy; posted and
// primitive events copy as plain behavior events.
TEST(EventClasses, CopiesAndClones) {
  dravin_test::dom_fixture f;
  element *t = f.el("t"), *src = f.el("src");
  event_behavior e(src, t, 22 | SINKING, 3);
  e.data = tool::value(5);
  e.key_state = KEY_STATE_SHIFT;
  e.cancelable = false;
  e.ns = u"a.b";
  e.current_target = t;
  e.to_target_only = true;
  e.reserved_flag = true;
  event_proxy* p = new event_proxy(&e);
  tool::handle<event_proxy> hold_proxy(p);

  tool::handle<event> c = e.clone();
  auto* b = static_cast<event_behavior*>(c.ptr());
  EXPECT_EQ(b->cmd(), e.cmd());
  EXPECT_EQ(b->target.ptr(), t);
  EXPECT_EQ(b->data.get_int(), 5);
  EXPECT_EQ(b->key_state, uint32_t(KEY_STATE_SHIFT));
  EXPECT_FALSE(b->cancelable);
  EXPECT_EQ(u8(b->ns), "a.b");
  EXPECT_EQ(b->current_target.ptr(), nullptr);
  EXPECT_EQ(b->proxy, nullptr);
  EXPECT_EQ(b->source.ptr(), src);
  EXPECT_TRUE(b->to_target_only);
  EXPECT_FALSE(b->reserved_flag);  // cleared by every constructor

  posted_event posted(e);
  posted.held.set(0);  // a posted event holds a script value; the copy does not
  EXPECT_TRUE(posted.is_posted());
  tool::handle<event> pc = posted.clone();
  EXPECT_FALSE(pc->is_posted());
  EXPECT_EQ(std::string(pc->class_name().start, pc->class_name().length), "event_behavior");
  EXPECT_TRUE(tool::is_of_class<event_behavior>(pc));
  EXPECT_FALSE(tool::is_of_class<posted_event>(pc));
  EXPECT_TRUE(tool::is_of_class<event_behavior>(&posted));
}

// A script that keeps an event after the native one is gone reads a copy
// with the event's last values; a mouse event's proxy copies at once; a
// proxy that goes first unlinks itself; only the proxy the event records
// receives the copy.
TEST(EventClasses, ProxyDetachesOnDestruction) {
  dravin_test::dom_fixture f;
  element* t = f.el("t");
  tool::handle<event_proxy> p;
  {
    event_key k(t, 0, 'A', 0);
    p = new event_proxy(&k);
    EXPECT_EQ(k.proxy, p.ptr());
    EXPECT_EQ(p->get_event(), &k);
    k.code_word |= HANDLED;
    k.key_code = 'B';
  }
  ASSERT_NE(p->get_event(), nullptr);
  EXPECT_TRUE(tool::is_of_class<event_key>(p->get_event()));
  EXPECT_TRUE(p->get_event()->is_handled());
  EXPECT_EQ(p->key_code(), 'B');
  EXPECT_EQ(p->target(), t);
  EXPECT_EQ(p->get_event()->proxy, nullptr);

  // a mouse event's proxy reads the live event, then the copy it took when
  // it was made
  tool::handle<event_proxy> pm;
  {
    event_mouse m(t, 4, {10, 20}, 1, 0, 4);
    pm = new event_proxy(&m);
    EXPECT_EQ(m.proxy, nullptr);
    m.pos = {7, 8};
    EXPECT_EQ(pm->pos().x, 7);
  }
  EXPECT_EQ(pm->pos().x, 10);

  event_key k(t, 0, 'A', 0);
  { tool::handle<event_proxy> short_lived = new event_proxy(&k); }
  EXPECT_EQ(k.proxy, nullptr);  // nothing left to detach when k goes

  // a later proxy takes the record: the earlier one loses the event with it
  tool::handle<event_proxy> first, second;
  {
    event_key k2(t, 1, 'C', 0);
    first = new event_proxy(&k2);
    second = new event_proxy(&k2);
    EXPECT_EQ(k2.proxy, second.ptr());
  }
  EXPECT_EQ(first->get_event(), nullptr);
  ASSERT_NE(second->get_event(), nullptr);
  EXPECT_EQ(second->key_code(), 'C');

  // a heap event is read while it lives and copied when it goes
  tool::handle<event> heap = event_behavior(nullptr, t, 22, 0).clone();
  event* raw = heap.ptr();
  tool::handle<event_proxy> hp = new event_proxy(raw);
  EXPECT_EQ(hp->get_event(), raw);
  heap = nullptr;
  ASSERT_NE(hp->get_event(), nullptr);
  EXPECT_EQ(hp->get_event()->event_code(), 22u);

  // a script-made event belongs to its proxy and records none
  tool::handle<event> own = event_behavior(nullptr, t, 23, 0).clone();
  tool::handle<event_proxy> op = new event_proxy(own);
  EXPECT_EQ(own->proxy, nullptr);
  EXPECT_EQ(op->get_event(), own.ptr());
}

}  // namespace

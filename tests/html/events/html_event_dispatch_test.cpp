// Event traversal: who sees an event in which order, for each family, with
// handled events, events that do not bubble, an event owner, disabled
// targets and mouse positions in each element's coordinates.
#include "engine/html/events/html_event_dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

// Marks of a receiver's line: "~" while sinking, "!" once handled.
std::string mark(const char* who, const event& evt) {
  std::string s = who;
  if (evt.is_sinking()) s += "~";
  if (evt.is_handled()) s += "!";
  return s;
}

// A receiver for every family: logs itself and answers `answer` in the
// phase it is told to (0 never, 1 sinking, 2 bubbling).
class logger : public ctl {
 public:
  logger(const char* name, std::string* log, uint32_t mask = 0xFFFF) : ctl(mask), name(name), log(log) {}
  bool take(const event& evt) {
    *log += (log->empty() ? "" : " ") + mark(name, evt);
    return (answer_in == 1 && evt.is_sinking()) || (answer_in == 2 && !evt.is_sinking());
  }
  bool on_behavior_event(view&, element*, event_behavior& evt) override { return take(evt); }
  bool on_command(view&, element*, event_command& evt) override { return take(evt); }
  bool on_key(view&, element*, event_key& evt) override { return take(evt); }
  bool on_exchange(view&, element*, event_exchange& evt) override { return take(evt); }
  bool on_mouse(view&, element*, event_mouse& evt) override {
    if (with_positions) *log += (log->empty() ? "" : " ") + std::to_string(evt.pos.x) + "," + std::to_string(evt.pos.y);
    return take(evt);
  }
  const char* name;
  std::string* log;
  int answer_in = 0;
  bool with_positions = false;
};

// An element placed at a point of its document.
class placed : public element {
 public:
  placed(int x, int y) : element(tag::T_DIV), at(x, y) {}
  gool::geom::point_t<int> pos_in_document(view*) override { return at; }
  gool::geom::point_t<int> at;
};

class trace_view : public dravin_test::test_view {
 public:
  bool on_behavior_event(view&, element*, event_behavior& evt) override { return take(evt); }
  bool on_command(view&, element*, event_command& evt) override { return take(evt); }
  bool on_key(view&, element*, event_key& evt) override { return take(evt); }
  bool on_exchange(view&, element*, event_exchange& evt) override { return take(evt); }
  bool on_mouse(view&, element*, event_mouse& evt) override { return take(evt); }
  bool take(const event& evt) {
    *log += (log->empty() ? "" : " ") + mark("view", evt);
    return false;
  }
  bool get_cursor_pos(gool::geom::point_t<int>& out) override {
    out = cursor;
    return true;
  }
  bool handle_mouse(uint32_t code, uint32_t buttons, uint32_t keys, gool::geom::point_t<int> pos,
                    uint32_t device) override {
    mouse_inputs.push_back(int(code));
    return false;
  }
  std::string* log = nullptr;
  gool::geom::point_t<int> cursor;
  std::vector<int> mouse_inputs;
};

// doc > l1 > l2 > t, and doc > o; each element and the window carry a
// logger.
class Traversal : public ::testing::Test {
 public:
  void SetUp() override {
    v = new trace_view;
    v->log = &log;
    doc = dravin_test::new_document();
    doc->set_view(v);
    v->root_doc = doc;
    l1 = new placed(10, 10);
    l2 = new placed(20, 30);
    t = new placed(25, 35);
    o = new placed(50, 50);
    doc->append_child(l1, nullptr);
    l1->append_child(l2, nullptr);
    l2->append_child(t, nullptr);
    doc->append_child(o, nullptr);
    for (auto [e, name] : {std::pair<element*, const char*>{doc, "doc"}, {l1, "l1"}, {l2, "l2"}, {t, "t"}, {o, "o"}})
      e->behaviors = loggers[name] = new logger(name, &log);
    v->window_behaviors = window = new logger("win", &log);
  }
  void TearDown() override { doc->set_view(nullptr); }

  std::string log;
  tool::handle<trace_view> v;
  tool::handle<document> doc;
  tool::handle<element> l1, l2, t, o;
  std::map<std::string, logger*> loggers;
  logger* window = nullptr;
};

const char* const whole_pass = "view~ win~ doc~ l1~ l2~ t~ t l2 l1 doc win view";

// Every family takes the same road: view and window first, sinking from the
// root, bubbling back, window and view again.
TEST_F(Traversal, EveryFamilyTakesTheWholeRoad) {
  struct {
    const char* family;
    std::function<bool()> send;
  } rows[] = {
      {"behavior",
       [&] {
         event_behavior e(t, t, 22, 0);
         return event_dispatcher<event_behavior>(v).run(t, e, false);
       }},
      {"key",
       [&] {
         event_key e(t, 0, 'A', 0);
         return event_dispatcher<event_key>(v).run(t, e, false);
       }},
      {"command",
       [&] {
         event_command e(t, t);
         return event_dispatcher<event_command>(v).run(t, e, false);
       }},
      {"mouse",
       [&] {
         event_mouse e(t, 2, {100, 100}, 0, 0, 4);
         return v->dispatch_mouse_event(t, e);
       }},
      {"exchange",
       [&] {
         event_exchange e(t, 2, 0, nullptr, {100, 100}, nullptr);
         return v->dispatch_exchange_event(t, e);
       }},
  };
  for (auto& r : rows) {
    log.clear();
    EXPECT_FALSE(r.send()) << r.family;
    EXPECT_EQ(log, whole_pass) << r.family;
  }
}

// HANDLED never stops the walk; later receivers see the flag.
TEST_F(Traversal, HandledDoesNotStopTheWalk) {
  loggers["l1"]->answer_in = 1;
  event_behavior e(t, t, 22, 0);
  event_dispatcher<event_behavior> d(v);
  EXPECT_TRUE(d.run(t, e, false));
  EXPECT_EQ(log, "view~ win~ doc~ l1~ l2~! t~! t! l2! l1! doc! win! view!");
  EXPECT_EQ(d.first_handler, l1.ptr());
  log.clear();
  loggers["l1"]->answer_in = 0;
  v->cursor = {5, 5};  // the cursor moved since the last mouse input
  event_behavior sent(t, t, 22, 0);
  loggers["t"]->answer_in = 2;
  EXPECT_TRUE(v->send_event(sent));
  ASSERT_EQ(v->mouse_inputs.size(), 1u);
  EXPECT_EQ(v->mouse_inputs[0], 0xFFF);  // the hover re-check
  v->last_mouse_pos = {5, 5};
  event_behavior again(t, t, 22, 0);
  v->send_event(again);
  EXPECT_EQ(v->mouse_inputs.size(), 1u);  // not moved: no re-check
}

// An event that does not bubble reaches only its target, once in each
// phase through run, and once directly through send_event.
TEST_F(Traversal, NonBubblingEvents) {
  event_behavior load(t, t, 30, 0);
  event_dispatcher<event_behavior>(v).run(t, load, false);
  EXPECT_EQ(log, "view~ win~ t~ t win view");
  log.clear();
  event_behavior load2(t, t, 30, 0);
  EXPECT_FALSE(v->send_event(load2));
  EXPECT_EQ(log, "t");
  log.clear();
  event_behavior untargeted(nullptr, nullptr, 22, 0);
  v->send_event(untargeted);
  EXPECT_EQ(log, "view~ win~ win view");
}

// An event owner outside the target gets a bubbling event first; its pass
// handling the event ends it there. Mouse events go to the owner alone.
TEST_F(Traversal, EventOwner) {
  v->event_owner = o;
  event_behavior e(t, t, 22, 0);
  event_dispatcher<event_behavior>(v).run(t, e, false);
  EXPECT_EQ(log, "view~ win~ doc~ o~ o doc win view view~ win~ doc~ l1~ l2~ t~ t l2 l1 doc win view");
  log.clear();
  loggers["o"]->answer_in = 2;
  event_behavior handled(t, t, 22, 0);
  EXPECT_TRUE(event_dispatcher<event_behavior>(v).run(t, handled, false));
  EXPECT_EQ(log, "view~ win~ doc~ o~ o doc! win! view!");
  log.clear();
  event_mouse m(t, 2, {0, 0}, 0, 0, 4);
  v->send_mouse_event(t, m);
  EXPECT_EQ(log, "view~ win~ doc~ o~ o doc! win! view!");
  // Inside the owner nothing changes.
  log.clear();
  loggers["o"]->answer_in = 0;
  v->event_owner = l1;
  event_behavior inside(t, t, 22, 0);
  event_dispatcher<event_behavior>(v).run(t, inside, false);
  EXPECT_EQ(log, whole_pass);
}

// With the check, a disabled target hands the event to the nearest enabled
// element above it; with everything disabled nobody sees it.
TEST_F(Traversal, DisabledTargets) {
  l2->state.set_disabled(true);
  event_key k(t, 0, 'A', 0);
  event_dispatcher<event_key>(v).run(t, k, true);
  EXPECT_EQ(log, "view~ win~ doc~ l1~ l1 doc win view");
  log.clear();
  doc->state.set_disabled(true);
  event_key k2(t, 0, 'A', 0);
  EXPECT_FALSE(event_dispatcher<event_key>(v).run(t, k2, true));
  EXPECT_EQ(log, "");
}

// Each element is offered a mouse event at its own coordinates; window
// behaviors subscribed to other groups are passed over.
TEST_F(Traversal, MousePositionsPerElement) {
  for (auto& [name, l] : loggers) l->with_positions = true;
  window->subscriptions = EVENT_GROUP_KEY;
  event_mouse m(t, 2, {100, 100}, 0, 0, 4);
  v->dispatch_mouse_event(t, m);
  EXPECT_EQ(log, "view~ 100,100 doc~ 90,90 l1~ 80,70 l2~ 75,65 t~ 75,65 t 80,70 l2 90,90 l1 100,100 doc view");
}

}  // namespace

// The behavior chain of an element, with a factory of fake behaviors: where
// a new behavior goes, what a refusal leaves behind and reports, appending,
// counting, method calls, the control type, and the broadcast through a
// subtree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/listed_element.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_behaviors.h"

namespace {

using html::element;

// A behavior as the fake factory makes it: its name says what it is.
// "s-..." is secondary, "no-..." refuses to attach, "t<code>-..." answers
// that control type, "m-..." takes method calls.
class fake : public html::ctl {
 public:
  fake(const std::string& n, std::vector<std::string>* log)
      : ctl(n.rfind("m-", 0) == 0 ? uint32_t(html::EVENT_GROUP_METHOD_CALL) : 0u), name(n), log(log) {}
  tool::string get_behavior_name() const override { return tool::string(name.c_str()); }
  bool is_secondary() const override { return name.rfind("s-", 0) == 0; }
  bool attach(html::view&, element*) override {
    log->push_back("+" + name);
    return name.rfind("no-", 0) != 0;
  }
  void detach(html::view&, element*) override { log->push_back("-" + name); }
  int get_ctl_type() const override { return name[0] == 't' ? std::stoi(name.substr(1)) : html::CTL_NO_TYPE; }
  bool on_method_call(html::view&, element*, html::method_params& p) override {
    log->push_back("call " + name);
    return p.method == 7;
  }
  std::string name;
  std::vector<std::string>* log;
};

// The fake behaviors, registered under the names the tests attach ("unknown"
// is never registered); each logs to `log`.
class fake_factory {
 public:
  std::vector<std::string> log;
  dravin_test::test_behaviors names{
      {"a", "b", "s-x", "s-y", "no-way", "plain", "m-1", "m-2", "t5-b", "t26-a", "t2-edit"},
      [this](const std::string& n) -> html::ctl* { return new fake(n, &log); }};
};

class BehaviorChain : public ::testing::Test, public dravin_test::dom_fixture {
 protected:
  std::string chain(element* e) {
    std::string s;
    for (html::ctl* b = e->behaviors; b; b = b->next)
      s += (s.empty() ? "" : " ") + std::string(b->get_behavior_name().c_str());
    return s;
  }
  std::string diagnostics() { return v->debug_lines->text().c_str(); }
  tool::handle<dravin_test::pixel_view> v = new dravin_test::pixel_view();
  fake_factory factory;
};

TEST_F(BehaviorChain, PrimaryFirstSecondarySecond) {
  struct row {
    std::vector<const char*> attached;
    const char* expect;
  } rows[] = {
      {{"a"}, "a"},
      {{"a", "b"}, "b a"},             // a primary goes first
      {{"a", "s-x"}, "a s-x"},         // a secondary behind a primary first
      {{"a", "b", "s-x"}, "b s-x a"},  // second, whatever follows
      {{"s-x"}, "s-x"},                // first into an empty chain
      {{"s-x", "s-y"}, "s-y s-x"},     // first before a secondary first
      {{"s-x", "a", "s-y"}, "a s-y s-x"},
  };
  for (const row& r : rows) {
    element* e = el("e");
    for (const char* n : r.attached) EXPECT_TRUE(e->attach_behavior(v, tool::make_slice(n))) << n;
    EXPECT_EQ(chain(e), r.expect);
  }
}

// A refusal leaves no trace in the chain; the behavior hears detach, and the
// refusal is reported only when the element is visible.
TEST_F(BehaviorChain, RefusalLeavesNoTrace) {
  html::current_view_guard guard(v);
  element* e = el("e");
  ASSERT_TRUE(e->attach_behavior(v, tool::make_slice("a")));
  factory.log.clear();
  EXPECT_FALSE(e->attach_behavior(v, tool::make_slice("no-way")));
  EXPECT_EQ(chain(e), "a");
  EXPECT_EQ(factory.log, (std::vector<std::string>{"+no-way", "-no-way"}));
  EXPECT_EQ(diagnostics(), "Creation of behavior no-way was rejected by <div> element. Wrong DOM model.\n");

  v->debug_lines->lines.clear();
  element* hidden = el("h");
  dravin_test::own_style(hidden).visibility = 1;
  EXPECT_FALSE(hidden->attach_behavior(v, tool::make_slice("no-way")));
  EXPECT_EQ(chain(hidden), "");
  EXPECT_EQ(diagnostics(), "");
  // A name no factory knows changes nothing and says nothing.
  EXPECT_FALSE(e->attach_behavior(v, tool::make_slice("unknown")));
  EXPECT_EQ(chain(e), "a");
  EXPECT_EQ(diagnostics(), "");
}

// Appending: at the end; once; a refusal (a caller's error) is reported and
// the behavior taken out again.
TEST_F(BehaviorChain, Append) {
  element* e = el("e");
  ASSERT_TRUE(e->attach_behavior(v, tool::make_slice("a")));
  tool::handle<html::ctl> b = new fake("b", &factory.log), no = new fake("no-c", &factory.log);
  factory.log.clear();
  EXPECT_TRUE(e->append_behavior(v, b));
  EXPECT_TRUE(e->append_behavior(v, b));
  EXPECT_EQ(chain(e), "a b");
  EXPECT_EQ(factory.log, (std::vector<std::string>{"+b"}));
  {
    dravin_test::report_recorder reports;
    EXPECT_FALSE(e->append_behavior(v, no));
    EXPECT_TRUE(reports.only("r"));
  }
  EXPECT_EQ(chain(e), "a b");
  EXPECT_EQ(no->next.ptr(), nullptr);
  EXPECT_EQ(factory.log, (std::vector<std::string>{"+b", "+no-c", "-no-c"}));
  EXPECT_TRUE(e->detach_behavior(v, b));
  EXPECT_FALSE(e->detach_behavior(v, b));
  EXPECT_EQ(chain(e), "a");
}

TEST_F(BehaviorChain, CountAndRead) {
  element* e = el("e");
  EXPECT_EQ(e->behavior_count(), 0);
  EXPECT_EQ(std::string(e->first_behavior_name().c_str()), "");
  EXPECT_EQ(e->behavior_at(0), nullptr);
  e->attach_behavior(v, tool::make_slice("a"));
  e->attach_behavior(v, tool::make_slice("b"));
  EXPECT_EQ(e->behavior_count(), 2);
  EXPECT_EQ(std::string(e->first_behavior_name().c_str()), "b");
  EXPECT_EQ(std::string(e->behavior_at(1)->get_behavior_name().c_str()), "a");
  EXPECT_EQ(e->behavior_at(2), nullptr);
  EXPECT_EQ(e->behavior_at(-1), nullptr);
}

// Method calls go to the behaviors subscribed to them, the first that takes
// the call ending the walk; an unhandled click focuses a focusable element
// and still answers false.
TEST_F(BehaviorChain, MethodCalls) {
  element* e = el("e");
  e->attach_behavior(v, tool::make_slice("m-2"));
  e->attach_behavior(v, tool::make_slice("plain"));
  e->attach_behavior(v, tool::make_slice("m-1"));
  factory.log.clear();
  html::method_params call;
  call.method = 7;
  EXPECT_TRUE(e->dispatch_to_behaviors(v, call));
  EXPECT_EQ(factory.log, (std::vector<std::string>{"call m-1"}));
  factory.log.clear();
  html::method_params click;
  EXPECT_FALSE(e->dispatch_to_behaviors(v, click));
  EXPECT_EQ(factory.log, (std::vector<std::string>{"call m-1", "call m-2"}));
  EXPECT_TRUE(v->focus_requests.empty());  // not focusable
  e->state |= html::STATE_FOCUSABLE;
  EXPECT_FALSE(e->dispatch_to_behaviors(v, click));
  ASSERT_EQ(v->focus_requests.size(), 1u);
  EXPECT_EQ(v->focus_requests[0].e, e);
  html::method_params other;
  other.method = 3;
  EXPECT_FALSE(e->dispatch_to_behaviors(v, other));
  EXPECT_EQ(v->focus_requests.size(), 1u);  // only the click focuses
}

TEST_F(BehaviorChain, ControlTypes) {
  struct row {
    int tag;
    std::vector<const char*> behaviors;  // attached in this order: the last leads
    const char16_t* type;                // the "type" attribute, or null
    const char16_t* role;                // the "role" attribute, or null
    bool popup;
    int expect;
  } rows[] = {
      {html::tag::T_DIV, {}, nullptr, nullptr, false, 0},
      {html::tag::T_DIV, {"plain"}, nullptr, nullptr, false, 0},
      {html::tag::T_DIV, {"t5-b", "plain"}, nullptr, nullptr, false, 5},  // the first code other than 1
      {html::tag::T_DIV, {"t5-b", "t26-a"}, nullptr, nullptr, false, 26},
      {html::tag::T_INPUT, {"plain"}, u"hidden", nullptr, false, 34},
      {html::tag::T_WIDGET, {}, u"hidden", nullptr, false, 34},
      {html::tag::T_INPUT, {}, u"Hidden", nullptr, false, 0},
      {html::tag::T_INPUT, {"t2-edit"}, u"hidden", nullptr, false, 2},
      {html::tag::T_DIV, {"plain"}, nullptr, u"tooltip", true, 33},
      {html::tag::T_DIV, {}, nullptr, u"tooltip", false, 0},  // not shown as a popup
      {html::tag::T_DIV, {}, nullptr, u"Tooltip", true, 0},
  };
  for (const row& r : rows) {
    element* e = el("e", r.tag);
    for (const char* n : r.behaviors) e->attach_behavior(v, tool::make_slice(n));
    if (r.type) e->attributes.set(html::ATTR_TYPE, tool::ustring(r.type));
    if (r.role) e->attributes.set(html::ATTR_ROLE, tool::ustring(r.role));
    if (r.popup) e->state |= html::STATE_POPUP;
    EXPECT_EQ(e->get_control_type(), r.expect) << &r - rows;
    EXPECT_EQ(e->get_control_type_for(v), r.expect) << &r - rows;
  }
}

// Records every element offered the event, and takes it at `taker`.
class recording_view : public dravin_test::pixel_view {
 public:
  bool element_on_behavior_event(element* e, html::event_behavior& evt) override {
    met.push_back(e);
    return e == taker;
  }
  std::vector<element*> met;
  element* taker = nullptr;
};

TEST_F(BehaviorChain, BroadcastMeetsEachNodeOnce) {
  tool::handle<recording_view> rv = new recording_view();
  dravin_test::listed_element* root = keep("root", new dravin_test::listed_element());
  element* a = el("a");
  element* b = el("b");
  element* c = el("c");
  for (element* x : {a, b, c}) root->append_child(x, nullptr);
  element* a1 = el("a1");
  a->append_child(a1, nullptr);
  // The layout list: c, then a wrapper w that lays a out (w is no child).
  dravin_test::listed_element* w = keep("w", new dravin_test::listed_element());
  w->layout.push(a);
  root->layout.push(c);
  root->layout.push(w);
  html::event_behavior evt(root, root, 200, 0);
  EXPECT_FALSE(root->post_behavior_event(rv, evt));
  std::string order;
  for (element* e : rv->met) order += name_of(e) + " ";
  // The target is not offered the event; a, met through the wrapper, is not
  // met again among root's children.
  EXPECT_EQ(order, "c w a a1 b ");

  rv->met.clear();
  rv->taker = a;
  EXPECT_TRUE(root->post_behavior_event(rv, evt));
  EXPECT_EQ(rv->met.back(), a);
  EXPECT_EQ(rv->met.size(), 3u);
}

// A chain of elements deeper than any stack holds: the broadcast walks it
// without recursion.
TEST_F(BehaviorChain, BroadcastThroughADeepTree) {
  tool::handle<recording_view> rv = new recording_view();
  tool::handle<element> root = new element(html::tag_id(html::tag::T_DIV));
  element* at = root;
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) {
    tool::handle<element> next = new element(html::tag_id(html::tag::T_DIV));
    at->append_child(next, nullptr);
    at = next;
  }
  html::event_behavior evt(root, root, 200, 0);
  rv->taker = at;
  EXPECT_TRUE(root->post_behavior_event(rv, evt));
  EXPECT_EQ(int(rv->met.size()), depth);
}

}  // namespace

// Posted events and tasks and the idle step: order, generations, re-queued
// tasks, replacement, refused changes, the pile-up warning, content-change
// notes, deferred animation ends and a closing view.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_functor.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

// A task from a callable answering "finished".
class task : public tool::functor {
 public:
  explicit task(std::function<bool()> fn) : fn(std::move(fn)) {}
  bool call() override { return fn(); }
  std::function<bool()> fn;
};

class ViewIdle : public InputFixture {
 public:
  void SetUp() override {
    show("<div id=p><p id=a></p><p id=b></p></div>");
    log_on({"p"}, EVENT_GROUP_BEHAVIOR);
  }
  void post_custom(const char* name, element* target) {
    event_behavior evt(target, tool::ustring(tool::string(name)).chars());
    v->post_event(evt, false);
  }
  void post_logged_task(const std::string& name) {
    v->post_task(new task([this, name] {
                   log.push_back(name);
                   return true;
                 }),
                 false);
  }
};

// Events run before tasks, each in posting order, all in one idle turn of
// the window's 10 ms idle timer.
TEST_F(ViewIdle, OneStepInPostingOrder) {
  post_custom("one", el("a"));
  post_logged_task("t1");
  post_custom("two", el("b"));
  post_logged_task("t2");
  post_custom("three", el("a"));
  advance(9);
  EXPECT_TRUE(log.empty());
  advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"one+@p", "one@p", "two+@p", "two@p", "three+@p", "three@p", "t1", "t2"}));
  EXPECT_EQ(v->pending_idle_count(), 0u);
  advance(10);
  EXPECT_FALSE(v->has_timer(IDLE_TIMER_ID));  // nothing left: the idle timer stops
}

// Only a post into an empty event queue asks for idle processing.
TEST_F(ViewIdle, FirstPostWakes) {
  post_custom("one", el("a"));
  post_custom("two", el("a"));
  EXPECT_EQ(v->idle_requests, 1);
  v->process_idle();
  post_custom("three", el("a"));
  EXPECT_EQ(v->idle_requests, 2);
}

// The dispatcher's wake-up gives the topmost view above the thread's
// current view its idle turn; without a current view nothing happens.
TEST_F(ViewIdle, WakeTopView) {
  tool::handle<dravin_test::input_view> top = new dravin_test::input_view;
  v->set_parent(top);
  view::wake_top_view();
  EXPECT_EQ(top->idle_requests, 0);
  {
    current_view_guard current(v);
    view::wake_top_view();
  }
  EXPECT_EQ(top->idle_requests, 1);
  EXPECT_EQ(v->idle_requests, 0);
}

// Posting from other threads is safe: every item arrives once.
TEST_F(ViewIdle, PostsFromOtherThreads) {
  int ran = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) v->post_task(new task([&] { return ++ran > 0; }), false);
    });
  for (std::thread& t : threads) t.join();
  v->process_idle();
  EXPECT_EQ(ran, 80);
}

// A self-posting task: 32 generations run in one step, the 33rd waits.
TEST_F(ViewIdle, GenerationsPerStep) {
  int generations = 0;
  std::function<bool()> step = [&] {
    ++generations;
    v->post_task(new task(step), false);
    return true;
  };
  v->post_task(new task(step), false);
  EXPECT_FALSE(v->process_idle());
  EXPECT_EQ(generations, 32);
  EXPECT_EQ(v->pending_idle_count(), 1u);
  v->process_idle();
  EXPECT_EQ(generations, 64);
}

// An unfinished task runs again in the next pass and asks for idle again;
// a waited-for call that answered false is done all the same.
TEST_F(ViewIdle, UnfinishedTasksRunAgain) {
  int calls = 0;
  v->post_task(new task([&] { return ++calls == 3; }), false);
  int waited = 0;
  v->post_task(new tool::function_functor([&] { return ++waited < 0; }), false);
  EXPECT_TRUE(v->process_idle());
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(waited, 1);
}

// With `once`, a task already queued is not queued again.
TEST_F(ViewIdle, PostOnce) {
  tool::handle<task> t(new task([] { return true; }));
  EXPECT_TRUE(v->post_task(t, true));
  EXPECT_FALSE(v->post_task(t, true));
  EXPECT_EQ(v->pending_idle_count(), 1u);
}

// Replacing drops the equal queued copy (the reason does not count) and
// queues the new one at the end.
TEST_F(ViewIdle, ReplaceEqual) {
  v->post_event(event_behavior(el("a"), el("a"), 150, 1), false);
  v->post_event(event_behavior(el("b"), el("b"), 150, 0), false);
  v->post_event(event_behavior(el("a"), el("a"), 150, 2), true);
  const tool::array<tool::handle<posted_event>> queued = v->posted_events.snapshot();
  ASSERT_EQ(queued.size(), 2);
  EXPECT_EQ(queued[0]->target.ptr(), el("b"));
  EXPECT_EQ(queued[1]->reason, 2);
}

// Many replacements keep the order of what stays: each replaced event
// leaves its place and the new one goes to the end, also across the
// queue's compactions; the idle step delivers the survivors once each.
TEST_F(ViewIdle, ManyReplacementsKeepTheOrder) {
  constexpr int n = 100;
  for (int i = 0; i < n; ++i) v->post_event(event_behavior(el("a"), el("a"), 150 + i, 1), false);
  v->post_event(event_behavior(el("b"), el("b"), 150, 1), false);
  // Four rounds leave more empty places than events: the queue compacts.
  for (int round = 2; round <= 5; ++round)
    for (int i = n - 1; i >= 0; i -= 2) v->post_event(event_behavior(el("a"), el("a"), 150 + i, round), true);
  const tool::array<tool::handle<posted_event>> queued = v->posted_events.snapshot();
  ASSERT_EQ(queued.size(), n + 1);
  ASSERT_EQ(v->posted_events.size(), n + 1);
  for (int k = 0; k < n / 2; ++k) {
    EXPECT_EQ(int(queued[k]->event_code()), 150 + 2 * k) << k;
    EXPECT_EQ(queued[k]->reason, 1) << k;
  }
  EXPECT_EQ(queued[n / 2]->target.ptr(), el("b"));
  for (int k = 0; k < n / 2; ++k) {
    EXPECT_EQ(int(queued[n / 2 + 1 + k]->event_code()), 150 + n - 1 - 2 * k) << k;
    EXPECT_EQ(queued[n / 2 + 1 + k]->reason, 5) << k;
  }
  log.clear();
  v->process_idle();
  // Each delivery passes the logging parent twice, sinking ("+") and
  // bubbling.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find('+') == l.npos; }), n + 1);
  EXPECT_EQ(v->posted_events.size(), 0);
}

// A value change whose synchronous "change" was refused is never
// delivered; a suppressed element's edit notice is dropped at once.
TEST_F(ViewIdle, RefusedChange) {
  dravin_test::logging_behavior* b = log_on({"a"}, EVENT_GROUP_BEHAVIOR);
  b->answer = [](event& e) {
    if (e.event_code() == 23) e.prevent_default();
    return false;
  };
  EXPECT_FALSE(v->post_event(event_behavior(el("a"), el("a"), 2, 0), false));
  EXPECT_EQ(v->posted_events.size(), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "change@a"), log.end());
  b->answer = nullptr;
  EXPECT_TRUE(v->post_event(event_behavior(el("a"), el("a"), 2, 0), false));
  EXPECT_EQ(v->posted_events.size(), 1);
  el("b")->flags.layout_bits |= LF_CHANGE_NOTICES_SUPPRESSED;
  log.clear();
  EXPECT_FALSE(v->post_event(event_behavior(el("b"), el("b"), 4, 0), false));
  EXPECT_TRUE(log.empty());
}

// 100 pending items print the warning once and post the idle message,
// which the next pump delivers without waiting for the idle timer.
TEST_F(ViewIdle, Pileup) {
  int ran = 0;
  for (int i = 0; i < 100; ++i) v->post_task(new task([&] { return ++ran > 0; }), false);
  const std::string text = v->debug_lines->text().c_str();
  EXPECT_EQ(text, "WARNING: pileup of idle tasks detected, n = 100\n");
  EXPECT_TRUE(v->idle_message_posted);
  v->pump();
  EXPECT_EQ(ran, 100);
}

// Two changed siblings both reach their parent's "content-change": each
// element hears of the changes at and below it, and the topmost one's
// notice travels through the tree.
TEST_F(ViewIdle, ContentChangeOfSiblings) {
  log_on({"a", "b"}, EVENT_GROUP_BEHAVIOR);
  std::vector<int> reasons;
  log_on({"p"}, EVENT_GROUP_BEHAVIOR)->answer = [&](event& e) {
    reasons.push_back(e.get_reason().val());
    return false;
  };
  v->note_children_changed(el("a"), CHANGE_CHILDREN_ADDED);
  v->note_children_changed(el("b"), CHANGE_CHILDREN_REMOVED);
  v->note_children_changed(el("b"), CHANGE_CONTENT);
  EXPECT_EQ(v->changes_root.ptr(), el("p"));
  v->process_idle();
  // Two loggers at p: the direct notice, then the traversal's two phases.
  EXPECT_EQ(log,
            (std::vector<std::string>{"contentchange@a", "contentchange@b", "contentchange@p", "contentchange@p",
                                      "contentchange+@p", "contentchange+@p", "contentchange@p", "contentchange@p"}));
  EXPECT_EQ(reasons, (std::vector<int>{11, 11, 11}));
}

// Many changed elements cost one look at a note each to note, read and
// take: noting a child of each of 3,000 elements and delivering the
// notices looks at a bounded number of notes per element. (Before, every
// note and every element of the walk scanned the list of notes, and taking
// a note moved the ones after it.)
TEST_F(ViewIdle, ManyChangedElementsCostANoteEach) {
  std::string markup = "<div id=p>";
  for (int i = 0; i < 3000; ++i) markup += "<p></p>";
  show(markup + "</div>");
  std::vector<int> reasons;
  log_on({"p"}, EVENT_GROUP_BEHAVIOR)->answer = [&](event& e) {
    reasons.push_back(e.get_reason().val());
    return false;
  };
  element* p = el("p");
  ASSERT_EQ(p->children.size(), 3000);
  const uint64_t before = view::change_note_looks;
  for (int i = 0; i < p->children.size(); ++i)
    v->note_children_changed(static_cast<element*>(p->children[i].ptr()), CHANGE_CONTENT);
  EXPECT_EQ(v->change_notes.size(), 3000);
  v->process_idle();
  EXPECT_LT(view::change_note_looks - before, 3000u * 8);
  EXPECT_EQ(v->change_notes.size(), 0);
  ASSERT_FALSE(reasons.empty());
  EXPECT_EQ(reasons[0], int(CHANGE_CONTENT)) << "the parent heard of its children's changes";
}

// A change inside the changes root keeps the root.
TEST_F(ViewIdle, ChangeInsideRootKeepsIt) {
  v->note_children_changed(el("p"), CHANGE_ATTRIBUTES);
  v->note_children_changed(el("a"), CHANGE_CONTENT);
  EXPECT_EQ(v->changes_root.ptr(), el("p"));
}

// "animationend" posted during an animation step waits for its end.
TEST_F(ViewIdle, AnimationEndWaitsForTheStep) {
  v->stepping_animations = 1;
  v->post_event(event_behavior(el("a"), el("a"), 160, 0), false);
  v->process_idle();
  EXPECT_TRUE(log.empty());
  v->stepping_animations = 0;
  v->process_idle();
  EXPECT_EQ(log.size(), 2u);  // the logger at p sees both phases
}

// A closing view runs nothing and reports its idle work done.
TEST_F(ViewIdle, ClosingRunsNothing) {
  post_logged_task("t");
  v->closing = 1;
  EXPECT_TRUE(v->process_idle());
  EXPECT_TRUE(log.empty());
}

// Popup-ready arrives after the current operation; other popup codes at
// once.
TEST_F(ViewIdle, PopupEvents) {
  v->send_popup_event(nullptr, el("a"), 8, 0);
  EXPECT_TRUE(log.empty());
  v->send_popup_event(nullptr, el("a"), 7, 0);
  EXPECT_EQ(log.size(), 2u);
  v->process_idle();
  EXPECT_EQ(log.size(), 4u);
}

}  // namespace

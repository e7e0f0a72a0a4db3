// The view's own hooks on the headless view: the data relays to the
// behaviors of the data group, the animation timer's base answers,
// activation, the notice every behavior hears, and the view's handler
// part that leaves every event alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/resources/html_request.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

// Answers data requests and arrivals as told, noting its name.
class data_behavior : public ctl {
 public:
  data_behavior(std::string name, uint32_t mask, bool answer, std::vector<std::string>* seen)
      : ctl(mask), name(std::move(name)), answer(answer), seen(seen) {}
  bool on_data_request(view&, element*, request*) override {
    seen->push_back("request:" + name);
    return answer;
  }
  bool on_data_arrived(view&, element*, request*) override {
    seen->push_back("arrived:" + name);
    return answer;
  }
  void on_element_notification(view&, element*) override { seen->push_back("notice:" + name); }
  std::string name;
  bool answer;
  std::vector<std::string>* seen;
};

class ViewHooks : public InputFixture {
 public:
  void SetUp() override { show("<div id=p><p id=a>a</p></div>"); }
  // Gives #a the behaviors in chain order.
  void chain(const std::vector<tool::handle<data_behavior>>& list) {
    element* e = el("a");
    e->behaviors = nullptr;
    for (int i = int(list.size()) - 1; i >= 0; --i) {
      list[i]->next = e->behaviors;
      e->behaviors = list[i].ptr();
    }
  }
  std::vector<std::string> seen;
};

TEST_F(ViewHooks, DataRelaysGoToTheDataGroupUntilOneAnswers) {
  const struct {
    std::vector<std::pair<uint32_t, bool>> behaviors;  // mask, answer
    bool want;
    std::vector<std::string> want_seen;  // for requests; arrivals alike
  } rows[] = {
      {{{0, true}, {EVENT_GROUP_DATA, false}, {EVENT_GROUP_DATA, true}, {EVENT_GROUP_DATA, true}}, true, {"1", "2"}},
      {{{EVENT_GROUP_MOUSE, true}, {EVENT_GROUP_DATA | EVENT_GROUP_KEY, false}}, false, {"1"}},
      {{}, false, {}},
  };
  for (const auto& r : rows) {
    std::vector<tool::handle<data_behavior>> list;
    for (size_t i = 0; i < r.behaviors.size(); ++i)
      list.push_back(new data_behavior(std::to_string(i), r.behaviors[i].first, r.behaviors[i].second, &seen));
    chain(list);
    tool::handle<request> rq = new request(tool::string("file:///x.htm"), REQUEST_DOCUMENT);
    for (const char* kind : {"request:", "arrived:"}) {
      seen.clear();
      const bool got =
          std::string(kind) == "request:" ? v->offer_data_request(el("a"), rq) : v->offer_data_arrived(el("a"), rq);
      EXPECT_EQ(got, r.want) << kind;
      std::vector<std::string> want;
      for (const std::string& n : r.want_seen) want.push_back(kind + n);
      EXPECT_EQ(seen, want) << kind;
    }
  }
}

TEST_F(ViewHooks, EveryBehaviorHearsTheNotice) {
  chain({new data_behavior("0", 0, false, &seen), new data_behavior("1", EVENT_GROUP_DATA, true, &seen),
         new data_behavior("2", EVENT_GROUP_MOUSE, true, &seen)});
  v->notify_behaviors(el("a"));
  EXPECT_EQ(seen, (std::vector<std::string>{"notice:0", "notice:1", "notice:2"}));
  v->notify_behaviors(nullptr);
  EXPECT_EQ(seen.size(), 3u);
}

// The base answers of the animation timer (a window arms a timer of its
// own instead).
TEST_F(ViewHooks, TheAnimationTimerIsAskedForOnce) {
  EXPECT_TRUE(v->view::request_animation_frame());
  EXPECT_FALSE(v->view::request_animation_frame()) << "already pending";
  EXPECT_TRUE(v->animation_frame_pending);
  EXPECT_FALSE(v->on_animation_frame()) << "nothing runs: no further frame";
  EXPECT_FALSE(v->animation_frame_pending);
  EXPECT_TRUE(v->animation_timer_allowed());
}

TEST_F(ViewHooks, ActivationGivesTheDocumentTheFocusState) {
  const int updates = v->window_updates;
  EXPECT_FALSE(v->on_activate(true));
  EXPECT_TRUE(doc->state.is_owns_focus());
  EXPECT_EQ(v->window_updates, updates) << "a stale layout waits for the paint";
  EXPECT_FALSE(v->on_activate(false));
  EXPECT_FALSE(doc->state.is_owns_focus());
  v->layout_document();
  ASSERT_TRUE(doc->ldata->is_valid());
  EXPECT_FALSE(v->on_activate(true));
  EXPECT_TRUE(doc->state.is_owns_focus());
  EXPECT_EQ(v->window_updates, updates + 1) << "a valid layout updates the window at once";
  // Without a document the window is still refreshed.
  tool::handle<dravin_test::input_view> bare = new dravin_test::input_view;
  EXPECT_FALSE(bare->on_activate(true));
}

TEST_F(ViewHooks, TheViewsOwnHandlerLeavesEveryEvent) {
  event_handler& h = *v;
  element* a = el("a");
  // The first code of each group (any code gets the same answer).
  constexpr uint32_t FIRST = 1;
  event_mouse mouse(a, FIRST, pointi(), 1, 0, 4);
  event_key key(a, FIRST, 'A', 0);
  event_behavior behavior(a, a, FIRST, 0);
  event_focus focus(a, nullptr, FIRST, FOCUS_BY_PROGRAM, false);
  EXPECT_FALSE(h.on_mouse(*v, a, mouse));
  EXPECT_FALSE(h.on_key(*v, a, key));
  EXPECT_FALSE(h.on_behavior_event(*v, a, behavior));
  EXPECT_FALSE(h.on_focus(*v, a, focus));
}

}  // namespace

// State changes of elements with their effects: pairs, "current" among
// siblings, disabling and the subtree's notifications, the refresh only
// when a selector tests a changed state, the states kept on clearing, the
// engine interface's requests and the enabled target of events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

// A behavior that records the behavior events it is offered.
class recorder : public ctl {
 public:
  struct seen {
    element* e;
    uint32_t code;
    int reason;
  };
  explicit recorder(std::vector<seen>* log) : ctl(EVENT_GROUP_BEHAVIOR), log(log) {}
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override {
    log->push_back(seen{e, evt.event_code(), evt.reason});
    return false;
  }
  std::vector<seen>* log;
};

// A behavior that takes state requests of "checked" for its element.
class checker : public ctl {
 public:
  bool set_element_state(view& v, element* self, element* target, ui_state bits) override {
    ++asked;
    return true;
  }
  int asked = 0;
};

class States : public ::testing::Test {
 public:
  void SetUp() override {
    v = new dravin_test::test_view;
    doc = dravin_test::parse(
        "<div id=list><p id=a>1</p><p id=b>2</p><p id=c>3</p></div>"
        "<section id=box><div id=mid><span id=leaf>x</span></div></section>");
    doc->set_view(v);
    v->root_doc = doc;
  }
  void TearDown() override { doc->set_view(nullptr); }
  element* el(const char* id) {
    element* e = doc->find_by_id(tool::ustring(tool::string(id)));
    EXPECT_TRUE(e) << id;
    return e;
  }

  tool::handle<dravin_test::test_view> v;
  tool::handle<document> doc;
};

// A state already set changes nothing and asks for nothing.
TEST_F(States, SettingAStateTwiceRequestsNothing) {
  element* a = el("a");
  a->style_state_mask = STATE_HOVER | STATE_FOCUS;
  EXPECT_TRUE(a->set_state(v, STATE_HOVER));
  EXPECT_EQ(v->updates.size(), 1u);  // the first time restyles from the container
  v->clear_calls();
  EXPECT_TRUE(a->set_state(v, STATE_HOVER));
  EXPECT_TRUE(a->set_state(v, STATE_HOVER | STATE_FOCUS));  // any bit already set stops it
  EXPECT_FALSE(a->state.is_focus());
  EXPECT_TRUE(v->updates.empty());
  EXPECT_TRUE(v->repaints.empty());
}

// Restyling happens only when a selector on the element tests a changed
// state, its partner in a pair included.
TEST_F(States, RefreshOnlyWhenASelectorTestsTheState) {
  struct {
    ui_state tested, before, set;
    bool refreshed;
  } rows[] = {
      {0, 0, STATE_CHECKED, false},
      {STATE_HOVER, 0, STATE_CHECKED, false},
      {STATE_CHECKED, 0, STATE_CHECKED, true},
      {STATE_UNCHECKED, STATE_UNCHECKED, STATE_CHECKED, true},  // the partner changes too
      {STATE_COLLAPSED, STATE_COLLAPSED, STATE_EXPANDED, true},
  };
  for (const auto& r : rows) {
    element* a = el("a");
    a->state = r.before;
    a->style_state_mask = r.tested;
    v->clear_calls();
    EXPECT_TRUE(a->set_state(v, r.set));
    bool restyled = false;
    // Without layout classes the container is the topmost element.
    for (const auto& u : v->updates) restyled |= u.kind == UPDATE_RESTYLE && u.e == doc.ptr();
    EXPECT_EQ(restyled, r.refreshed) << std::hex << uint64_t(r.tested) << " " << uint64_t(r.set);
    EXPECT_EQ(!v->repaints.empty(), r.refreshed);
  }
}

TEST_F(States, Pairs) {
  element* a = el("a");
  a->state = STATE_UNCHECKED;
  a->set_state(v, STATE_CHECKED);
  EXPECT_EQ(uint64_t(a->state), uint64_t(STATE_CHECKED));
  a->clear_state(v, STATE_CHECKED);
  EXPECT_EQ(uint64_t(a->state), 0u);  // clearing "checked" leaves neither

  a->state = STATE_EXPANDED;
  v->clear_calls();
  a->set_state(v, STATE_COLLAPSED);  // expanding or collapsing lays the element out again
  EXPECT_EQ(uint64_t(a->state), uint64_t(STATE_COLLAPSED));
  ASSERT_EQ(v->updates.size(), 1u);
  EXPECT_EQ(v->updates[0].e, a);
  EXPECT_EQ(v->updates[0].kind, UPDATE_RELAYOUT);
  a->clear_state(v, STATE_COLLAPSED);
  EXPECT_EQ(uint64_t(a->state), uint64_t(STATE_EXPANDED));
  a->clear_state(v, STATE_EXPANDED | STATE_COLLAPSED);
  EXPECT_EQ(uint64_t(a->state), 0u);
  a->clear_state(v, STATE_COLLAPSED);  // not collapsed: does not expand
  EXPECT_EQ(uint64_t(a->state), 0u);
}

// "current" is one among the siblings, and each element that became
// current has one pending notification.
TEST_F(States, CurrentClearsSiblings) {
  element *a = el("a"), *b = el("b"), *c = el("c");
  a->state = STATE_CURRENT;
  b->set_state(v, STATE_CURRENT);
  c->set_state(v, STATE_CURRENT);
  b->set_state(v, STATE_CURRENT);
  EXPECT_FALSE(a->state.is_current());
  EXPECT_TRUE(b->state.is_current());
  EXPECT_FALSE(c->state.is_current());
  ASSERT_EQ(v->posted.size(), 2u);
  for (const auto& p : v->posted) {
    EXPECT_EQ(p->event_code(), 29u);
    EXPECT_EQ(p->get_source(), p->target.ptr());
  }
  EXPECT_EQ(v->posted[0]->target.ptr(), c);  // b's first notice gave way to its second
  EXPECT_EQ(v->posted[1]->target.ptr(), b);
}

// Disabling an ancestor of the focus moves the focus to the disabled
// element's parent; later every element of the subtree hears of it, each
// with reason 1, and enabling again with reason 0.
TEST_F(States, DisablingTellsTheSubtree) {
  std::vector<recorder::seen> log;
  element *box = el("box"), *mid = el("mid"), *leaf = el("leaf");
  for (element* e : {box, mid, leaf}) e->behaviors = new recorder(&log);
  v->focus = leaf;
  EXPECT_TRUE(mid->set_state(v, STATE_DISABLED));
  ASSERT_EQ(v->focus_moves.size(), 1u);
  EXPECT_EQ(v->focus_moves[0].e, box);
  EXPECT_TRUE(log.empty());  // the notices come from a posted task
  EXPECT_EQ(v->run_tasks(), 1);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].e, mid);
  EXPECT_EQ(log[1].e, leaf);
  for (const auto& s : log) {
    EXPECT_EQ(s.code, 18u);
    EXPECT_EQ(s.reason, 1);
  }
  ASSERT_EQ(v->popup_windows.size(), 1u);
  EXPECT_EQ(v->popup_windows[0].kind, 0);

  log.clear();
  EXPECT_TRUE(mid->clear_state(v, STATE_DISABLED));
  v->run_tasks();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].reason, 0);

  // Read-only notices go out at once.
  log.clear();
  box->set_state(v, STATE_READ_ONLY);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].e, leaf);
  EXPECT_EQ(log[2].code, 27u);
  EXPECT_EQ(log[2].reason, 1);

  // Focus outside the disabled element stays where it is.
  v->clear_calls();
  v->focus = el("a");
  leaf->set_state(v, STATE_DISABLED);
  EXPECT_TRUE(v->focus_moves.empty());
}

TEST_F(States, ClearingKeepsWhatMustSurvive) {
  doc->state = STATE_OWNS_FOCUS;
  v->window_active = true;
  EXPECT_TRUE(doc->clear_state(v, STATE_OWNS_FOCUS));
  EXPECT_TRUE(doc->state.is_owns_focus());  // the active window's root keeps it
  v->window_active = false;
  doc->clear_state(v, STATE_OWNS_FOCUS);
  EXPECT_FALSE(doc->state.is_owns_focus());

  element* a = el("a");
  a->state = STATE_OWNS_POPUP;
  v->anchored.insert(a);
  a->clear_state(v, STATE_OWNS_POPUP);
  EXPECT_TRUE(a->state.is_owns_popup());
  v->anchored.clear();
  a->clear_state(v, STATE_OWNS_POPUP);
  EXPECT_FALSE(a->state.is_owns_popup());

  // Clearing "popup" alone closes the popup, whose closing clears the bit.
  a->state = STATE_POPUP | STATE_HOVER;
  EXPECT_TRUE(a->clear_state(v, STATE_POPUP));
  ASSERT_EQ(v->popup_updates.size(), 1u);
  EXPECT_EQ(v->popup_updates[0].kind, 0);
  EXPECT_TRUE(a->state.is_popup());
  a->clear_state(v, STATE_POPUP | STATE_HOVER);
  EXPECT_EQ(uint64_t(a->state), 0u);
}

// Without a document the bits change but nothing else happens.
TEST_F(States, DetachedElement) {
  tool::handle<element> loose = new element(tag::T_DIV);
  loose->style_state_mask = STATE_CHECKED;
  EXPECT_FALSE(loose->set_state(v, STATE_CHECKED));
  EXPECT_TRUE(loose->state.is_checked());
  EXPECT_FALSE(loose->clear_state(v, STATE_CHECKED));
  EXPECT_FALSE(loose->state.is_checked());
  EXPECT_TRUE(v->updates.empty());
  EXPECT_FALSE(loose->request_set_state(STATE_HOVER, nullptr));
  EXPECT_TRUE(loose->state.is_hover());
}

// The engine interface's requests: focus goes through the view, and
// "checked" is offered to the behaviors up the tree first.
TEST_F(States, Requests) {
  element *mid = el("mid"), *leaf = el("leaf");
  EXPECT_FALSE(leaf->request_set_state(0, v));
  EXPECT_TRUE(leaf->request_set_state(STATE_FOCUS | STATE_HOVER, v));
  ASSERT_EQ(v->focus_requests.size(), 1u);
  EXPECT_EQ(v->focus_requests[0].e, leaf);
  EXPECT_TRUE(leaf->state.is_hover());
  EXPECT_FALSE(leaf->state.is_focus());  // focus is the view's to set

  checker* c = new checker;
  mid->behaviors = c;
  EXPECT_TRUE(leaf->request_set_state(STATE_CHECKED, v));
  EXPECT_EQ(c->asked, 1);
  EXPECT_FALSE(leaf->state.is_checked());               // the behavior took the change
  EXPECT_TRUE(leaf->request_set_state(STATE_BUSY, v));  // other states go straight on
  EXPECT_EQ(c->asked, 1);
  EXPECT_TRUE((leaf->state & STATE_BUSY) != 0);
  mid->behaviors = nullptr;
  EXPECT_TRUE(leaf->request_set_state(STATE_CHECKED, v));  // the default sets it
  EXPECT_TRUE(leaf->state.is_checked());
  EXPECT_TRUE(leaf->request_clear_state(STATE_CHECKED, v));
  EXPECT_FALSE(leaf->state.is_checked());
}

TEST_F(States, EnabledTarget) {
  element *box = el("box"), *mid = el("mid"), *leaf = el("leaf");
  struct {
    element* disabled[2];
    element* from;
    element* target;
  } rows[] = {
      {{nullptr, nullptr}, leaf, leaf}, {{mid, nullptr}, leaf, box},  // the nearest ancestor above the disabled one
      {{leaf, nullptr}, leaf, mid},     {{leaf, box}, leaf, doc},     // above the outermost disabled one
      {{doc, nullptr}, leaf, nullptr},                                // the top is disabled
  };
  for (const auto& r : rows) {
    for (element* e : {static_cast<element*>(doc), box, mid, leaf}) e->state.set_disabled(false);
    for (element* d : r.disabled)
      if (d) d->state.set_disabled(true);
    EXPECT_EQ(find_enabled_target(v, r.from), r.target);
  }
}

// A change of the focus states restyles the element, or its container
// and then the element when a selector tests them.
TEST_F(States, FocusGainedAndLost) {
  element* a = el("a");
  EXPECT_TRUE(a->focus_gained(v, true));
  EXPECT_TRUE(a->state.is_focus());
  EXPECT_TRUE((a->state & STATE_TAB_FOCUS) != 0);
  ASSERT_EQ(v->restyles.size(), 1u);
  EXPECT_EQ(v->restyles[0], a);
  a->state |= STATE_ACTIVE;
  a->style_state_mask = STATE_FOCUS;
  v->restyles.clear();
  EXPECT_TRUE(a->focus_lost(v));
  EXPECT_EQ(uint64_t(a->state) & (STATE_FOCUS | STATE_TAB_FOCUS | STATE_ACTIVE), 0u);
  ASSERT_EQ(v->restyles.size(), 1u);
  EXPECT_NE(v->restyles[0], a);  // the container first
  EXPECT_EQ(v->run_tasks(), 1);
  EXPECT_EQ(v->restyles.back(), a);
}

}  // namespace

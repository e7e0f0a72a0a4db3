// Focus: the order of its notifications, retargeting and delegation, the
// disabled window, the tab order with wrapping and the event owner, the
// initial focus, and mouse capture.
#include <gtest/gtest.h>

#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

class Focus : public InputFixture {
 public:
  void SetUp() override {
    show(
        "<div id=p><input id=a tabindex=0><input id=b tabindex=0><span id=c tabindex=-1></span>"
        "<label id=l for='#b'>label</label></div>");
  }
  bool focus(const char* id, uint32_t cause = FOCUS_BY_PROGRAM, bool forced = false) {
    return v->set_focus_element(id ? el(id) : nullptr, cause, forced);
  }
};

// Request, focus-out on the old side, the switch with its notices,
// focus-in on the new side, blur, got-focus and the input method.
TEST_F(Focus, OrderOfNotifications) {
  focus("a");
  log_on({"p", "a", "b"}, EVENT_GROUP_FOCUS);
  // b takes text: its focus-in handler asks for the input method.
  loggers.back()->answer = [](event& e) {
    if (e.event_code() == 1) static_cast<event_focus&>(e).wants_ime = true;
    return false;
  };
  log.clear();
  EXPECT_TRUE(focus("b", FOCUS_BY_CLICK));
  EXPECT_EQ(log, (std::vector<std::string>{"code:4+@p", "code:4+@b", "code:4@b", "code:4@p",  // the request, full route
                                           "focusout+@a", "focusout@a",                   // below the common parent p
                                           "leave@a",                                     // the window's notice
                                           "focusin+@b", "focusin@b", "enter@b",          //
                                           "blur+@p", "blur+@a", "blur@a", "blur@p",      //
                                           "focus+@p", "focus+@b", "focus@b", "focus@p",  //
                                           "ime:on"}));
  EXPECT_EQ(v->get_focus_element(), el("b"));
  EXPECT_TRUE(el("b")->state.is_focus());
  EXPECT_FALSE(el("a")->state.is_focus());
}

// Focusing the focus element again sends nothing unless forced.
TEST_F(Focus, SameElementAgain) {
  focus("a");
  log_on({"a"}, EVENT_GROUP_FOCUS);
  log.clear();
  EXPECT_TRUE(focus("a"));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(focus("a", FOCUS_BY_PROGRAM, true));
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(v->get_focus_element(), el("a"));
}

// A handler may retarget the request or refuse it.
TEST_F(Focus, RequestRetargetedOrRefused) {
  log_on({"p"}, EVENT_GROUP_FOCUS)->answer = [this](event& e) {
    if (e.event_code() != 4 || e.is_sinking()) return false;
    if (e.target.ptr() == el("a"))
      e.target = el("b");
    else
      e.prevent_default();
    return true;
  };
  EXPECT_TRUE(focus("a"));
  EXPECT_EQ(v->get_focus_element(), el("b"));
  EXPECT_EQ(v->focus_redirected.val(), 1);
  EXPECT_TRUE(focus("c"));
  EXPECT_EQ(v->get_focus_element(), el("b"));  // refused: nothing changes
}

// A label passes the focus to the control its "for" names.
TEST_F(Focus, LabelDelegates) {
  EXPECT_TRUE(focus("l", FOCUS_BY_CLICK));
  EXPECT_EQ(v->get_focus_element(), el("b"));
  EXPECT_EQ(v->focus_redirected.val(), 1);
}

// An element that cannot take the focus passes it to its nearest
// focusable ancestor; with none, the focus stays where it is.
TEST_F(Focus, ClimbsToFocusable) {
  focus("a");
  el("p")->set_state(STATE_FOCUSABLE);
  tool::handle<element> inner = el("l");
  EXPECT_TRUE(focus("l"));  // delegates to b
  el("l")->attributes.remove(ATTR_FOR);
  EXPECT_TRUE(focus("l"));
  EXPECT_EQ(v->get_focus_element(), el("p"));
}

// In a disabled window the request is only remembered.
TEST_F(Focus, DisabledWindowRemembers) {
  focus("a");
  v->input_disabled = 1;
  EXPECT_FALSE(focus("b"));
  EXPECT_EQ(v->get_focus_element(), el("a"));
  EXPECT_EQ(v->remembered_focus.ptr(), el("b"));
}

// Clearing the focus tells the old element and switches the input method
// off.
TEST_F(Focus, ClearWithInitialFocusOff) {
  focus("a");
  log_on({"a"}, EVENT_GROUP_FOCUS);
  log.clear();
  EXPECT_TRUE(v->set_initial_focus(false));
  EXPECT_EQ(v->get_focus_element(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"focusout+@a", "focusout@a", "leave@a", "blur+@a", "blur@a", "ime:off"}));
}

// "[autofocus]" first; in a dialog its first field that takes typing,
// else its default button; else the first tab stop.
TEST_F(InputFixture, InitialFocus) {
  struct row {
    const char* markup;
    bool dialog;
    const char* focused;
  } rows[] = {
      {"<input id=x tabindex=0><input id=y tabindex=0 autofocus>", false, "y"},
      {"<button id=d role=default-button tabindex=0></button><input id=x tabindex=0>", true, "x"},
      {"<input type=checkbox id=x tabindex=0><button id=d role=default-button tabindex=0></button>", true, "d"},
      {"<button id=b tabindex=0></button><button id=d role=default-button tabindex=0></button>", true, "d"},
      {"<button id=b tabindex=0></button><button id=c tabindex=0></button>", true, "b"},
      {"<input id=x tabindex=0><button id=d role=default-button tabindex=0></button>", false, "x"},
      {"<button id=d role=default-button tabindex=0></button><input id=x tabindex=0>", false, "d"},
  };
  for (const row& r : rows) {
    show(r.markup);
    if (r.dialog) v->set_window_type(WINDOW_DIALOG);
    EXPECT_TRUE(v->set_initial_focus(true));
    ASSERT_NE(v->get_focus_element(), nullptr) << r.markup;
    EXPECT_EQ(v->get_focus_element(), el(r.focused)) << r.markup;
    v->set_doc(nullptr);
  }
}

class TabOrder : public InputFixture {
 public:
  void SetUp() override {
    show(
        "<div id=r><input id=x tabindex=2><input id=y tabindex=1><input id=A tabindex=0>"
        "<input id=n tabindex=-1><div id=box><input id=B tabindex=0><input id=C tabindex=0></div></div>");
    log_on({""}, EVENT_GROUP_FOCUS)->answer = [this](event& e) {
      if (e.event_code() == 5 && !e.is_sinking()) causes.push_back(e.get_reason().val());
      return refuse_advance && e.event_code() == 5;
    };
  }
  std::string tab(uint32_t direction = 0) {
    v->move_focus(direction);
    element* f = v->get_focus_element();
    return f ? std::string(tool::to_utf8(f->get_id_attr()).c_str()) : std::string();
  }
  std::vector<int> causes;
  bool refuse_advance = false;
};

// Positive indexes first, lowest first, then document order; a negative
// index is skipped; past the end the order wraps with 0x8000 in the
// advance request.
TEST_F(TabOrder, ForwardAndBackward) {
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(tab());
  EXPECT_EQ(seen, (std::vector<std::string>{"y", "x", "A", "B", "C", "y"}));
  EXPECT_EQ(causes.back(), 0x8000);
  EXPECT_EQ(causes[0], 0);
  EXPECT_EQ(tab(1), "C");
  EXPECT_EQ(causes.back(), 1 | 0x8000);
  EXPECT_EQ(tab(1), "B");
  EXPECT_EQ(tab(3), "C");
  EXPECT_EQ(tab(8), "y");
  EXPECT_TRUE(el("n")->is_focusable(v));  // still focusable by click
}

// A view that takes the wrap-around keeps the focus; a handled advance
// request refuses the move.
TEST_F(TabOrder, WrapTakenAndAdvanceRefused) {
  v->set_focus_element(el("C"), FOCUS_BY_PROGRAM, false);
  v->take_wrap = true;
  EXPECT_TRUE(v->move_focus(0));
  EXPECT_EQ(v->get_focus_element(), el("C"));
  v->take_wrap = false;
  refuse_advance = true;
  EXPECT_FALSE(v->move_focus(1));
  EXPECT_EQ(v->get_focus_element(), el("C"));
}

// Disabled and undisplayed elements hide themselves and everything below
// them from Tab:
// a button inside a disabled container is never reached, a disabled
// focusable is no tab stop; an unparsable tabindex sorts as 0 (after the
// positive ones, in document order).
TEST_F(InputFixture, TabWalkSkipsDisabledSubtreesAndReadsBadIndexesAsZero) {
  const struct {
    const char* markup;
    std::vector<std::string> order;  // one lap of Tab from the start
  } rows[] = {
      {"<button id=a tabindex=0>a</button><div disabled><button id=in tabindex=0>in</button></div>"
       "<button id=b tabindex=0>b</button>",
       {"a", "b", "a"}},
      {"<input id=a tabindex=0><div disabled><div><input id=deep tabindex=0></div></div><input id=b tabindex=0>",
       {"a", "b", "a"}},
      {"<input id=a tabindex=0><input id=off disabled tabindex=0><input id=b tabindex=0>", {"a", "b", "a"}},
      {"<div id=x tabindex=x>x</div><input id=one tabindex=1><div id=y tabindex=0>y</div>", {"one", "x", "y", "one"}},
      {"<div disabled tabindex=1 id=d><input id=under tabindex=2></div><input id=a tabindex=0>", {"a", "a"}},
      // a subtree that is not displayed is passed over before it was ever styled
      {"<input id=a tabindex=0><div style='display: none'><input id=hidden tabindex=0></div><input id=b tabindex=0>",
       {"a", "b", "a"}},
  };
  for (const auto& r : rows) {
    show(r.markup);
    std::vector<std::string> seen;
    for (size_t i = 0; i < r.order.size(); ++i) {
      v->move_focus(0);
      element* f = v->get_focus_element();
      seen.push_back(f ? std::string(tool::to_utf8(f->get_id_attr()).c_str()) : std::string());
    }
    EXPECT_EQ(seen, r.order) << r.markup;
    v->set_doc(nullptr);
  }
}

// With an event owner, Tab never leaves it; making it the owner moves a
// focus from outside into it, and the document as owner means none.
TEST_F(TabOrder, EventOwnerConfines) {
  v->set_focus_element(el("x"), FOCUS_BY_PROGRAM, false);
  v->set_event_owner(el("box"));
  EXPECT_EQ(v->get_focus_element(), el("B"));
  EXPECT_EQ(tab(), "C");
  EXPECT_EQ(tab(), "B");
  v->set_event_owner(el("B"));  // the focus is inside: it stays
  EXPECT_EQ(v->get_focus_element(), el("B"));
  v->set_event_owner(doc);
  EXPECT_EQ(v->get_event_owner(), nullptr);
}

// Capture: a plain capture after a strict one is plain; only the holder
// releases it.
TEST_F(InputFixture, Capture) {
  show("<p id=a></p><p id=b></p>");
  v->set_strict_capture(el("a"));
  EXPECT_TRUE(v->strict_capture);
  v->set_capture(el("b"));
  EXPECT_FALSE(v->strict_capture);
  v->release_capture(el("a"));
  EXPECT_EQ(v->get_capture(), el("b"));
  v->release_capture(el("b"));
  EXPECT_EQ(v->get_capture(), nullptr);
}

}  // namespace

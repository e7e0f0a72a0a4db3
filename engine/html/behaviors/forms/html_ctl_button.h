// The push-button family and its two simple relatives: "button", "check"
// and "toggle", "radio" and "switch" (all over html::behavior::abutton),
// "clickable" and "label".
//
// abutton owns the press and click: the main mouse button, Space, Enter
// and the keypad's Enter put the control down ("press", behavior event 1,
// sent as a posted event) and a release over it clicks it ("click", 0).
// The pressed state (0x4000000) is written straight into the element's
// state set; the hover and active states change through set_state and
// clear_state, so that styles follow. Leaving the control with the button
// held (mouse-leave) or losing the focus clears the pressed state and with
// it the click. The members differ only in what a click (a switch: a
// press) does to their state and value:
//
//   "button"  posts "click"; an empty INPUT shows its "value" as a caption.
//   "check"   cycles checked / unchecked (with a "mixed" attribute:
//             unchecked, mixed, checked) and posts "input" (2) before the
//             "click"; its value is the typed "value" attribute or a
//             boolean, null while mixed.
//   "toggle"  a check box whose value is that of its first two "option"
//             elements (unchecked, checked); as wide as its widest child.
//   "radio"   checks itself and unchecks the rest of its group: a named
//             radio the radios of its name in the nearest FORM, FIELDSET,
//             popup, BODY or document; an unnamed one the radios of its
//             tag under its parent.
//   "switch"  a radio that checks itself on the press already.
//
// All events go through view::post_event (queued, an equal pending event
// not replaced); the view sends a code-2 event first as a synchronous
// "change" (23), and a handler that marks that copy DEFAULT_PREVENTED
// drops the "input". Setting a value never posts.
//
// "clickable" reports presses and clicks without taking the focus and
// without keys; its mouse-down "press" is sent synchronously and keeps the
// focus where it was. "label" hands hover, press and click to its target:
// the element its "for" names (by id or name, nearest first), else its
// first child that is a control.
//
// None keeps references to other elements: groups, targets and options are
// looked up from the tree on every use. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"

namespace html {
class event;
class event_key;
}  // namespace html

namespace html::behavior {

// The reason a press or click carries.
enum button_reason : int {
  BY_MOUSE = 0,
  BY_KEY = 1,         // the keyboard, a label, the native click method
  BY_ACTIVATION = 2,  // the activation request of a clickable
};

// Whether the event's target lies inside an element with the popup state
// below the control (its owner-or-parent chain, the control excluded):
// mouse input from a popup the control hosts is no press of the control.
bool target_in_popup(view& v, element* e, const event& evt);

class abutton : public ctl {
 public:
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  // The native click method (0) clicks the control; other ids are declined.
  bool on_method_call(view& v, element* e, method_params& params) override;
  bool is_focusable(const element* e) const override { return true; }
  bool set_value(view& v, element* e, const tool::value& val) override { return false; }
  // Whether the control is held down.
  bool get_value(view& v, element* e, tool::value& out) override;
  element* get_content_root(element* e) override { return e; }

  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // Whether Enter and the keypad's Enter press the control.
  virtual bool handles_enter(view& v, element* e) { return false; }
  // The control went down (pressed) or came up: posts "press" on the way
  // down. True.
  virtual bool on_press(view& v, element* e, element* source, bool pressed, bool by_mouse);
  // The control was clicked: posts "click". True.
  virtual bool on_click(view& v, element* e, element* source, bool by_mouse);
  // Right and Left on an INPUT or BUTTON element: the focus goes to the
  // next (previous) focusable, displayed and enabled element under the
  // parent, wrapping around; false when there is no other one, and for
  // elements of other tags.
  bool focus_neighbour(view& v, element* e, bool forward);

  // The key whose key-down pressed the control; 0 when none did. Only a
  // completed key release clears it.
  int pressed_key = 0;

 protected:
  // Posts a behavior event of the family from the control.
  static void post(view& v, element* e, element* source, uint32_t code, int reason);
};

class button : public abutton {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_BUTTON; }
  // An INPUT without children shows a non-empty "value" as a TEXT child.
  bool attach(view& v, element* e) override;
  bool handles_enter(view& v, element* e) override { return true; }
};

class checkbox : public abutton {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_CHECK; }
  // The initial state from "checked" (see the .cpp's table), unless the
  // element has a state already.
  bool attach(view& v, element* e) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  // A string becomes the "value" attribute; a null or undefined value makes
  // a tri-state box mixed; anything else checks by its boolean reading.
  bool set_value(view& v, element* e, const tool::value& val) override;
  // Tri-state: whether it is mixed (so ":empty" matches a mixed box).
  bool is_empty(element* e, bool& empty) override;
  bool handles_enter(view& v, element* e) override { return true; }
  bool on_click(view& v, element* e, element* source, bool by_mouse) override;
  // The element has a "mixed" attribute.
  virtual bool is_tristate(const element* e) const;

 protected:
  // The state the "checked" attribute gives, in the box's mode.
  void init_state(view& v, element* e);
  // The check box's own value rules.
  bool get_box_value(element* e, tool::value& out) const;
  bool set_box_value(view& v, element* e, const tool::value& val);
};

class toggle : public checkbox {
 public:
  tool::string get_behavior_name() const override;
  // A toggle without a state takes its "value" attribute as its value.
  bool attach(view& v, element* e) override;
  // With two options: option 1's value while checked, option 0's otherwise.
  bool get_value(view& v, element* e, tool::value& out) override;
  // A value equal to an option's selects that option's state; anything
  // else as a check box.
  bool set_value(view& v, element* e, const tool::value& val) override;
  // The widest child (pseudo-elements included) with its margins, borders
  // and paddings; 150 when that is 0.
  bool get_intrinsic_width(view& v, element* e, int& out) override;

  // The elements matching "option" under the toggle, in document order.
  static void options(view& v, element* e, tool::array<tool::handle<element>>& out);
};

class radio : public abutton {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_RADIO; }
  // The initial state from "checked" read as a boolean, unless the element
  // has a state already. Other radios are never unchecked by it.
  bool attach(view& v, element* e) override;
  // Checked: the typed "value" attribute, else true; unchecked: undefined.
  bool get_value(view& v, element* e, tool::value& out) override;
  // A boolean checks (and unchecks the group) or unchecks; any other value
  // becomes the "value" attribute. Silent.
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool is_empty(element* e, bool& empty) override {
    empty = false;
    return true;
  }
  bool handles_enter(view& v, element* e) override { return true; }
  bool on_click(view& v, element* e, element* source, bool by_mouse) override;
  // The arrows move within the group and check the radio they reach (Down
  // and Right the next, Up and Left the previous, round from the last to
  // the first), as the group is one stop of Tab; the rest as a button's.
  bool on_key(view& v, element* e, event_key& evt) override;
  // The radios of the element's group that a user can reach (displayed,
  // enabled), in document order, the element among them.
  static tool::array<tool::handle<element>> group_of(view& v, element* e);

  // On: unchecks the rest of the group, then checks the element. Off:
  // unchecks the element alone.
  void set_checked(view& v, element* e, bool on);
  // The element whose subtree holds a named group.
  static element* group_scope(element* e);
  void uncheck_named_group(view& v, element* e, tool::slice<char16_t> name);
  void uncheck_unnamed_group(view& v, element* e);

 protected:
  // Checks an unchecked control and posts its "input".
  void check_and_notify(view& v, element* e, element* source, bool by_mouse);
  // Unchecks, with set_state, each checked element under the root (not e)
  // that carries a behavior of this one's name and passes the test.
  template <class Test> void uncheck_others(view& v, element* root, element* e, Test&& test);
};

class Switch : public radio {
 public:
  tool::string get_behavior_name() const override;
  // Checks the control on the way down, after the "press".
  bool on_press(view& v, element* e, element* source, bool pressed, bool by_mouse) override;
  // Posts the "click" only.
  bool on_click(view& v, element* e, element* source, bool by_mouse) override;
};

class clickable : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_CLICKABLE; }
  bool is_focusable(const element* e) const override { return false; }
  element* get_content_root(element* e) override { return e; }
  // The native click method posts "click" with reason BY_MOUSE.
  bool on_method_call(view& v, element* e, method_params& params) override;
  // The activation request posts "click" with reason BY_ACTIVATION.
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
};

class label : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_LABEL; }
  bool is_focusable(const element* e) const override { return false; }
  element* get_content_root(element* e) override { return e; }
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // The control the label stands for, or null: by "for" (id or name, the
  // nearest match first), else the first element child whose control type
  // is that of a control other than a label.
  static element* get_target(view& v, element* e);
};

// Registers "clickable", "button", "check", "radio", "switch", "label" and
// "toggle", in that order.
void init_button_behaviors();

}  // namespace html::behavior

// html::behavior::hyperlink_ctl: the "hyperlink" behavior. The element
// takes the focus, looks pressed while the main mouse button or an
// activation key (Space, Enter, the keypad's Enter) is held on it, and a
// release over it posts "click" (behavior event 128) naming the link as
// target and source. The link loads nothing itself: the document's
// default handling of that click reads "href" and "target" and navigates.
//
// States: "active" changes through set_state / clear_state, so that styles
// follow; "pressed" and "hover" are written straight into the state set.
// The mouse press sets no "pressed" itself: the element's default mouse
// handling marks a main-button press pressed after the behaviors, and the
// release reads and clears it.
//
// Only events that bubble and that nobody handled are acted on (codes are
// compared whole). The element's value is its "href" resolved against the
// document's URL (empty stays empty, "#..." unchanged). UI thread only; no
// reference to other elements is kept.
#pragma once

#include "engine/html/dom/html_behavior.h"

namespace html::behavior {

// The reason its "click" carries.
enum hyperlink_reason : int {
  LINK_BY_MOUSE = 0,  // a mouse release, or the native click method
  LINK_BY_KEY = 1,
  LINK_BY_REQUEST = 2,  // the activation request (script click(), access keys)
};

class hyperlink_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_HYPERLINK; }
  bool is_atomic(element* e) override { return false; }
  bool is_focusable(const element* e) const override;
  element* get_content_root(element* e) override { return e; }
  // The resolved "href" as a string; always true.
  bool get_value(view& v, element* e, tool::value& out) override;
  // A defined value's text becomes "href"; undefined removes it. True.
  bool set_value(view& v, element* e, const tool::value& val) override;
  // The native click method (0) clicks with reason 0; other ids declined.
  bool on_method_call(view& v, element* e, method_params& params) override;

  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  // The link went down (true) or came up: the pending updates are made and
  // the window repainted at once, so the pressed look shows before any
  // navigation starts.
  virtual void on_pressed(view& v, element* e, bool pressed);
  // Posts "click" (128) with the link as target, the source as element
  // field and the reason, without replacing pending events.
  virtual void send_click(view& v, element* e, element* source, int reason);

  // The key whose key-down started the keyboard activation; 0 when none.
  uint32_t pressed_key = 0;
};

// Registers "hyperlink".
void init_hyperlink_behavior();

}  // namespace html::behavior

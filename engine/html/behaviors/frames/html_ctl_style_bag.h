// html::behavior::style_bag_ctl: the "style-bag" behavior, which makes the
// text of its element a style sheet of the element's document, kept in the
// document's bag under the element's sheet id so that it can be withdrawn
// and added again: on attach and detach, by the methods "activate" and
// "deactivate", when the element's text is set, and when the element is
// disabled or enabled (its own "disabledstatechange", not an ancestor's).
//
// The text is the element's single text child; any other content reads as
// an empty sheet. The id stays with the element once given, so attaching
// again adds no second copy; "activate" withdraws before it adds. The
// behavior keeps no state of its own. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"

namespace html::behavior {

class style_bag_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_NO_TYPE; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  bool set_text(view& v, element* e, tool::slice<char16_t> text) override;
  bool get_text(view& v, element* e, tool::ustring& out) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
};

}  // namespace html::behavior

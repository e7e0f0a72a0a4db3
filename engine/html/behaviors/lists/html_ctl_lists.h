// The behaviors that open and close parts of a document, keeping the state
// in the element state flags style sheets select on (:expanded,
// :collapsed, :current) and reporting it with "expand" (145) and
// "collapse" (144), posted on the item or details element (an equal
// pending event gives way):
//   - "expandable-list" (expandable_ctl): the element's children are items
//     with captions; activating an item (a press or double click on its
//     caption, the up and down arrows) expands it and makes it current,
//     collapsing the one expanded before; activating the open item keeps
//     it open.
//   - "collapsible-list" (collapsible_ctl): the same, but activating the
//     open item collapses it (it stays current).
//   - "details" (details_ctl): toggles when its summary is clicked, and
//     follows its "open" attribute when that is set or removed.
// A caption is a CAPTION element, role "caption" or a "caption" class word,
// whose parent is a direct child of the list. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"

namespace html::behavior {

class expandable_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_EXPANDABLE; }
  // The first child with "default" starts expanded, every other collapsed.
  bool attach(view& v, element* e) override;
  bool on_method_call(view&, element*, method_params&) override { return false; }
  bool is_focusable(const element*) const override { return true; }
  element* get_content_root(element* e) override { return e; }
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // The item (a child of the list) whose caption holds the target; null
  // when none does.
  static element* find_item(element* list, element* target);
  virtual void activate_item(view& v, element* list, element* item);
};

class collapsible_ctl : public expandable_ctl {
 public:
  tool::string get_behavior_name() const override;
  void activate_item(view& v, element* list, element* item) override;
};

class details_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_EXPANDABLE; }
  bool attach(view& v, element* e) override;
  void on_attribute_change(view& v, element* e, gool::symbol name) override;
  bool is_focusable(const element*) const override { return true; }
  element* get_content_root(element* e) override { return e; }
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  static bool is_summary(view& v, element* details, element* target);
  void toggle(view& v, element* e);
};

// Registers "expandable-list", "collapsible-list" and "details", in that
// order.
void init_list_behaviors();

}  // namespace html::behavior

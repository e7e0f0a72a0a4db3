// The drop-down selects: "dropdown-select" (dd_select_ctl) and
// "dropdown-multi-select" (dd_multi_select_ctl). A closed box shows the
// chosen option in a caption beside a drop button; the options live in a
// popup list that carries a list behavior of its own (html_ctl_select.h),
// which navigates and checks them and reports its changes to the drop-down
// by behavior events. The drop-down marks no option itself except the
// "current" state of the option it shows (single form only).
//
// Parts: the first "caption" below the element, the first
// "[role='dropdown']" (the button) and the list (the element named by the
// "popup" attribute, unless that is the element itself or one of its
// ancestors, else the first "popup.list,[type='select']" below it). With
// all three supplied nothing is built; otherwise a POPUP of class "list"
// takes over the element's whole content (unless a list was found), and a
// new CAPTION and a BUTTON of role "dropdown" are appended, each of the
// built parts marked "synthetic". The multiple form adds a VAR counter
// ("+2" for three checked options) as the third child.
//
// The popup opens on the posted open request (184) that a press on the
// button or caption (or an activation) posts; a request within 402 ms of
// the last dismissal is ignored, so the press that closed the popup does
// not reopen it. While open the keys go to the list; Enter keeps the
// choice, Escape restores the option shown at opening (while it is still
// in the list) and raises no input event. The input event (6) is posted
// when the popup's dismissal finds another option chosen, or at once when
// the closed drop-down's selection moves by keys; the current-state
// change (29) follows every selection report of the list.
//
// Script interface "select": showPopup(focus), hidePopup(), options.
// UI thread only; the parts are held by the control (the list weakly, so
// a list taken out of the document reads as null).
#pragma once

#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_handle.h"

namespace html::behavior {

// Registers "dropdown-select" and "dropdown-multi-select" (the select
// initialiser runs it last).
void init_dropdown_behaviors();

// A popup dismissed this recently (ms) is not opened again by a request.
inline constexpr uint32_t REOPEN_GUARD_MS = 402;

class dd_select_ctl : public ctl {
 public:
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_DROPDOWN_SELECT; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  // The open list takes the focus in the element's place.
  bool get_focus_delegate(element* e, tool::handle<element>& out) override;
  // Expanded while the element owns its popup, else collapsed.
  bool get_state(view& v, element* e, ui_state& bits) override;
  bool stops_ancestor_search(view& v, element* e) override { return true; }
  // The caption's text.
  bool get_value_text(view& v, element* e, tool::ustring& out) override;
  // "showPopup" with no argument or a boolean.
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  // The widest option with the button and the caption's inset beside it.
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  bool is_focusable(const element* e) const override { return !is_editable(e); }
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  element* get_items_container(element* e) override { return _popup_list.ptr(); }
  // Editable when the caption carries an "edit" behavior.
  bool is_editable(const element* e) const override;
  bool is_empty(element* e, bool& empty) override;
  element* get_content_root(element* e) override;
  element* get_mutation_target(element* e) override;

  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // --- what the multiple form changes ------------------------------------------------------
  virtual bool is_multiple() const { return false; }
  bool has_novalue_text() const { return _has_novalue_text; }
  virtual void create_extra_parts(view& v, element* e) {}
  // The button or the caption, or inside either.
  virtual bool is_toggle_target(view& v, element* e, element* target);
  // Shows the option the list holds current (checked only, when asked) in
  // the caption; true when the shown option changed.
  virtual bool update_caption(view& v, element* e);

  // --- the popup ----------------------------------------------------------------------------
  // Opens the popup (closes it when open).
  void show_popup(view& v, element* e, bool focus_list);
  // Closes it; the focus goes back to the element (the caption of an
  // editable one) when asked.
  void hide_popup(view& v, element* e, bool refocus);
  bool is_popup_shown(view& v, element* e) const;
  void post_input_event(view& v, element* e, element* source, int reason);
  // The first checked option below the list, else (unless checked-only)
  // the first current one, else the first option.
  element* find_current_option(view& v, element* list, bool checked_only);
  bool checked_only() const { return is_multiple() || _has_novalue_text || is_editable(_owner); }

  element* _owner = nullptr;
  tool::handle<element> _caption;
  tool::handle<element> _button;
  tool::weak_handle<element> _popup_list;
  tool::handle<element> _current_option;
  tool::handle<element> _option_at_open;
  tool::handle<element> _chosen_option;
  bool _has_novalue_text = false;
  // When the popup last closed; the reopen guard holds only after a
  // dismissal (the tick clock may start near 0, as a process's does).
  bool _dismissed = false;
  uint32_t _dismissed_at = 0;
  option_value_parser _value_parser = nullptr;
  bool _attaching = false;

 protected:
  // The parts the markup supplies, and those built when any is missing.
  void find_or_build_parts(view& v, element* e);
  // The list's own current item becomes the option (a select list's).
  void make_list_current(view& v, element* option);
  // The widest option with the list's frame and the button beside it.
  int base_intrinsic_width(view& v, element* e);
  // The widest option's text with its padding and border, from the
  // options' fonts (the closed list has no layout to ask).
  int widest_option_width(view& v, element* list);
};

class dd_multi_select_ctl : public dd_select_ctl {
 public:
  tool::string get_behavior_name() const override;
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  // The list's value (every checked option's).
  bool get_value(view& v, element* e, tool::value& out) override;
  bool is_editable(const element* e) const override { return false; }
  bool is_multiple() const override { return true; }
  // The counter, at child index 2.
  void create_extra_parts(view& v, element* e) override;
  bool is_toggle_target(view& v, element* e, element* target) override;
  // The caption, then "+N" for N more checked options (a space for none).
  bool update_caption(view& v, element* e) override;

  tool::handle<element> _counter;
};

// OPTION, or role "option".
bool is_option_element(element* e);

}  // namespace html::behavior

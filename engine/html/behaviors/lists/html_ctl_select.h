// The list behaviors "select" (one selected option), "select-multiple"
// (Ctrl and Shift selection) and "select-checkmarks" (options checked one
// by one), and the option model every list and tree behavior shares
// (html_ctl_tree.h builds the trees on it).
//
// The model keeps almost nothing of its own: the options are ordinary
// descendants of the list element, in document order, and their selection
// lives in their state bits, so style sheets show it through ":current"
// and ":checked". The behavior remembers only the current option (what
// the keyboard moves) and the checked one (single selection: the option
// whose value is the list's value; multiple selection: the option last
// chosen), both weakly, so an option that is deleted reads as null. The
// model writes the option states directly, not through the element's
// state-change handling, and reports through its own notifications: the
// posted "current-state-change" (29), the posted "input" (6; 14 in a
// drop-down's popup list) after a sent list change (12), and the sent
// check change (12) and state change (5). While `_suppress_events` is up
// (setting the value, answering its own events) none of them but 29 is
// sent, and nested changes stay silent.
//
// Option values: the "value" attribute converted by the list's "as" type,
// else the "key" attribute, else the option's trimmed text; values match
// loosely (the string "3" matches the integer 3).
//
// Also here: the role names the list and menu behaviors compare with.
// UI thread only.
#pragma once

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class event_key;
class event_mouse;

extern const tool::ustring option_tag_name;     // "option"
extern const tool::ustring menu_item_tag_name;  // "menu-item"

}  // namespace html

namespace html::behavior {

// How a list selects (select_ctl::selection_mode).
enum selection_mode_code : int { SELECTION_SINGLE = 0, SELECTION_MULTIPLE = 1, SELECTION_CHECKMARKS = 2 };

// The moves of select_ctl::move_current.
enum option_move : int {
  OPTION_MOVE_INITIAL = 0,
  OPTION_MOVE_NEXT = 1,
  OPTION_MOVE_PREV = -1,
  OPTION_MOVE_PAGE_DOWN = 2,
  OPTION_MOVE_PAGE_UP = -2,
  OPTION_MOVE_LAST = 3,
  OPTION_MOVE_FIRST = -3,
  OPTION_MOVE_NEXT_COLUMN = 10,
  OPTION_MOVE_PREV_COLUMN = -10,
  OPTION_MOVE_NEXT_ROW = 11,
  OPTION_MOVE_PREV_ROW = -11,
};

// Why the selection changed, as the notifications carry it.
enum option_change_reason : int {
  OPTION_BY_MOUSE = 0,
  OPTION_BY_KEY = 1,
  OPTION_BY_ACTIVATION = 2,
  OPTION_BY_ICON_PRESS = 3,
};

// Converts the text of an option's "value" attribute.
using option_value_parser = tool::value (*)(tool::slice<char16_t> text);
// The conversion an "as" text names: "string", "integer", "float",
// "numeric" or "auto"; any other text, and none, is "string".
option_value_parser value_parser_of(tool::slice<char16_t> as);
// "auto": empty text is undefined; "true", "false", "null"; an integer,
// a number, a length with its unit; else the text.
tool::value auto_option_value(tool::slice<char16_t> text);

class select_ctl : public ctl {
 public:
  // Which descendants are options for navigation.
  using option_predicate = bool (*)(view& v, element* e);

  select_ctl();
  ~select_ctl() override = default;

  // --- the behavior -----------------------------------------------------------------------
  // The script passport "select": "options" (the list element),
  // "currentOption" (read and write) and "optionByValue" (value). The
  // name atoms belong to the asking thread's runtime, so they are stored
  // again at each request.
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_SELECT; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool get_current_item(view& v, element* e, tool::handle<element>& out) override;
  bool get_value_text(view& v, element* e, tool::ustring& out) override;
  // The max-content width with room for a vertical scroll bar.
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  // "size" rows (8 by default) of the first option's margin box, or of
  // the font size without options; a popup list is bounded by its
  // drop-down and the screen. "size" 0 leaves the height to the style.
  bool get_intrinsic_height(view& v, element* e, int& out) override;
  bool is_focusable(const element* e) const override { return true; }
  // Single selection: the checked option's value, set by matching one
  // option. Otherwise the values of the checked leaf options (undefined
  // for none), set by checking the leaf option of each value.
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  element* get_items_container(element* e) override { return e; }
  element* get_content_root(element* e) override;

  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // --- the model's operations, which the lists and trees override --------------------------
  virtual int selection_mode(view& v) const { return SELECTION_SINGLE; }
  // An enabled option strictly inside the list element.
  virtual bool is_own_option(view& v, element* e);
  virtual bool on_option_mouse(view& v, element* list, event_mouse& evt, element* option);
  // Makes the option current, and selected when asked (null clears the
  // old marks).
  virtual bool set_current(view& v, element* list, element* option, uint32_t key_state, bool select);
  virtual bool move_current(view& v, element* list, int move, uint32_t key_state, int reason);
  virtual uint64_t selection_state_bits() const;
  // Clears the selection bits (and the anchor when asked) of every option
  // the predicate accepts; true when any changed. Forgets both records.
  virtual bool clear_selection(view& v, element* list, bool clear_anchor);
  virtual void notify_change(view& v, element* list, element* option, int reason);
  virtual bool send_option_event(view& v, element* list, element* option, int reason);
  virtual void notify_checked(view& v, element* list, element* option, bool checked);
  virtual void notify_state_change(view& v, element* list, element* option, int reason);
  // Adds `set` to the option's state when it lacks any of it, then takes
  // `clear` away when it has any of it; keeps the current record and
  // reports checked changes.
  virtual void update_option_state(view& v, element* list, element* option, uint64_t set, uint64_t clear);
  void clear_option_state(view& v, element* list, element* option, uint64_t clear) {
    update_option_state(v, list, option, 0, clear);
  }
  virtual element* get_current_option() const { return _checked_option.ptr(); }
  // The script setter of "currentOption": the option alone ends up
  // selected (current only in a check-mark list), silently.
  virtual bool set_current_option(element* option);

  // --- helpers shared with the trees and the drop-downs ------------------------------------
  bool is_option(view& v, element* e) const { return e && _is_option(v, e); }
  // OPTION or role "option", displayed, enabled as is_enabled_option says.
  static bool is_list_option(view& v, element* e);
  // OPTION or role "option", not disabled by its own "disabled" or by
  // that of an element between it and its list (a group); a disabled list
  // alone leaves its options (display is not asked).
  static bool is_enabled_option(element* e);
  static bool is_option_like(element* e);
  // An OPTION whose computed state has the node bit.
  static bool is_node_option(element* e);
  // A POPUP of type "select", or a list whose parent is a drop-down.
  static bool is_dropdown_list(view& v, element* e);
  static tool::value option_value(view& v, option_value_parser parser, element* option);
  element* option_by_value(const tool::value& val);
  element* first_option(view& v, element* list);
  // The nearest option at or above the target, below the list element.
  element* option_at(view& v, element* list, element* target);
  // A node's caption (its first child element); the element itself for
  // anything without OPTION children.
  static element* option_caption(element* e);
  static element* first_content_child(element* e);
  // Type-ahead over the leaf options that the predicate accepts, as a
  // desktop list has it: the characters typed without a pause of
  // TYPE_AHEAD_PAUSE_MS between them make a prefix, and the first option
  // from the current one on (round to the start) whose text begins with it
  // becomes current; a prefix of one letter typed again and again cycles
  // through the options that letter begins. No option begins so: nothing
  // changes, and the key is not taken.
  bool type_ahead(view& v, element* list, char16_t c);
  static constexpr uint32_t TYPE_AHEAD_PAUSE_MS = 1000;
  bool is_option_in_view(view& v, element* list, element* option);
  // The elements below the root in document order, the root excluded:
  // the one after (before) `e`, the first (the deepest last) for null.
  static element* walk_next(element* root, element* e);
  static element* walk_prev(element* root, element* e);
  // After an option's state bits were written directly: the option (its
  // parent when its style depends on its siblings) and its children drop
  // their resolved styles, and it is repainted.
  static void restyle_option(view& v, element* e);
  // Whether the element lies below the list element (never the list).
  static bool is_strictly_inside(element* e, element* list);

  element* _element = nullptr;
  // Makes the option current in the record, with the places it stands
  // between: the option-like siblings after and before it, and the node
  // that holds it. When a script removes the current option, the first of
  // those still in the list becomes current.
  void keep_current(element* option);
  tool::weak_handle<element> _current_option;
  tool::weak_handle<element> _current_next, _current_prev, _current_up;
  tool::weak_handle<element> _checked_option;
  bool _suppress_events = false;
  option_value_parser _value_parser;
  option_predicate _is_option;
  // The prefix typed so far (case-folded) and the view time of its last
  // character.
  tool::ustring _typed;
  uint32_t _typed_at = 0;

 protected:
  // The forms the multiple-selection lists share: attach taking "selected"
  // (every such option current and checked, or checked with only the
  // first current), set value checking the leaf options of the given
  // values, and the checked leaf options' values (undefined for none).
  void attach_multiple(view& v, element* e, bool all_current);
  void set_value_multiple(view& v, element* e, const tool::value& val);
  tool::value checked_values(view& v, element* e);
  // The check-mark list's press on an option: current without checking;
  // a press on the option's own icon toggles its mark.
  bool checkmark_option_mouse(view& v, element* list, event_mouse& evt, element* option);
  // The check-mark list's keys: Space toggles the current option, Ctrl+A
  // checks all (or clears all when the first option is checked).
  bool checkmark_key(view& v, element* list, event_key& evt);
  // The list keys, shared by every list.
  bool list_key(view& v, element* list, event_key& evt);
  // Marks an option directly, as attach does (no events) and keeps its
  // state from being derived from its attributes again.
  void mark_initial(view& v, element* option, uint64_t bits);
};

class select_multiple_ctl : public select_ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_SELECT_MULTIPLE; }
  bool attach(view& v, element* e) override;
  int selection_mode(view& v) const override { return SELECTION_MULTIPLE; }
  bool on_option_mouse(view& v, element* list, event_mouse& evt, element* option) override;
  // Ctrl alone toggles the option into the selection; Shift selects the
  // range from the anchor (adding to the selection with Ctrl); otherwise
  // the option alone is selected and becomes the anchor.
  bool set_current(view& v, element* list, element* option, uint32_t key_state, bool select) override;
  element* get_current_option() const override { return _current_option.ptr(); }
  bool set_current_option(element* option) override;
  // Checks every option from the earlier of the two to the later.
  void select_range(view& v, element* list, element* anchor, element* option);
};

class select_checkmarks_ctl : public select_ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_SELECT_MULTIPLE; }
  bool attach(view& v, element* e) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  int selection_mode(view& v) const override { return SELECTION_CHECKMARKS; }
  bool on_option_mouse(view& v, element* list, event_mouse& evt, element* option) override;
  // Moving the current option never checks.
  bool set_current(view& v, element* list, element* option, uint32_t key_state, bool select) override {
    return select_ctl::set_current(v, list, option, key_state, false);
  }
  // The current option: no check-mark operation records a checked one.
  element* get_current_option() const override { return _current_option.ptr(); }
};

// The factory of one list or tree class under its registered name, and
// the name a behavior of it answers (the fallback before registration).
template <class F> class list_factory : public ctl_factory {
 public:
  explicit list_factory(const char* name) : ctl_factory(name) {}
  ctl* create(element*) override { return new F; }
};
inline tool::string factory_name(ctl_factory* f, const char* fallback) {
  return f ? f->name() : tool::string(fallback);
}

// Registers "select", "select-multiple", "select-checkmarks", "tree",
// "tree-view" and "tree-checkmarks", in that order, then the drop-downs
// (html_ctl_dropdown.h).
void init_select_behaviors();

}  // namespace html::behavior

// The bridge's Action, Value, Selection and Table: what a client operates.
//
// Every operation takes the path the keyboard takes: a press, click or
// toggle is the behaviors' click method (what Space and Enter do); an
// option is chosen as the arrow keys choose it (the list's current option,
// selected); a tree node expands as Right and Left expand it; a drop-down
// opens and closes as Alt+Down and Enter do; a slider's or a number's
// value is stored and announced as the keys store and announce it.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_ctl_date.h"
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/forms/html_ctl_numeric.h"
#include "engine/html/behaviors/forms/html_ctl_progress.h"
#include "engine/html/behaviors/forms/html_ctl_slider.h"
#include "engine/html/behaviors/lists/html_ctl_dropdown.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/behaviors/lists/html_ctl_tree.h"
#include "engine/html/behaviors/lists/html_ctl_vlist.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/events/html_key_codes.h"
#include "engine/html/view/html_view.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_atspi_bridge.h"
#include "engine/win/win_window.h"

namespace mswin::atspi {

using platform::dbus::message_ref;
using platform::dbus::reader;
using platform::dbus::writer;

namespace {

// Walks the element's chain of behaviors and returns the first one that dynamic_cast accepts as a
// T, so a derived behavior also answers for its base class. A null element yields null, which lets
// callers pass a parent_element() result without a test of their own.
template <class T> T* behavior_of(html::element* e) {
  for (html::ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr())
    if (T* t = dynamic_cast<T*>(b)) return t;
  return nullptr;
}

// Clears the reply and returns true, so `return bad(reply)` means "this member was ours, but its
// arguments could not be read". The form `return bad(reply), false` clears a reply that was
// already begun and reports the member as unknown instead.
bool bad(message_ref& reply) {
  reply = message_ref();
  return true;
}

// --- actions ---------------------------------------------------------------------------------------

enum class act { none, click, press, toggle, expand, collapse, open, close };

// These words go out in GetActions and GetName. act::none gives an empty string, which is what a
// client gets for an action index out of range.
const char* act_name(act a) {
  switch (a) {
    case act::click: return "click";
    case act::press: return "press";
    case act::toggle: return "toggle";
    case act::expand: return "expand";
    case act::collapse: return "collapse";
    case act::open: return "open";
    case act::close: return "close";
    default: return "";
  }
}

// The wording covers more than one role: open and close serve both drop-downs and dates, and
// expand and collapse serve tree items and whatever else reports an expanded or collapsed state.
const char* act_description(act a) {
  switch (a) {
    case act::click: return "Clicks the element";
    case act::press: return "Presses the button";
    case act::toggle: return "Toggles the check box";
    case act::expand: return "Expands the item";
    case act::collapse: return "Collapses the item";
    case act::open: return "Opens the list or calendar";
    case act::close: return "Closes the list or calendar";
    default: return "";
  }
}

// The list or tree an option belongs to, and its behavior.
html::element* list_of(const object& o, html::behavior::select_ctl*& sel) {
  // The search starts at the parent, so an option nested in other options climbs past them to the
  // nearest ancestor that carries a select behavior. The assignment inside the condition sets
  // `sel` together with the returned element; on failure both are null.
  for (html::element* a = o.el->parent_element(); a; a = a->parent_element())
    if ((sel = behavior_of<html::behavior::select_ctl>(a))) return a;
  sel = nullptr;
  return nullptr;
}

// An option of a list, a tree or a drop-down: chosen as the arrows choose.
bool is_list_option(const object& o) {
  if (o.k != kind::element) return false;
  const uint32_t r = role_of(o);
  // The role test comes first because it is cheap and rejects most objects before the climb
  // through the ancestors. A menu item passes the role test too, but counts as an option only if a
  // select behavior is found above it.
  if (r != ROLE_LIST_ITEM && r != ROLE_TREE_ITEM && !is_menu_item_role(r)) return false;
  html::behavior::select_ctl* sel = nullptr;
  return list_of(o, sel) != nullptr;
}

// Null for anything but an element with a drop-down behavior, so a combo box role by itself is not
// enough to be opened or closed.
html::behavior::dd_select_ctl* dropdown_of(const object& o) {
  return o.k == kind::element ? behavior_of<html::behavior::dd_select_ctl>(o.el) : nullptr;
}

// `dd` must not be null: callers get it from dropdown_of and test it first.
bool dropdown_open(const object& o, html::behavior::dd_select_ctl* dd) { return dd->is_popup_shown(*o.v, o.el); }

// Null for objects that are not elements or have no date behavior. do_action uses this result to
// tell a date from a drop-down.
html::behavior::date_ctl* date_of(const object& o) {
  return o.k == kind::element ? behavior_of<html::behavior::date_ctl>(o.el) : nullptr;
}

// Whether the date's calendar shows.
bool calendar_open(const object& o, html::behavior::date_ctl* date) {
  // A date may have no popup element at all, which counts as closed. If there is one, its
  // STATE_POPUP bit decides, since the element can exist without being shown.
  html::element* popup = date->get_popup(*o.v, o.el, false);
  return popup && (uint64_t(popup->get_state()) & html::STATE_POPUP);
}

// The position in this array is the action index that clients use, and the array is built anew
// from the present state on each call. Index 1 of an expanded tree item is "collapse"; once the
// item is collapsed, the same index 1 is "expand".
tool::array<act> actions_of(const object& o) {
  tool::array<act> out;
  if (o.k != kind::element) return out;
  // Only the tree item and default cases read these state bits; the open or closed state of
  // drop-downs and dates is asked of their behaviors.
  const uint64_t s = states_of(o);
  switch (role_of(o)) {
    case ROLE_PUSH_BUTTON: out.push(act::press); break;
    case ROLE_CHECK_BOX: out.push(act::toggle); break;
    case ROLE_RADIO_BUTTON:
    case ROLE_LINK:
    case ROLE_MENU_ITEM:
    case ROLE_CHECK_MENU_ITEM:
    case ROLE_RADIO_MENU_ITEM:
    case ROLE_PAGE_TAB:
    case ROLE_LIST_ITEM: out.push(act::click); break;
    case ROLE_TREE_ITEM:
      // Click stays at index 0 whether or not the node can fold, so the default action of a tree
      // item chooses it. A leaf with neither state bit offers click alone.
      out.push(act::click);
      if (s & bit(ST_EXPANDED)) out.push(act::collapse);
      if (s & bit(ST_COLLAPSED)) out.push(act::expand);
      break;
    case ROLE_COMBO_BOX:
      // Offers the one action that changes the present state, open or close, and nothing when the
      // element lacks the drop-down behavior.
      if (html::behavior::dd_select_ctl* dd = dropdown_of(o)) out.push(dropdown_open(o, dd) ? act::close : act::open);
      break;
    case ROLE_MENU:
      // An item that opens a sub-menu is chosen as the other items are.
      if (o.el->tag.val() == html::tag::T_LI) out.push(act::click);
      break;
    case ROLE_DATE_EDITOR:
      // A date's calendar opens and closes as Enter and the button do.
      if (html::behavior::date_ctl* date = date_of(o)) out.push(calendar_open(o, date) ? act::close : act::open);
      break;
    default:
      // Any other role that reports itself expanded or collapsed can be folded. do_action finds no
      // tree for such an element and falls back to a click on it.
      if (s & bit(ST_EXPANDED)) out.push(act::collapse);
      if (s & bit(ST_COLLAPSED)) out.push(act::expand);
      break;
  }
  return out;
}

// Goes through the view's method call, so the element's own behavior decides what a click means.
// False means that the call was not taken.
bool click(const object& o) {
  html::method_params params;
  params.method = html::CLICK_METHOD_CALL;
  return o.v->call_element_method(o.el, params);
}

// Makes the option current in its list with selection on. It returns false when no select behavior
// stands above the option.
bool choose_option(const object& o) {
  html::behavior::select_ctl* sel = nullptr;
  html::element* list = list_of(o, sel);
  if (!list) return false;
  // A multiple list gets the Control key state, so the choice toggles this option and leaves the
  // others. DeselectChild and ClearSelection depend on that: they call this function on an option
  // that is already selected. Other lists pass no keys, and the choice replaces the former one.
  const uint32_t keys =
      control_type(object_of(list)) == html::CTL_SELECT_MULTIPLE ? uint32_t(html::KEY_STATE_CONTROL) : 0u;
  // A "tree" chooses a node as its caption, which its keys make current.
  html::element* caption = dynamic_cast<html::behavior::tree_ctl*>(sel) ? node_caption(o.v, o.el) : nullptr;
  // A node without a caption, or an option of a plain list, is passed as the option element
  // itself.
  return sel->set_current(*o.v, list, caption ? caption : o.el.ptr(), keys, true);
}

// Carries out one action at once. It is reached through run_pending_actions, which holds the
// view's lock around it, and not from the bus call that asked for the action.
bool do_action(const object& o, act a) {
  switch (a) {
    case act::click:
      // An option has to go through its list so that current item and selection move together;
      // everything else takes the plain click.
      if (is_list_option(o)) return choose_option(o);
      return click(o);
    case act::press:
    case act::toggle: return click(o);
    case act::expand:
    case act::collapse: {
      // Without a list above, `sel` stays null, both dynamic_casts below give null, and control
      // reaches the click at the end of this case.
      html::behavior::select_ctl* sel = nullptr;
      html::element* list = list_of(o, sel);
      if (auto* tree = dynamic_cast<html::behavior::tree_view_ctl*>(sel))
        return a == act::expand ? tree->expand(*o.v, list, o.el, false) : tree->collapse(*o.v, list, o.el, false);
      // A "tree" folds a node by its caption, as Right and Left on it do.
      if (auto* tree = dynamic_cast<html::behavior::tree_ctl*>(sel)) {
        // May be null for a node whose first content is another option; the action then reports
        // false and does nothing.
        html::element* caption = node_caption(o.v, o.el);
        return caption && (a == act::expand ? tree->expand(*o.v, list, caption, false)
                                            : tree->collapse(*o.v, list, caption, false));
      }
      // No tree owns the element, so a click stands for both directions. actions_of offers only
      // the direction that fits the present state, which makes the click a toggle the right way.
      return click(o);
    }
    case act::open:
    case act::close: {
      // The date is tried before the drop-down, in the same way that actions_of chooses by role,
      // so one pair of actions serves both controls.
      if (html::behavior::date_ctl* date = date_of(o)) {
        if (a == act::open)
          date->show_popup(*o.v, o.el);
        else
          date->hide_popup(*o.v, o.el);
        // True means that the request was passed on; whether the popup really appeared is not
        // checked.
        return true;
      }
      html::behavior::dd_select_ctl* dd = dropdown_of(o);
      // The element has neither a date nor a drop-down behavior by the time the action runs, so
      // there is nothing to open or close.
      if (!dd) return false;
      if (a == act::open)
        dd->show_popup(*o.v, o.el, true);
      else
        dd->hide_popup(*o.v, o.el, true);
      return true;
    }
    default: return false;
  }
}

// Actions run after the bus's dispatch, as a click's handlers would run
// from the keys: a handler may run a loop of its own (a dialog), which
// must answer the bus while it runs. The answer says whether the object
// takes the action now (it has it and is enabled).
struct pending_action {
  // A node_ref and not a bare pointer, because the element may be gone before the action runs;
  // run_pending_actions asks it for the node again and skips the entry if there is none.
  node_ref node;
  act what = act::none;
};

// The array is allocated on first use and not deleted, so it has no destructor that could run at
// exit while other code still uses it.
tool::array<pending_action>& pending_actions() {
  static tool::array<pending_action>* list = new tool::array<pending_action>();
  return *list;
}

// Queues the action and returns true, which means accepted, not done. Disabled elements and
// objects that are not elements are refused here, because the client gets no second answer later.
bool ask_action(const object& o, act a) {
  if (o.k != kind::element || !(states_of(o) & bit(ST_ENABLED))) return false;
  pending_actions().push(pending_action{node_ref(o.node()), a});
  return true;
}

// --- a date's or time's fields -----------------------------------------------------------------------

using masked_edit = html::behavior::masked_edit_ctl;

// The caption of a date or time, which holds the fields, and its editor.
masked_edit* fields_editor(html::view* v, html::element* owner, html::element** caption = nullptr) {
  if (!owner) return nullptr;
  // The type is asked for this view and must be a date or a time; other controls may have a
  // caption child too, which must not be mistaken for a field holder.
  const int t = owner->get_control_type_for(v);
  if (t != html::CTL_DATE && t != html::CTL_TIME) return nullptr;
  for (html::element* c = owner->first_element_child(); c; c = c->next_element_sibling())
    if (c->tag.val() == html::tag::T_CAPTION) {
      // Only the first caption counts. The out parameter is filled even when that caption has no
      // masked editor and the result is null.
      if (caption) *caption = c;
      return behavior_of<masked_edit>(c);
    }
  return nullptr;
}

// The group a field shows, with its editor.
const masked_edit::group* field_group(html::view* v, html::element* span, masked_edit** editor = nullptr) {
  // The expected shape is owner, caption, span. Both parents may be missing, and fields_editor
  // accepts a null owner.
  html::element* caption = span ? span->parent_element() : nullptr;
  html::element* owner = caption ? caption->parent_element() : nullptr;
  html::element* found_caption = nullptr;
  masked_edit* me = fields_editor(v, owner, &found_caption);
  // The editor found belongs to the owner's first caption. If the span sits in some other child of
  // the owner, that editor does not describe it.
  if (!me || found_caption != caption) return nullptr;
  for (const masked_edit::group& g : me->groups)
    if (g.span.ptr() == span) {
      if (editor) *editor = me;
      // The pointer leads into the editor's own `groups` array, so it holds only as long as that
      // array is left alone. Use it at once and do not store it.
      return &g;
    }
  return nullptr;
}

// --- values ----------------------------------------------------------------------------------------

struct value_range {
  // All zero by default, so a kind of control that sets only some of the members reports 0 for the
  // rest: a progress bar keeps min 0 and step 0.
  double min = 0, max = 0, step = 0, now = 0;
};

// Reads a setting of the number control and falls back to `otherwise` when it is absent or not a
// number, for instance an unbounded "max".
double number_setting(html::behavior::numeric_ctl* n, html::element* e, const char* name, double otherwise) {
  const tool::value v = n->setting(e, name);
  return v.is_number() ? html::setting_number(v) : otherwise;
}

// Builds the range in one pass: the first behavior that matches fills in the limits and, where it
// has a better source, replaces the general value read at the start. An element with none of these
// behaviors keeps zero limits.
value_range range_of(const object& o) {
  value_range r;
  tool::value now;
  // This general value is final for number fields and progress bars. Sliders, dates, times and
  // fields overwrite `now` below.
  if (o.v->get_element_value(o.el, now, 0)) r.now = html::setting_number(now);
  if (auto* sl = behavior_of<html::behavior::slider_ctl>(o.el)) {
    r.min = html::behavior::slider_ctl::read(sl->min);
    r.max = html::behavior::slider_ctl::read(sl->max);
    r.step = html::behavior::slider_ctl::read(sl->step_size);
    // The slider's own members are read instead of the element's value, so limits, step and
    // position come from the same source.
    r.now = html::behavior::slider_ctl::read(sl->value);
  } else if (auto* n = behavior_of<html::behavior::numeric_ctl>(o.el)) {
    // A number without limits reports the whole range of a double, which tells the client that
    // nothing bounds it. A missing step reports 0.
    r.min = number_setting(n, o.el, "min", -DBL_MAX);
    r.max = number_setting(n, o.el, "max", DBL_MAX);
    r.step = number_setting(n, o.el, "step", 0);
  } else if (behavior_of<html::behavior::progress_ctl>(o.el)) {
    r.max = html::behavior::progress_ctl::get_max(o.el);
  } else if (auto* date = behavior_of<html::behavior::date_ctl>(o.el)) {
    // The day shown, counted from 1970-01-01, within the years the
    // fields take.
    const auto day = [](int y, int m, int d) {
      // Milliseconds divided by the 86400000 in a day give whole days: 1970-01-02 is 86400000 /
      // 86400000 = 1, and days before 1970 come out negative.
      return double(html::behavior::calendar_date::to_date_time(y, m, d, 0).unix_millis() / 86400000);
    };
    r.min = day(0, 1, 1);
    r.max = day(9999, 12, 31);
    r.step = 1;
    // With no valid date set, the value reported is 0.
    r.now = date->date.is_valid() ? day(date->date.year, date->date.month, date->date.day) : 0;
  } else if (auto* time = behavior_of<html::behavior::time_ctl>(o.el)) {
    // The second of the day shown.
    const html::behavior::time_of_day& t = time->time;
    // The last second of a day: 23 * 3600 + 59 * 60 + 59 = 86399. The minimum stays at its default
    // 0, midnight.
    r.max = 86399;
    // A control that does not show seconds moves by a minute, so its step is 60.
    r.step = html::behavior::time_ctl::no_seconds(o.el) ? 60 : 1;
    // 10:30:15 becomes 36000 + 1800 + 15 = 37815. An unset time reports 0.
    r.now = t.is_valid() ? t.hour * 3600 + t.minute * 60 + t.second : 0;
  } else if (const masked_edit::group* g = field_group(o.v, o.el)) {
    // A single field, such as the day of a date, has the limits of its group and moves by one. An
    // empty field holds no number and reports 0.
    r.min = double(g->low());
    r.max = double(g->high());
    r.step = 1;
    const tool::value x = g->get_value();
    r.now = x.is_number() ? html::setting_number(x) : 0;
  }
  // A value that is not a number, or an infinity, would go out as such in the property's double;
  // it is reported as 0 instead.
  if (!std::isfinite(r.now)) r.now = 0;
  return r;
}

// Sliders and number fields are the two kinds that take a value here. Progress bars, dates, times
// and their fields have a readable value but get false.
bool set_value(const object& o, double x) {
  // NaN and infinities come straight from the client's message and are stopped before they reach a
  // control; so is a change to a disabled one.
  if (!std::isfinite(x) || (states_of(o) & bit(ST_ENABLED)) == 0) return false;
  if (auto* sl = behavior_of<html::behavior::slider_ctl>(o.el)) {
    // The order matters: the value is stored first, so that handlers of the input and commit
    // notices that follow already read the new one.
    sl->set_and_update(*o.v, o.el, x, false);
    sl->notify_input(*o.v, o.el, false);
    sl->notify_commit(*o.v, o.el, false);
    return true;
  }
  if (auto* n = behavior_of<html::behavior::numeric_ctl>(o.el))
    return n->enter_value(*o.v, o.el, tool::value(x), html::behavior::NUMERIC_BY_KEY);
  return false;
}

// --- selections --------------------------------------------------------------------------------------

bool is_selectable_role(uint32_t r) {
  return r == ROLE_LIST_ITEM || r == ROLE_TREE_ITEM || is_menu_item_role(r) || r == ROLE_TABLE_ROW ||
         r == ROLE_PAGE_TAB;
}

// The selectable children: a drop-down's are its list's.
tool::array<object> items_of(const object& o) {
  // For most roles the items are the object's own children. A combo box puts its list between, so
  // the first child, the list, becomes the holder.
  object holder = o;
  if (role_of(o) == ROLE_COMBO_BOX) {
    const tool::array<object> c = children_of(o);
    // A combo box without a list child has no items; without this test the next line would read an
    // element that is not there.
    if (!c.size()) return tool::array<object>();
    holder = c[0];
  }
  return children_of(holder);
}

// Text and other objects that are not elements are not selected. The role decides which state bit
// counts.
bool is_selected(const object& item) {
  if (item.k != kind::element) return false;
  const uint64_t b = uint64_t(item.el->get_state());
  const uint32_t r = role_of(item);
  // An entry of a real menu has no list that could select it, so being the current entry counts as
  // selected. A menu item that belongs to a select list falls through to the ordinary selected
  // state.
  if ((is_menu_item_role(r) && !is_list_option(item)) || r == ROLE_MENU) return (b & html::STATE_CURRENT) != 0;
  return (states_of(item) & bit(ST_SELECTED)) != 0;
}

// SelectChild and SelectAll ask this first. Table rows and page tabs can be listed as items and
// yet have no select behavior above them, so they cannot be chosen this way.
bool can_choose(const object& item) { return item.k == kind::element && is_list_option(item); }

// --- tables --------------------------------------------------------------------------------------------

// A table as the Table interface shows it: its body's rows, each cell in
// every slot it spans, and its head (the leading rows of its THEAD, or of
// header cells alone) as the columns' headers, not as rows: a reader
// counts the rows a user reads ("row 4 of 2000").
struct grid {
  // Counts of the body alone once make_grid has finished: the head rows have been taken out of all
  // the row arrays by then.
  int rows = 0, columns = 0;
  // Stored row after row: the slot of row r and column c is r * columns + c. A slot that no cell
  // reaches is null.
  tool::array<tool::handle<html::element>> cells;  // rows * columns, spans repeated
  tool::array<tool::handle<html::element>> row_elements;
  tool::array<tool::handle<html::element>> headers;  // per column, its head's lowest cell (may be null)
  tool::handle<html::element> caption;
  // Returns null for any row or column outside the grid, so callers may hand in numbers from a
  // client's message unchecked.
  html::element* at(int r, int c) const {
    return r >= 0 && c >= 0 && r < rows && c < columns ? cells[r * columns + c].ptr() : nullptr;
  }
};

// Reads leading digits and stops at the first other character: "3" gives 3, "12px" gives 12, and
// "", "0" or "abc" give 1, because a cell fills at least one slot.
int span_attr(html::element* e, const char* name) {
  const tool::ustring s = e->attributes.get(name_symbol(name));
  int n = 0;
  for (char16_t c : s.chars()) {
    if (c < u'0' || c > u'9') break;
    // The limit is applied after each digit, so n stays at 1000 or less and n * 10 + 9 cannot
    // overflow, however long the digit string is.
    n = tool::min(n * 10 + (c - u'0'), 1000);
  }
  return n > 0 ? n : 1;
}

// Gathers the rows in document order, descending into head, body and foot sections but not into
// rows or cells. The rows of a table nested in a cell therefore stay out. The first caption met is
// kept in `g`.
void collect_rows(html::element* e, tool::array<tool::handle<html::element>>& rows, grid& g) {
  for (html::element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    const int t = c->tag.val();
    if (t == html::tag::T_TR)
      rows.push(c);
    else if (t == html::tag::T_THEAD || t == html::tag::T_TBODY || t == html::tag::T_TFOOT)
      collect_rows(c, rows, g);
    else if (t == html::tag::T_CAPTION && !g.caption)
      g.caption = c;
  }
}

// Declared ahead because make_shape needs it and stands before it.
grid make_grid(const object& o);

// A table's shape as the tree and the Table interface show it: its grid,
// its children (the caption and the cells, head first, in document
// order), and each cell's index among them and first slot in the grid, by
// the cell's id. A reader asks the cell a key reaches its place, its
// index, its headers, its table's size: each is a lookup here, so that a
// key in a grid of a million cells costs what it costs in a small one.
struct table_shape : public tool::resource_x<table_shape> {
  // The grid holds the body for lookups by row and column, while `children` also holds the caption
  // and the head's cells. A head cell thus has an index among the children but no slot in the
  // grid.
  grid g;
  tool::handle<children_list> children;
  // Keyed by the element's uid, which does not prove that the entry belongs to the element asked
  // about. Readers of both tables compare the stored element with theirs before they trust the
  // number.
  tool::hash_table<int32_t, int> child_index;
  tool::hash_table<int32_t, int> first_slot;
  // The hash tables get their size up front from the number of children, with 64 as the least, so
  // that a large table starts with a fitting size.
  explicit table_shape(int cells)
      : child_index(uint32_t(tool::max(64, cells))), first_slot(uint32_t(tool::max(64, cells))) {}
};

// The shapes made, each kept until something inside its table changes the
// table's structure (note_table_changed): a script's attributes and the
// keys' moves leave it as it is. At most a few tables are kept (those a
// reader reads now).
struct kept_shape {
  // Held as a node_ref, so that the entry does not depend on the table still existing; shape_of
  // drops entries whose node is gone.
  node_ref table;
  tool::handle<table_shape> shape;
};
// shape_of searches the kept shapes one by one, so this number also bounds the cost of each
// lookup.
constexpr int kept_shapes = 4;

// Like the pending actions, allocated once and left in place until the process ends.
tool::array<kept_shape>& shapes() {
  static tool::array<kept_shape>* s = new tool::array<kept_shape>();
  return *s;
}

// Builds the child list first, then the grid, then the two lookup tables that join them. The child
// list leaves out rows and cells that are not displayed, while the grid keeps them, so a hidden
// cell can have a slot and no child index.
tool::handle<table_shape> make_shape(const object& o) {
  tool::array<object> children;
  tool::array<tool::handle<html::element>> rows;
  // Serves only to receive the caption that collect_rows finds; the grid that is kept is built
  // below.
  grid unused;
  collect_rows(o.el, rows, unused);
  if (unused.caption)
    if (object c = object_of(unused.caption)) children.push(c);
  for (const tool::handle<html::element>& row : rows) {
    // A hidden row is skipped as a whole, before its cells are asked one by one.
    if (!row->is_displayed(o.v)) continue;
    for (html::element* cell = row->first_element_child(); cell; cell = cell->next_element_sibling())
      if ((cell->tag.val() == html::tag::T_TD || cell->tag.val() == html::tag::T_TH) && cell->is_displayed(o.v))
        if (object c = object_of(cell)) children.push(c);
  }
  tool::handle<table_shape> shape(new table_shape(children.size()));
  shape->g = make_grid(o);
  // This has to come before the swap below, which leaves `children` empty.
  for (int i = 0; i < children.size(); ++i) shape->child_index[children[i].el->uid] = i;
  // Runs from the last slot to the first, so the lowest slot is written last and stays. A cell
  // that fills slots 2 and 3 is stored as 3, then as 2.
  for (int i = shape->g.cells.size(); i-- > 0;)
    if (html::element* cell = shape->g.cells[i].ptr()) shape->first_slot[cell->uid] = i;
  shape->children = new children_list();
  shape->children->list.swap(children);
  return shape;
}

// Returns the kept shape of the table or makes one. The handle returned keeps the shape alive for
// the caller even if the entry is dropped from the list meanwhile, so hold it as long as the grid
// inside is in use.
tool::handle<table_shape> shape_of(const object& o) {
  tool::array<kept_shape>& kept = shapes();
  // Counting down lets an entry be removed without skipping its neighbor.
  for (int i = kept.size(); i-- > 0;) {
    if (!kept[i].table.get())
      kept.remove(i);
    else if (kept[i].table.is(o.el))
      return kept[i].shape;
  }
  // With the list full, the entry at the front goes, which is the one made longest ago. A hit does
  // not move an entry, so frequent use does not protect it.
  if (kept.size() >= kept_shapes) kept.remove(0);
  kept.push(kept_shape{node_ref(o.el), make_shape(o)});
  return kept.last().shape;
}

// Lays the cells out in slots, then splits off the head. Example: row 0 has A with rowspan 2, then
// B; row 1 has C. After row 0 `reach` is [2, 1]; in row 1 column 0 is still taken (2 > 1), so C
// lands in column 1.
grid make_grid(const object& o) {
  grid g;
  collect_rows(o.el, g.row_elements, g);
  g.rows = g.row_elements.size();
  struct placed {
    int r, c;
    html::element* e;
  };
  // Placements are collected first, because the number of columns, and so the slot of each cell,
  // is known only after the last row.
  tool::array<placed> all;
  tool::array<int> reach;  // per column: the first row still free
  for (int r = 0; r < g.rows; ++r) {
    int col = 0;
    for (html::element* cell = g.row_elements[r]->first_element_child(); cell; cell = cell->next_element_sibling()) {
      // Children of a row that are not cells take up no column.
      if (cell->tag.val() != html::tag::T_TD && cell->tag.val() != html::tag::T_TH) continue;
      while (col < reach.size() && reach[col] > r) ++col;
      // The rowspan is cut to the rows that are left: in the last row of five, r is 4 and rowspan
      // 3 becomes 1. Without that, a placement could point past the end of `cells`.
      const int cs = span_attr(cell, "colspan"), rs = tool::min(span_attr(cell, "rowspan"), g.rows - r);
      for (int k = 0; k < cs; ++k) {
        while (reach.size() <= col + k) reach.push(0);
        // Marks the column as taken down to, but not including, row r + rs. Columns not seen
        // before were added by the loop above, free from row 0.
        reach[col + k] = r + rs;
        for (int rr = r; rr < r + rs; ++rr) all.push(placed{rr, col + k, cell});
      }
      // Moves past the cell just placed; the search for a free column for the next cell goes on
      // from there.
      col += cs;
    }
  }
  // The widest row, spans included, sets the width. Shorter rows leave null slots at their end.
  g.columns = reach.size();
  g.cells.size(g.rows * g.columns);
  // Placements are written in document order, so where two spans claim one slot the later cell
  // takes it.
  for (const placed& p : all) g.cells[p.r * g.columns + p.c] = p.e;
  // The head: the rows of a THEAD, else the leading rows of header cells.
  int head = 0;
  // Counts the leading header rows and stops at the first row that is not one. A header row
  // further down stays in the body.
  while (head < g.rows) {
    html::element* row = g.row_elements[head];
    html::element* section = row->parent_element();
    bool header_row = section && section->tag.val() == html::tag::T_THEAD;
    if (!header_row) {
      // A row without children is not a header row; without this start value the loop below would
      // leave an empty row counted as one.
      header_row = row->first_element_child() != nullptr;
      for (html::element* c = row->first_element_child(); c && header_row; c = c->next_element_sibling())
        header_row = c->tag.val() == html::tag::T_TH;
    }
    if (!header_row) break;
    ++head;
  }
  // The headers are picked while the head's rows are still in `cells`, because the removal further
  // down shifts the slots.
  g.headers.size(g.columns);
  for (int c = 0; c < g.columns; ++c) {
    if (head) {
      // The lowest head row names the column: with two head rows it is row 1, so a group title in
      // row 0 gives way to the title right above the data.
      g.headers[c] = g.cells[(head - 1) * g.columns + c];
      continue;
    }
    // Without a head, the first header cell of the column stands for it.
    for (int r = 0; r < g.rows && !g.headers[c]; ++r)
      if (html::element* cell = g.at(r, c); cell && cell->tag.val() == html::tag::T_TH) g.headers[c] = cell;
  }
  if (head) {
    // Rows, row elements and cells must shrink together, or r * columns + c would no longer match
    // row r. One head row in a table of three columns takes away one row element and the first
    // three slots.
    g.rows -= head;
    g.row_elements.remove(0, head);
    g.cells.remove(0, head * g.columns);
  }
  return g;
}

// Takes a row of the body, and gives false for a number out of range.
bool row_selected(const grid& g, int r) {
  if (r < 0 || r >= g.rows) return false;
  html::element* row = g.row_elements[r];
  const uint64_t b = uint64_t(row->get_state());
  // If the page states aria-selected, that decides alone: any value but "true" means not selected,
  // whatever the element's state bits say.
  if (row->attributes.exists(name_symbol("aria-selected")))
    return row->attributes.get(name_symbol("aria-selected")) == u"true";
  return (b & (html::STATE_CURRENT | html::STATE_CHECKED | html::STATE_SELECTED)) != 0;
}

// The cell's first row and column.
bool origin_of(const table_shape& s, html::element* cell, int& row, int& col) {
  // The slot is accepted only if the cell there is the very element asked about; an entry that
  // does not match counts as not found. `row` and `col` are written on success alone, so callers
  // can preset them to -1.
  int slot = -1;
  if (!cell || !s.first_slot.find(cell->uid, slot) || slot < 0 || slot >= s.g.cells.size() ||
      s.g.cells[slot].ptr() != cell)
    return false;
  // Undoes r * columns + c: with 4 columns, slot 6 is row 1, column 2. A valid slot implies at
  // least one column, so the division cannot be by zero.
  row = slot / s.g.columns;
  col = slot % s.g.columns;
  return true;
}

// Counts how far the cell at (r, c) goes on, downward if `rows` is true, else to the right. From
// the cell's first slot this is its full span; from a later slot it is what remains. An empty slot
// or one outside the grid gives 0.
int extent(const grid& g, int r, int c, bool rows) {
  html::element* cell = g.at(r, c);
  if (!cell) return 0;
  int n = 0;
  // Stops at the edge of the grid or at the first slot with a different cell, so the result does
  // not exceed the rows or columns that exist.
  for (int k = rows ? r : c; rows ? k < g.rows : k < g.columns; ++k, ++n)
    if ((rows ? g.at(k, c) : g.at(r, k)) != cell) break;
  return n;
}

// May be null for a valid column too, when neither a head nor a header cell names it.
html::element* column_header(const grid& g, int c) { return c >= 0 && c < g.columns ? g.headers[c].ptr() : nullptr; }

}  // namespace

bool has_actions(const object& o) { return actions_of(o).size() > 0; }

bool is_virtual_list(html::element* e) { return behavior_of<html::behavior::vlist_ctl>(e) != nullptr; }

// The place counts from 1 within the whole data set, not among the records held: with 100 records
// before the held ones, the child at index 4 is number 105. False if the parent is no virtual
// list.
bool record_position(html::element* record, int64_t& index, int64_t& count) {
  html::element* list = record ? record->parent_element() : nullptr;
  auto* vl = behavior_of<html::behavior::vlist_ctl>(list);
  if (!vl) return false;
  index = vl->items_before + record->element_index() + 1;
  count = vl->total_items();
  return true;
}

// Chooses the record that stands for the reader's place in the list: the first visible one, except
// at the end of the data.
html::element* current_record(html::view* v, html::element* list) {
  auto* vl = behavior_of<html::behavior::vlist_ctl>(list);
  if (!vl || !v) return nullptr;
  html::element *first = nullptr, *last = nullptr;
  vl->visible_items(*v, first, last);
  // Scrolled to the very end, the last record can be in view without being the first visible one.
  // If nothing follows the held records and the last of them is visible, it is the current one.
  if (last && vl->items_after == 0 && last == vl->record_at(vl->record_count() - 1)) return last;
  // Records not laid out yet (just loaded): the first of them.
  return first ? first : vl->record_at(0);
}

// Covers both kinds of tree: a select shown as a tree view by its control type, and one that
// carries the tree behavior.
bool is_tree_list(html::view* v, html::element* e) {
  if (!e || e->tag.val() != html::tag::T_SELECT) return false;
  return e->get_control_type_for(v) == html::CTL_TREE_VIEW || behavior_of<html::behavior::tree_ctl>(e);
}

html::element* tree_of(html::view* v, html::element* option) {
  if (!option || option->tag.val() != html::tag::T_OPTION) return nullptr;
  for (html::element* a = option->parent_element(); a; a = a->parent_element()) {
    // Options within options are the levels of a tree, so they are passed over. The first ancestor
    // that is not an option settles the answer.
    if (a->tag.val() == html::tag::T_OPTION) continue;
    return is_tree_list(v, a) ? a : nullptr;
  }
  return nullptr;
}

// The element that stands for a node's own text: the first content child of a node option in a
// tree. If that child is itself an option, the node has no caption and the result is null.
html::element* node_caption(html::view* v, html::element* option) {
  if (!html::behavior::select_ctl::is_node_option(option) || !tree_of(v, option)) return nullptr;
  html::element* first = html::behavior::select_ctl::first_content_child(option);
  return first && first->tag.val() != html::tag::T_OPTION ? first : nullptr;
}

// The reverse of node_caption: gives the node if `e` is its caption, and null for every other
// element.
html::element* captioned_node(html::view* v, html::element* e) {
  html::element* p = e ? e->parent_element() : nullptr;
  return p && node_caption(v, p) == e ? p : nullptr;
}

bool tree_position(html::view* v, html::element* option, int& level, int& index, int& count) {
  // This also proves that the option has a parent, which the code below uses without a test.
  if (!tree_of(v, option)) return false;
  level = 1;
  // One level per enclosing option: an option inside an option inside an option is at level 3.
  for (html::element* a = option->parent_element(); a && a->tag.val() == html::tag::T_OPTION; a = a->parent_element())
    ++level;
  index = count = 0;
  // Counts the sibling options only, so a caption beside nested options does not shift the
  // numbers. `index` counts from 1.
  for (html::element* c = option->parent_element()->first_element_child(); c; c = c->next_element_sibling()) {
    if (c->tag.val() != html::tag::T_OPTION) continue;
    ++count;
    if (c == option) index = count;
  }
  return true;
}

void run_pending_actions() {
  if (!pending_actions().size()) return;
  tool::array<pending_action> due;
  // Taking the whole list first means that an action queued by a handler waits for the next run,
  // and that a loop started by a handler does not run these again.
  due.swap(pending_actions());
  for (const pending_action& p : due) {
    const object o = object_of(p.node.get());
    // The element went away after the client was told yes, perhaps through an earlier action of
    // this same round; its action is dropped.
    if (!o) continue;
    // Taken for each action by itself, as the queued elements may belong to different views.
    html::view_lock g(o.v);
    do_action(o, p.what);
    // Announced after each action, even if do_action returned false, since a handler may have
    // changed the tree either way.
    note_tree_changed();
  }
}

// `e` must not be null. Being a child of a drop-down is not enough: the drop-down's behavior has
// to name it as its items container.
bool is_dropdown_list(html::view* v, html::element* e) {
  html::element* p = e->parent_element();
  if (!p || p->get_control_type_for(v) != html::CTL_DROPDOWN_SELECT) return false;
  html::behavior::dd_select_ctl* dd = behavior_of<html::behavior::dd_select_ctl>(p);
  return dd && dd->get_items_container(p) == e;
}

bool is_closed_list(html::view* v, html::element* e) {
  if (!is_dropdown_list(v, e)) return false;
  html::element* p = e->parent_element();
  // is_dropdown_list has just found this parent and its behavior, so neither can be null here.
  return !behavior_of<html::behavior::dd_select_ctl>(p)->is_popup_shown(*v, p);
}

bool has_value(const object& o) {
  // The kinds named here match the branches of range_of; a new kind with a value has to be added
  // in both places.
  const int t = control_type(o);
  return t == html::CTL_NUMBER || t == html::CTL_SLIDER || t == html::CTL_PROGRESS || t == html::CTL_DATE ||
         t == html::CTL_TIME || (o.k == kind::element && field_group(o.v, o.el));
}

html::element* field_owner(html::view* v, html::element* e) {
  if (!e || e->tag.val() != html::tag::T_SPAN || !field_group(v, e)) return nullptr;
  // field_group has already followed span, caption and owner, so both parents exist.
  return e->parent_element()->parent_element();
}

// The fields in the order of the editor's groups. Groups whose span gives no object are left out,
// so a position here need not equal the group's number.
tool::array<object> fields_of(const object& o) {
  tool::array<object> out;
  if (o.k != kind::element) return out;
  if (masked_edit* me = fields_editor(o.v, o.el))
    for (const masked_edit::group& g : me->groups)
      if (object f = object_of(g.span.ptr())) out.push(f);
  return out;
}

html::element* current_field(html::view* v, html::element* owner) {
  masked_edit* me = fields_editor(v, owner);
  // `current` may name no field, for instance before one is entered, so it is checked before it is
  // used as an index.
  if (!me || !me->valid_group(me->current)) return nullptr;
  return me->groups[me->current].span.ptr();
}

bool has_selection(const object& o) {
  switch (role_of(o)) {
    case ROLE_LIST:
    case ROLE_TREE:
    case ROLE_COMBO_BOX:
    case ROLE_MENU:
    case ROLE_MENU_BAR:
    case ROLE_PAGE_TAB_LIST: return o.k == kind::element;
    // A virtual list shows itself as a table of records but does not offer the Selection
    // interface.
    case ROLE_TABLE: return o.k == kind::element && !is_virtual_list(o.el);
    default: return false;
  }
}

bool is_table(const object& o) { return o.k == kind::element && role_of(o) == ROLE_TABLE; }

namespace {

// The table a cell of its body stands in, with the cell's place there.
struct cell_place {
  // Filled in by place_of_cell. The handle keeps the shape alive while the row and column are used
  // with its grid.
  object table;
  tool::handle<table_shape> shape;
  int row = -1, column = -1;
};

// Finds the nearest table above the cell and looks the cell up in its grid. It fails for cells of
// the head, which have no slot in the body, so they have no position to report.
bool place_of_cell(const object& o, cell_place& p) {
  if (o.k != kind::element) return false;
  const int t = o.el->tag.val();
  if (t != html::tag::T_TD && t != html::tag::T_TH) return false;
  html::element* a = o.el->parent_element();
  while (a && a->tag.val() != html::tag::T_TABLE) a = a->parent_element();
  if (!a) return false;
  p.table = object_of(a);
  if (!p.table || !is_table(p.table)) return false;
  p.shape = shape_of(p.table);
  return origin_of(*p.shape, o.el, p.row, p.column);
}

// With no objects it still opens and closes the array, which makes an empty list of references, a
// complete value for the client.
void write_refs(writer& w, const tool::array<object>& all) {
  w.open('a', "(so)");
  for (const object& c : all) write_ref(w, c);
  w.close();
}

}  // namespace

// Stricter than a climb to the nearest table: the cell must stand directly in a row. `e` must not
// be null. This builds no shape, so it can be asked often.
html::element* table_of_cell(html::view* v, html::element* e) {
  const int t = e->tag.val();
  if (t != html::tag::T_TD && t != html::tag::T_TH) return nullptr;
  html::element* row = e->parent_element();
  if (!row || row->tag.val() != html::tag::T_TR) return nullptr;
  html::element* a = row->parent_element();
  while (a && a->tag.val() != html::tag::T_TABLE) a = a->parent_element();
  return a && is_table(object_of(a)) ? a : nullptr;
}

tool::handle<children_list> table_children(const object& table) { return shape_of(table)->children; }

// -1 for anything that is not a displayed cell or the caption of this table.
int index_in_table(const object& table, const object& child) {
  if (child.k != kind::element) return -1;
  const tool::handle<table_shape> shape = shape_of(table);
  int i = -1;
  // The element at the found index must be the child itself; the uid alone is not taken as proof.
  if (!shape->child_index.find(child.el->uid, i) || i < 0 || i >= shape->children->list.size() ||
      shape->children->list[i].el.ptr() != child.el.ptr())
    return -1;
  return i;
}

// Call this with the element whose surroundings changed. It goes through every ancestor, not just
// the nearest table, because a table nested in a cell lies inside the outer table as well. The
// walk ends early once no shape is kept.
void note_table_changed(html::element* e) {
  tool::array<kept_shape>& kept = shapes();
  for (; e && kept.size(); e = e->parent_element()) {
    if (e->tag.val() != html::tag::T_TABLE) continue;
    // Uses the chance to drop entries whose table no longer exists.
    for (int i = kept.size(); i-- > 0;)
      if (!kept[i].table.get() || kept[i].table.is(e)) kept.remove(i);
  }
}

// Asked of every object the cache answer writes: the shape alone (a cell
// of a row of a table's body), without building the table's grid.
bool is_table_cell(const object& o) {
  // A record of a virtual list counts as a cell, although it stands in no table element.
  if (o.k == kind::element && o.el->parent_element() && is_virtual_list(o.el->parent_element())) return true;
  if (o.k != kind::element || !table_of_cell(o.v, o.el)) return false;
  const int t = o.el->tag.val();
  html::element* row = o.el->parent_element();
  // Cells of a THEAD are the columns' headers, not cells of the body.
  if (row->parent_element() && row->parent_element()->tag.val() == html::tag::T_THEAD) return false;
  if (t == html::tag::T_TH) {
    // A header cell counts as a body cell only if its row also has something else, in which case
    // it heads the row. A row of header cells alone heads the columns.
    bool all_headers = true;
    for (html::element* c = row->first_element_child(); c && all_headers; c = c->next_element_sibling())
      all_headers = c->tag.val() == html::tag::T_TH;
    if (all_headers) return false;
  }
  return true;
}

// Answers for a record first, which needs no grid, then for a cell of a real table. False with an
// empty reply means that the object or the member is not handled here.
bool answer_table_cell(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  int64_t record = 0, records = 0;
  if (o.k == kind::element && record_position(o.el, record, records)) {
    // strcmp gives nonzero for different strings, so this condition reads "none of the three
    // names", and it is checked before a reply is begun.
    if (strcmp(member, "GetRowColumnSpan") && strcmp(member, "GetColumnHeaderCells") &&
        strcmp(member, "GetRowHeaderCells"))
      return false;
    reply = message_ref::reply_to(call);
    writer w(reply);
    // Tells the three names apart by letters: "GetRowColumnSpan" has 'C' at index 6,
    // "GetRowHeaderCells" has 'H' there, and "GetColumnHeaderCells" has 'C' at index 3.
    if (member[3] == 'R' && member[4] == 'o' && member[6] == 'C')
      w.i(int32_t(tool::min<int64_t>(record - 1, INT32_MAX))).i(0).i(1).i(1);
    else
      write_refs(w, tool::array<object>());
    return true;
  }
  cell_place p;
  if (!place_of_cell(o, p)) return false;
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetRowColumnSpan")) {
    // The order of the answer is row, column, rows spanned, columns spanned.
    w.i(p.row).i(p.column).i(extent(p.shape->g, p.row, p.column, true)).i(extent(p.shape->g, p.row, p.column, false));
  } else if (!strcmp(member, "GetColumnHeaderCells")) {
    tool::array<object> heads;
    // One header for each column the cell covers: a cell at column 2 that spans two columns gets
    // the headers of columns 2 and 3.
    for (int c = p.column; c < p.column + extent(p.shape->g, p.row, p.column, false); ++c)
      if (object h = object_of(column_header(p.shape->g, c))) heads.push(h);
    write_refs(w, heads);
  } else if (!strcmp(member, "GetRowHeaderCells")) {
    // A row's header: a header cell before the cell in its row.
    tool::array<object> heads;
    // Goes through the slots to the left of the cell. As a spanned cell stands in each slot it
    // covers, a header that reaches down from an earlier row is found as well.
    for (int c = 0; c < p.column; ++c)
      if (html::element* h = p.shape->g.at(p.row, c); h && h->tag.val() == html::tag::T_TH)
        if (object ho = object_of(h)) heads.push(ho);
    write_refs(w, heads);
  } else {
    // The reply was begun before the name was known to be foreign, so it has to be dropped again.
    reply = message_ref();
    return false;
  }
  return true;
}

// Writes the value as a variant into `w`. An unknown name returns false before anything is
// written, so the caller can go on with the same writer.
bool property_of_table_cell(const object& o, const char* name, writer& w) {
  int64_t record = 0, records = 0;
  if (o.k == kind::element && record_position(o.el, record, records)) {
    // record_position counts from 1 and rows from 0. The cap keeps a huge data set within the 32
    // bits of the protocol's integer.
    const int32_t row = int32_t(tool::min<int64_t>(record - 1, INT32_MAX));
    if (!strcmp(name, "Position")) {
      w.open('v', "(ii)").open('r').i(row).i(0).close().close();
    } else if (!strcmp(name, "RowSpan") || !strcmp(name, "ColumnSpan")) {
      w.open('v', "i").i(1).close();
    } else if (!strcmp(name, "Table")) {
      w.open('v', "(so)");
      write_ref(w, object_of(o.el->parent_element()));
      w.close();
    } else {
      return false;
    }
    return true;
  }
  cell_place p;
  if (!place_of_cell(o, p)) return false;
  if (!strcmp(name, "Position")) {
    w.open('v', "(ii)").open('r').i(p.row).i(p.column).close().close();
  } else if (!strcmp(name, "RowSpan") || !strcmp(name, "ColumnSpan")) {
    // The first letter tells RowSpan from ColumnSpan and chooses the direction in which extent
    // counts.
    w.open('v', "i").i(extent(p.shape->g, p.row, p.column, name[0] == 'R')).close();
  } else if (!strcmp(name, "Table")) {
    w.open('v', "(so)");
    write_ref(w, p.table);
    w.close();
  } else {
    return false;
  }
  return true;
}

namespace {

// One key of a combination in the desktop toolkits' notation: a letter
// in lower case, a digit, else the key's name ("F5", "Delete").
std::string toolkit_key(tool::slice<char16_t> name) {
  const std::string s = utf8(tool::ustring(name)).c_str();
  // "KeyN" becomes "n".
  if (s.size() == 4 && !s.compare(0, 3, "Key")) return std::string(1, char(tolower(s[3])));
  // "Digit5" becomes "5". Names like "F5" or "Delete" match none of these tests and are returned
  // unchanged.
  if (s.size() == 6 && !s.compare(0, 5, "Digit")) return s.substr(5);
  if (s.size() == 1) return std::string(1, char(tolower(s[0])));
  return s;
}

// An "accesskey" notation ("^KeyN": Ctrl+N, "_" Shift, "!" without Alt,
// a bare key Alt with it) as an accelerator ("<Control>n").
std::string accelerator_of_access_key(tool::slice<char16_t> notation) {
  std::string mods;
  // Alt is assumed until '^' or '!' takes it away; '_' leaves it. So "KeyN" gives "<Alt>n",
  // "_KeyN" gives "<Alt><Shift>n", "^_KeyN" gives "<Control><Shift>n" and "!F5" gives "F5".
  bool alt = true;
  uint32_t i = 0;
  for (; i < notation.length; ++i) {
    if (notation[i] == u'^') {
      mods += "<Control>";
      alt = false;
    } else if (notation[i] == u'_') {
      mods += "<Shift>";
    } else if (notation[i] == u'!') {
      alt = false;
    } else {
      break;
    }
  }
  // Modifiers without a key make no shortcut.
  if (i >= notation.length) return std::string();
  return (alt ? "<Alt>" : "") + mods + toolkit_key(notation(int(i), int(notation.length)));
}

// A shortcut as a menu shows it ("Ctrl+Shift+N", "Alt+F4", "F2") as an
// accelerator; empty for text that is none.
std::string accelerator_of_label(const tool::ustring& label) {
  struct modifier {
    const char* shown;
    const char* toolkit;
  };
  static const modifier modifiers[] = {{"Ctrl", "<Control>"}, {"Control", "<Control>"}, {"Shift", "<Shift>"},
                                       {"Alt", "<Alt>"},      {"Super", "<Super>"},     {"Meta", "<Meta>"}};
  const std::string text = utf8(clean_text(label)).c_str();
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t plus = text.find('+', at);
    // A plus sign at the very end is the key itself: in "Ctrl++" the first plus ends the modifier,
    // the second is the last character, and the result is "<Control>+".
    if (plus == std::string::npos || plus == text.size() - 1) break;
    const std::string part = text.substr(at, plus - at);
    const modifier* found = nullptr;
    for (const modifier& m : modifiers)
      if (part == m.shown) found = &m;
    // Everything before a plus must be one of the names above, written exactly so. This is how
    // ordinary text that happens to contain a plus is turned away.
    if (!found) return std::string();
    out += found->toolkit;
    at = plus + 1;
  }
  const std::string key = text.substr(at);
  // An empty text or one with a space in its last part is taken for words, not for a key.
  if (key.empty() || key.find(' ') != std::string::npos) return std::string();
  return out + (key.size() == 1 ? std::string(1, char(tolower(key[0]))) : key);
}

}  // namespace

std::string key_binding_of(const object& o) {
  if (o.k != kind::element) return std::string();
  std::string accelerator;
  const tool::ustring access = o.el->attributes.get(name_symbol("accesskey"));
  // The accesskey attribute comes first; a shortcut shown in a direct KBD child is used only when
  // the attribute yields nothing. The first KBD whose text can be read as a shortcut wins.
  if (access.length()) accelerator = accelerator_of_access_key(access.chars());
  if (accelerator.empty())
    for (html::element* c = o.el->first_element_child(); c && accelerator.empty(); c = c->next_element_sibling())
      if (c->tag.val() == html::tag::T_KBD) accelerator = accelerator_of_label(c->get_text());
  // A key binding has three parts separated by semicolons; the first two are left empty and the
  // shortcut goes in the third, as in ";;<Control>n".
  return accelerator.empty() ? std::string() : ";;" + accelerator;
}

// Gives the number that the CurrentValue property reports, and 0 for an object that has no value.
double current_value(const object& o) { return has_value(o) ? range_of(o).now : 0; }

bool answer_action(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  reader in(call);
  // Built from the state at the time of this call, so an index is judged against the actions the
  // object has now, not those listed for an earlier GetActions.
  const tool::array<act> acts = actions_of(o);
  if (!strcmp(member, "GetActions")) {
    reply = message_ref::reply_to(call);
    writer w(reply);
    w.open('a', "(sss)");
    // The key binding goes with the first action, as readers ask it.
    const std::string keys = key_binding_of(o);
    for (int k = 0; k < acts.size(); ++k)
      w.open('r').s(act_name(acts[k])).s(act_description(acts[k])).s(k ? "" : keys.c_str()).close();
    w.close();
    return true;
  }
  int32_t i = 0;
  if (!in.i(i)) return bad(reply);
  // An index out of range becomes act::none: the texts are then empty and DoAction answers false,
  // without an error.
  const act a = i >= 0 && i < acts.size() ? acts[i] : act::none;
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetName") || !strcmp(member, "GetLocalizedName"))
    w.s(act_name(a));
  else if (!strcmp(member, "GetDescription"))
    w.s(act_description(a));
  else if (!strcmp(member, "GetKeyBinding"))
    w.s(i == 0 && a != act::none ? key_binding_of(o).c_str() : "");
  else if (!strcmp(member, "DoAction"))
    w.b(a != act::none && ask_action(o, a));
  else
    return bad(reply), false;
  // For DoAction the reply leaves before the action runs; it tells only whether the action was
  // queued.
  return true;
}

bool answer_value(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  // The one method of the interface that is handled here; the range and the current value are read
  // as properties.
  if (!strcmp(member, "SetCurrentValue")) {
    reader in(call);
    double x = 0;
    if (!in.number(x)) return bad(reply);
    reply = message_ref::reply_to(call);
    // The answer carries set_value's result, so a refused value is a proper reply with false and
    // not an error.
    writer(reply).b(set_value(o, x));
    return true;
  }
  return false;
}

bool answer_selection(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  reader in(call);
  // A table's items are its body rows, taken from the kept shape; all other roles list their
  // selectable children.
  const bool table = role_of(o) == ROLE_TABLE;
  tool::array<object> items;
  if (table) {
    const tool::handle<table_shape> shape = shape_of(o);
    for (const tool::handle<html::element>& r : shape->g.row_elements)
      if (object ro = object_of(r)) items.push(ro);
  } else {
    items = items_of(o);
  }
  // Positions in `items` of the selected ones, in order. If items 1 and 3 are selected, this is
  // [1, 3], and GetSelectedChild(1) gives item 3.
  tool::array<int> selected;
  for (int k = 0; k < items.size(); ++k)
    if (is_selected(items[k])) selected.push(k);
  const bool multiple = control_type(o) == html::CTL_SELECT_MULTIPLE;
  int32_t i = 0;
  // Both comparisons are nonzero for every other member, and each of those carries one index.
  const bool takes_index = strcmp(member, "SelectAll") && strcmp(member, "ClearSelection");
  if (takes_index && !in.i(i)) return bad(reply);
  reply = message_ref::reply_to(call);
  writer w(reply);
  const bool in_range = i >= 0 && i < items.size();
  if (!strcmp(member, "GetSelectedChild")) {
    write_ref(w, i >= 0 && i < selected.size() ? items[selected[i]] : object());
  } else if (!strcmp(member, "IsChildSelected")) {
    w.b(in_range && is_selected(items[i]));
  } else if (!strcmp(member, "SelectChild")) {
    bool ok = in_range && can_choose(items[i]);
    // An option already selected is left alone and counts as success. Choosing it again in a
    // multiple list would toggle it off.
    if (ok && !is_selected(items[i])) ok = choose_option(items[i]);
    w.b(ok);
  } else if (!strcmp(member, "DeselectChild") || !strcmp(member, "DeselectSelectedChild")) {
    // The letter at index 8 is 'S' in "DeselectSelectedChild" and 'C' in "DeselectChild". The
    // first counts among the selected items, so its index goes through `selected`; the second
    // counts among all items.
    const int index = member[8] == 'S' ? (i >= 0 && i < selected.size() ? selected[i] : -1) : i;
    // Only a list of several choices gives one up; a single choice is
    // changed by choosing another.
    bool ok = multiple && index >= 0 && index < items.size() && is_selected(items[index]);
    if (ok) ok = choose_option(items[index]);
    w.b(ok);
  } else if (!strcmp(member, "SelectAll")) {
    // The loop stops at the first option that cannot be chosen by its list, and the answer is then
    // false, with the earlier options left selected. Items that are no list options are passed
    // over.
    bool ok = multiple;
    for (int k = 0; ok && k < items.size(); ++k)
      if (!is_selected(items[k]) && can_choose(items[k])) ok = choose_option(items[k]);
    w.b(ok);
  } else if (!strcmp(member, "ClearSelection")) {
    bool ok = multiple;
    // Each item is asked again for its present state, because choosing one may have changed
    // others.
    for (int k = 0; ok && k < items.size(); ++k)
      if (is_selected(items[k])) ok = choose_option(items[k]);
    w.b(ok);
  } else {
    return bad(reply), false;
  }
  return true;
}

namespace {

// A cell's index among its table's children (-1: none).
int child_index(const object& table, html::element* cell) { return cell ? index_in_table(table, object_of(cell)) : -1; }

// The row and column of the table's child at `index` (a cell of its
// body); false for the caption, a head's cell or an index out of range.
bool cell_at_index(const table_shape& s, int index, int& row, int& column) {
  // The index counts the table's children, caption and head included, and not the grid's slots, so
  // it is turned into an element first and then looked up.
  const tool::array<object>& all = s.children->list;
  if (index < 0 || index >= all.size() || all[index].k != kind::element) return false;
  return origin_of(s, all[index].el, row, column);
}

}  // namespace

// A virtual list's Table: one column, a row per record of the data set;
// the records it holds are its children, the first at the row of the
// records before them.
static bool answer_record_table(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  // Not null here: answer_table calls this function only after is_virtual_list has found the
  // behavior.
  auto* vl = behavior_of<html::behavior::vlist_ctl>(o.el);
  reader in(call);
  int32_t a = 0, b = 0;
  // Sorts the members by their number of arguments: two integers for these, none for the two
  // below, one for the rest. The arguments are read before the reply is begun.
  const bool two = !strcmp(member, "GetAccessibleAt") || !strcmp(member, "GetIndexAt") ||
                   !strcmp(member, "GetRowExtentAt") || !strcmp(member, "GetColumnExtentAt") ||
                   !strcmp(member, "IsSelected");
  const bool none = !strcmp(member, "GetSelectedRows") || !strcmp(member, "GetSelectedColumns");
  if (!none && !in.i(a)) return bad(reply);
  if (two && !in.i(b)) return bad(reply);
  reply = message_ref::reply_to(call);
  writer w(reply);
  const int64_t first = vl->items_before, held = vl->record_count();
  // Turns a row of the data set into the place of a held record, or -1. With 100 records before
  // and 20 held, row 105 is held record 5, while rows 99 and 120 give -1.
  const auto held_at = [&](int64_t row) { return row >= first && row < first + held ? int(row - first) : -1; };
  if (!strcmp(member, "GetAccessibleAt")) {
    // A row that exists in the data set but is not held has no element to refer to, so the client
    // gets the empty reference. The only column is 0.
    write_ref(w, b == 0 && held_at(a) >= 0 ? object_of(vl->record_at(held_at(a))) : object());
  } else if (!strcmp(member, "GetIndexAt")) {
    w.i(b == 0 ? held_at(a) : -1);
  } else if (!strcmp(member, "GetRowAtIndex") || !strcmp(member, "GetColumnAtIndex")) {
    const bool ok = a >= 0 && a < held;
    // The way back from child to row: child 5 with 100 records before it is row 105. A child's
    // column is 0.
    w.i(!ok ? -1 : member[3] == 'R' ? int32_t(tool::min<int64_t>(first + a, INT32_MAX)) : 0);
  } else if (!strcmp(member, "GetRowExtentAt") || !strcmp(member, "GetColumnExtentAt")) {
    w.i(b == 0 && held_at(a) >= 0 ? 1 : 0);
  } else if (!strcmp(member, "GetRowDescription") || !strcmp(member, "GetColumnDescription")) {
    w.s("");
  } else if (!strcmp(member, "GetRowHeader") || !strcmp(member, "GetColumnHeader")) {
    write_ref(w, object());
  } else if (none) {
    w.open('a', "i").close();
  } else if (!strcmp(member, "IsRowSelected") || !strcmp(member, "IsSelected")) {
    html::element* current = current_record(o.v, o.el);
    // The current record is the only one selected. "IsSelected" has 'S' at index 2 and must also
    // name column 0; "IsRowSelected" has no column to check.
    w.b(current && (member[2] == 'S' ? b == 0 : true) && held_at(a) >= 0 && vl->record_at(held_at(a)) == current);
  } else if (!strcmp(member, "IsColumnSelected") || !strcmp(member, "AddRowSelection") ||
             !strcmp(member, "AddColumnSelection") || !strcmp(member, "RemoveRowSelection") ||
             !strcmp(member, "RemoveColumnSelection")) {
    w.b(false);
  } else if (!strcmp(member, "GetRowColumnExtentsAtIndex")) {
    const bool ok = a >= 0 && a < held;
    // The order is found, row, column, rows spanned, columns spanned, selected. If the index is
    // out of range the numbers are all 0.
    w.b(ok).i(ok ? int32_t(tool::min<int64_t>(first + a, INT32_MAX)) : 0).i(0).i(ok ? 1 : 0).i(ok ? 1 : 0).b(false);
  } else {
    return bad(reply), false;
  }
  return true;
}

bool answer_table(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  if (is_virtual_list(o.el)) return answer_record_table(o, member, call, reply);
  reader in(call);
  // `g` refers into the shape, so this handle has to live as long as `g` does.
  const tool::handle<table_shape> shape = shape_of(o);
  const grid& g = shape->g;
  int32_t a = 0, b = 0;
  const bool two = !strcmp(member, "GetAccessibleAt") || !strcmp(member, "GetIndexAt") ||
                   !strcmp(member, "GetRowExtentAt") || !strcmp(member, "GetColumnExtentAt") ||
                   !strcmp(member, "IsSelected");
  const bool none = !strcmp(member, "GetSelectedRows") || !strcmp(member, "GetSelectedColumns");
  if (!none && !in.i(a)) return bad(reply);
  if (two && !in.i(b)) return bad(reply);
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetAccessibleAt")) {
    // Row and column come unchecked from the client; outside the body the grid gives null.
    write_ref(w, object_of(g.at(a, b)));
  } else if (!strcmp(member, "GetIndexAt")) {
    w.i(child_index(o, g.at(a, b)));
  } else if (!strcmp(member, "GetRowAtIndex") || !strcmp(member, "GetColumnAtIndex")) {
    // These stay -1 if the child is the caption or a cell of the head, or if there is no such
    // child.
    int r = -1, c = -1;
    cell_at_index(*shape, a, r, c);
    w.i(member[3] == 'R' ? r : c);
  } else if (!strcmp(member, "GetRowDescription")) {
    w.s("");
  } else if (!strcmp(member, "GetColumnDescription")) {
    html::element* h = column_header(g, a);
    // A column is described by the text of its header cell, and by an empty string if it has none.
    w.s(h ? utf8(clean_text(h->get_text())).c_str() : "");
  } else if (!strcmp(member, "GetRowExtentAt") || !strcmp(member, "GetColumnExtentAt")) {
    w.i(extent(g, a, b, member[3] == 'R'));
  } else if (!strcmp(member, "GetRowHeader")) {
    write_ref(w, object());
  } else if (!strcmp(member, "GetColumnHeader")) {
    write_ref(w, object_of(column_header(g, a)));
  } else if (!strcmp(member, "GetSelectedRows") || !strcmp(member, "GetSelectedColumns")) {
    w.open('a', "i");
    // 'R' stands at index 11 of "GetSelectedRows". Columns cannot be selected, so the other member
    // gets an empty array.
    if (member[11] == 'R')
      for (int r = 0; r < g.rows; ++r)
        if (row_selected(g, r)) w.i(r);
    w.close();
  } else if (!strcmp(member, "IsRowSelected")) {
    w.b(row_selected(g, a));
  } else if (!strcmp(member, "IsColumnSelected")) {
    w.b(false);
  } else if (!strcmp(member, "IsSelected")) {
    // A cell is selected with its row, but an empty slot is not, even in a selected row.
    w.b(g.at(a, b) && row_selected(g, a));
  } else if (!strcmp(member, "AddRowSelection") || !strcmp(member, "AddColumnSelection") ||
             !strcmp(member, "RemoveRowSelection") || !strcmp(member, "RemoveColumnSelection")) {
    // A table selects what its page's script or behavior selects.
    w.b(false);
  } else if (!strcmp(member, "GetRowColumnExtentsAtIndex")) {
    int r = -1, c = -1;
    const bool ok = cell_at_index(*shape, a, r, c);
    // After a failed lookup both are still -1; the reply carries zeros beside its false.
    if (!ok) r = c = 0;
    w.b(ok).i(r).i(c).i(ok ? extent(g, r, c, true) : 0).i(ok ? extent(g, r, c, false) : 0).b(ok && row_selected(g, r));
  } else {
    return bad(reply), false;
  }
  return true;
}

// Answers a property of any of the interfaces served here by writing it as a variant. False means
// that the name is unknown or the object lacks the interface, and nothing has been written then.
bool property_of_controls(const object& o, const char* iface, const char* name, writer& w) {
  if (!strcmp(iface, "org.a11y.atspi.TableCell")) return property_of_table_cell(o, name, w);
  if (!strcmp(iface, "org.a11y.atspi.Action")) {
    if (strcmp(name, "NActions")) return false;
    w.open('v', "i").i(actions_of(o).size()).close();
    return true;
  }
  if (!strcmp(iface, "org.a11y.atspi.Value")) {
    if (!has_value(o)) return false;
    const value_range r = range_of(o);
    // Handled before the numbers because it is a string: what a reader speaks instead of, say, a
    // count of days.
    if (!strcmp(name, "Text")) {
      const int t = control_type(o);
      tool::value now;
      // A date, a time and their fields read as they show.
      if (t == html::CTL_DATE || t == html::CTL_TIME || field_group(o.v, o.el))
        now = tool::value(text_of(o));
      else
        o.v->get_element_value(o.el, now, 0);
      w.open('v', "s").s(utf8(now.to_string()).c_str()).close();
      return true;
    }
    // Of the four numbers, only CurrentValue has a side effect: it is also passed to
    // note_value_read along with the object.
    double x = 0;
    if (!strcmp(name, "MinimumValue"))
      x = r.min;
    else if (!strcmp(name, "MaximumValue"))
      x = r.max;
    else if (!strcmp(name, "MinimumIncrement"))
      x = r.step;
    else if (!strcmp(name, "CurrentValue"))
      note_value_read(o, x = r.now);
    else
      return false;
    w.open('v', "d").d(x).close();
    return true;
  }
  if (!strcmp(iface, "org.a11y.atspi.Selection")) {
    if (strcmp(name, "NSelectedChildren") || !has_selection(o)) return false;
    int n = 0;
    if (role_of(o) == ROLE_TABLE) {
      const tool::handle<table_shape> shape = shape_of(o);
      const grid& g = shape->g;
      // Counts rows of the body, since the grid no longer contains the head.
      for (int r = 0; r < g.rows; ++r) n += row_selected(g, r) ? 1 : 0;
    } else {
      for (const object& item : items_of(o)) n += is_selected(item) ? 1 : 0;
    }
    w.open('v', "i").i(n).close();
    return true;
  }
  // Virtual lists are served first and without a shape, as their rows are records of the data set
  // and mostly not elements.
  if (!strcmp(iface, "org.a11y.atspi.Table") && is_table(o) && is_virtual_list(o.el)) {
    auto* vl = behavior_of<html::behavior::vlist_ctl>(o.el);
    if (!strcmp(name, "NRows") || !strcmp(name, "NColumns")) {
      // All records count as rows, not just those held, so that "row 4 of 2000" comes out right.
      w.open('v', "i").i(name[1] == 'R' ? int32_t(tool::min<int64_t>(vl->total_items(), INT32_MAX)) : 1).close();
    } else if (!strcmp(name, "Caption") || !strcmp(name, "Summary")) {
      w.open('v', "(so)");
      write_ref(w, object());
      w.close();
    } else if (!strcmp(name, "NSelectedRows") || !strcmp(name, "NSelectedColumns")) {
      w.open('v', "i").i(0).close();
    } else {
      return false;
    }
    return true;
  }
  if (!strcmp(iface, "org.a11y.atspi.Table")) {
    if (!is_table(o)) return false;
    const tool::handle<table_shape> shape = shape_of(o);
    const grid& g = shape->g;
    if (!strcmp(name, "NRows")) {
      w.open('v', "i").i(g.rows).close();
    } else if (!strcmp(name, "NColumns")) {
      w.open('v', "i").i(g.columns).close();
    } else if (!strcmp(name, "Caption") || !strcmp(name, "Summary")) {
      w.open('v', "(so)");
      // A table without a caption gives the empty reference, as the summary does for each table.
      write_ref(w, name[0] == 'C' ? object_of(g.caption) : object());
      w.close();
    } else if (!strcmp(name, "NSelectedRows")) {
      int n = 0;
      for (int r = 0; r < g.rows; ++r) n += row_selected(g, r) ? 1 : 0;
      w.open('v', "i").i(n).close();
    } else if (!strcmp(name, "NSelectedColumns")) {
      w.open('v', "i").i(0).close();
    } else {
      return false;
    }
    return true;
  }
  return false;
}

// CurrentValue is the one property that can be written. True requires both that the message holds
// a number and that set_value takes it.
bool set_property_of_controls(const object& o, const char* iface, const char* name, reader& value) {
  if (strcmp(iface, "org.a11y.atspi.Value") || strcmp(name, "CurrentValue") || !has_value(o)) return false;
  double x = 0;
  return value.number(x) && set_value(o, x);
}

}  // namespace mswin::atspi

/*
 * Implements the single-choice, multiple-choice and checkmark list behaviors, and the script
 * object that exposes them. Keys, mouse, commands, values and scripts all end in set_current or
 * update_option_state, which write the state bits on the option elements and keep _current_option
 * and _checked_option in step with them. A value is read back from those pointers in single mode
 * and from the :checked state in the other modes. attach must run first, because it sets _element
 * and the initial marks. Change events go out through the notify functions, which stay silent
 * while _suppress_events is set.
 */
#include "engine/html/behaviors/lists/html_ctl_select.h"

#include <climits>
#include <stdexcept>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_dropdown.h"
#include "engine/html/behaviors/lists/html_ctl_tree.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_unicode.h"

namespace html {

const tool::ustring option_tag_name(u"option");
const tool::ustring menu_item_tag_name(u"menu-item");

}  // namespace html

namespace html::behavior {

namespace {

// A chosen option in a single list carries both bits. They separate in checkmark lists, where the
// cursor moves without checking, and in a drop-down list whose first option is current but not yet
// chosen.
inline constexpr uint64_t SELECTION_BITS = STATE_CURRENT | STATE_CHECKED;
// The system metric of a vertical scroll bar's width.
inline constexpr int METRIC_VSCROLL_WIDTH = 19;
inline constexpr int DEFAULT_ROWS = 8;

// This selector also matches options that are nodes, that is, options holding other options. The
// two below leave nodes out, so multiple values and type-ahead work on leaves.
const char16_t* const all_options_selector = u"option,[role='option']";
const char16_t* const leaf_options_selector = u"option:not(:node),[role='option']:not(:node)";
const char16_t* const checked_leaves_selector = u"option:not(:node):checked,[role='option']:not(:node):checked";

ctl_factory* select_factory = nullptr;
ctl_factory* select_multiple_factory = nullptr;
ctl_factory* select_checkmarks_factory = nullptr;

// A row of options of which one is always on: `<select type=switch>` and
// `<switch>`. It starts on its first option when none is selected, and is
// as large as its options (no rows, no room for a scroll bar).
bool is_switch_row(const element* e) {
  static const gool::symbol type("type");
  if (!e) return false;
  if (e->tag.val() == tag::T_SELECT) return e->attributes.get(type) == u"switch";
  static const tag_id switch_tag = tag::symbol_of(tool::make_slice("switch"), true);
  return e->tag.val() == switch_tag.val();
}

// The elements below the root in document order (the root excluded), and
// back from the deepest last descendant.
element* next_in(element* root, element* e) {
  // A null element starts the walk at the first child. For a root holding A (with child A1) and B,
  // repeated calls give A, A1, B and then null.
  if (!e) return root ? root->first_element_child() : nullptr;
  if (element* c = e->first_element_child()) return c;
  // With no children left, the walk climbs until some ancestor has a next sibling. It stops at the
  // root before looking at the root's own siblings, so it can't leave the list.
  for (element* at = e; at && at != root; at = at->parent_element())
    if (element* s = at->next_element_sibling()) return s;
  return nullptr;
}

// Returns the element itself when it has no children, so a previous sibling without children is
// its own answer in prev_in.
element* deepest_last(element* e) {
  while (element* l = e->last_element_child()) e = l;
  return e;
}

// The exact reverse of next_in. With A (holding A1) and B below the root, null gives B, then A1,
// then A, then null, since a parent comes after its children when going back.
element* prev_in(element* root, element* e) {
  if (!e) return root && root->last_element_child() ? deepest_last(root) : nullptr;
  if (e == root) return nullptr;
  if (element* s = e->prev_element_sibling()) return deepest_last(s);
  element* p = e->parent_element();
  return p == root ? nullptr : p;
}

// The state bits an element holds after its attributes have been read.
ui_state own_state(element* e) {
  e->init_state_from_attributes();
  return e->state;
}

// Attributes are read into the state first, so the bits written here land on top of them and
// aren't overwritten by a later first read. Clearing runs last, so a bit named in both masks ends
// up cleared.
void write_state(element* e, uint64_t set, uint64_t clear) {
  own_state(e);
  if (set) e->state = ui_state_with(e->state, set);
  if (clear) e->state &= ~clear;
}

// Accepts an optional sign and then digits to the very end. "-42" gives -42, while "", "+" and
// "4x" fail. On failure out keeps its old value.
bool is_whole_integer(tool::slice<char16_t> text, int64_t& out) {
  uint32_t i = 0;
  bool negative = false;
  if (i < text.length && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Eighteen digits reach at most 999999999999999999, which fits in int64_t, so the sum below
  // can't overflow. A longer run of digits is refused here, even if it would still fit.
  if (i == text.length || text.length - i > 18) return false;
  int64_t n = 0;
  for (; i < text.length; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    n = n * 10 + (text[i] - u'0');
  }
  out = negative ? -n : n;
  return true;
}

// Keeps the plain int type wherever the number fits, so that 5 is an int, and 2147483648, one
// above INT_MAX, becomes a 64-bit value.
tool::value integer_value(int64_t n) {
  return n >= INT_MIN && n <= INT_MAX ? tool::value(int(n)) : tool::value::make_int64(n);
}

// The parser moves the start of rest past what it has read, so an empty rest means that the whole
// text was a number. "1.5" passes, and "1.5x" fails because "x" is left over.
bool is_whole_number(tool::slice<char16_t> text, double& out) {
  tool::slice<char16_t> rest = text;
  bool read = false;
  out = tool::parse_double(rest, read);
  return read && rest.length == 0;
}

tool::value parse_as_string(tool::slice<char16_t> text) { return tool::value(text); }

// Text that isn't a whole integer is kept as a string instead of being dropped, so "abc" stays
// "abc" and a number of 19 digits stays text as well.
tool::value parse_as_integer(tool::slice<char16_t> text) {
  int64_t n = 0;
  return is_whole_integer(text, n) ? integer_value(n) : tool::value(text);
}

tool::value parse_as_float(tool::slice<char16_t> text) {
  double d = 0;
  return is_whole_number(text, d) ? tool::value(d) : tool::value(text);
}

// Integers are tried first so that "12" isn't turned into a double. "1.5" goes on to the float
// parser, as does a run of 19 digits, and other text comes back as a string.
tool::value parse_as_numeric(tool::slice<char16_t> text) {
  int64_t n = 0;
  if (is_whole_integer(text, n)) return integer_value(n);
  return parse_as_float(text);
}

// The "value" attribute by the element's own "as" (automatic without one,
// the text itself where that gives nothing); false without the attribute.
bool typed_value_attr(element* e, tool::value& out) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_VALUE));
  if (!text) return false;
  const tool::ustring* as = e->attributes.value_of(symbol_v(ATTR_AS));
  out = as ? value_parser_of(as->chars())(text->chars()) : auto_option_value(text->chars());
  // An empty "value" makes auto_option_value return undefined. The empty string is put in its
  // place, so an attribute that is present but empty still counts as a value for attach.
  if (out.is_undefined()) out = tool::value(*text);
  return true;
}

// The engine's single-character case mapping, so that two characters that
// differ by case alone compare equal.
char16_t fold_case(char16_t c) { return tool::to_lower_char(c); }

}  // namespace

// Maps the text of an "as" attribute to a parser. An unknown word, and an empty one too, selects
// plain strings, so the result is never null.
option_value_parser value_parser_of(tool::slice<char16_t> as) {
  if (as == tool::make_slice(u"integer")) return &parse_as_integer;
  if (as == tool::make_slice(u"float")) return &parse_as_float;
  if (as == tool::make_slice(u"numeric")) return &parse_as_numeric;
  if (as == tool::make_slice(u"auto")) return &auto_option_value;
  return &parse_as_string;
}

// Tries the narrowest reading first: "" is undefined, "true" a boolean, "12" an integer, "1.5" a
// double, then a length, and anything else stays text. The order matters, as the float test would
// also accept "12" and change its type.
tool::value auto_option_value(tool::slice<char16_t> text) {
  if (!text.length) return tool::value();
  if (text == tool::make_slice(u"true")) return tool::value(true);
  if (text == tool::make_slice(u"false")) return tool::value(false);
  if (text == tool::make_slice(u"null")) return tool::value::make_null();
  int64_t n = 0;
  if (is_whole_integer(text, n)) return integer_value(n);
  double d = 0;
  if (is_whole_number(text, d)) return tool::value(d);
  // Plain numbers were taken above, so a result from this parser is kept only when it is a length.
  // Other readings fall through to the text.
  const tool::value number = tool::parse_number(text, false);
  if (number.is_length()) return number;
  return tool::value(text);
}

// --- registration ----------------------------------------------------------------------------------

void init_select_behaviors() {
  select_factory = new list_factory<select_ctl>("select");
  ctl_factory::add(select_factory);
  select_multiple_factory = new list_factory<select_multiple_ctl>("select-multiple");
  ctl_factory::add(select_multiple_factory);
  select_checkmarks_factory = new list_factory<select_checkmarks_ctl>("select-checkmarks");
  ctl_factory::add(select_checkmarks_factory);
  ctl_factory::add(make_tree_factory());
  ctl_factory::add(make_tree_view_factory());
  ctl_factory::add(make_tree_checkmarks_factory());
  init_dropdown_behaviors();
}

tool::string select_ctl::get_behavior_name() const { return factory_name(select_factory, "select"); }
tool::string select_multiple_ctl::get_behavior_name() const {
  return factory_name(select_multiple_factory, "select-multiple");
}
tool::string select_checkmarks_ctl::get_behavior_name() const {
  return factory_name(select_checkmarks_factory, "select-checkmarks");
}

// Until attach reads an "as" attribute, values are parsed automatically. Options are tested by
// is_list_option, which also requires them to be displayed.
select_ctl::select_ctl() : _value_parser(&auto_option_value), _is_option(&select_ctl::is_list_option) {}

// --- the option predicates ------------------------------------------------------------------------

bool select_ctl::is_option_like(element* e) {
  if (!e) return false;
  if (e->tag.val() == tag::T_OPTION) return true;
  return get_attr_string(e, tool::make_slice("role")) == option_tag_name;
}

bool select_ctl::is_enabled_option(element* e) {
  if (!is_option_like(e)) return false;
  if (!(uint64_t(e->get_state()) & STATE_DISABLED)) return true;
  // Disabled by itself or by an element between it and its list (a
  // group): no choice. Disabled only by a disabled list (or by what holds
  // the list), it stays one, so the list shows its choice; the view keeps
  // the input from a disabled list.
  element* list = e->parent_element();
  while (list && !list->behaviors) list = list->parent_element();
  if (!list || !(uint64_t(list->get_state()) & STATE_DISABLED)) return false;
  // The walk goes from the option up to the list, excluding the list, and reads each element's own
  // state. An enabled option in an enabled group of a disabled list passes, and one in a disabled
  // group does not.
  for (element* x = e; x && x != list; x = x->parent_element())
    if (uint64_t(own_state(x)) & STATE_DISABLED) return false;
  return true;
}

bool select_ctl::is_list_option(view& v, element* e) { return is_enabled_option(e) && e->is_displayed(&v); }

bool select_ctl::is_node_option(element* e) {
  return e && e->tag.val() == tag::T_OPTION && (uint64_t(e->get_state()) & STATE_NODE);
}

bool select_ctl::is_strictly_inside(element* e, element* list) {
  return e && list && e != list && e->is_descendant_of(list, false);
}

// Unlike is_list_option, this doesn't ask whether the option is displayed, but it does require it
// to lie below _element. It therefore depends on attach having set _element.
bool select_ctl::is_own_option(view& v, element* e) { return is_enabled_option(e) && is_strictly_inside(e, _element); }

// True for a popup of type "select", or for any element whose parent is a drop-down select
// control. The answer decides where attach finds the parser and which event notify_change posts.
bool select_ctl::is_dropdown_list(view& v, element* e) {
  element* p = e ? e->parent_element() : nullptr;
  if (!p) return false;
  if (e->tag.val() == tag::T_POPUP && e->attributes.get(symbol_v(ATTR_TYPE)) == u"select") return true;
  return p->get_control_type_for(&v) == CTL_DROPDOWN_SELECT;
}

void select_ctl::restyle_option(view& v, element* e) {
  // When sibling rules depend on this element, a state change here can alter the look of its
  // neighbors, so the parent is restyled in its place.
  element* c = (e->flags.bits & EF_SIBLING_DEPENDENT) && e->parent_element() ? e->parent_element() : e;
  // The styles that test the state are the element's and its children's
  // (a node's caption); they are resolved again when next used. Deeper
  // descendants keep theirs, so that marking every node of a deep tree
  // stays linear.
  c->reset_style();
  for (element* k = c->first_element_child(); k; k = k->next_element_sibling()) k->reset_style();
  v.refresh_area(c, gool::geom::rect_t<int>());
  v.add_to_update(c, UPDATE_RESTYLE);
}

element* select_ctl::walk_next(element* root, element* e) { return next_in(root, e); }
element* select_ctl::walk_prev(element* root, element* e) { return prev_in(root, e); }

element* select_ctl::first_content_child(element* e) { return e ? e->first_element_child() : nullptr; }

// In an option that holds further options, the first child is its caption. An option without
// nested ones is its own caption.
element* select_ctl::option_caption(element* e) {
  if (!e) return nullptr;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling())
    if (c->tag.val() == tag::T_OPTION) return first_content_child(e);
  return e;
}

// A "value" attribute wins over "key", and "key" over the trimmed text. The parser is applied to
// "value" only: with automatic parsing value="007" becomes the integer 7, whereas key="007" stays
// a string. An empty "value" is the empty string and doesn't fall back to the text.
tool::value select_ctl::option_value(view& v, option_value_parser parser, element* option) {
  if (!option) return tool::value();
  if (const tool::ustring* text = option->attributes.value_of(symbol_v(ATTR_VALUE)))
    return text->length() ? (parser ? parser : &auto_option_value)(text->chars()) : tool::value(tool::ustring());
  if (const tool::ustring* key = option->attributes.value_of(symbol_v(ATTR_KEY))) return tool::value(*key);
  const tool::ustring text = option->get_text();
  return tool::value(tool::trim(text.chars()));
}

// Walks the list in document order, so with duplicate values the first option wins. An undefined
// value matches nothing, and a list without a view has no answer.
element* select_ctl::option_by_value(const tool::value& val) {
  if (!_element || !_element->get_view() || val.is_undefined()) return nullptr;
  view& v = *_element->get_view();
  const option_value_parser parser = _value_parser;
  for (element* o = next_in(_element, nullptr); o; o = next_in(_element, o))
    if (is_option(v, o) && option_value(v, parser, o).equal(val, true)) return o;
  return nullptr;
}

element* select_ctl::first_option(view& v, element* list) {
  for (element* o = next_in(list, nullptr); o; o = next_in(list, o))
    if (is_option(v, o)) return o;
  return nullptr;
}

// Climbs from the element that was hit towards the list and returns the innermost option. A click
// on a span inside an option gives that option, and a click on the list's own background gives
// null.
element* select_ctl::option_at(view& v, element* list, element* target) {
  for (element* e = target; e && e != list; e = e->parent_element())
    if (is_option(v, e)) return e;
  return nullptr;
}

// --- the model ------------------------------------------------------------------------------------

uint64_t select_ctl::selection_state_bits() const { return SELECTION_BITS; }

// Sets bits first and then clears bits, each half running only if it would change something, so a
// repeated call sends no events. One missing bit is enough to run the whole first half: an option
// that is checked but not current, asked for both, reports its check again.
void select_ctl::update_option_state(view& v, element* list, element* option, uint64_t set, uint64_t clear) {
  if (!option) return;
  // The events below are sent at once and their handlers may remove the option from the document,
  // so it is held until the end.
  const tool::handle<element> hold(option);
  if ((uint64_t(own_state(option)) & set) != set) {
    if (set & STATE_CURRENT) {
      // The former current option loses its bit before the new one gets it. If the caller has
      // already stored this option as current, it is cleared here and marked again by the write
      // below.
      if (element* was = _current_option.ptr()) {
        write_state(was, 0, STATE_CURRENT);
        restyle_option(v, was);
      }
      keep_current(option);
      // This event is posted, so it arrives after the change is complete. It doesn't look at
      // _suppress_events, unlike the notify functions.
      v.post_event(event_behavior(option, option, EVENT_CURRENT_STATE_CHANGE, 0), true);
    }
    write_state(option, set, 0);
    restyle_option(v, option);
    if (set & STATE_CHECKED) notify_checked(v, list, option, true);
  }
  if (uint64_t(own_state(option)) & clear) {
    // Only an option that really loses its check mark reports the loss.
    const bool was_checked = (uint64_t(option->state) & STATE_CHECKED) != 0;
    write_state(option, 0, clear);
    restyle_option(v, option);
    if ((clear & STATE_CHECKED) && was_checked) notify_checked(v, list, option, false);
    if (clear & STATE_CURRENT) {
      if (element* was = _current_option.ptr()) {
        write_state(was, 0, STATE_CURRENT);
        restyle_option(v, was);
      }
      _current_option = nullptr;
    }
  }
}

// Takes the selection bits off every option of the list and forgets both pointers. The anchor is
// kept unless clear_anchor is set, because a Shift range still needs it. The result tells whether
// any option lost a bit.
bool select_ctl::clear_selection(view& v, element* list, bool clear_anchor) {
  const uint64_t bits = selection_state_bits() | (clear_anchor ? uint64_t(STATE_ANCHOR) : 0);
  bool changed = false;
  tool::array<tool::handle<element>> marked;
  // The marked options are collected before the first one is cleared. Clearing can send events,
  // and a handler that changes the tree would disturb a walk still in progress.
  for (element* o = next_in(list, nullptr); o; o = next_in(list, o))
    if (is_option(v, o) && (uint64_t(own_state(o)) & (STATE_ANCHOR | STATE_CURRENT | STATE_CHECKED)))
      marked.push(tool::handle<element>(o));
  for (const tool::handle<element>& o : marked) {
    // An option that carries nothing but the anchor bit is in the array too. It is skipped when
    // the anchor has to stay.
    if (!(uint64_t(o->state) & bits)) continue;
    clear_option_state(v, list, o, bits);
    changed = true;
  }
  _current_option = nullptr;
  _checked_option = nullptr;
  return changed;
}

// Remembers the neighbors together with the option, because a removed element can't be asked for
// its siblings any more. on_behavior_event later picks the replacement from them. They are stored
// by is_option_like alone and tested fully at the time of use.
void select_ctl::keep_current(element* option) {
  _current_option = option;
  _current_next = _current_prev = _current_up = nullptr;
  if (!option) return;
  for (element* c = option->next_element_sibling(); c && !_current_next.ptr(); c = c->next_element_sibling())
    if (is_option_like(c)) _current_next = c;
  for (element* c = option->prev_element_sibling(); c && !_current_prev.ptr(); c = c->prev_element_sibling())
    if (is_option_like(c)) _current_prev = c;
  if (element* p = option->parent_element(); p && p->tag.val() == tag::T_OPTION) _current_up = p;
}

// Moves the single selection. With select both bits move to the option, and without it only the
// current bit moves and _checked_option stays. A null option clears instead of marking, and that
// also counts as success.
bool select_ctl::set_current(view& v, element* list, element* option, uint32_t, bool select) {
  const uint64_t mask = select ? SELECTION_BITS : uint64_t(STATE_CURRENT);
  const tool::handle<element> hold(option);
  if (element* cur = _current_option.ptr()) {
    // An option that already holds every requested bit is left alone, so repeating a choice
    // neither scrolls nor sends events.
    if (cur == option && (uint64_t(own_state(cur)) & mask) == mask) return true;
    clear_option_state(v, list, cur, mask);
  }
  // The checked option can differ from the current one after a move without select. It has to lose
  // its mark as well, or the list would show two choices.
  if (select)
    if (element* checked = _checked_option.ptr())
      if (checked != _current_option.ptr()) clear_option_state(v, list, checked, mask);
  keep_current(option);
  if (select) _checked_option = option;
  if (!option) return true;
  tool::array<tool::handle<element>> stale;
  // Elements can hold the current state without _current_option pointing at them. They are found
  // by selector and cleared so that one current option remains.
  find_all(&v, stale, list, tool::make_slice(u":current"), false);
  for (const tool::handle<element>& s : stale)
    if (s != option) s->clear_state(&v, STATE_CURRENT);
  update_option_state(v, list, option, mask, 0);
  // A node contains all its nested options, so only its caption is scrolled into view. Scrolling
  // to the whole node could aim at a box much taller than the list.
  if (is_node_option(option)) {
    if (element* caption = first_content_child(option)) list->scroll_to_view(&v, caption, false, 2, true);
  } else if (list->is_displayed_to(&v, nullptr)) {
    list->scroll_to_view(&v, option, false, 2, true);
  }
  return true;
}

// Setting the option that is already checked changes nothing. Any other option replaces the whole
// selection, anchor included, and null leaves the list with no choice. It fails only when there is
// no view.
bool select_ctl::set_current_option(element* option) {
  view* v = _element ? _element->get_view() : nullptr;
  if (!v) return false;
  if (option && option == _checked_option.ptr()) return true;
  const tool::handle<element> hold(_element);
  clear_selection(*v, _element, true);
  if (option) set_current(*v, _element, option, 0, true);
  return true;
}

// The modifier keys choose the action. Control alone toggles the option, Shift selects from the
// anchor, Control with Shift adds that range to what is checked, and no modifier replaces the
// selection and makes the option the new anchor.
bool select_multiple_ctl::set_current(view& v, element* list, element* option, uint32_t key_state, bool) {
  if (!option) return false;
  const tool::handle<element> hold(option);
  // The comparison is exact, so Control together with another modifier doesn't toggle. Control
  // with Shift goes to the range branch.
  if (key_state == KEY_STATE_CONTROL) {
    if (uint64_t(own_state(option)) & STATE_CHECKED)
      update_option_state(v, list, option, STATE_ANCHOR | STATE_CURRENT, STATE_CHECKED);
    else
      update_option_state(v, list, option, STATE_ANCHOR | STATE_CURRENT | STATE_CHECKED, 0);
  } else if (key_state & KEY_STATE_SHIFT) {
    tool::handle<element> anchor;
    // The anchor is looked up before clear_selection runs. That call is told to keep the anchor,
    // so later Shift clicks extend from the same place.
    for (element* o = next_in(list, nullptr); o && !anchor; o = next_in(list, o))
      if (is_option(v, o) && (uint64_t(own_state(o)) & STATE_ANCHOR)) anchor = o;
    if (!(key_state & KEY_STATE_CONTROL)) clear_selection(v, list, false);
    if (anchor)
      select_range(v, list, anchor, option);
    else
      update_option_state(v, list, option, STATE_CURRENT, STATE_CHECKED);
  } else {
    clear_selection(v, list, true);
    update_option_state(v, list, option, STATE_ANCHOR | STATE_CURRENT | STATE_CHECKED, 0);
  }
  keep_current(option);
  _checked_option = option;
  v.request_scroll_into_view(option, false, 0);
  return true;
}

void select_multiple_ctl::select_range(view& v, element* list, element* anchor, element* option) {
  element* from = anchor;
  element* to = option;
  // The anchor after the option in document order: the range runs up.
  for (element* o = next_in(list, option); o; o = next_in(list, o))
    if (o == anchor) {
      from = option;
      to = anchor;
      break;
    }
  // The range is fixed before any option is marked, since each mark can send an event whose
  // handler may alter the list.
  tool::array<tool::handle<element>> range;
  for (element* o = from; o; o = next_in(list, o)) {
    if (is_option(v, o)) range.push(tool::handle<element>(o));
    if (o == to) break;
  }
  for (const tool::handle<element>& o : range) update_option_state(v, list, o, STATE_CHECKED, 0);
}

// With key state 0 the option replaces the selection. Null and the already current option are
// ignored, so this can't be used to clear a multiple list.
bool select_multiple_ctl::set_current_option(element* option) {
  view* v = _element ? _element->get_view() : nullptr;
  if (!v) return false;
  if (option && option != _current_option.ptr()) set_current(*v, _element, option, 0, true);
  return true;
}

// --- notifications ----------------------------------------------------------------------------------

void select_ctl::notify_change(view& v, element* list, element* option, int reason) {
  if (_suppress_events || !option) return;
  if (send_option_event(v, list, option, reason)) return;
  const uint32_t code = is_dropdown_list(v, list) ? EVENT_DROPDOWN_LIST_INPUT : EVENT_VALUE_CHANGED;
  v.post_event(event_behavior(option, option, code, reason), true);
}

bool select_ctl::send_option_event(view& v, element* list, element* option, int reason) {
  if (_suppress_events) return false;
  event_behavior evt(option, list, EVENT_OPTION_CHANGE, reason);
  return v.send_event(evt);
}

void select_ctl::notify_checked(view& v, element* list, element* option, bool checked) {
  if (_suppress_events) return;
  // Handlers run inside send_event. With the flag raised, a handler that changes the selection
  // again doesn't start a chain of further change events.
  tool::auto_state<bool> quiet(_suppress_events, true);
  event_behavior evt(option, option, EVENT_OPTION_CHANGE, checked ? 1 : 0);
  v.send_event(evt);
}

void select_ctl::notify_state_change(view& v, element* list, element* option, int reason) {
  if (_suppress_events) return;
  tool::auto_state<bool> quiet(_suppress_events, true);
  event_behavior evt(option, option, EVENT_SELECTION_CHANGED, reason);
  v.send_event(evt);
}

// --- attaching ------------------------------------------------------------------------------------

void select_ctl::mark_initial(view& v, element* option, uint64_t bits) {
  write_state(option, bits, 0);
  option->flags.bits |= EF_STATE_INITIALIZED;
  restyle_option(v, option);
}

bool select_ctl::attach(view& v, element* e) {
  // _element has to be set before options are tested or values are set, because is_own_option and
  // option_by_value read it.
  _element = e;
  _current_option = nullptr;
  const bool dropdown = is_dropdown_list(v, e);
  // A drop-down's list is an inner part, so the "as" attribute is read from the drop-down element
  // that holds it.
  element* source = dropdown ? e->parent_element() : e;
  _value_parser = value_parser_of(source->attributes.get(symbol_v(ATTR_AS)).chars());
  tool::value initial;
  // A "value" attribute takes precedence over "selected" on the options. The parser was chosen
  // just before, since set_value needs it to compare option values.
  if (typed_value_attr(e, initial)) {
    set_value(v, e, initial);
    e->ensure_layout(&v);
    return true;
  }
  element* first = nullptr;
  for (element* o = next_in(e, nullptr); o; o = next_in(e, o)) {
    if (!is_option(v, o)) continue;
    // The first option with "selected" ends the search, so further ones have no effect in a single
    // list.
    if (o->attributes.exists(symbol_v(ATTR_SELECTED))) {
      mark_initial(v, o, SELECTION_BITS);
      keep_current(o);
      _checked_option = o;
      e->ensure_layout(&v);
      return true;
    }
    if (!first) first = o;
  }
  // In a drop-down the first option becomes current as a starting point for the keys but isn't
  // checked, so get_value still returns undefined. A switch row does check its first option.
  if (dropdown && first) {
    mark_initial(v, first, STATE_CURRENT);
    keep_current(first);
  } else if (first && is_switch_row(e)) {
    mark_initial(v, first, SELECTION_BITS);
    keep_current(first);
    _checked_option = first;
  }
  e->ensure_layout(&v);
  return true;
}

// With A and C selected, all_current gives both options both bits. Without it A gets both and C is
// only checked, so a checkmark list starts with one cursor. In either case _current_option is the
// first selected one.
void select_ctl::attach_multiple(view& v, element* e, bool all_current) {
  _element = e;
  _current_option = nullptr;
  for (element* o = next_in(e, nullptr); o; o = next_in(e, o)) {
    if (!is_option(v, o) || !o->attributes.exists(symbol_v(ATTR_SELECTED))) continue;
    const bool first = !_current_option.ptr();
    mark_initial(v, o, all_current || first ? SELECTION_BITS : uint64_t(STATE_CHECKED));
    if (first) keep_current(o);
  }
  e->ensure_layout(&v);
}

bool select_multiple_ctl::attach(view& v, element* e) {
  attach_multiple(v, e, true);
  return true;
}

bool select_checkmarks_ctl::attach(view& v, element* e) {
  attach_multiple(v, e, false);
  return true;
}

void select_ctl::detach(view& v, element* e) {
  _current_option = nullptr;
  _checked_option = nullptr;
  _element = nullptr;
}

// For the list part of a drop-down the answer is the drop-down element itself. An element without
// a parent, or in any other place, is its own root.
element* select_ctl::get_content_root(element* e) {
  if (!e) return nullptr;
  element* p = e->parent_element();
  if (!p) return e;
  if (e->tag.val() == tag::T_POPUP && e->attributes.get(symbol_v(ATTR_TYPE)) == u"select") return p;
  if (p->behaviors && p->behaviors->get_ctl_type() == CTL_DROPDOWN_SELECT) return p;
  return e;
}

// --- value ----------------------------------------------------------------------------------------

bool select_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (selection_mode(v) != SELECTION_SINGLE) {
    set_value_multiple(v, e, val);
    return true;
  }
  tool::auto_state<bool> quiet(_suppress_events, true);
  const tool::handle<element> hold(e);
  tool::handle<element> found;
  if (val.is_defined()) {
    const option_value_parser parser = _value_parser;
    find_each(
        &v, e, tool::make_slice(all_options_selector),
        [&](element* o) {
          if (!option_value(v, parser, o).equal(val, true)) return false;
          found = o;
          return true;
        },
        false);
  }
  if (!found || found.ptr() != _checked_option.ptr()) {
    clear_selection(v, e, true);
    if (found) set_current(v, e, found, 0, true);
  }
  return true;
}

// Each item checks the first leaf with an equal value, so an item given twice marks one leaf once.
// A value that isn't an array is treated as a list of one, and items without a match are skipped.
void select_ctl::set_value_multiple(view& v, element* e, const tool::value& val) {
  tool::auto_state<bool> quiet(_suppress_events, true);
  const tool::handle<element> hold(e);
  // clear_selection removes just the bits named by selection_state_bits, so the current bit is
  // cleared explicitly here.
  if (element* cur = _current_option.ptr()) clear_option_state(v, e, cur, STATE_CURRENT);
  clear_selection(v, e, true);
  tool::array<tool::value> items;
  if (val.is_array())
    for (const tool::value& item : val.get_array()->elements) items.push(item);
  else
    items.push(val);
  tool::array<tool::handle<element>> leaves;
  find_all(&v, leaves, e, tool::make_slice(leaf_options_selector), false);
  const option_value_parser parser = _value_parser;
  for (const tool::value& item : items)
    for (const tool::handle<element>& o : leaves)
      if (option_value(v, parser, o).equal(item, true)) {
        update_option_state(v, e, o, STATE_CHECKED, 0);
        break;
      }
}

// The values are read from the elements' checked state and not from _checked_option, which can
// hold one option at most. With nothing checked no value is pushed and the default value is
// returned.
tool::value select_ctl::checked_values(view& v, element* e) {
  tool::value out;
  tool::array<tool::handle<element>> checked;
  find_all(&v, checked, e, tool::make_slice(checked_leaves_selector), false);
  for (const tool::handle<element>& o : checked) out.push(option_value(v, _value_parser, o));
  return out;
}

bool select_ctl::get_value(view& v, element* e, tool::value& out) {
  if (selection_mode(v) != SELECTION_SINGLE) {
    out = checked_values(v, e);
    return true;
  }
  // The value follows the checked option, not the current one, so a cursor that moved without
  // choosing doesn't change it.
  element* checked = _checked_option.ptr();
  out = checked ? option_value(v, _value_parser, checked) : tool::value();
  return true;
}

bool select_ctl::get_current_item(view& v, element* e, tool::handle<element>& out) {
  element* cur = _current_option.ptr();
  if (!cur) return false;
  out = cur;
  return true;
}

bool select_ctl::get_value_text(view& v, element* e, tool::ustring& out) {
  element* checked = _checked_option.ptr();
  if (!checked) return false;
  out = checked->get_text();
  return true;
}

// --- sizes ----------------------------------------------------------------------------------------

bool select_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  if (is_switch_row(e)) return false;
  // Room for a vertical scroll bar is added in advance, so the widest option still fits when the
  // list has to scroll.
  out = e->max_content_width(&v) + v.scrollbar_thickness(true);
  return true;
}

bool select_ctl::get_intrinsic_height(view& v, element* e, int& out) {
  if (is_switch_row(e)) return false;
  element* p = e->parent_element();
  const bool popup_list = e->tag.val() == tag::T_POPUP && p;
  const int rows = get_attr_int(popup_list ? p : e, tool::make_slice("size"), DEFAULT_ROWS);
  // With size="0" out is left as the caller gave it.
  if (rows == 0) return true;
  int row_height = 0;
  // Rows are measured by the first option once it has a layout. Before that, the list's font size
  // stands in for the row height.
  if (element* first = first_option(v, e); first && first->ldata) {
    row_height = first->margin_box(&v).height();
  } else {
    pixels font(&v, e, used_style_of(&v, e).font_size);
    row_height = int(font.eval_y());
  }
  // Wide, so that a huge "size" cannot wrap the product.
  const int64_t wide = int64_t(rows) * int64_t(row_height);
  int height = int(tool::limit<int64_t>(wide, 0, INT_MAX));
  // A popup is at least as tall as its drop-down and at most two fifths of the remaining screen.
  // For a screen of 1080 and a drop-down of 30 the upper bound is 1050 * 2 / 5 = 420, so 8 rows of
  // 20 give 160 and 30 rows give 420.
  if (popup_list) {
    const int low = p->ldata ? p->margin_box(&v).height() : 0;
    const gool::geom::rect_t<int> screen = v.get_screen_box(gool::geom::rect_t<int>());
    const int high = int((int64_t(screen.height()) - low) * 2 / 5);
    // On a very low screen the bounds can cross. The lower one is then used directly, so limit is
    // not called with a minimum above its maximum.
    height = low >= high ? low : tool::limit(height, low, high);
  }
  out = height;
  return true;
}

// --- events ---------------------------------------------------------------------------------------

bool select_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  const uint32_t word = evt.cmd();
  // The handled bit is masked out, so the list repairs its pointers even if someone else has
  // consumed the content change. The branch returns false to leave the event to others.
  if ((word & ~uint32_t(HANDLED)) == (SINKING | EVENT_CONTENT_CHANGE)) {
    if (element* cur = _current_option.ptr(); cur && !is_strictly_inside(cur, e)) {
      write_state(cur, 0, STATE_CURRENT);
      _current_option = nullptr;
      // The option that took its place (the one after it, else the one
      // before, else its node) is current, as a desktop list keeps its
      // cursor where the removed row was; nothing is chosen by it.
      element* place = nullptr;
      for (element* c : {_current_next.ptr(), _current_prev.ptr(), _current_up.ptr()})
        if (!place && c && is_strictly_inside(c, e) && is_option(v, c)) place = c;
      if (place && selection_mode(v) != SELECTION_CHECKMARKS) {
        tool::auto_state<bool> quiet(_suppress_events, true);
        set_current(v, e, place, 0, false);
      }
    }
    // A checked option that has left the list loses its mark and gets no replacement, so get_value
    // returns undefined in single mode.
    if (element* checked = _checked_option.ptr(); checked && !is_strictly_inside(checked, e)) {
      write_state(checked, 0, STATE_CHECKED);
      _checked_option = nullptr;
    }
    return false;
  }
  if (selection_mode(v) != SELECTION_SINGLE) return false;
  if ((word & ~uint32_t(HANDLED)) == EVENT_CURRENT_STATE_CHANGE) {
    element* option = evt.get_source();
    if (!is_enabled_option(option)) return false;
    tool::auto_state<bool> quiet(_suppress_events, true);
    // The event may come from update_option_state of this same list. The option is then usually
    // current and checked already, and set_current returns early, which ends the round trip.
    set_current(v, e, option, 0, true);
    return true;
  }
  if (word == EVENT_ACTIVATION_REQUEST) {
    const tool::handle<element> target = evt.target;
    if (!is_enabled_option(target)) return false;
    if (set_current(v, e, target, 0, true)) notify_change(v, e, target, OPTION_BY_ACTIVATION);
    return true;
  }
  return false;
}

bool select_ctl::on_command(view& v, element* e, event_command& evt) {
  if (evt.command != u"set-current") return false;
  // The command may name any element inside an option. A target outside every option, or a
  // disabled option, makes the command unavailable.
  const tool::handle<element> option = option_at(v, e, evt.target);
  if (!option || option->is_disabled_effective()) return false;
  switch (evt.cmd()) {
    case COMMAND_CHECK: return true;
    case COMMAND_EXEC: {
      tool::auto_state<bool> quiet(_suppress_events, true);
      // set_current scrolls to the option and needs its position, so the layout is brought up to
      // date first.
      e->ensure_layout(&v);
      set_current(v, e, option, 0, true);
      return true;
    }
    default: return false;
  }
}

bool select_ctl::on_focus(view& v, element* e, event_focus& evt) {
  return evt.cmd() == FOCUS_IN || evt.cmd() == FOCUS_OUT;
}

// --- keys -----------------------------------------------------------------------------------------

bool select_ctl::on_key(view& v, element* e, event_key& evt) { return list_key(v, e, evt); }

bool select_ctl::list_key(view& v, element* e, event_key& evt) {
  switch (evt.cmd()) {
    case KEY_CHAR:
      // Options are found by their first unit: a character beyond the
      // basic plane (a code point here) finds none.
      if (evt.has_modifiers() || evt.key_code > 0xFFFF) return false;
      return type_ahead(v, e, char16_t(evt.key_code));
    case KEY_DOWN: break;
    default: return false;
  }
  // The arrows follow the direction in which options flow. In a vertical list Down is the next
  // option and Right the next column, and in a horizontal one Right is the next option and Down
  // the next row.
  const bool horizontal = e->is_horizontal_flow();
  int move = 0;
  switch (evt.key_code) {
    case KEY_ARROW_RIGHT: move = horizontal ? OPTION_MOVE_NEXT : OPTION_MOVE_NEXT_COLUMN; break;
    case KEY_ARROW_LEFT: move = horizontal ? OPTION_MOVE_PREV : OPTION_MOVE_PREV_COLUMN; break;
    case KEY_ARROW_DOWN: move = horizontal ? OPTION_MOVE_NEXT_ROW : OPTION_MOVE_NEXT; break;
    case KEY_ARROW_UP: move = horizontal ? OPTION_MOVE_PREV_ROW : OPTION_MOVE_PREV; break;
    case KEY_PAGE_UP: move = OPTION_MOVE_PAGE_UP; break;
    case KEY_PAGE_DOWN: move = OPTION_MOVE_PAGE_DOWN; break;
    case KEY_HOME: move = OPTION_MOVE_FIRST; break;
    case KEY_END: move = OPTION_MOVE_LAST; break;
    default: return false;
  }
  return move_current(v, e, move, evt.get_flags(), OPTION_BY_KEY);
}

// An option that fits must lie fully inside the list: in a list spanning 0 to 100, one at 90 to
// 110 is out of view. An option taller than the list counts as in view when it covers the list
// from top to bottom.
bool select_ctl::is_option_in_view(view& v, element* list, element* option) {
  const gool::geom::rect_t<int> l = list->box_pos_in(&v, SPACE_VIEW);
  const gool::geom::rect_t<int> o = option->box_pos_in(&v, SPACE_VIEW);
  if (l.height() >= o.height()) return o.top() >= l.top() && o.bottom() <= l.bottom();
  return o.top() <= l.top() && o.bottom() >= l.bottom();
}

// Finds the target of a keyboard move, makes it current and reports it. It returns false when
// there is nowhere to go, for example at the last option. key_state is passed on so that a
// multiple list can extend its range.
bool select_ctl::move_current(view& v, element* list, int move, uint32_t key_state, int reason) {
  const tool::handle<element> hold(list);
  if (element* cur = _current_option.ptr(); cur && !is_strictly_inside(cur, list)) _current_option = nullptr;
  const tool::handle<element> cur = _current_option.ptr();
  auto next = [&](element* from) {
    for (element* o = next_in(list, from); o; o = next_in(list, o))
      if (is_option(v, o)) return o;
    return static_cast<element*>(nullptr);
  };
  auto prev = [&](element* from) {
    for (element* o = prev_in(list, from); o; o = prev_in(list, o))
      if (is_option(v, o)) return o;
    return static_cast<element*>(nullptr);
  };
  bool select = true;
  tool::handle<element> target;
  // Without a current option each relative move is turned into a move to one end. The page and
  // grid cases below therefore have a non-null cur to measure from.
  if (!cur && (move == OPTION_MOVE_NEXT || move == OPTION_MOVE_PAGE_DOWN || move == OPTION_MOVE_PREV_COLUMN ||
               move == OPTION_MOVE_PREV_ROW))
    move = OPTION_MOVE_FIRST;
  else if (!cur && (move == OPTION_MOVE_PREV || move == OPTION_MOVE_PAGE_UP || move == OPTION_MOVE_NEXT_COLUMN ||
                    move == OPTION_MOVE_NEXT_ROW))
    move = OPTION_MOVE_LAST;
  switch (move) {
    // Prefers the first option with "selected". If there is none, the first option becomes current
    // without being chosen, and in neither case is a change reported.
    case OPTION_MOVE_INITIAL: {
      element* first = nullptr;
      for (element* o = next(nullptr); o && !target; o = next(o)) {
        if (o->attributes.exists(symbol_v(ATTR_SELECTED))) target = o;
        if (!first) first = o;
      }
      if (!target) {
        target = first;
        select = false;
      }
      break;
    }
    case OPTION_MOVE_NEXT: target = next(cur); break;
    case OPTION_MOVE_PREV: target = prev(cur); break;
    case OPTION_MOVE_FIRST: target = next(nullptr); break;
    case OPTION_MOVE_LAST: target = prev(nullptr); break;
    case OPTION_MOVE_PAGE_DOWN:
    case OPTION_MOVE_PAGE_UP: {
      const bool down = move == OPTION_MOVE_PAGE_DOWN;
      auto step = [&](element* from) { return down ? next(from) : prev(from); };
      element* stop = nullptr;
      element* last = nullptr;
      // Walks as far as options stay in view, so the first page key goes to the last visible one.
      // With rows of 20 in a list of 100 and the current row at 0, the target is the row at 80.
      for (element* o = step(cur); o; o = step(o)) {
        last = o;
        if (!is_option_in_view(v, list, o)) {
          stop = o;
          break;
        }
        target = o;
      }
      // The neighbor was already out of view, so the move covers one list height instead. From the
      // row at 80 the limit is 80 + 100 = 180, and the walk stops at the row whose bottom is 180,
      // the one at 160. If no row gets that far, the last one is taken.
      if (!target && last) {
        const gool::geom::rect_t<int> c = cur->box_pos_in(&v, SPACE_VIEW);
        const int height = list->box_pos_in(&v, SPACE_VIEW).height();
        const int limit = down ? c.top() + height : c.bottom() - height;
        for (element* o = stop ? stop : last; o; o = step(o)) {
          target = o;
          const gool::geom::rect_t<int> b = o->box_pos_in(&v, SPACE_VIEW);
          if (down ? b.bottom() >= limit : b.top() <= limit) break;
        }
      }
      break;
    }
    case OPTION_MOVE_NEXT_COLUMN:
    case OPTION_MOVE_PREV_COLUMN:
    case OPTION_MOVE_NEXT_ROW:
    case OPTION_MOVE_PREV_ROW: {
      // The direction is taken from the sign of the move constant, so the values for next must
      // stay positive and those for previous must not.
      const bool forward = move > 0;
      int row = 0, column = 0;
      element* found = nullptr;
      bool asked = false;
      if (list->find_item_cell(cur, row, column)) {
        if (move == OPTION_MOVE_NEXT_COLUMN) {
          found = list->item_at(row, column + 1);
          asked = true;
        } else if (move == OPTION_MOVE_NEXT_ROW) {
          found = list->item_at(row + 1, column);
          asked = true;
        } else if (move == OPTION_MOVE_PREV_COLUMN && column >= 1) {
          found = list->item_at(row, column - 1);
          asked = true;
        } else if (move == OPTION_MOVE_PREV_ROW && row >= 1) {
          found = list->item_at(row - 1, column);
          asked = true;
        }
      }
      // A neighboring cell that holds no usable option leaves target null, and the current option
      // stays. Moving past the edge of the grid goes to the last option when moving forward and to
      // the first when moving back.
      if (asked && found)
        target = is_option(v, found) ? found : nullptr;
      else
        target = forward ? prev(nullptr) : next(nullptr);
      break;
    }
    default: return false;
  }
  if (!target) return false;
  set_current(v, list, target, key_state, select);
  if (select && move != OPTION_MOVE_INITIAL) notify_change(v, list, target, reason);
  return true;
}

bool select_ctl::type_ahead(view& v, element* list, char16_t c) {
  const uint32_t now = uint32_t(v.get_ticks());
  // The unsigned difference stays right when the 32-bit tick count wraps: from 0xFFFFFFFB to 5 it
  // gives 10. After a longer pause than the limit, a new word begins.
  if (_typed.length() && uint32_t(now - _typed_at) > TYPE_AHEAD_PAUSE_MS) _typed.clear();
  _typed += fold_case(c);
  _typed_at = now;
  // One letter, or the same letter again and again: the options it
  // begins in turn, the one after the current first.
  bool one_letter = true;
  for (uint32_t i = 1; i < _typed.length() && one_letter; ++i) one_letter = _typed[i] == _typed[0];
  const tool::slice<char16_t> prefix = one_letter ? _typed.chars().sub(0, 1) : _typed.chars();
  tool::handle<element> first, after, from_current;
  bool current_seen = false;
  // The callback returns false each time so that all leaves are visited. One pass then gathers the
  // first match, the match following a current match, and the first match at or after the current
  // option.
  find_each(
      &v, list, tool::make_slice(leaf_options_selector),
      [&](element* o) {
        // Options that keys and clicks refuse are not typed to either.
        if (!is_option(v, o)) return false;
        const bool is_current = (uint64_t(own_state(o)) & STATE_CURRENT) != 0;
        if (is_current) current_seen = true;
        const tool::ustring text = o->get_text();
        bool begins = text.length() >= prefix.length;
        for (uint32_t i = 0; begins && i < prefix.length; ++i) begins = fold_case(text[i]) == prefix[i];
        if (!begins) return false;
        if (!first) first = o;
        // Take Salt, Sand (current) and Sugar with "s" typed. Salt fills after, Sand empties it
        // again and Sugar refills it, so Sugar is chosen. Typing "s" once more empties it at
        // Sugar, and first brings the choice round to Salt.
        if (is_current)
          after = nullptr;
        else if (!after)
          after = o;
        if (current_seen && !from_current) from_current = o;
        return false;
      },
      false);
  // A longer prefix starts at the current option itself. When "s" has led to Sand, typing "a"
  // keeps Sand, as it still begins with "sa", instead of jumping on.
  const tool::handle<element> target = one_letter ? (after ? after : first) : (from_current ? from_current : first);
  if (!target) return false;
  set_current(v, list, target, 0, true);
  notify_change(v, list, target, OPTION_BY_KEY);
  return true;
}

// Space toggles the check of the current option, and Control with A switches the whole list. Other
// keys return false, which lets select_checkmarks_ctl::on_key pass them to list_key.
bool select_ctl::checkmark_key(view& v, element* list, event_key& evt) {
  if (evt.cmd() != KEY_DOWN) return false;
  if (evt.key_code == KEY_SPACE) {
    const tool::handle<element> cur = _current_option.ptr();
    if (!cur) return false;
    if (uint64_t(own_state(cur)) & STATE_CHECKED)
      clear_option_state(v, list, cur, STATE_CHECKED);
    else
      update_option_state(v, list, cur, STATE_CHECKED, 0);
    notify_change(v, list, cur, OPTION_BY_KEY);
    return true;
  }
  if (evt.key_code == 'A' && (evt.get_flags() & KEY_STATE_CONTROL)) {
    tool::array<tool::handle<element>> options;
    for (element* o = next_in(list, nullptr); o; o = next_in(list, o))
      if (is_option(v, o)) options.push(tool::handle<element>(o));
    // The first option decides for all of them. If it is unchecked every option gets checked,
    // otherwise every option is unchecked, so pressing the keys twice ends in a uniform list.
    const bool check = options.size() && !(uint64_t(own_state(options[0])) & STATE_CHECKED);
    for (const tool::handle<element>& o : options)
      update_option_state(v, list, o, check ? uint64_t(STATE_CHECKED) : 0, check ? 0 : uint64_t(STATE_CHECKED));
    return true;
  }
  return false;
}

bool select_checkmarks_ctl::on_key(view& v, element* e, event_key& evt) {
  return checkmark_key(v, e, evt) || list_key(v, e, evt);
}

// --- the mouse ------------------------------------------------------------------------------------

bool select_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const tool::handle<element> hold(e);
  const bool pressed = e->state.is_pressed();
  switch (evt.cmd()) {
    case MOUSE_MOVE: {
      // Dragging counts only while the list is in its pressed state, so moving in with a button
      // held down elsewhere selects nothing.
      if (!(evt.button_state & MOUSE_BUTTON_MAIN) || !pressed) return false;
      element* option = option_at(v, e, evt.target);
      return option && on_option_mouse(v, e, evt, option);
    }
    case MOUSE_UP: {
      if (!pressed) return false;
      v.set_capture(nullptr);
      element* option = option_at(v, e, evt.target);
      return option && on_option_mouse(v, e, evt, option);
    }
    case MOUSE_DOWN: {
      if (evt.button_state & MOUSE_BUTTON_MAIN) {
        // Capture keeps later mouse events coming to the list while the pointer is outside it.
        // MOUSE_UP releases it before looking for an option, so it is released even over empty
        // space.
        v.set_capture(e);
        v.set_focus_element(e, FOCUS_BY_CLICK, false);
      }
      element* option = option_at(v, e, evt.target);
      return option && on_option_mouse(v, e, evt, option);
    }
    case MOUSE_DOUBLE_CLICK: {
      if (!pressed) return false;
      element* option = option_at(v, e, evt.target);
      return option && on_option_mouse(v, e, evt, option);
    }
    default: return false;
  }
}

bool select_ctl::on_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
  const tool::handle<element> hold(option);
  const bool main = (evt.button_state & MOUSE_BUTTON_MAIN) != 0;
  switch (evt.cmd()) {
    case MOUSE_MOVE:
      // A drag sends many moves over the same option. Comparing with the current option limits the
      // work and the change event to the moment another one is entered.
      if (!main || option == _current_option.ptr()) return false;
      set_current(v, list, option, evt.get_flags(), true);
      notify_change(v, list, option, OPTION_BY_MOUSE);
      return true;
    case MOUSE_DOWN:
      if (!main) return false;
      // The test is against the checked option, not the current one. The first option of a fresh
      // drop-down is current but unchecked, and pressing it must still count as a choice.
      if (option != _checked_option.ptr()) {
        set_current(v, list, option, evt.get_flags(), true);
        notify_change(v, list, option, evt.icon_element ? OPTION_BY_ICON_PRESS : OPTION_BY_MOUSE);
      }
      return true;
    default: return false;
  }
}

bool select_multiple_ctl::on_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
  if (evt.cmd() != MOUSE_DOWN) return select_ctl::on_option_mouse(v, list, evt, option);
  const tool::handle<element> hold(option);
  // A press is handled even on an option that is already checked, because Control may have to
  // uncheck it and a plain click has to drop the others.
  if ((evt.button_state & MOUSE_BUTTON_MAIN) && set_current(v, list, option, evt.get_flags(), true))
    notify_change(v, list, option, OPTION_BY_MOUSE);
  return true;
}

// A press anywhere on the option moves the cursor there, but the check mark changes only when the
// press hits the option's icon. The selection event follows in both cases, while the change event
// follows a toggle.
bool select_ctl::checkmark_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
  if (evt.cmd() != MOUSE_DOWN) return select_ctl::on_option_mouse(v, list, evt, option);
  if (!(evt.button_state & MOUSE_BUTTON_MAIN)) return true;
  const tool::handle<element> hold(option);
  set_current(v, list, option, evt.get_flags(), false);
  if (evt.icon_element == option) {
    if (uint64_t(own_state(option)) & STATE_CHECKED)
      clear_option_state(v, list, option, STATE_CHECKED);
    else
      update_option_state(v, list, option, STATE_CHECKED, 0);
    notify_change(v, list, option, OPTION_BY_MOUSE);
  }
  notify_state_change(v, list, option, OPTION_BY_MOUSE);
  return true;
}

bool select_checkmarks_ctl::on_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
  return checkmark_option_mouse(v, list, evt, option);
}

// --- the script passport ----------------------------------------------------------------------

namespace {

// The casts rely on dv_value and tool::value having the same layout. The reference points into the
// caller's storage, so writing to it sets the script's result.
tool::value& value_of(dv_value* r) { return *reinterpret_cast<tool::value*>(r); }
const tool::value* values_of(const dv_value* r) { return reinterpret_cast<const tool::value*>(r); }

select_ctl* select_of_asset(vom_asset_t* a) {
  // The class pointer is compared before the cast, so assets of other kinds are turned away. The
  // dynamic cast then filters out behaviors that aren't selects.
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<select_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

tool::value element_value(element* e) {
  tool::value out = tool::value::make_null();
  if (e) out.set_resource(e);
  return out;
}

// A script value where an element is expected: the element, else null.
element* element_of(const tool::value& val) {
  tool::resource* r = val.type() == tool::value::t_resource ? val.get_resource() : nullptr;
  return r && r->is_of_type(node::class_id()) && static_cast<node*>(r)->is_element() ? static_cast<element*>(r)
                                                                                     : nullptr;
}

// Runs a member over the asset's list; a runtime error's message becomes
// the result.
template <class F> int32_t run_member(vom_asset_t* a, tool::value& out, F&& member) {
  select_ctl* s = select_of_asset(a);
  if (!s) return 0;
  const tool::handle<ctl> hold(s);
  try {
    member(*s, out);
  } catch (const std::runtime_error& e) {
    out = tool::value::make_string(e.what());
  }
  return 1;
}

int32_t pp_options(vom_asset_t* a, dv_value* out) {
  return run_member(a, value_of(out), [](select_ctl& s, tool::value& r) { r = element_value(s._element); });
}

int32_t pp_get_current_option(vom_asset_t* a, dv_value* out) {
  return run_member(a, value_of(out), [](select_ctl& s, tool::value& r) { r = element_value(s.get_current_option()); });
}

int32_t pp_set_current_option(vom_asset_t* a, dv_value* val) {
  // The value is copied before anything else, so the element it refers to doesn't depend on the
  // caller's slot while the selection changes.
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  select_ctl* s = select_of_asset(a);
  if (!s) return 0;
  const tool::handle<ctl> hold(s);
  try {
    // Anything that isn't an element becomes null here. A single list then clears its choice, and
    // a multiple list ignores the call.
    const tool::handle<element> option = element_of(given);
    return s->set_current_option(option) ? 1 : 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
}

int32_t pp_option_by_value(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  // A call without arguments searches for undefined, which option_by_value answers with no option,
  // so the script receives null.
  const tool::value key = argc > 0 && argv ? values_of(argv)[0] : tool::value();
  return run_member(a, value_of(result),
                    [&](select_ctl& s, tool::value& r) { r = element_value(s.option_by_value(key)); });
}

}  // namespace

const dravin::om::passport* select_ctl::asset_get_passport() {
  // The passport stores pointers to these arrays, so they are static and live as long as it does.
  static vom_method_def_t methods[1];
  static vom_property_def_t properties[2];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("optionByValue"), 1, &pp_option_by_value};
    properties[0] = vom_property_def_t{};
    properties[0].kind = VOM_PROP_ACCESSOR;
    properties[0].name = atom_of("options");
    properties[0].u.accessor.getter = &pp_options;
    // Without a setter "options" can only be read, while "currentOption" below has both accessors.
    properties[0].u.accessor.setter = nullptr;
    properties[1] = vom_property_def_t{};
    properties[1].kind = VOM_PROP_ACCESSOR;
    properties[1].name = atom_of("currentOption");
    properties[1].u.accessor.getter = &pp_get_current_option;
    properties[1].u.accessor.setter = &pp_set_current_option;
    p.name = atom_of("select");
    p.methods = methods;
    p.n_methods = 1;
    p.properties = properties;
    p.n_properties = 2;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior

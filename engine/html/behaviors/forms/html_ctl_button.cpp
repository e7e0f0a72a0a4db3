/*
 * Turns mouse, key, focus and method-call input into behavior events and keeps the checked state
 * and value of form controls. The input handlers of abutton end in the virtual on_press and
 * on_click; the check box, radio and switch change their state there and queue the "press" or
 * "click" through the base version. A label takes part from outside: it sends the click method to
 * its target, whose own on_click then runs. Checked, mixed and pressed states live in the element,
 * not in the behavior object, which keeps just the key that pressed it. init_button_behaviors has
 * to run before a control can be created through the registered factories.
 */
#include "engine/html/behaviors/forms/html_ctl_button.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

// One factory per behavior class. create ignores the element and returns a new object on each
// call, so a member such as abutton::pressed_key is not shared between controls made here.
template <class T> class family_factory : public ctl_factory {
 public:
  explicit family_factory(const char* name) : ctl_factory(name) {}
  ctl* create(element*) override { return new T; }
};

using clickable_factory = family_factory<clickable>;
using button_factory = family_factory<button>;
using checkbox_factory = family_factory<checkbox>;
using radio_factory = family_factory<radio>;
using switch_factory = family_factory<Switch>;
using label_factory = family_factory<label>;
using toggle_factory = family_factory<toggle>;

// These slots stay null until init_button_behaviors fills them. After that they hold the
// registered factories, and the get_behavior_name methods read their names from them.
tool::handle<ctl_factory> the_clickable_factory;
tool::handle<ctl_factory> the_button_factory;
tool::handle<ctl_factory> the_checkbox_factory;
tool::handle<ctl_factory> the_radio_factory;
tool::handle<ctl_factory> the_switch_factory;
tool::handle<ctl_factory> the_label_factory;
tool::handle<ctl_factory> the_toggle_factory;

tool::string name_of(const tool::handle<ctl_factory>& f, const char* fallback) {
  // The fallback serves calls made before registration. It has to be the same word that
  // init_button_behaviors gives the factory, or a lookup by name would change its answer once the
  // slot is filled.
  return f ? f->name() : tool::string(fallback);
}

const gool::symbol& mixed_attr() {
  // Built on the first call and then reused, so the symbol does not depend on the order in which
  // static objects are constructed at program start.
  static const gool::symbol s("mixed");
  return s;
}

// Asks which button caused the event, which suits down and up. Moves and ticks are not caused by a
// button, so they use main_button_held, which looks at the mask of buttons held at that moment.
bool is_main_button(const event_mouse& m) { return m.get_button() == 1; }
bool main_button_held(const event_mouse& m) { return (m.button_state & MOUSE_BUTTON_MAIN) != 0; }

// Whether the element under the event's point is the element or lies in it.
bool hit_test(view& v, element* e, const event_mouse& m) {
  element* h = v.find_element_at(m.pos_view, true);
  // A point over no element gives null and counts as outside.
  return h && h->is_inside(e, true);
}

void set_pressed(element* e, bool on) { e->state.set_pressed(on); }

bool is_word(tool::slice<char16_t> text, const char16_t* word) { return text == tool::make_slice(word); }

// The three states a check box shows, and none.
enum box_state { BOX_NONE, BOX_CHECKED, BOX_UNCHECKED, BOX_MIXED };

// Puts a check box into one state through set_state and clear_state, so
// that styles and scripts follow.
void put_box_state(view& v, element* e, box_state s) {
  // The checked and unchecked cases clear only the mixed mark (STATE_EMPTY) themselves and rely on
  // set_state to settle the opposite bit. The mixed and none cases have no such partner, so they
  // clear the checked and unchecked bits explicitly.
  switch (s) {
    case BOX_CHECKED:
      e->clear_state(&v, STATE_EMPTY);
      e->set_state(&v, STATE_CHECKED);
      break;
    case BOX_UNCHECKED:
      e->clear_state(&v, STATE_EMPTY);
      e->set_state(&v, STATE_UNCHECKED);
      break;
    case BOX_MIXED:
      e->set_state(&v, STATE_EMPTY);
      e->clear_state(&v, STATE_CHECKED | STATE_UNCHECKED);
      break;
    case BOX_NONE: e->clear_state(&v, STATE_EMPTY | STATE_CHECKED | STATE_UNCHECKED); break;
  }
}

// The engine reads "checked" into the checked bit by itself (present and
// no false word) before a behavior is attached. A checked bit that is no
// more than that reading counts as no state: the controls read the
// attribute by their own rules then.
bool has_own_state(element* e) {
  e->init_state_from_attributes();
  // The engine's reading of the attribute gives only the checked bit, so an unchecked bit must
  // have come from elsewhere and is kept.
  if (e->state.is_unchecked()) return true;
  if (!e->state.is_checked()) return false;
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_CHECKED));
  // A checked bit counts as the element's own when there is no "checked" attribute, or when its
  // text reads as false, since the attribute cannot explain the bit then. With a text that reads
  // as true the two sources look alike, and the attribute's rules decide.
  return !(text && element::parse_bool(text->chars()));
}

}  // namespace

bool target_in_popup(view& v, element* e, const event& evt) {
  // The walk starts at the target itself and stops before the control, so a control that sits
  // inside a popup still takes its own mouse input. A null target, or the control as target, gives
  // false.
  for (element* x = evt.target.ptr(); x && x != e; x = x->layout_parent())
    if (x->state.is_popup()) return true;
  return false;
}

// --- abutton -------------------------------------------------------------------------------------

bool abutton::attach(view& v, element* e) {
  e->flags.layout_bits |= LF_BUTTON_HOST;
  return ctl::attach(v, e);
}

void abutton::detach(view& v, element* e) {
  // The cast makes the complement a 32-bit mask with only this bit off, so the other layout bits
  // keep their values.
  e->flags.layout_bits &= ~uint32_t(LF_BUTTON_HOST);
  ctl::detach(v, e);
}

bool abutton::on_method_call(view& v, element* e, method_params& params) {
  if (params.method != CLICK_METHOD_CALL) return false;
  // on_click is virtual, so a click by method on a check box or radio changes its state just as a
  // user's click does. The element is its own source and the reason is BY_KEY.
  return on_click(v, e, e, false);
}

bool abutton::get_value(view& v, element* e, tool::value& out) {
  out = tool::value(e->state.is_pressed());
  return true;
}

void abutton::post(view& v, element* e, element* source, uint32_t code, int reason) {
  // The event is queued, so its handlers run after the calling method has finished its state
  // changes, and events posted one after the other keep that order.
  v.post_event(event_behavior(e, source, code, reason), false);
}

bool abutton::on_press(view& v, element* e, element* source, bool pressed, bool by_mouse) {
  // The release comes through here too, but posts nothing. Overrides are called for both
  // directions and must check the flag if they care which one it is.
  if (pressed) post(v, e, source, EVENT_BUTTON_PRESS, by_mouse ? BY_MOUSE : BY_KEY);
  return true;
}

bool abutton::on_click(view& v, element* e, element* source, bool by_mouse) {
  post(v, e, source, EVENT_BUTTON_CLICK, by_mouse ? BY_MOUSE : BY_KEY);
  return true;
}

bool abutton::on_mouse(view& v, element* e, event_mouse& evt) {
  switch (evt.cmd()) {
    case MOUSE_DOWN:
      if (!is_main_button(evt) || target_in_popup(v, e, evt)) return false;
      v.set_focus(e, FOCUS_BY_CLICK, false);
      set_pressed(e, true);
      on_press(v, e, e, true, true);
      return true;
    case MOUSE_UP: {
      if (!is_main_button(evt) || target_in_popup(v, e, evt)) return false;
      // Read before the bit is cleared, because it decides whether this release is a click.
      // Leaving the control, losing the focus or a double click has cleared it by then, and the
      // release ends without one.
      const bool was_pressed = e->state.is_pressed();
      set_pressed(e, false);
      on_press(v, e, e, false, true);
      if (!was_pressed) return false;
      on_click(v, e, e, false);
      return true;
    }
    case MOUSE_MOVE: {
      if (!main_button_held(evt)) return false;
      // The element's own mouse-enter may have given it the hover state
      // back already: the pair goes on together.
      const bool inside = hit_test(v, e, evt);
      const bool hover = e->state.is_hover(), active = (e->state & STATE_ACTIVE) != 0;
      // The states are set only when one of the two is absent, so a drag within the control does
      // not call set_state on each move. The pressed state is not given back here: dragging out
      // clears it through mouse-leave, and coming back restores the look but not the click.
      if (inside && !(hover && active)) {
        e->set_state(&v, STATE_HOVER);
        e->set_state(&v, STATE_ACTIVE);
      } else if (!inside && (hover || active)) {
        e->clear_state(&v, STATE_HOVER | STATE_ACTIVE);
      }
      return false;
    }
    case MOUSE_LEAVE: set_pressed(e, false); return false;
    case MOUSE_DOUBLE_CLICK:
      // The second press of a double click is one more "press" but does not
      // hold the control down (the element's default marked it pressed), so
      // the release that follows clicks nothing.
      if (target_in_popup(v, e, evt)) return true;
      set_pressed(e, false);
      on_press(v, e, e, true, true);
      return true;
    case MOUSE_TICK:
      // While the main button is held over the control, each tick posts one more "press". Unlike a
      // move, a tick outside the control changes nothing.
      if (target_in_popup(v, e, evt) || !main_button_held(evt) || !hit_test(v, e, evt)) return false;
      return on_press(v, e, e, true, true);
    default: return false;
  }
}

bool abutton::on_key(view& v, element* e, event_key& evt) {
  // Keys meant for an element inside the control, such as an edit field, are left alone. Past this
  // line the source is the control itself.
  if (evt.target.ptr() != e) return false;
  const int key = int(evt.key_code);
  element* source = evt.target.ptr();
  if (evt.cmd() == KEY_DOWN) {
    // Modifiers matter only on the way down. If Shift is pressed while Space is held, the release
    // of Space still clicks.
    if (!evt.no_modifiers()) return false;
    if (key == KEY_ARROW_RIGHT) return focus_neighbour(v, e, true);
    if (key == KEY_ARROW_LEFT) return focus_neighbour(v, e, false);
    if (key == KEY_ENTER || key == KEY_NUMPAD_ENTER) {
      pressed_key = key;
      // Enter is declined unless the class opts in. The base answers false; button, check box and
      // radio answer true, and toggle and switch inherit that.
      if (!handles_enter(v, e)) return false;
    } else if (key != KEY_SPACE) {
      return false;
    }
    // An auto-repeated key-down presses again, and posts "press" again.
    e->set_state(&v, STATE_ACTIVE);
    set_pressed(e, true);
    // The latest key wins. On a control that takes Enter: Space down, Enter down, Space up does
    // nothing because the stored key is now Enter, and Enter up then gives the one click.
    pressed_key = key;
    on_press(v, e, source, true, false);
    return true;
  }
  if (evt.cmd() == KEY_UP) {
    // Both conditions are needed. A lost focus clears the pressed state but leaves pressed_key as
    // it was, so the key alone does not prove that the control is still down.
    if (!e->state.is_pressed() || pressed_key != key) return false;
    if (key != KEY_SPACE && !((key == KEY_ENTER || key == KEY_NUMPAD_ENTER) && handles_enter(v, e))) return false;
    e->clear_state(&v, STATE_ACTIVE);
    set_pressed(e, false);
    pressed_key = 0;
    // The control is up and its key forgotten before the overrides run, so on_press and on_click
    // see the released state.
    on_press(v, e, source, false, false);
    on_click(v, e, source, false);
    return true;
  }
  return false;
}

bool abutton::focus_neighbour(view& v, element* e, bool forward) {
  // For other tags the arrow key is declined, so it stays available to other handlers.
  if (e->tag.val() != tag::T_INPUT && e->tag.val() != tag::T_BUTTON) return false;
  element* parent = e->parent_element();
  if (!parent) return false;
  // The walker takes plain callbacks with a context pointer, so these lambdas capture nothing and
  // get the view through that pointer.
  auto accept = [](void* c, element* x) { return x->is_focusable(static_cast<view*>(c)); };
  auto prune = [](void* c, element* x) {
    view* cv = static_cast<view*>(c);
    return !x->is_displayed(cv) || !x->is_visible_in(cv) || x->get_state().is_disabled();
  };
  each_filtered_element walk(&v, parent, accept, prune, false);
  tool::array<tool::handle<element>> candidates;
  // The elements are collected first and held by handles; the focus moves only after the walk is
  // over.
  for (element* x = nullptr; walk(x);) candidates.push(tool::handle<element>(x));
  const int n = candidates.size();
  if (!n) return false;
  int i = -1;
  for (int k = 0; k < n; ++k)
    if (candidates[k].ptr() == e) i = k;
  // With three candidates, forward from index 2 gives 3 and wraps to 0, and backward from 0 gives
  // -1 and wraps to 2. If the control is not among the candidates, i stays -1: forward gives 0,
  // the first, and backward gives -2, which becomes the last.
  int j = forward ? i + 1 : i - 1;
  if (j >= n) j = 0;
  if (j < 0) j = n - 1;
  // Holds only when the control is the sole candidate.
  if (j == i) return false;
  return v.set_focus_element(candidates[j], forward ? FOCUS_BY_KEY_FORWARD : FOCUS_BY_KEY_BACKWARD, true);
}

bool abutton::on_focus(view& v, element* e, event_focus& evt) {
  // The HANDLED flag is masked off so that the press is dropped even if another handler has
  // already dealt with the focus event.
  if ((evt.cmd() & ~uint32_t(HANDLED)) == FOCUS_LOST) set_pressed(e, false);
  return false;
}

bool abutton::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.cmd() == EVENT_ACTIVATION_REQUEST && evt.target.ptr() == e) {
    on_click(v, e, e, false);
    return true;
  }
  // A click of an element inside the button stops at the button.
  return evt.cmd() == EVENT_BUTTON_CLICK && evt.target.ptr() != e;
}

// --- button -----------------------------------------------------------------------------------------

tool::string button::get_behavior_name() const { return name_of(the_button_factory, "button"); }

bool button::attach(view& v, element* e) {
  // The caption becomes a child, so a second attach finds the element not empty and adds no second
  // caption.
  if (!e->children.size() && e->tag.val() == tag::T_INPUT) {
    tool::ustring caption = e->attributes.get(symbol_v(ATTR_VALUE));
    // A submit or reset input without a "value" says what it does, as
    // HTML has it (one with an empty "value" shows nothing).
    if (!e->attributes.exists(symbol_v(ATTR_VALUE))) {
      // Reached only without a "value" attribute. With type "submit" and no value the caption is
      // "Submit"; with value="" the attribute exists, the caption stays empty and no child is
      // made.
      const tool::ustring type = e->attributes.get(symbol_v(ATTR_TYPE));
      if (type == u"submit") caption = tool::ustring(u"Submit");
      if (type == u"reset") caption = tool::ustring(u"Reset");
    }
    if (caption.length()) {
      tool::handle<element> text_box(new element(tag_id(tag::T_TEXT)));
      // The text goes into its box before the box is in the tree, so the view is passed just once,
      // when the complete caption is added.
      text_box->append_child(new text(caption.chars()), nullptr);
      e->append_child(text_box, &v);
    }
  }
  return abutton::attach(v, e);
}

// --- checkbox ---------------------------------------------------------------------------------------

tool::string checkbox::get_behavior_name() const { return name_of(the_checkbox_factory, "check"); }

bool checkbox::is_tristate(const element* e) const { return e->attributes.exists(mixed_attr()); }

bool checkbox::attach(view& v, element* e) {
  // Calls the base attach directly and then applies the table below. toggle has its own attach and
  // does not go through init_state.
  abutton::attach(v, e);
  init_state(v, e);
  return true;
}

// The "checked" attribute's text, trimmed, against these words:
//
//   text                   two-state    tri-state
//   "" (bare attribute)    checked      checked
//   "true"                 checked      checked
//   "false"                unchecked    none
//   "undefined", "null"    none         mixed
//   anything else          none         none
//
// A state the element has already (set by a script, or a previous attach)
// wins over the attribute, and without the attribute there is no state.
void checkbox::init_state(view& v, element* e) {
  if (has_own_state(e)) return;
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_CHECKED));
  if (!text) return;
  const bool tri = is_tristate(e);
  // Words that match no branch keep this value, and so does "undefined" on a two-state box.
  box_state want = BOX_NONE;
  const tool::slice<char16_t> t = tool::trim(text->chars());
  if (!t.length || is_word(t, u"true"))
    want = BOX_CHECKED;
  else if (is_word(t, u"false"))
    want = tri ? BOX_NONE : BOX_UNCHECKED;
  else if (tri && (is_word(t, u"undefined") || is_word(t, u"null")))
    want = BOX_MIXED;
  const ui_state s = e->state;
  // What the box shows at this point may be the engine's own reading of the attribute. If that has
  // set the checked bit for "undefined", a tri-state box goes from checked to mixed and a
  // two-state box loses the bit. For a bare attribute on a box already checked, both sides agree
  // and no state change is made.
  const box_state now = s.is_checked()               ? BOX_CHECKED
                        : (tri && s.is_empty())      ? BOX_MIXED
                        : (!tri && s.is_unchecked()) ? BOX_UNCHECKED
                                                     : BOX_NONE;
  if (want != now) put_box_state(v, e, want);
}

bool checkbox::on_click(view& v, element* e, element* source, bool by_mouse) {
  // A copy taken before the change, so the choice below rests on the old state. Tri-state: mixed
  // to checked, checked to unchecked, anything else to mixed, which includes a box with no state
  // yet. Two-state: a box with no state becomes checked.
  const ui_state s = e->state;
  if (is_tristate(e))
    put_box_state(v, e, s.is_empty() ? BOX_CHECKED : s.is_checked() ? BOX_UNCHECKED : BOX_MIXED);
  else
    put_box_state(v, e, s.is_checked() ? BOX_UNCHECKED : BOX_CHECKED);
  // The whole box, outline included: markers drawn outside it change too.
  v.refresh_area(e, gool::geom::rect_t<int>());
  // Posted after the state has changed and before the base posts the "click", so a handler of
  // "input" reads the new value and hears it first.
  v.post_event(event_behavior(source, e, EVENT_BUTTON_STATE_CHANGED, by_mouse ? BY_MOUSE : BY_KEY), false);
  return abutton::on_click(v, e, source, by_mouse);
}

bool checkbox::get_box_value(element* e, tool::value& out) const {
  const ui_state s = e->state;
  // Mixed is tested first, and only in tri-state mode. A box with none of the three states leaves
  // the output as the caller passed it, though the method still returns true.
  if (is_tristate(e) && s.is_empty()) {
    out = tool::value::make_null();
  } else if (s.is_checked()) {
    if (!e->get_typed_value_attr(out)) out = tool::value(true);
  } else if (s.is_unchecked()) {
    // With a "value" attribute the box stands for that value, so unchecked means undefined rather
    // than false. A box with value="5" gives the typed value or undefined; one without the
    // attribute gives true or false.
    if (e->attributes.exists(symbol_v(ATTR_VALUE)))
      out = tool::value();
    else
      out = tool::value(false);
  }
  return true;
}

bool checkbox::set_box_value(view& v, element* e, const tool::value& val) {
  // A string changes what the box stands for, not whether it is checked: setting the string "true"
  // writes the attribute and leaves the state alone.
  if (val.is_string()) {
    e->attributes.set(symbol_v(ATTR_VALUE), val.to_string());
    return true;
  }
  if (is_tristate(e) && (val.is_null() || val.is_undefined())) {
    put_box_state(v, e, BOX_MIXED);
    return true;
  }
  // A null or undefined value reaches this line only on a two-state box.
  put_box_state(v, e, val.get_bool(false) ? BOX_CHECKED : BOX_UNCHECKED);
  return true;
}

bool checkbox::get_value(view& v, element* e, tool::value& out) { return get_box_value(e, out); }

bool checkbox::set_value(view& v, element* e, const tool::value& val) { return set_box_value(v, e, val); }

bool checkbox::is_empty(element* e, bool& empty) {
  empty = is_tristate(e) && e->state.is_empty();
  return true;
}

// --- toggle ----------------------------------------------------------------------------------------

tool::string toggle::get_behavior_name() const { return name_of(the_toggle_factory, "toggle"); }

void toggle::options(view& v, element* e, tool::array<tool::handle<element>>& out) {
  find_all(&v, out, e, tool::make_slice(u"option"), false);
}

bool toggle::attach(view& v, element* e) {
  // Skips checkbox::attach, so the table of words for "checked" does not apply to a toggle; only
  // the engine's reading of that attribute does.
  abutton::attach(v, e);
  e->init_state_from_attributes();
  if (e->state.is_checked() || e->state.is_unchecked()) return true;
  // The attribute is passed as a string. If it equals an option's value, the state follows;
  // otherwise set_box_value writes the same text back to the attribute and the toggle stays
  // without a state.
  if (const tool::ustring* value = e->attributes.value_of(symbol_v(ATTR_VALUE))) set_value(v, e, tool::value(*value));
  return true;
}

bool toggle::get_value(view& v, element* e, tool::value& out) {
  tool::array<tool::handle<element>> opts;
  options(v, e, opts);
  // With fewer than two options there is no pair to choose from, and the toggle answers as a check
  // box.
  if (opts.size() < 2) return get_box_value(e, out);
  out = tool::value();
  // A toggle without a state counts as unchecked here and gives the value of option 0. Options
  // past the second are not consulted.
  opts[e->state.is_checked() ? 1 : 0]->get_value(&v, out, false);
  return true;
}

bool toggle::set_value(view& v, element* e, const tool::value& val) {
  tool::array<tool::handle<element>> opts;
  options(v, e, opts);
  if (opts.size() >= 2) {
    for (int i = 0; i < 2; ++i) {
      tool::value option_value;
      opts[i]->get_value(&v, option_value, false);
      // The first match wins, so if both options have the same value the toggle becomes unchecked.
      if (option_value == val) {
        put_box_state(v, e, i ? BOX_CHECKED : BOX_UNCHECKED);
        return true;
      }
    }
  }
  return set_box_value(v, e, val);
}

bool toggle::get_intrinsic_width(view& v, element* e, int& out) {
  tool::array<tool::handle<element>> kids;
  e->collect_children_with_pseudo(kids);
  int widest = 0;
  for (const tool::handle<element>& k : kids)
    widest = tool::max(widest, k->horizontal_frame(&v) + k->used_width(&v, gool::geom::size_t<int>()));
  out = widest ? widest : 150;
  return true;
}

// --- radio -----------------------------------------------------------------------------------------

tool::string radio::get_behavior_name() const { return name_of(the_radio_factory, "radio"); }

bool radio::attach(view& v, element* e) {
  // The engine's own reading of "checked" (present and no false word) is
  // the radio's rule; a state set before the attach wins over it. Radios
  // that both say "checked" both start checked.
  e->init_state_from_attributes();
  // Done before the base attach, and with set_state alone rather than set_checked, which would
  // uncheck the rest of the group.
  if (!e->state.is_checked() && !e->state.is_unchecked()) {
    const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_CHECKED));
    if (text && element::parse_bool(text->chars())) e->set_state(&v, STATE_CHECKED);
  }
  return abutton::attach(v, e);
}

bool radio::get_value(view& v, element* e, tool::value& out) {
  if (!e->state.is_checked())
    out = tool::value();
  else if (!e->get_typed_value_attr(out))
    out = tool::value(true);
  return true;
}

bool radio::set_value(view& v, element* e, const tool::value& val) {
  // Only a real boolean touches the state. Numbers, strings and null are turned into text and
  // stored as the attribute.
  if (val.is_bool())
    set_checked(v, e, val.get_bool(false));
  else
    e->attributes.set(symbol_v(ATTR_VALUE), val.to_string());
  return true;
}

element* radio::group_scope(element* e) {
  // Starts at the parent, so a radio that is itself a popup does not form its own scope. The
  // nearest match wins: a FIELDSET inside a FORM separates its radios from those of the same name
  // elsewhere in the form.
  for (element* p = e->parent_element(); p; p = p->parent_element()) {
    const int t = p->tag.val();
    if (t == tag::T_FORM || t == tag::T_FIELDSET || t == tag::T_BODY || p->state.is_popup() || p->is_document())
      return p;
  }
  return e->get_document();
}

template <class Test> void radio::uncheck_others(view& v, element* root, element* e, Test&& test) {
  // The name comes from a virtual method, so a radio unchecks radios and a switch unchecks
  // switches, even where both share a "name" and a scope.
  const tool::string own = get_behavior_name();
  tool::array<tool::handle<element>> found;
  each_element walk(root);
  for (element* x = nullptr; walk(x);) {
    // Cheap tests come first, and the null check on the behaviors must precede the lookup.
    // Elements not checked are skipped, so they get no needless state change.
    if (x == e || !x->behaviors || !x->state.is_checked() || !x->find_behavior(own.chars())) continue;
    if (test(x)) found.push(tool::handle<element>(x));
  }
  // Unchecked after the walk: a state change may restyle the tree walked.
  for (const tool::handle<element>& x : found) x->set_state(&v, STATE_UNCHECKED);
}

void radio::uncheck_named_group(view& v, element* e, tool::slice<char16_t> name) {
  element* scope = group_scope(e);
  if (!scope) return;
  uncheck_others(v, scope, e, [&](element* x) { return x->attributes.get(symbol_v(ATTR_NAME)).chars() == name; });
}

void radio::uncheck_unnamed_group(view& v, element* e) {
  element* parent = e->parent_element();
  if (!parent) return;
  const int t = e->tag.val();
  // Only the tag is compared: an INPUT radio leaves alone a checked radio of another tag under the
  // same parent.
  uncheck_others(v, parent, e, [&](element* x) { return x->tag.val() == t; });
}

void radio::set_checked(view& v, element* e, bool on) {
  if (!on) {
    e->set_state(&v, STATE_UNCHECKED);
    return;
  }
  // A local copy of the name. The group functions take a slice of it, which must stay valid while
  // other radios change state.
  const tool::ustring name = e->attributes.get(symbol_v(ATTR_NAME));
  if (name.length())
    uncheck_named_group(v, e, name.chars());
  else
    uncheck_unnamed_group(v, e);
  // Comes last, so a handler or style that reacts to a state change does not find two radios of
  // the group checked because of this call.
  e->set_state(&v, STATE_CHECKED);
}

void radio::check_and_notify(view& v, element* e, element* source, bool by_mouse) {
  // A click on a checked radio changes nothing and posts no "input"; the "click" still follows
  // from on_click.
  if (e->state.is_checked()) return;
  set_checked(v, e, true);
  v.post_event(event_behavior(source, e, EVENT_BUTTON_STATE_CHANGED, by_mouse ? BY_MOUSE : BY_KEY), false);
}

tool::array<tool::handle<element>> radio::group_of(view& v, element* e) {
  tool::array<tool::handle<element>> out;
  const tool::ustring name = e->attributes.get(symbol_v(ATTR_NAME));
  element* scope = name.length() ? group_scope(e) : e->parent_element();
  if (!scope) return out;
  const int t = e->tag.val();
  each_element walk(scope);
  for (element* x = nullptr; walk(x);) {
    // The element itself is kept even when hidden or disabled, because on_key has to find its
    // position in the list.
    if (x != e && (!x->is_displayed(&v) || x->get_state().is_disabled())) continue;
    // Tests the control type, which Switch inherits from radio, whereas uncheck_others goes by the
    // behavior's name.
    if (x->get_control_type_for(&v) != CTL_RADIO) continue;
    if (name.length() ? x->attributes.get(symbol_v(ATTR_NAME)) != name
                      : x->parent_element() != scope || x->tag.val() != t || x->attributes.exists(symbol_v(ATTR_NAME)))
      continue;
    out.push(tool::handle<element>(x));
  }
  return out;
}

bool radio::on_key(view& v, element* e, event_key& evt) {
  const int key = int(evt.key_code);
  const bool arrow = key == KEY_ARROW_DOWN || key == KEY_ARROW_RIGHT || key == KEY_ARROW_UP || key == KEY_ARROW_LEFT;
  // Plain arrows are taken here, before abutton::on_key could use Left and Right to move the focus
  // to any neighbour. Other keys, and the arrows' releases, go to the base.
  if (evt.target.ptr() != e || evt.cmd() != KEY_DOWN || !arrow || !evt.no_modifiers())
    return abutton::on_key(v, e, evt);
  const tool::array<tool::handle<element>> group = group_of(v, e);
  int at = -1;
  for (int i = 0; i < group.size(); ++i)
    if (group[i].ptr() == e) at = i;
  // The key is consumed even when there is nowhere to go, so an arrow does not leave a group of
  // one.
  if (at < 0 || group.size() < 2) return true;
  const bool forward = key == KEY_ARROW_DOWN || key == KEY_ARROW_RIGHT;
  // Going back adds size minus one instead of subtracting, which keeps the index from becoming
  // negative. In a group of three, Up from 0 gives (0 + 2) % 3 = 2, and Down from 2 gives 3 % 3 =
  // 0.
  const tool::handle<element> next = group[(at + (forward ? 1 : group.size() - 1)) % group.size()];
  v.set_focus_element(next, forward ? FOCUS_BY_KEY_FORWARD : FOCUS_BY_KEY_BACKWARD, true);
  // Checked as a click checks it: the page hears the change and the click.
  if (radio* other = static_cast<radio*>(next->find_behavior(get_behavior_name().chars())))
    other->on_click(v, next, next, false);
  return true;
}

bool radio::on_click(view& v, element* e, element* source, bool by_mouse) {
  // Checks first, so "input" is queued ahead of "click" as with a check box.
  check_and_notify(v, e, source, by_mouse);
  return abutton::on_click(v, e, source, by_mouse);
}

// --- switch ----------------------------------------------------------------------------------------

tool::string Switch::get_behavior_name() const { return name_of(the_switch_factory, "switch"); }

bool Switch::on_press(view& v, element* e, element* source, bool pressed, bool by_mouse) {
  abutton::on_press(v, e, source, pressed, by_mouse);
  // The release calls this again, but a switch checked on the way down returns early there. A full
  // mouse click therefore posts "press", "input" and "click", in that order and once each.
  check_and_notify(v, e, source, by_mouse);
  return true;
}

bool Switch::on_click(view& v, element* e, element* source, bool by_mouse) {
  // Goes past radio::on_click to the base, since for mouse and keys the press has already done the
  // checking.
  return abutton::on_click(v, e, source, by_mouse);
}

// --- clickable ------------------------------------------------------------------------------------

tool::string clickable::get_behavior_name() const { return name_of(the_clickable_factory, "clickable"); }

bool clickable::on_method_call(view& v, element* e, method_params& params) {
  if (params.method != CLICK_METHOD_CALL) return false;
  v.post_event(event_behavior(e, e, EVENT_BUTTON_CLICK, BY_MOUSE), false);
  return true;
}

bool clickable::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.cmd() != EVENT_ACTIVATION_REQUEST || evt.target.ptr() != e) return false;
  v.post_event(event_behavior(e, e, EVENT_BUTTON_CLICK, BY_ACTIVATION), false);
  return true;
}

bool clickable::on_mouse(view& v, element* e, event_mouse& evt) {
  // Filters all events at once, so the cases below need no button test of their own.
  if (!is_main_button(evt)) return false;
  switch (evt.cmd()) {
    case MOUSE_DOWN: {
      if (target_in_popup(v, e, evt)) return false;
      set_pressed(e, true);
      e->used_style(&v);
      event_behavior press(e, e, EVENT_BUTTON_PRESS, BY_MOUSE);
      // Sent rather than posted: its handlers have run by the time mouse-down goes on to the
      // element's other handlers.
      v.send_event(press);
      // The press goes on to the element's other handlers, but the focus
      // stays where it was.
      v.mouse_down_keeps_focus = true;
      return false;
    }
    case MOUSE_UP: {
      if (target_in_popup(v, e, evt)) return false;
      // A release counts as a click only if the press began here; one that started on another
      // element finds the bit clear.
      const bool was_pressed = e->state.is_pressed();
      set_pressed(e, false);
      if (!was_pressed || target_in_popup(v, e, evt)) return false;
      v.post_event(event_behavior(e, e, EVENT_BUTTON_CLICK, BY_MOUSE), false);
      return true;
    }
    case MOUSE_DOUBLE_CLICK:
      if (target_in_popup(v, e, evt)) return false;
      v.post_event(event_behavior(e, e, EVENT_BUTTON_PRESS, BY_MOUSE), false);
      return true;
    case MOUSE_TICK:
      if (!e->state.is_pressed() || !hit_test(v, e, evt) || target_in_popup(v, e, evt)) return false;
      v.post_event(event_behavior(e, e, EVENT_BUTTON_PRESS, BY_MOUSE), false);
      return true;
    default: return false;
  }
}

// --- label -----------------------------------------------------------------------------------------

tool::string label::get_behavior_name() const { return name_of(the_label_factory, "label"); }

element* label::get_target(view& v, element* e) {
  const tool::ustring for_text = e->attributes.get(symbol_v(ATTR_FOR));
  // A non-empty "for" decides alone: if nothing matches, the label has no target and its children
  // are not tried.
  if (for_text.length()) return e->find_nearest_by_id(for_text.chars(), nullptr, true);
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    const int type = c->get_control_type_for(&v);
    // Only direct children are looked at. A control wrapped in another element is not found and
    // needs a "for".
    if (type != CTL_NONE && type != CTL_NO_TYPE && type != CTL_LABEL) return c;
  }
  return nullptr;
}

// The press of a label shows on its target as "active"; the release, and
// leaving the label, always take it away again, and the label's own
// pressed state with it, so that a later release without a press clicks
// nothing. A disabled target is never clicked.
bool label::on_mouse(view& v, element* e, event_mouse& evt) {
  const uint32_t code = evt.cmd();
  // Tested before the target is looked up, so frequent events such as moves do not cost a search
  // of the tree.
  if (code != MOUSE_ENTER && code != MOUSE_LEAVE && code != MOUSE_DOWN && code != MOUSE_UP) return false;
  // Held by a handle for the whole method, because the state changes and the click below may run
  // code that alters the tree.
  tool::handle<element> target(get_target(v, e));
  if (!target) return false;
  switch (code) {
    case MOUSE_ENTER: target->set_state(&v, STATE_HOVER); return false;
    case MOUSE_LEAVE:
      target->clear_state(&v, STATE_HOVER | STATE_ACTIVE);
      set_pressed(e, false);
      return false;
    case MOUSE_DOWN:
      if (!is_main_button(evt)) return false;
      set_pressed(e, true);
      target->set_state(&v, STATE_ACTIVE);
      return true;
    default: {  // MOUSE_UP
      if (!is_main_button(evt)) return false;
      const bool was_pressed = e->state.is_pressed();
      set_pressed(e, false);
      target->clear_state(&v, STATE_ACTIVE);
      // Checked after the states are cleared, so a target disabled during the press does not keep
      // its active look.
      if (!was_pressed || target->get_state().is_disabled()) return false;
      method_params click;
      click.method = CLICK_METHOD_CALL;
      // A target whose behavior takes the click method, as the button family does, is clicked and
      // the focus is left alone here. One that declines it gets the focus instead.
      if (!target->dispatch_to_behaviors(&v, click)) v.set_focus_element(target, FOCUS_BY_CLICK, false);
      return true;
    }
  }
}

// --- registration -------------------------------------------------------------------------------------

void init_button_behaviors() {
  struct entry {
    // A reference, so that the assignment in the loop fills the file's own slots and not copies.
    tool::handle<ctl_factory>& slot;
    ctl_factory* factory;
  } entries[] = {
      {the_clickable_factory, new clickable_factory("clickable")}, {the_button_factory, new button_factory("button")},
      {the_checkbox_factory, new checkbox_factory("check")},       {the_radio_factory, new radio_factory("radio")},
      {the_switch_factory, new switch_factory("switch")},          {the_label_factory, new label_factory("label")},
      {the_toggle_factory, new toggle_factory("toggle")},
  };
  for (entry& e : entries) {
    // The slot takes its hold on the factory before registration, so the factory has an owner from
    // the start and its name can be read as soon as it is listed.
    e.slot = e.factory;
    ctl_factory::add(e.factory);
  }
}

}  // namespace html::behavior

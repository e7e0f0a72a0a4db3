/*
 * Lets the user pick a number in a range by moving a knob child along the element. Keys, wheel,
 * pointer and script calls turn their input into a candidate number, which set_and_update passes
 * through normalize for bounds and step before it updates the buddy element and has the knob laid
 * out again. The knob is not moved directly: its style asks get_style_variable for the offset.
 * User input posts a state-changed event for a new value and a click event when a key or a drag
 * commits it. Settings must be read before attach normalizes the first value.
 */
#include "engine/html/behaviors/forms/html_ctl_slider.h"

#include "engine/html/behaviors/forms/html_ctl_progress.h"

#include <cmath>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

class slider_ctl_factory : public ctl_factory {
 public:
  slider_ctl_factory() : ctl_factory("slider") {}
  ctl* create(element* e) override {
    slider_ctl* s = new slider_ctl;
    // Reading here sets settings_read, so attach does not read again; without an element the
    // reading is left to attach.
    if (e) s->read_settings(nullptr, e);
    return s;
  }
};

tool::handle<ctl_factory> the_slider_factory;

// A name other than the first two yields the position symbol, so a further name needs its own
// static and its own test here.
const gool::symbol& sym(const char* name) {
  // The few names the slider reads, interned once each.
  static const gool::symbol inverted("inverted"), buddy("buddy"), position("slider-position");
  const tool::slice<char> n = tool::make_slice(name);
  return n == tool::make_slice("inverted") ? inverted : n == tool::make_slice("buddy") ? buddy : position;
}

// An attribute's number, or undefined (text that is no number included).
double number_attr(const element* e, uint32_t attr, bool& is_float) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(attr));
  if (!text || !text->length()) return slider_ctl::undefined;
  const tool::value v = tool::value_from_string(text->chars());
  if (!v.is_number()) return slider_ctl::undefined;
  // The flag is raised but never lowered, so one flag passed through several calls tells whether
  // at least one of the numbers was a float.
  if (v.is_float()) is_float = true;
  return setting_number(v);
}

double limit(double v, double lo, double hi) {
  // Bounds that meet or cross give the lower one: limit(5, 10, 3) is 10. A NaN value passes
  // through unchanged when the bounds are in order.
  if (lo >= hi) return lo;
  if (v > hi) return hi;
  if (v < lo) return lo;
  return v;
}

// The value as a script number: a float in float mode, else the integer
// part (saturated).
tool::value number_value(double d, bool float_mode) {
  if (d == slider_ctl::undefined) return tool::value();
  return float_mode ? tool::value(d) : tool::value(tool::truncate_to_int32(d));
}

// Matches whole words between spaces: "big vertical" holds "vertical", "verticals" does not. The
// slices are copies, so moving the start leaves the caller's text alone.
bool has_word(tool::slice<char16_t> text, tool::slice<char16_t> word) {
  while (text.length) {
    while (text.length && text[0] == u' ') {
      ++text.start;
      --text.length;
    }
    uint32_t n = 0;
    while (n < text.length && text[n] != u' ') ++n;
    if (tool::slice<char16_t>(text.start, n) == word) return true;
    text.start += n;
    text.length -= n;
  }
  return false;
}

}  // namespace

tool::string slider_ctl::get_behavior_name() const {
  return the_slider_factory ? the_slider_factory->name() : tool::string("slider");
}

void slider_ctl::read_settings(view* v, element* e) {
  settings_read = true;
  const int tag = e->tag.val();
  // The knob an input makes is an element no page rule names (a page's
  // "button" rules are for its buttons); a widget's markup may hold its
  // own button.
  knob_tag = tag == tag::T_WIDGET ? int(tag::T_BUTTON) : tag::symbol_of(tool::make_slice("knob"), true).val();
  bool is_float = false;
  max = number_attr(e, ATTR_MAX, is_float);
  min = number_attr(e, ATTR_MIN, is_float);
  value = number_attr(e, ATTR_VALUE, is_float);
  step_size = number_attr(e, ATTR_STEP, is_float);
  // One fractional setting is enough: min 0, max 1 and step 0.1 put the whole slider in float
  // mode.
  float_mode = is_float;
  tool::byte_v inv;
  e->get_attr_or_style(tool::make_slice("inverted"), inv);
  // Right-to-left direction inverts only a horizontal slider, and only when neither attribute nor
  // style has spoken, so an explicit setting wins.
  if (inv.is_undefined() && !is_vertical(e) && (uint64_t(e->state) & STATE_RTL)) {
    inv = 1u;
    e->attributes.set(symbol_v(sym("inverted").id()), tool::ustring());
  }
  inverted = inv.val() != 0;
}

// Worked out from the attributes at each call and not stored, so a change of type or class takes
// effect at the next question.
bool slider_ctl::is_vertical(const element* e) const {
  if (e->attributes.get(symbol_v(ATTR_TYPE)) == u"vslider") return true;
  const tool::ustring cls = e->attributes.get(symbol_v(ATTR_CLASS));
  return has_word(cls.chars(), tool::make_slice(u"vertical"));
}

// Searches direct children only, at each call, so no pointer is left behind when the markup
// changes. Callers must expect null.
element* slider_ctl::knob(element* e) const {
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling())
    if (c->tag.val() == knob_tag) return c;
  return nullptr;
}

bool slider_ctl::attach(view& v, element* e) {
  if (!settings_read) read_settings(&v, e);
  // A matching child from the markup is kept, and attaching again adds no second knob.
  if (!knob(e)) {
    tool::handle<element> k = create_element(tag_id(knob_tag));
    k->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(u"slider"));
    k->state |= uint64_t(STATE_CURRENT);
    e->insert_child(0, k, &v);
  }
  buddy = tool::string(e->attributes.get(symbol_v(sym("buddy").id())));
  value = normalize(read(value));
  set_and_update(v, e, value, false);
  return true;
}

// Brings a candidate into the range and onto a step. It also repairs the settings themselves, so a
// call can change min, max and inverted, and it must run after each change to one of them.
double slider_ctl::normalize(double candidate) {
  // Crossed bounds mean a reversed slider: min 100 and max 0 become 0 to 100 with inverted set.
  // Later calls find the bounds in order and do not swap again.
  if (read(min) > read(max)) {
    inverted = true;
    std::swap(min, max);
  } else if (read(min) == read(max)) {
    // An empty range would leave nothing to divide by, so 20 to 20 becomes 20 to 120.
    max = read(min) + 100;
  }
  const double lo = read(min), hi = read(max);
  double v = read(candidate);
  if (std::isnan(v)) v = lo;
  if (float_mode) {
    // Rounds to the nearest multiple of the step: 0.6 with step 0.25 gives floor(2.4 + 0.5) = 2
    // steps, so 0.5.
    if (step_size != undefined && step_size > 0) v = std::floor(v / step_size + 0.5) * step_size;
  } else {
    // The limit lifts a zero or negative step to 1, which keeps the division below valid. Steps
    // count from the lower bound: with 5 to 25 and step 10, 17 is 1.2 steps up, rounds to 1 and
    // gives 15.
    const double m = std::trunc(limit(read(step_size), 1.0, hi - lo));
    v = std::round((v - lo) / m) * m + lo;
  }
  // Rounding can overshoot the range: 10 in 0 to 10 with step 4 rounds to 12 and is cut back to
  // 10.
  return limit(v, lo, hi);
}

// The result is true when the value changed or force is set, so a forced call reports true even
// for an equal value. Only a forced call repaints and lays the knob out again; the buddy's text is
// written in both cases.
bool slider_ctl::set_and_update(view& v, element* e, double candidate, bool force) {
  const double before = value;
  value = normalize(candidate);
  if (value == before && !force) return false;
  // The buddy is found by id at each update, so it may appear or vanish between updates; when it
  // is missing the step is skipped.
  if (buddy.length())
    if (document* d = e->get_document())
      if (element* b = d->find_by_id(tool::ustring(buddy))) {
        const tool::ustring text = number_value(value, float_mode).to_string();
        b->set_text_content(&v, text.chars());
      }
  if (force) {
    repaint(v, e);
    replace_knob(v, e);
  }
  return true;
}

void slider_ctl::replace_knob(view& v, element* e) {
  // The knob's place is a style variable the knob's style reads: that
  // style is resolved again and the slider laid out anew.
  if (element* k = knob(e)) k->drop_layout_tree(&v, false);
  e->invalidate_measure(&v);
  e->request_update(&v, UPDATE_RELAYOUT);
}

bool slider_ctl::repaint(view& v, element* e) {
  v.refresh_area(e, gool::geom::rect_t<int>());
  return true;
}

bool slider_ctl::draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!position_pending || !v) return false;
  // Cleared before the new layout is requested, so a paint does not request layouts without end;
  // get_style_variable raises it again if the size is still empty.
  position_pending = false;
  // The offset was asked while the slider had no size: it is asked again
  // now that it has one.
  replace_knob(*v, e);
  return false;
}

bool slider_ctl::is_focusable(const element* e) const { return !e->has_disabled_attr(); }

bool slider_ctl::get_style_variable(view* v, element* e, gool::symbol name, tool::value& out) {
  if (name != sym("slider-position")) return false;
  const double lo = read(min), hi = read(max);
  // Guards the division by the range below.
  if (hi - lo == 0) return false;
  const gool::geom::size_t<int> s = e->dim();
  position_pending = s.x <= 0 || s.y <= 0;
  const double along = is_vertical(e) ? s.y : s.x;
  // With 0 to 200, value 50 and a width of 300 the offset is 50 * 300 / 200 = 75.
  int p = tool::truncate_to_int32((read(value) - lo) * along / (hi - lo));
  // Offsets run from the top, while a vertical slider that is not inverted has its minimum at the
  // bottom: a quarter of a height of 100 becomes 100 - 25 = 75.
  if (is_vertical(e) && !inverted) p = tool::truncate_to_int32(along) - p;
  out = tool::value::make_length(p, tool::value::ppx);
  return true;
}

bool slider_ctl::get_value(view& v, element* e, tool::value& out) {
  out = number_value(value, float_mode);
  return true;
}

bool slider_ctl::set_value(view& v, element* e, const tool::value& val) {
  // Forced, so the knob is laid out even for an equal value. No event is posted here, unlike on
  // the user input paths.
  set_and_update(v, e, val.is_number() ? setting_number(val) : undefined, true);
  return true;
}

bool slider_ctl::set_text(view& v, element* e, tool::slice<char16_t> text) {
  return set_value(v, e, tool::value_from_string(text));
}

void slider_ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  // Receives the float flag and is dropped: a fraction arriving in an attribute does not switch
  // the number mode here.
  bool ignored = false;
  const uint32_t id = name.id();
  if (id == ATTR_VALUE)
    value = number_attr(e, ATTR_VALUE, ignored);
  else if (id == ATTR_MAX)
    max = number_attr(e, ATTR_MAX, ignored);
  else if (id == ATTR_MIN)
    min = number_attr(e, ATTR_MIN, ignored);
  else if (id == ATTR_STEP)
    step_size = number_attr(e, ATTR_STEP, ignored);
  else
    return;
  value = normalize(read(value));
}

// Answers only for a vertical slider, as get_knob_width does only for a horizontal one, so at most
// one of the two gives a size.
bool slider_ctl::get_knob_height(view& v, element* e, int& out) {
  element* k = knob(e);
  if (!k || !is_vertical(e)) return false;
  out = k->used_height(&v, gool::geom::size_t<int>());
  return true;
}

bool slider_ctl::get_knob_width(view& v, element* e, int& out) {
  element* k = knob(e);
  if (!k || is_vertical(e)) return false;
  out = k->used_width(&v, gool::geom::size_t<int>());
  return true;
}

bool slider_ctl::notify_input(view& v, element* e, bool by_pointer) {
  // The last event argument tells the source: 0 for the pointer, 1 for the keys. notify_commit
  // uses the same pair.
  v.post_event(event_behavior(e, e, EVENT_BUTTON_STATE_CHANGED, by_pointer ? 0 : 1), true);
  return true;
}

bool slider_ctl::notify_commit(view& v, element* e, bool by_pointer) {
  v.post_event(event_behavior(e, e, EVENT_BUTTON_CLICK, by_pointer ? 0 : 1), true);
  return true;
}

bool slider_ctl::set_from_pointer(view& v, element* e, int pos) {
  if (!knob(e)) return false;
  const bool vertical = is_vertical(e);
  // Pointer positions grow downwards while vertical values grow upwards, so the sense is flipped
  // for a vertical slider.
  const bool inv = vertical ? !inverted : inverted;
  const gool::geom::size_t<int> s = e->dim();
  const double length = vertical ? s.y : s.x;
  const double lo = read(min), hi = read(max);
  // At position 50 of a height of 200 with 0 to 100, a plain vertical slider gives 150 / 200 of
  // the range, so 75. The floor of 1 on the length avoids dividing by zero before layout, and
  // positions outside the element are cut to the range by normalize.
  double d = lo + (hi - lo) * (inv ? length - pos : pos) / std::max(length, 1.0);
  if (!float_mode) d = std::trunc(d + 0.5);
  if (set_and_update(v, e, d, true)) notify_input(v, e, true);
  return true;
}

// The code's size picks the distance (1 a step, 2 a page, 3 the end of the range) and its sign the
// direction. An inverted slider negates it, so code 3 then leads to the minimum.
bool slider_ctl::step(view& v, element* e, int code, bool by_pointer) {
  if (!knob(e)) return false;
  if (inverted) code = -code;
  const double lo = read(min), hi = read(max);
  // A page is at least a sixth of the range: 0 to 120 with step 5 moves by 20.
  const double page = std::max(read(step_size), (hi - lo) / 6);
  const double one = step_size == undefined ? 1.0 : step_size;
  double d = read(value);
  switch (code) {
    case 1: d += one; break;
    case 2: d += page; break;
    case 3: d = hi; break;
    case -1: d -= one; break;
    case -2: d -= page; break;
    case -3: d = lo; break;
    default: break;
  }
  if (!set_and_update(v, e, d, true)) return false;
  return notify_input(v, e, by_pointer);
}

bool slider_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.has_modifiers()) return false;
  const uint32_t code = evt.cmd();
  if (code != KEY_DOWN && code != KEY_UP) return false;
  // Each key maps to a code for step by orientation; an arrow across the slider's axis maps to 0.
  // Page and Home/End keys have opposite signs in the two orientations, since up means more on a
  // vertical slider and Home means the left end of a horizontal one.
  const bool vertical = is_vertical(e);
  int s = 0;
  switch (evt.key_code) {
    case KEY_ARROW_RIGHT: s = vertical ? 0 : 1; break;
    case KEY_ARROW_LEFT: s = vertical ? 0 : -1; break;
    case KEY_ARROW_DOWN: s = vertical ? -1 : 0; break;
    case KEY_ARROW_UP: s = vertical ? 1 : 0; break;
    case KEY_PAGE_UP: s = vertical ? 2 : -2; break;
    case KEY_PAGE_DOWN: s = vertical ? -2 : 2; break;
    case KEY_HOME: s = vertical ? 3 : -3; break;
    case KEY_END: s = vertical ? -3 : 3; break;
    default: return false;
  }
  if (code == KEY_UP) {
    notify_commit(v, e, false);
    return true;
  }
  if (!s) return false;
  // The order matters to listeners: the state change is posted first and the commit after it.
  step(v, e, s, false);
  notify_commit(v, e, false);
  return true;
}

bool slider_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  return is_vertical(e) ? on_mouse_vertical(v, e, evt) : pointer_input(v, e, evt, false);
}

bool slider_ctl::on_mouse_vertical(view& v, element* e, event_mouse& evt) { return pointer_input(v, e, evt, true); }

// Runs the drag for both orientations: a press sets dragging and takes the capture, moves count
// only while dragging is set, and the release clears both. Without a knob the event is not
// handled.
bool slider_ctl::pointer_input(view& v, element* e, event_mouse& evt, bool vertical) {
  element* k = knob(e);
  if (!k) return false;
  const uint32_t code = evt.cmd();
  const int along = vertical ? evt.pos.y : evt.pos.x;
  // A horizontal slider ends its drag on the release as it bubbles, a
  // vertical one on the release as it sinks (both also when handled).
  const uint32_t up = vertical ? (MOUSE_UP | SINKING) : MOUSE_UP;
  if (code == up || code == (up | HANDLED)) {
    // The knob gets the release even when no drag is running.
    k->on_mouse(&v, evt);
    if (!dragging) return false;
    dragging = false;
    repaint(v, e);
    v.set_capture(nullptr);
    // The commit is posted only if the element is still pressed at the release; otherwise the drag
    // just ends, with the value the moves gave it.
    if (!e->state.is_pressed()) return false;
    notify_commit(v, e, true);
    return true;
  }
  switch (code) {
    case MOUSE_ENTER:
    case MOUSE_LEAVE: repaint(v, e); return false;
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK:
      if (evt.get_button() != 1) return false;
      v.set_focus_element(e, FOCUS_BY_CLICK, false);
      // A press on the knob leaves the value alone, so grabbing it off centre causes no jump; a
      // press elsewhere moves the value there at once.
      if (evt.target.ptr() != k) set_from_pointer(v, e, along);
      dragging = true;
      if (vertical)
        v.set_capture(e);
      else
        v.set_strict_capture(e);
      return true;
    case MOUSE_MOVE:
      if (!dragging) return false;
      set_from_pointer(v, e, along);
      return true;
    case MOUSE_WHEEL: {
      if (!e->owns_wheel(&v)) return false;
      // One step a turn, whatever the number of notches.
      const double delta = evt.get_wheel_delta();
      step(v, e, delta > 0 ? 1 : delta < 0 ? -1 : 0, true);
      return true;
    }
    default: return false;
  }
}

bool slider_ctl::on_gesture(view& v, element* e, event_gesture& evt) {
  switch (evt.cmd()) {
    case GESTURE_CODE_PRESS: v.set_focus_element(e, FOCUS_BY_CLICK, false); return true;
    // Panning sets the value straight from the position, without the dragging flag or the capture
    // a mouse drag uses.
    case GESTURE_CODE_PAN: set_from_pointer(v, e, is_vertical(e) ? evt.pos.y : evt.pos.x); return true;
    default: return false;
  }
}

bool slider_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                             tool::value& result) {
  const tool::slice<char> n = tool::make_slice(name);
  auto is = [&](const char* a, const char* b) { return n == tool::make_slice(a) || n == tool::make_slice(b); };
  // Calls without arguments read a setting under either of two names; a setting that is undefined
  // comes back as an undefined value.
  if (argc == 0) {
    if (is("min", "sliderMin"))
      result = number_value(min, float_mode);
    else if (is("max", "sliderMax"))
      result = number_value(max, float_mode);
    else if (is("step", "sliderStep"))
      result = number_value(step_size, float_mode);
    else
      return ctl::call_method(v, e, name, argv, argc, result);
    return true;
  }
  if (n == tool::make_slice("sliderRange") && (argc == 2 || argc == 3)) {
    // All arguments are checked before the first is stored, so a bad one leaves the range as it
    // was.
    for (int i = 0; i < argc; ++i)
      if (!argv[i].is_number()) return false;
    min = setting_number(argv[0]);
    max = setting_number(argv[1]);
    // Leaving out the third argument clears an earlier step instead of keeping it.
    step_size = argc == 3 ? setting_number(argv[2]) : undefined;
    // Also puts the new bounds in order: a range given as 100, 0 is stored as 0, 100 with inverted
    // set.
    value = normalize(read(value));
    result = tool::value(true);
    return true;
  }
  return ctl::call_method(v, e, name, argv, argc, result);
}

// --- the script passport ----------------------------------------------------------------------

namespace {

// The field is a template argument, so each property gets its own plain function, as the accessor
// table needs. Returns 0 when the asset has no slider behind it.
template <double slider_ctl::*Field> int32_t pp_get(vom_asset_t* a, dv_value* out) {
  slider_ctl* s = behavior_of_asset<slider_ctl>(a);
  if (!s) return 0;
  passport_value(out) = number_value(s->*Field, s->float_mode);
  return 1;
}

// A write starts from the setting's default (min 0, max 100, step 10) and
// takes the given number when it is defined.
template <double slider_ctl::*Field, int Default> int32_t pp_set(vom_asset_t* a, dv_value* val) {
  slider_ctl* s = behavior_of_asset<slider_ctl>(a);
  if (!s) return 0;
  const tool::value& given = passport_value(val);
  s->*Field = Default;
  if (given.is_number()) s->*Field = setting_number(given);
  // The held value must follow the new setting: with min 0 and step 10, a value of 80 becomes 50
  // when max is set to 50.
  s->value = s->normalize(slider_ctl::read(s->value));
  return 1;
}

}  // namespace

const dravin::om::passport* slider_ctl::asset_get_passport() {
  // Static because the returned passport points into this array after the call has ended.
  static vom_property_def_t properties[3];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    properties[0] = passport_accessor("min", &pp_get<&slider_ctl::min>, &pp_set<&slider_ctl::min, 0>);
    properties[1] = passport_accessor("max", &pp_get<&slider_ctl::max>, &pp_set<&slider_ctl::max, 100>);
    properties[2] = passport_accessor("step", &pp_get<&slider_ctl::step_size>, &pp_set<&slider_ctl::step_size, 10>);
    p.name = dravin::om::atom_of("slider");
    p.methods = nullptr;
    p.n_methods = 0;
    p.properties = properties;
    // Must match the number of entries filled in above.
    p.n_properties = 3;
    return true;
  }();
  (void)built;
  return &p;
}

void init_slider_behaviors() {
  the_slider_factory = new slider_ctl_factory;
  ctl_factory::add(the_slider_factory);
  // The progress bar shares the slot.
  init_progress_behavior();
}

}  // namespace html::behavior

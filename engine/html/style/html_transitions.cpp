/*
 * Turns transition declarations into a style's records. parse_transition clears the old state,
 * then hands each group to parse_transition_item, which reads the timing and decides whether the
 * name is a whole-element effect or a property. Effects are interned in a process-wide pool, while
 * properties go to add_transition, which expands shorthands and stores one item for each longhand.
 * Definitions can be shared between styles, so own_transitions must supply the record before any
 * edit.
 */
#include "engine/html/style/html_transitions.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_easing.h"
#include "engine/tool/tl_handle_pool.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_util.h"

namespace html {

namespace {

// One shorthand and the longhands animated in its place. Expansion goes one level deep, so a row
// must name final properties: the border row spells out its colours and widths instead of naming
// border-top. An initializer_list only points at its elements; they live as long as the static
// table because the row is an aggregate, and a constructor taking the list would leave it
// dangling.
struct longhand_row {
  int shorthand;
  std::initializer_list<int> longhands;
};

// clang-format off
const longhand_row longhand_rows[] = {
    {CSS_FONT, {CSS_FONT_SIZE, CSS_LINE_HEIGHT, CSS_COLOR}},
    {CSS_TEXT_SELECTION, {CSS_TEXT_SELECTION_COLOR, CSS_TEXT_SELECTION_BACKGROUND_COLOR}},
    {CSS_SIZE, {CSS_WIDTH, CSS_HEIGHT}},
    {CSS_BACKGROUND, {CSS_BACKGROUND_POSITION_TOP, CSS_BACKGROUND_POSITION_LEFT, CSS_BACKGROUND_POSITION_RIGHT,
                      CSS_BACKGROUND_POSITION_BOTTOM, CSS_BACKGROUND_GRADIENT, CSS_BACKGROUND_IMAGE,
                      CSS_BACKGROUND_COLOR}},
    {CSS_BACKGROUND_POSITION, {CSS_BACKGROUND_POSITION_TOP, CSS_BACKGROUND_POSITION_LEFT,
                               CSS_BACKGROUND_POSITION_RIGHT, CSS_BACKGROUND_POSITION_BOTTOM}},
    {CSS_BACKGROUND_OFFSET, {CSS_BACKGROUND_OFFSET_TOP, CSS_BACKGROUND_OFFSET_LEFT, CSS_BACKGROUND_OFFSET_RIGHT,
                             CSS_BACKGROUND_OFFSET_BOTTOM}},
    {CSS_BACKGROUND_SIZE, {CSS_BACKGROUND_WIDTH, CSS_BACKGROUND_HEIGHT}},
    {CSS_BORDER, {CSS_BORDER_BOTTOM_COLOR, CSS_BORDER_BOTTOM_WIDTH, CSS_BORDER_LEFT_COLOR, CSS_BORDER_LEFT_WIDTH,
                  CSS_BORDER_RIGHT_COLOR, CSS_BORDER_RIGHT_WIDTH, CSS_BORDER_TOP_COLOR, CSS_BORDER_TOP_WIDTH}},
    {CSS_BORDER_TOP, {CSS_BORDER_TOP_COLOR, CSS_BORDER_TOP_WIDTH}},
    {CSS_BORDER_BOTTOM, {CSS_BORDER_BOTTOM_COLOR, CSS_BORDER_BOTTOM_WIDTH}},
    {CSS_BORDER_LEFT, {CSS_BORDER_LEFT_COLOR, CSS_BORDER_LEFT_WIDTH}},
    {CSS_BORDER_RIGHT, {CSS_BORDER_RIGHT_COLOR, CSS_BORDER_RIGHT_WIDTH}},
    {CSS_BORDER_COLOR, {CSS_BORDER_BOTTOM_COLOR, CSS_BORDER_LEFT_COLOR, CSS_BORDER_RIGHT_COLOR,
                        CSS_BORDER_TOP_COLOR}},
    {CSS_BORDER_WIDTH, {CSS_BORDER_BOTTOM_WIDTH, CSS_BORDER_LEFT_WIDTH, CSS_BORDER_RIGHT_WIDTH,
                        CSS_BORDER_TOP_WIDTH}},
    {CSS_MARGIN, {CSS_MARGIN_BOTTOM, CSS_MARGIN_LEFT, CSS_MARGIN_RIGHT, CSS_MARGIN_TOP}},
    {CSS_PADDING, {CSS_PADDING_BOTTOM, CSS_PADDING_LEFT, CSS_PADDING_RIGHT, CSS_PADDING_TOP}},
    {CSS_OUTLINE, {CSS_OUTLINE_WIDTH, CSS_OUTLINE_OFFSET, CSS_OUTLINE_COLOR, CSS_OUTLINE_STYLE}},
    {CSS_OUTLINE_SHIFT, {CSS_OUTLINE_SHIFT_X, CSS_OUTLINE_SHIFT_Y}},
    {CSS_BORDER_RADIUS, {CSS_BORDER_TOP_LEFT_RADIUS_X, CSS_BORDER_TOP_LEFT_RADIUS_Y,
                         CSS_BORDER_TOP_RIGHT_RADIUS_X, CSS_BORDER_TOP_RIGHT_RADIUS_Y,
                         CSS_BORDER_BOTTOM_RIGHT_RADIUS_X, CSS_BORDER_BOTTOM_RIGHT_RADIUS_Y,
                         CSS_BORDER_BOTTOM_LEFT_RADIUS_X, CSS_BORDER_BOTTOM_LEFT_RADIUS_Y}},
    {CSS_BORDER_TOP_LEFT_RADIUS, {CSS_BORDER_TOP_LEFT_RADIUS_X, CSS_BORDER_TOP_LEFT_RADIUS_Y}},
    {CSS_BORDER_TOP_RIGHT_RADIUS, {CSS_BORDER_TOP_RIGHT_RADIUS_X, CSS_BORDER_TOP_RIGHT_RADIUS_Y}},
    {CSS_BORDER_BOTTOM_RIGHT_RADIUS, {CSS_BORDER_BOTTOM_RIGHT_RADIUS_X, CSS_BORDER_BOTTOM_RIGHT_RADIUS_Y}},
    {CSS_BORDER_BOTTOM_LEFT_RADIUS, {CSS_BORDER_BOTTOM_LEFT_RADIUS_X, CSS_BORDER_BOTTOM_LEFT_RADIUS_Y}},
    {CSS_TRANSFORM_ORIGIN, {CSS_TRANSFORM_ORIGIN_X, CSS_TRANSFORM_ORIGIN_Y}},
    {CSS_FOREGROUND, {CSS_FOREGROUND_POSITION_TOP, CSS_FOREGROUND_POSITION_LEFT, CSS_FOREGROUND_POSITION_RIGHT,
                      CSS_FOREGROUND_POSITION_BOTTOM, CSS_FOREGROUND_GRADIENT, CSS_FOREGROUND_IMAGE,
                      CSS_FOREGROUND_COLOR}},
    {CSS_FOREGROUND_POSITION, {CSS_FOREGROUND_POSITION_TOP, CSS_FOREGROUND_POSITION_LEFT,
                               CSS_FOREGROUND_POSITION_RIGHT, CSS_FOREGROUND_POSITION_BOTTOM}},
    {CSS_FOREGROUND_SIZE, {CSS_FOREGROUND_WIDTH, CSS_FOREGROUND_HEIGHT}},
};
// clang-format on

const char* const effect_names[] = {
    "blend",          "blend-atop",        "slide-top",       "slide-bottom",     "slide-left",  "slide-right",
    "slide-over-top", "slide-over-bottom", "slide-over-left", "slide-over-right", "remove-top",  "remove-bottom",
    "remove-left",    "remove-right",      "scroll-top",      "scroll-bottom",    "scroll-left", "scroll-right"};

// The process-wide pool, made on first use and kept until exit (effects
// held by styles may outlive any static destructor order).
tool::handle_pool<animated_effect>& effect_pool() {
  static tool::handle_pool<animated_effect>* const pool = new tool::handle_pool<animated_effect>(32);
  return *pool;
}

bool is_duration(const tool::value& v) { return v.type() == tool::value::t_duration; }

}  // namespace

// Calls back once for each longhand and answers true, or once with the id itself and answers false
// when it has no row. Margin gives four calls; a property that is already a longhand gives one.
bool transition_longhands(int id, const std::function<void(int)>& each) {
  for (const longhand_row& row : longhand_rows) {
    if (row.shorthand != id) continue;
    for (int longhand : row.longhands) each(longhand);
    return true;
  }
  each(id);
  return false;
}

bool effect_code_from_name(const char* name, int32_t& code) {
  if (!name) return false;
  for (int i = 0; i < int(std::size(effect_names)); ++i)
    if (!strcmp(name, effect_names[i])) {
      // The code is the table position plus one, from 1 for "blend" to 18 for "scroll-right".
      // Reordering the names would therefore change the codes.
      code = i + 1;
      return true;
    }
  return false;
}

tool::handle<animated_effect> intern_effect(const animated_effect& e) {
  // The pool is shared by every thread, so the lookup runs under the global lock. The argument may
  // be a local object, as it is in parse_transition_item.
  tool::mutex_guard hold(&tool::global_mutex());
  return tool::handle<animated_effect>(effect_pool().lookup(e));
}

uint32_t milliseconds_of(double seconds) {
  if (!(seconds > 0)) return 0;  // negative, zero and NaN
  const double ms = seconds * 1000.0;
  // The cap comes before the cast, which is undefined for a number out of range. For example 0.25
  // seconds gives 250, while 5,000,000 seconds would be 5,000,000,000 ms and gives 4294967295.
  if (ms >= double(UINT32_MAX)) return UINT32_MAX;
  return uint32_t(ms);
}

// Copy on write: answers a record that this style alone holds. A style with no record or the
// shared empty one starts a fresh record, one that shares its record gets a copy with the items
// kept, and a sole holder goes on using its own.
transition_def& own_transitions(style& s) {
  // The shared empty definition and one another record holds are never
  // edited in place.
  if (!s.transitions || s.transitions.ptr() == transition_def::none_instance())
    s.transitions = new transition_def;
  else if (int32_t(s.transitions->_ref_cntr) > 1)
    s.transitions = new transition_def(*s.transitions);
  return *s.transitions;
}

bool style::add_transition(const transition_item& item) {
  // An item with no curve in either direction is refused before the style's record is created or
  // copied.
  if (item.timing.is_null() && item.out_timing.is_null()) return false;
  transition_def& def = own_transitions(*this);
  transition_longhands(item.property, [&](int id) {
    transition_item copy = item;
    copy.property = id;
    // A later item replaces an earlier one for the same longhand, so margin followed by
    // margin-left leaves the second timing on the left side only.
    def.items[uint32_t(id)] = copy;
  });
  return true;
}

// The name must come first; durations and curves may follow in any order. The item is written only
// after every value was accepted, so a failure leaves it as it was, though the name may already be
// set.
bool parse_transition_timing(tool::string& name, transition_item& item, tool::slice<tool::value> values) {
  if (!values.length || !values[0].is_string()) return false;
  name = tool::to_utf8(values[0].get_string());
  const tool::value* duration = nullptr;
  const tool::value* delay = nullptr;
  ease::ease_function easing;
  bool eased = false;
  for (uint32_t i = 1; i < values.length; ++i) {
    const tool::value& v = values[i];
    // The first duration is the length of the transition and the second its delay; a further one
    // replaces the delay.
    if (is_duration(v)) {
      (duration ? delay : duration) = &v;
      continue;
    }
    easing = ease::parse(v);
    if (easing.is_null()) return false;
    eased = true;
  }
  item.timing = eased ? easing : ease::transition_default();
  // A time that was not written leaves the item's own value in place.
  if (delay) item.delay = milliseconds_of(delay->get_double());
  if (duration) item.duration = milliseconds_of(duration->get_double());
  return true;
}

// True means the item names a property and is ready to be added. False covers bad input, but also
// an effect, which has then been stored in the style already.
bool parse_transition_item(transition_item& item, tool::slice<tool::value> values, style* s) {
  tool::string name;
  if (!parse_transition_timing(name, item, values)) return false;
  int32_t code = 0;
  // Effect names are tried before property names, and only when a style is passed to receive the
  // effect.
  if (s && effect_code_from_name(name.c_str(), code)) {
    animated_effect e(item);
    e.effect = code;
    // One declaration serves both directions, so the outgoing side gets the same curve and length.
    // That length is signed, hence the cap at INT32_MAX.
    e.out_timing = item.timing;
    e.out_duration = int32_t(item.duration > uint32_t(INT32_MAX) ? uint32_t(INT32_MAX) : item.duration);
    s->transition_effect = intern_effect(e);
    return false;
  }
  const symbol_v id = css_prop_find(name);
  // The transition property cannot itself be animated, so its name is refused like an unknown one.
  if (id.is_undefined() || id.val() == CSS_TRANSITION) return false;
  item.property = id.val();
  return true;
}

void parse_transition(style& s, tool::slice<tool::value> values) {
  // Both fields are cleared before anything is read, so a declaration that fails leaves the style
  // with no transition instead of the previous one.
  s.transition_effect = nullptr;
  s.transitions = nullptr;
  if (values.length == 1 && is_none_value(values[0])) {
    // An explicit none is kept apart from a null record by pointing at the shared empty
    // definition.
    s.transitions = transition_def::none_instance();
    return;
  }
  if (values.length && values[0].is_array()) {
    for (const tool::value& group : values) {
      if (!group.is_array()) continue;
      transition_item item;
      // Groups stand alone: one that fails is skipped and the rest are still added. The null style
      // switches effect names off inside a list, so there each name is looked up as a property.
      if (parse_transition_item(item, group.get_array()->elements, nullptr)) s.add_transition(item);
    }
    return;
  }
  transition_item item;
  if (parse_transition_item(item, values, &s)) s.add_transition(item);
}

}  // namespace html

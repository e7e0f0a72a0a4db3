// Property handlers: transitions, keyframe animations, transforms and
// their origin. Transitions are the record's own shared definition; the
// animation values and the origin live in the box part.
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_option_values.h"
#include "engine/html/style/html_transform_steps.h"
#include "engine/html/style/html_transitions.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using call = property_call;

bool transition(call& c) {
  parse_transition(c.s, c.all());
  return true;
}

// One member of the definition as declared: one item as it stands,
// several as an array (units 0); the other members stay, so the four
// longhands combine into one definition (own_transitions).
template <tool::value transition_def::*Member> bool transition_member(call& c) {
  own_transitions(c.s).*Member = c.count() > 1 ? tool::value::make_array(c.all()) : c.item(0);
  return true;
}

tool::string interned_name(document* doc, const tool::value& v) {
  return interned_narrow(doc, v.is_string() ? tool::to_utf8(v.get_string()) : tool::string());
}

bool animation_name(call& c) {
  c.s.animation_origin = c.origin;
  c.s.animation_name = interned_name(c.doc(), c.item(0));
  return true;
}

template <auto Field> bool animation_time(call& c) {
  c.s.*Field = parse_duration_ms(c.item(0));
  return true;
}

bool animation_iteration_count(call& c) {
  c.s.animation_iteration_count = parse_iteration_count(c.item(0));
  return true;
}

bool animation_timing_function(call& c) {
  c.s.animation_timing_function = ease::parse(c.item(0));
  return true;
}

// Each item takes the first reading that fits: a count, a time (the first
// the duration, the second the delay, later ones ignored), a fill mode, a
// direction, an easing, then a name.
bool animation(call& c) {
  style& s = c.s;
  s.animation_delay = optional_v();
  s.animation_duration = optional_v();
  s.animation_iteration_count = word_v();
  s.animation_timing_function = ease::ease_function();
  s.animation_fill_mode = tool::int_v();
  s.animation_direction = tool::int_v();
  int times = 0;
  for (const tool::value& v : c.all()) {
    if (const word_v n = parse_iteration_count(v); n._v != 0) {
      s.animation_iteration_count = n;
      continue;
    }
    if (const optional_v t = parse_duration_ms(v); t.is_defined()) {
      if (times == 0)
        s.animation_duration = t;
      else if (times == 1)
        s.animation_delay = t;
      ++times;
      continue;
    }
    if (set_keyword_in_place<kw::animation_fill_mode>(s.animation_fill_mode, v)) continue;
    if (set_keyword_in_place<kw::animation_direction>(s.animation_direction, v)) continue;
    if (const ease::ease_function e = ease::parse(v); !e.is_null()) {
      s.animation_timing_function = e;
      continue;
    }
    if (v.is_string()) {
      s.animation_name = interned_name(c.doc(), v);
      s.animation_origin = c.origin;
    }
  }
  return true;
}

// One or two items: x from the first (dips for a bare number; nothing
// more when it is refused), y a copy of x or from the second (x cleared
// when the second is refused).
bool transform_origin(call& c) {
  if (c.count() < 1 || c.count() > 2) return true;
  if (!c.s.transform_origin_x.from_value(c.item(0), LENGTH_DIP)) return true;
  if (c.count() == 1) {
    c.s.transform_origin_y = c.s.transform_origin_x;
    return true;
  }
  if (!c.s.transform_origin_y.from_value(c.item(1), LENGTH_DIP)) c.s.transform_origin_x = length_v();
  return true;
}

// The list replaces the record's, null (no transform) when it does not
// read.
bool transform(call& c) {
  c.s.transforms = parse_transform_list(c.all());
  return true;
}

property_binding bindings[] = {
    {CSS_TRANSITION, transition},
    {CSS_TRANSITION_DELAY, transition_member<&transition_def::delay>},
    {CSS_TRANSITION_DURATION, transition_member<&transition_def::duration>},
    {CSS_TRANSITION_PROPERTY, transition_member<&transition_def::property>},
    {CSS_TRANSITION_TIMING_FUNCTION, transition_member<&transition_def::timing_function>},
    {CSS_ANIMATION, animation},
    {CSS_ANIMATION_NAME, animation_name},
    {CSS_ANIMATION_DURATION, animation_time<&style::animation_duration>},
    {CSS_ANIMATION_DELAY, animation_time<&style::animation_delay>},
    {CSS_ANIMATION_ITERATION_COUNT, animation_iteration_count},
    {CSS_ANIMATION_DIRECTION, keyword_handler<kw::animation_direction, &style::animation_direction>},
    {CSS_ANIMATION_TIMING_FUNCTION, animation_timing_function},
    {CSS_ANIMATION_FILL_MODE, keyword_handler<kw::animation_fill_mode, &style::animation_fill_mode>},
    {CSS_ANIMATION_PLAY_STATE, keyword_handler<kw::animation_play_state, &style::animation_play_state>},
    {CSS_TRANSFORM, transform},
    {CSS_TRANSFORM_ORIGIN, transform_origin},
    {CSS_TRANSFORM_ORIGIN_X, fresh_length_handler<&style::transform_origin_x>},
    {CSS_TRANSFORM_ORIGIN_Y, fresh_length_handler<&style::transform_origin_y>},
};

}  // namespace

tool::slice<property_binding> motion_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html

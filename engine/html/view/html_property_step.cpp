/*
 * Moves one animated property from its start value towards its end value. `step_property` turns
 * the elapsed time into eased progress through `property_progress`, then tries the kinds of value
 * in a fixed order and stops at the first that fits. Lengths go through `step_lengths`, which may
 * rewrite `from` and `to` in a common unit, so later ticks find them already converted. Gradients,
 * shadows and cross-faded images are changed in place, so `current` must already hold an object of
 * that kind before the first step.
 */
#include "engine/html/view/html_property_step.h"

#include <cmath>

#include "engine/gool/gool_morphing_image.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

using vunit = tool::value::unit_type_length;

// Both ranges depend on the order of the unit enumeration: a unit added inside one of them becomes
// blendable without any change here.
bool interpolable_unit(uint32_t u) {
  return u == vunit::em || u == vunit::pr || u == vunit::sp || (u >= vunit::px && u <= vunit::dip) ||
         (u >= vunit::pr_view_width && u <= vunit::ch);
}

uint32_t length_unit(const tool::value& v) { return v.type() == tool::value::t_length ? v.units() : 0; }

// The length's number in thousandths of its unit. A length value's is its
// payload, as the length conversion takes it (0 for a unit the conversion
// refuses), read without making the length: two a property a tick.
double length_thousandths(const tool::value& v) {
  if (v.type() == tool::value::t_length) {
    const uint32_t u = v.units();
    return u == uint32_t(unit_type::expression) || u > uint32_t(unit_type::ch) ? 0.0 : double(v._i());
  }
  return double(length_v(v).num());
}

tool::value length_of(double thousandths, uint32_t unit) {
  return tool::value::make_length(thousandths / 1000.0, unit);
}

template <class T> T* resource_of(const tool::value& v) {
  return v.type() == tool::value::t_resource ? dynamic_cast<T*>(v.get_resource()) : nullptr;
}

bool is_switched_keyword_property(uint32_t id) {
  return id == CSS_VISIBILITY || id == CSS_DISPLAY || id == CSS_POSITION;
}

bool is_frame_property(uint32_t id) { return id == CSS_BACKGROUND_IMAGE_FRAME || id == CSS_FOREGROUND_IMAGE_FRAME; }

// A length counts in its own unit, so 1500 thousandths give 1.5. A value that is neither number
// nor length counts as 0, so the blend then starts or ends at zero.
double number_of(const tool::value& v) {
  if (v.is_number()) return v.get_double();
  if (v.type() == tool::value::t_length) return length_thousandths(v) / 1000.0;
  return 0;
}

void step_lengths(property_ctx& c, view* v, element* e, float t) {
  uint32_t uf = length_unit(c.from), ut = length_unit(c.to);
  // Two lengths of one unit skip this block and keep their unit; every other pair is brought to a
  // common one first.
  if (uf != ut || !c.from.is_length() || c.from.type() != c.to.type()) {
    if (uf == vunit::sp)
      c.to = length_of(0, vunit::sp);
    else if (ut == vunit::sp)
      c.from = length_of(0, vunit::sp);
    else {
      to_ppx(v, c.from, e, c.property);
      to_ppx(v, c.to, e, c.property);
    }
    // Both ends may have been rewritten above, so the units read earlier are stale. The blend
    // below labels its result with the unit of `to` and needs the current one.
    uf = length_unit(c.from);
    ut = length_unit(c.to);
  }
  // A pair that shares a unit outside the blendable set arrives here unconverted and jumps at the
  // very end instead of moving.
  if (!interpolable_unit(uf) || !interpolable_unit(ut)) {
    c.current = t >= 0.99999f ? c.to : c.from;
    return;
  }
  // The blend runs in thousandths: 10px to 20px at t = 0.25 gives 0.25 * 10000 + 10000 = 12500,
  // which `length_of` turns into 12.5px.
  const double a = length_thousandths(c.from), b = length_thousandths(c.to);
  c.current = length_of(double(t) * (b - a) + a, ut);
}

}  // namespace

float property_progress(property_ctx& c, uint64_t elapsed) {
  c.elapsed = elapsed;
  // Widened to 64 bits before the addition, so a large delay plus a large duration cannot wrap.
  const uint64_t end = uint64_t(c.delay) + c.duration;
  // A zero duration ends here or in the delay, so the division below never sees a zero divisor.
  // With delay 100 and duration 400, an elapsed time of 700 is held at 500. An earlier time passed
  // in later does not clear `done`.
  if (elapsed >= end) {
    c.elapsed = end;
    c.done = true;
    return 1.0f;
  }
  // With delay 100 and duration 400, an elapsed time of 300 gives p = 200 / 400 = 0.5 before
  // easing.
  if (elapsed > c.delay) {
    const float p = float(double(elapsed - c.delay)) / float(double(c.duration));
    return ease::apply(c.easing, p);
  }
  return 0.0f;
}

void step_property(property_ctx& c, view* v, element* e, uint64_t elapsed) {
  const float t = property_progress(c, elapsed);
  if (c.done) {
    c.current = c.to;
    // A clone keeps the context's end list separate from the current one, which transform steps
    // modify in place.
    if (c.to_transforms) c.current_transforms = c.to_transforms->clone();
    return;
  }
  if (is_frame_property(c.property)) {
    const int a = c.from.get_int(0), b = c.to.get_int(0);
    // Truncation goes towards zero, so frames lag evenly in both directions: at t = 0.39, 0 to 10
    // gives 3 and 10 to 0 gives 7.
    c.current = tool::value(a + int(std::trunc(float(b - a) * t)));
    return;
  }
  if (is_switched_keyword_property(c.property)) {
    c.current = t > 0.5f ? c.to : c.from;
    return;
  }
  if (c.from_transforms && c.to_transforms) {
    // Only the first step clones; later steps overwrite the same list, entry by entry.
    if (!c.current_transforms) c.current_transforms = c.from_transforms->clone();
    transforms& cur = *c.current_transforms;
    const transforms &from = *c.from_transforms, &to = *c.to_transforms;
    element_context ctx(v, e, e ? e->get_style(v) : nullptr);
    // Entries are paired by index and the shortest list sets the limit, so any further entries of
    // the current list keep what they had.
    for (int i = 0; i < cur.items.size() && i < from.items.size() && i < to.items.size(); ++i)
      cur.items[i]->interpolate(e, &ctx, *from.items[i], *to.items[i], t);
    // Reaching the end list marks the context done even before its time is up; equal start and end
    // lists finish on the first undone step.
    c.done = cur == to;
    return;
  }
  // One length is enough to choose this rule, because `step_lengths` also deals with an end that
  // is not a length.
  if (c.from.is_length() || c.to.is_length()) {
    step_lengths(c, v, e, t);
    return;
  }
  if (c.from.is_color() || c.to.is_color()) {
    c.current = tool::value::make_color(morph_color(v, e, gool::color_v(c.from), gool::color_v(c.to), t).word());
    return;
  }
  // If either end is not a gradient, nothing is written and the later rules get their turn; the
  // shadow and image blocks fall through alike.
  if (gradient* cur = resource_of<gradient>(c.current)) {
    gradient* from = resource_of<gradient>(c.from);
    gradient* to = resource_of<gradient>(c.to);
    if (from && to) {
      cur->morph(v, e, *from, *to, t);
      return;
    }
  }
  if (shadow_def* cur = resource_of<shadow_def>(c.current)) {
    shadow_def* from = resource_of<shadow_def>(c.from);
    shadow_def* to = resource_of<shadow_def>(c.to);
    if (from && to) {
      morph_shadow(cur, v, e, from, to, t);
      return;
    }
  }
  if (gool::morphing_image* cur = resource_of<gool::morphing_image>(c.current)) {
    gool::image* from = resource_of<gool::image>(c.from);
    gool::image* to = resource_of<gool::image>(c.to);
    if (from && to) {
      cur->set(from, to, t);
      return;
    }
  }
  // An undefined end yields the other value at once, even during the delay. With both defined,
  // `from` holds while t is 0.
  if (c.from.is_int() || c.to.is_int() || c.from.is_enum() || c.to.is_enum()) {
    if (c.from.is_undefined())
      c.current = c.to;
    else if (c.to.is_undefined())
      c.current = c.from;
    else
      c.current = t > 0 ? c.to : c.from;
    return;
  }
  if (c.from.is_string() || c.to.is_string()) {
    c.current = t == 0 ? c.from : c.to;
    return;
  }
  // The fallback for plain numbers: 0.2 to 1.0 at t = 0.5 gives 0.6.
  const double a = number_of(c.from), b = number_of(c.to);
  c.current = tool::value(double(t) * (b - a) + a);
}

gool::color_v morph_color(view* v, element* e, const gool::color_v& from, const gool::color_v& to, double t) {
  // Without an element there is no style to resolve against, so the colours are taken as they are.
  const style* s = e ? e->get_style(v) : nullptr;
  const gool::argb a = s ? s->resolved_color(from) : from.to_argb();
  const gool::argb b = s ? s->resolved_color(to) : to.to_argb();
  return gool::color_v(gool::morph(a, b, t));
}

void morph_shadow(shadow_def* current, view* v, element* e, const shadow_def* from, const shadow_def* to, double t) {
  // A loop, not recursion: a long chain must not deepen the stack.
  while (current && from && to) {
    current->color = morph_color(v, e, from->color, to->color, t);
    length_v::morph(current->offset_x, v, e, from->offset_x, to->offset_x, t);
    length_v::morph(current->offset_y, v, e, from->offset_y, to->offset_y, t);
    length_v::morph(current->blur, v, e, from->blur, to->blur, t);
    length_v::morph(current->spread, v, e, from->spread, to->spread, t);
    // The three chains advance together and the shortest ends the loop, so surplus links of
    // `current` stay unchanged.
    current = current->next.ptr();
    from = from->next.ptr();
    to = to->next.ptr();
  }
}

bool shadows_compatible(const shadow_def* a, const shadow_def* b) { return a && b && a->is_compatible(*b); }

bool gradients_compatible(const gradient* a, const gradient* b) {
  return a && b && a->type() == b->type() && a->stops.size() == b->stops.size();
}

void to_ppx(view* v, tool::value& value, element* e, uint32_t property) {
  // Conversion yields whole pixels, so a value already in this unit is left alone and keeps its
  // fraction.
  if (length_unit(value) == vunit::ppx) return;
  const length_v l(value);
  // Stays empty when the property has no reference box here or the box has no layout yet.
  gool::geom::size_t<int> base;
  bool vertical = false;
  switch (property) {
    // Vertical properties set the flag and then fall into the horizontal cases, since both axes
    // use the same box.
    case CSS_HEIGHT: vertical = true; [[fallthrough]];
    case CSS_WIDTH:
      // A percentage of a size is one of the containing box.
      if (e && e->parent_element() && e->parent_element()->has_layout()) base = e->parent_element()->dim();
      break;
    case CSS_BACKGROUND_POSITION_TOP:
    case CSS_BACKGROUND_POSITION_BOTTOM:
    case CSS_BACKGROUND_HEIGHT:
    case CSS_FOREGROUND_POSITION_TOP:
    case CSS_FOREGROUND_POSITION_BOTTOM:
    case CSS_FOREGROUND_HEIGHT: vertical = true; [[fallthrough]];
    case CSS_BACKGROUND_POSITION_LEFT:
    case CSS_BACKGROUND_POSITION_RIGHT:
    case CSS_BACKGROUND_WIDTH:
    case CSS_FOREGROUND_POSITION_LEFT:
    case CSS_FOREGROUND_POSITION_RIGHT:
    case CSS_FOREGROUND_WIDTH:
      if (e && e->has_layout()) base = e->box_origin_in(v, SPACE_OWN).size();
      break;
    case CSS_BORDER_TOP_RIGHT_RADIUS_Y:
    case CSS_BORDER_BOTTOM_RIGHT_RADIUS_Y:
    case CSS_BORDER_BOTTOM_LEFT_RADIUS_Y:
    case CSS_BORDER_TOP_LEFT_RADIUS_Y: vertical = true; [[fallthrough]];
    case CSS_BORDER_TOP_RIGHT_RADIUS_X:
    case CSS_BORDER_BOTTOM_RIGHT_RADIUS_X:
    case CSS_BORDER_BOTTOM_LEFT_RADIUS_X:
    case CSS_BORDER_TOP_LEFT_RADIUS_X:
      if (e && e->has_layout()) base = e->box_pos_in(v, SPACE_OWN).size();
      break;
    default: break;
  }
  const int px = vertical ? pixel_height(v, e, l, base) : pixel_width(v, e, l, base);
  value = tool::value::make_length(double(px), vunit::ppx);
}

}  // namespace html

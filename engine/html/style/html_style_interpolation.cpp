// Values between two ends of a transition: lengths whose units may differ,
// and the stops and geometry of gradients. The animators ask for the value
// at each frame's progress.
#include <cmath>
#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// a + truncate((b - a) * t) in double precision, held within the 32-bit
// range: two far-apart payloads or a large progress must not wrap, and a
// NaN progress stays at the start.
int32_t payload_between(int32_t a, int32_t b, double t) {
  const double step = std::trunc((double(b) - double(a)) * t);
  if (!(step == step)) return a;
  const double r = double(a) + step;
  if (r >= double(INT32_MAX)) return INT32_MAX;
  if (r <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(r);
}

// Device pixels, in thousandths, of a length for the element, evaluated
// across without a base box.
int32_t device_thousandths(view* v, element* e, const length_v& l) {
  length_v px(pixels(v, e, l).width());
  return px.num();
}

float float_between(float a, float b, double t) { return a + (b - a) * float(t); }

}  // namespace

bool length_v::morph(length_v& target, view* v, element* e, const length_v& from, const length_v& to, double t) {
  unit_type u = from.unit;
  int32_t a = from.num(), b = to.num();
  if (from.unit != to.unit || from.unit == unit_type::expression) {
    // A share, else a percentage, on either side keeps its unit: the other
    // end becomes 0 of it.
    if (from.unit == unit_type::sp || to.unit == unit_type::sp)
      u = unit_type::sp;
    else if (from.unit == unit_type::pr || to.unit == unit_type::pr)
      u = unit_type::pr;
    else
      u = unit_type::ppx;
    if (u != unit_type::ppx) {
      if (from.unit != u) a = 0;
      if (to.unit != u) b = 0;
    } else {
      // Expressions take this road too: their payload is an object, not a
      // number to move.
      a = device_thousandths(v, e, from);
      b = device_thousandths(v, e, to);
    }
  }
  const int32_t was = target.unit == unit_type::expression ? 0 : target.num();
  const int32_t now = payload_between(a, b, t);
  target.set_raw(u, now);
  return now != was;
}

void gradient::morph_stops(view* v, element* e, const gradient& from, const gradient& to, double t) {
  for (int i = 0; i < stops.size(); ++i) {
    gradient_stop& s = stops[i];
    const gradient_stop& a = from.stops[i];
    const gradient_stop& b = to.stops[i];
    if (a.position.is_defined()) s.position = float_between(a.position.val(), b.position.val(), t);
    s.color = gool::color_v(gool::morph(a.color.to_argb(), b.color.to_argb(), t));
  }
  normalize_stops();
}

void gradient::morph(view* v, element* e, const gradient& from, const gradient& to, double t) {
  morph_stops(v, e, from, to, t);
}

namespace {

void morph_pair(length_pair_v& target, view* v, element* e, const length_pair_v& a, const length_pair_v& b, double t) {
  length_v::morph(target.x, v, e, a.x, b.x, t);
  length_v::morph(target.y, v, e, a.y, b.y, t);
}

}  // namespace

void linear_gradient::morph(view* v, element* e, const gradient& from, const gradient& to, double t) {
  morph_stops(v, e, from, to, t);
  // Ends of another kind have no geometry of this kind to read.
  if (!TOOL_ASSERT(from.type() == type() && to.type() == type())) return;
  const linear_gradient& a = static_cast<const linear_gradient&>(from);
  const linear_gradient& b = static_cast<const linear_gradient&>(to);
  morph_pair(start, v, e, a.start, b.start, t);
  morph_pair(end, v, e, a.end, b.end, t);
  angle = a.angle.is_defined() ? tool::float_v(float_between(a.angle.val(), b.angle.val(), t)) : tool::float_v();
}

void radial_gradient::morph(view* v, element* e, const gradient& from, const gradient& to, double t) {
  morph_stops(v, e, from, to, t);
  if (!TOOL_ASSERT(from.type() == type() && to.type() == type())) return;
  const radial_gradient& a = static_cast<const radial_gradient&>(from);
  const radial_gradient& b = static_cast<const radial_gradient&>(to);
  morph_pair(center, v, e, a.center, b.center, t);
  morph_pair(radii, v, e, a.radii, b.radii, t);
  morph_pair(third_point, v, e, a.third_point, b.third_point, t);
}

}  // namespace html

/*
 * Builds transform steps from style function values and carries them out. A step multiplies its
 * own matrix into the one it is given, compares and hashes itself, and writes itself as text or as
 * a value; all but the matrix also blend two steps of their own kind. Lengths stay unresolved in a
 * step and go through to_pixels when a matrix or a blend needs them, so a percentage follows the
 * box the element has at that moment. Angles stay in radians and become degrees only in the text
 * form.
 */
#include "engine/html/style/html_transform_steps.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_value_readers.h"

namespace html {

namespace {

// Resolves a pair of lengths against the element's present box, x by the horizontal rule and y by
// the vertical one. A null context means a null view, and a null element a default box.
gool::geom::point_t<float> to_pixels(element* e, element_context* ctx, const length_v& x, const length_v& y) {
  view* v = ctx ? ctx->get_view() : nullptr;
  const gool::geom::size_t<int> box = e ? e->dim() : gool::geom::size_t<int>();
  return gool::geom::point_t<float>(pixels(v, e, x, box).eval_x(), pixels(v, e, y, box).eval_y());
}

// Copying the bytes reads the bit pattern without breaking the aliasing rules, as a pointer cast
// would.
uint32_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Whole degrees of an angle in radians, truncated toward zero.
// Truncated toward zero, past the float error of an angle written in whole
// degrees (10deg is 9.9999995 degrees as a float), so the text reads back
// as the same step.
int whole_degrees(float radians) {
  const double degrees = double(radians) * 180.0 / M_PI;
  // The nudge goes away from zero, in the direction of the sign: -9.9999995 becomes about -10.0001
  // and is cut to -10, while 9.5 still gives 9.
  const double whole = std::trunc(degrees + (degrees < 0 ? -1e-4 : 1e-4));
  // An angle no int holds is written at the int's end; NaN as 0.
  if (!(whole == whole)) return 0;
  // These limits must be tested before the cast, since converting a double outside the range of
  // int is undefined.
  if (whole >= double(INT32_MAX)) return INT32_MAX;
  if (whole <= double(INT32_MIN)) return INT32_MIN;
  return int(whole);
}

tool::ustring ascii_text(const char* s) { return tool::ustring(tool::string(s)); }

// "name(n,n,...)" with every number in the C "%f" form.
tool::ustring fixed_call(const char* name, std::initializer_list<float> numbers) {
  tool::string text(name);
  text += '(';
  bool first = true;
  for (float n : numbers) {
    // The longest finite float in this form has 39 digits, a point and six decimals. With a sign,
    // a comma and the end mark that is 49 bytes, so 64 hold it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%f", first ? "" : ",", double(n));
    text += tool::make_slice(buf);
    first = false;
  }
  text += ')';
  return tool::ustring(text);
}

// A function value of the name with the parameters in order.
tool::value& call_value(tool::value& out, const char16_t* name, std::initializer_list<tool::value> params) {
  out = tool::value::make_function(tool::ustring(name));
  for (const tool::value& p : params) out.set_item(tool::value(), p);
  return out;
}

tool::value radians_value(float a) { return tool::value::make_angle(double(a), tool::value::unit_rad); }

uint32_t floats_hash(std::initializer_list<float> numbers) {
  uint32_t h = 0;
  for (float n : numbers) h = tool::hash_combine(h, float_bits(n));
  return h;
}

}  // namespace

bool x_rotation::equal(const transform_t& other) const {
  // The cast gives null for a step of another kind, so steps of different kinds are never equal.
  // The numbers are compared exactly, with no tolerance.
  const x_rotation* o = dynamic_cast<const x_rotation*>(&other);
  return o && o->angle == angle && o->origin_x == origin_x && o->origin_y == origin_y;
}

uint32_t x_rotation::hash() const {
  return tool::hash_combine(tool::hash_combine(float_bits(angle), origin_x.hash()), origin_y.hash());
}

gool::affine_mtx x_rotation::apply(element* e, element_context* ctx, const gool::affine_mtx& m) const {
  gool::affine_mtx r = m;
  // With only one of the two lengths defined there is no usable origin, and the step rotates as if
  // none were given.
  if (origin_x.is_defined() && origin_y.is_defined()) {
    const gool::geom::point_t<float> o = to_pixels(e, ctx, origin_x, origin_y);
    // The origin is the one point that stays in place: with an origin of (50,50) that point moves
    // to (0,0), the rotation leaves it there, and the last step brings it back to (50,50). Here
    // multiply is called for its change to r, not for its result.
    r.multiply(gool::affine_mtx::translation(-o.x, -o.y));
    r.multiply(gool::affine_mtx::rotation(angle));
    r.multiply(gool::affine_mtx::translation(o.x, o.y));
    return r;
  }
  return r.multiply(gool::affine_mtx::rotation(angle));
}

bool x_translation::equal(const transform_t& other) const {
  const x_translation* o = dynamic_cast<const x_translation*>(&other);
  return o && o->x == x && o->y == y;
}

uint32_t x_translation::hash() const { return tool::hash_combine(x.hash(), y.hash()); }

gool::affine_mtx x_translation::apply(element* e, element_context* ctx, const gool::affine_mtx& m) const {
  const gool::geom::point_t<float> p = to_pixels(e, ctx, x, y);
  gool::affine_mtx r = m;
  return r.multiply(gool::affine_mtx::translation(p.x, p.y));
}

tool::ustring& x_rotation::to_string(tool::ustring& out) const {
  char buf[32];
  // The number carries no unit because the parser takes a bare one as degrees. An angle of 1
  // radian, about 57.3 degrees, is written as rotate(57).
  std::snprintf(buf, sizeof buf, "rotate(%d)", whole_degrees(angle));
  return out = ascii_text(buf);
}

// The value form keeps the angle in radians, so it does not lose the fraction of a degree that the
// text form drops.
tool::value& x_rotation::to_value(tool::value& out) const { return call_value(out, u"rotate", {radians_value(angle)}); }

tool::ustring& x_translation::to_string(tool::ustring& out) const {
  out = ascii_text("translate(");
  out += x.to_string().chars();
  out += u',';
  out += y.to_string().chars();
  out += u')';
  return out;
}

tool::value& x_translation::to_value(tool::value& out) const {
  return call_value(out, u"translate", {x.to_value(), y.to_value()});
}

// --- scaling -----------------------------------------------------------------------------------
bool x_scaling::equal(const transform_t& other) const {
  const x_scaling* o = dynamic_cast<const x_scaling*>(&other);
  return o && o->sx == sx && o->sy == sy;
}

uint32_t x_scaling::hash() const { return floats_hash({sx, sy}); }

gool::affine_mtx x_scaling::apply(element*, element_context*, const gool::affine_mtx& m) const {
  gool::affine_mtx r = m;
  return r.multiply(gool::affine_mtx::scaling(sx, sy));
}

tool::ustring& x_scaling::to_string(tool::ustring& out) const { return out = fixed_call("scale", {sx, sy}); }

tool::value& x_scaling::to_value(tool::value& out) const {
  return call_value(out, u"scale", {tool::value(sx), tool::value(sy)});
}

// --- skew --------------------------------------------------------------------------------------
bool x_skew::equal(const transform_t& other) const {
  const x_skew* o = dynamic_cast<const x_skew*>(&other);
  return o && o->ax == ax && o->ay == ay;
}

uint32_t x_skew::hash() const { return floats_hash({ax, ay}); }

gool::affine_mtx x_skew::apply(element*, element_context*, const gool::affine_mtx& m) const {
  gool::affine_mtx r = m;
  // The six numbers stand in the order x_matrix uses. The tangent of ax comes third, where it adds
  // a part of y to x, and the tangent of ay second, where it adds a part of x to y. At 45 degrees
  // the tangent is 1, so the shift equals the other coordinate.
  return r.multiply(gool::affine_mtx(1, std::tan(ay), std::tan(ax), 1, 0, 0));
}

tool::ustring& x_skew::to_string(tool::ustring& out) const {
  char buf[48];
  // At the ends of int each number takes 11 characters, which makes 29 with the name and
  // punctuation, so 48 bytes are enough.
  std::snprintf(buf, sizeof buf, "skew(%d,%d)", whole_degrees(ax), whole_degrees(ay));
  return out = ascii_text(buf);
}

tool::value& x_skew::to_value(tool::value& out) const {
  return call_value(out, u"skew", {radians_value(ax), radians_value(ay)});
}

// --- matrix ------------------------------------------------------------------------------------
bool x_matrix::equal(const transform_t& other) const {
  const x_matrix* o = dynamic_cast<const x_matrix*>(&other);
  return o && o->a == a && o->b == b && o->c == c && o->d == d && o->e == e && o->f == f;
}

uint32_t x_matrix::hash() const { return floats_hash({a, b, c, d, e, f}); }

// The element parameter stays unnamed because e is one of the six matrix numbers in this class.
gool::affine_mtx x_matrix::apply(element*, element_context*, const gool::affine_mtx& m) const {
  gool::affine_mtx r = m;
  return r.multiply(gool::affine_mtx(a, b, c, d, e, f));
}

tool::ustring& x_matrix::to_string(tool::ustring& out) const { return out = fixed_call("matrix", {a, b, c, d, e, f}); }

tool::value& x_matrix::to_value(tool::value& out) const {
  return call_value(out, u"matrix",
                    {tool::value(a), tool::value(b), tool::value(c), tool::value(d), tool::value(e), tool::value(f)});
}

// --- interpolation ---------------------------------------------------------------------------
namespace {
// The position t is not clamped, so a curve that overshoots goes past the end: from 10 to 20 at
// 1.2 gives 22.
float between(float a, float b, double t) { return float(double(a) + (double(b) - double(a)) * t); }
}  // namespace

// Only the angle is blended; the origin stays the one this step already has. When either end is
// not a rotation the step is left unchanged.
void x_rotation::interpolate(element*, element_context*, const transform_t& from, const transform_t& to, double t) {
  const auto* a = dynamic_cast<const x_rotation*>(&from);
  const auto* b = dynamic_cast<const x_rotation*>(&to);
  if (a && b) angle = between(a->angle, b->angle, t);
}

void x_translation::interpolate(element* e, element_context* ctx, const transform_t& from, const transform_t& to,
                                double t) {
  const auto* a = dynamic_cast<const x_translation*>(&from);
  const auto* b = dynamic_cast<const x_translation*>(&to);
  if (!a || !b) return;
  // Both ends are resolved first, because a percentage and a fixed length cannot be blended as
  // they stand. Ends that resolve to 100 and 20 give 80 at t = 0.25.
  const gool::geom::point_t<float> p = to_pixels(e, ctx, a->x, a->y), q = to_pixels(e, ctx, b->x, b->y);
  x = length_v(double(between(p.x, q.x, t)), unit_type::px);
  y = length_v(double(between(p.y, q.y, t)), unit_type::px);
}

// Each axis is blended linearly: a factor going from 1 to 3 is 2 at the halfway point.
void x_scaling::interpolate(element*, element_context*, const transform_t& from, const transform_t& to, double t) {
  const auto* a = dynamic_cast<const x_scaling*>(&from);
  const auto* b = dynamic_cast<const x_scaling*>(&to);
  if (!a || !b) return;
  sx = between(a->sx, b->sx, t);
  sy = between(a->sy, b->sy, t);
}

void x_skew::interpolate(element*, element_context*, const transform_t& from, const transform_t& to, double t) {
  const auto* a = dynamic_cast<const x_skew*>(&from);
  const auto* b = dynamic_cast<const x_skew*>(&to);
  if (!a || !b) return;
  ax = between(a->ax, b->ax, t);
  ay = between(a->ay, b->ay, t);
}

// --- reading ---------------------------------------------------------------------------------
namespace {

// One function's step, or null when its name, count or an argument does
// not fit.
tool::handle<transform_t> transform_step(const tool::function_value& f) {
  tool::array<tool::value> args;
  // Arguments separated by spaces arrive as one array, so its items take the place of the
  // parameters and the counts below work for both spellings.
  if (f.params.size() == 1 && f.params.value(0).is_array())
    args = f.params.value(0).get_array()->elements;
  else
    for (int i = 0; i < f.params.size(); ++i) args.push(f.params.value(i));
  const int n = args.size();
  auto length = [&](int i, length_v& out) { return out.from_value(args[i], 0); };
  auto angle = [&](int i) {
    float a;
    angle_from_value(a, args[i]);
    return a;
  };
  // Each branch tests the argument count before it reads any argument, which keeps the indexes in
  // range. A known name with a wrong count falls through to the null at the end.
  if (f.name == u"translate" && (n == 1 || n == 2)) {
    // With one argument y keeps its preset, so translate(10px) moves by 10px across and 0px down.
    length_v x, y(0, unit_type::px);
    if (!length(0, x) || (n == 2 && !length(1, y))) return nullptr;
    return new x_translation(x, y);
  }
  if (f.name == u"scale" && (n == 1 || n == 2)) {
    float sx = 0, sy = 0;
    if (!value_to_float(sx, args[0])) return nullptr;
    if (n == 1)
      sy = sx;
    else if (!value_to_float(sy, args[1]))
      return nullptr;
    return new x_scaling(sx, sy);
  }
  if (f.name == u"rotate" && (n == 1 || n == 3)) {
    // With an angle alone both lengths stay undefined, which is what apply tests to rotate without
    // an origin. Two arguments are refused, since an origin needs both lengths.
    length_v ox, oy;
    if (n == 3 && (!length(1, ox) || !length(2, oy))) return nullptr;
    return new x_rotation(angle(0), ox, oy);
  }
  if (f.name == u"skew" && (n == 1 || n == 2)) {
    const float ax = angle(0);
    return new x_skew(ax, n == 2 ? angle(1) : ax);
  }
  if (f.name == u"matrix" && n == 6) {
    float m[6];
    // Unlike a length or a scale factor, a matrix argument cannot fail the step: one that is no
    // number counts as 0.
    for (int i = 0; i < 6; ++i) m[i] = float(args[i].get_double(0));
    return new x_matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
  }
  return nullptr;
}

}  // namespace

tool::handle<transforms> parse_transform_list(tool::slice<tool::value> values) {
  if (!values.length) return nullptr;
  // Only the first value is tested, so whatever follows the none value is ignored.
  if (is_none_value(values[0])) return new transforms;
  tool::handle<transforms> list = new transforms;
  for (const tool::value& v : values) {
    if (!v.is_function()) return nullptr;
    tool::handle<transform_t> step = transform_step(*v.get_function());
    // One function that does not fit drops the steps already gathered, so a list is taken whole or
    // not at all.
    if (!step) return nullptr;
    list->items.push(step);
  }
  return list;
}

}  // namespace html

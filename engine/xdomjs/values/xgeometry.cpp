// Point, Size and Rect: conversions, members, operators and registration.
#include "engine/xdomjs/values/xgeometry.h"

#include <cfloat>
#include <cmath>

#include "engine/xdomjs/values/xvalue_class.h"

namespace dvjs {

namespace {

// Being noreturn, it may end a switch case or a function that returns a value without a dummy
// return after it.
[[noreturn]] void fail(const char* text) { throw om::type_error(text); }

// The id is 0 until the class is registered; testing it first keeps an unregistered class from
// matching an object.
bool is_class(JSValueConst v, JSClassID id) { return id && JS_IsObject(v) && JS_GetClassID(v, nullptr) == id; }
bool is_point(JSValueConst v) { return is_class(v, class_ids::point); }
bool is_size(JSValueConst v) { return is_class(v, class_ids::size); }
bool is_rect(JSValueConst v) { return is_class(v, class_ids::rect); }
// Integers and doubles; booleans, strings and big integers are not.
bool is_number(JSValueConst v) { return JS_IsNumber(v); }
bool is_array(JSContext* ctx, JSValueConst v) {
  const int r = JS_IsArray(ctx, v);
  // JS_IsArray can fail, for example on a revoked proxy. The pending exception is dropped and the
  // value counts as no array, so the caller raises its own type error instead.
  if (r < 0) JS_FreeValue(ctx, JS_GetException(ctx));
  return r > 0;
}

// The raw corner coordinates, which need not be in order: p1 may lie right of or below p2. `width`
// and `height` are absolute, so x1 + width equals x2 just when the corners are ordered.
float x1(const rect_f& r) { return r.p1.x; }
float y1(const rect_f& r) { return r.p1.y; }
float x2(const rect_f& r) { return r.p2.x; }
float y2(const rect_f& r) { return r.p2.y; }
float width(const rect_f& r) { return std::fabs(r.p2.x - r.p1.x); }
float height(const rect_f& r) { return std::fabs(r.p2.y - r.p1.y); }

// Equal within the float epsilon, coordinate by coordinate; NaN never is.
bool near(float a, float b) { return std::fabs(a - b) < FLT_EPSILON; }
// The tolerance is absolute. Between coordinates of magnitude 1 or more, neighbouring floats are
// at least FLT_EPSILON apart, so there the test amounts to exact equality.
bool near(point_f a, point_f b) { return near(a.x, b.x) && near(a.y, b.y); }

float distance(point_f a, point_f b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The distance from p to the segment a-b and the segment's closest point.
float distance_to_segment(point_f p, point_f a, point_f b, point_f& closest) {
  // A segment of no length would make the division below 0/0, and a NaN `t` would pass into the
  // closest point.
  if (a.x == b.x && a.y == b.y) {
    closest = a;
  } else {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The projection of p on the line, 0 at a and 1 at b. For p (3, 4) and the segment (0, 0)-(10,
    // 0) it is 30 / 100 = 0.3, so the closest point is (3, 0) and the distance 4.
    const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    // Projections beyond an end are held to that end, since the segment stops there.
    if (t < 0)
      closest = a;
    else if (t > 1)
      closest = b;
    else {
      // The factor 1000 cancels out in the next line; it affects the rounding of the result, not
      // its meaning.
      const float k = t * 1000.0f;
      closest = point_f(a.x + (dx * k) / 1000.0f, a.y + (dy * k) / 1000.0f);
    }
  }
  return distance(closest, p);
}

// p moved into r: four clamps in order, each on the result of the one before.
point_f clamp_into(point_f p, const rect_f& r) {
  // The order matters when the corners are not ordered, because the later clamps win: with x1 =
  // 10, x2 = 0 and p.x = 5, x first becomes 10 and then 0.
  if (x1(r) > p.x) p.x = x1(r);
  if (y1(r) > p.y) p.y = y1(r);
  if (p.x > x2(r)) p.x = x2(r);
  if (p.y > y2(r)) p.y = y2(r);
  return p;
}

// All four edges belong to the rectangle, so a corner point is inside. With corners out of order
// on an axis the test fails for every point.
bool contains_point(const rect_f& r, point_f p) { return x1(r) <= p.x && p.x <= x2(r) && y1(r) <= p.y && p.y <= y2(r); }

// The keypad point of a code: 7 8 9 on the top edge, 4 5 6 on the middle
// line, 1 2 3 on the bottom edge; any other code (0, 0).
point_f point_of(const rect_f& r, int code) {
  // For a rectangle from (0, 0) to (10, 20), code 6 gives (10, 10) and code 2 gives (5, 20).
  const float mx = (x2(r) + x1(r)) / 2, my = (y2(r) + y1(r)) / 2;
  switch (code) {
    case 7: return point_f(x1(r), y1(r));
    case 8: return point_f(mx, y1(r));
    case 9: return point_f(x2(r), y1(r));
    case 4: return point_f(x1(r), my);
    case 5: return point_f(mx, my);
    case 6: return point_f(x2(r), my);
    case 1: return point_f(x1(r), y2(r));
    case 2: return point_f(mx, y2(r));
    case 3: return point_f(x2(r), y2(r));
    default: return point_f();
  }
}

// The origin moved to o; the corner keeps its offset.
rect_f moved_to(rect_f r, point_f o) {
  // p2 is worked out first because it needs the old p1. Moving (10, 10)-(30, 40) to (0, 0) gives
  // p2 = (20, 30). The offset keeps its sign, so corners that were out of order stay so.
  r.p2.x = (o.x + r.p2.x) - r.p1.x;
  r.p2.y = (o.y + r.p2.y) - r.p1.y;
  r.p1 = o;
  return r;
}

// The rectangle moved so that its keypad point of the code lies on p; any
// other code leaves it where it is.
rect_f set_pos(const rect_f& r, point_f p, int code) {
  // The counterpart of `point_of` for rectangles with ordered corners: it finds the origin that
  // puts the chosen keypad point on p. Code 5 with p (50, 50) and a 10 by 20 rectangle gives the
  // origin (45, 40), hence (45, 40)-(55, 60).
  const float w = width(r), h = height(r);
  point_f o;
  switch (code) {
    case 1: o = point_f(p.x, p.y - h); break;
    case 2: o = point_f(p.x - w / 2, p.y - h); break;
    case 3: o = point_f(p.x - w, p.y - h); break;
    case 4: o = point_f(p.x, p.y - h / 2); break;
    case 5: o = point_f(p.x - w / 2, p.y - h / 2); break;
    case 6: o = point_f(p.x - w, p.y - h / 2); break;
    case 7: o = p; break;
    case 8: o = point_f(p.x - w / 2, p.y); break;
    case 9: o = point_f(p.x - w, p.y); break;
    // Returned unchanged, without passing through `moved_to`.
    default: return r;
  }
  return moved_to(r, o);
}

// r is first cut down to the size of b and then shifted inside it. For r with x from -5 to 25 and
// b from 0 to 20, the width 30 is cut to 20, giving -5 to 15, and the shift to 0 gives 0 to 20.
rect_f inscribed(rect_f r, const rect_f& b) {
  point_f o = r.p1;
  // Cutting comes before shifting: with r no larger than b, lining up one edge cannot push the
  // opposite edge out.
  if (width(r) > width(b)) r.p2.x = x1(r) + width(b);
  if (height(r) > height(b)) r.p2.y = y1(r) + height(b);
  // At most one side is corrected per axis. With r from 15 to 25 and b from 0 to 20, the right
  // edge sticks out, and the new origin is 20 - 10 = 10.
  if (x1(b) > x1(r))
    o.x = x1(b);
  else if (x2(r) > x2(b))
    o.x = x2(b) - (x2(r) - x1(r));
  if (y1(b) > y1(r))
    o.y = y1(b);
  else if (y2(r) > y2(b))
    o.y = y2(b) - (y2(r) - y1(r));
  // `moved_to` applies the new origin with the extents already cut above.
  return moved_to(r, o);
}

rect_f united(const rect_f& a, const rect_f& s) {
  // The bounding box of both. Empty rectangles get no special treatment, so uniting with (0, 0, 0,
  // 0) stretches the result to the origin.
  return rect_f(tool::min(x1(a), x1(s)), tool::min(y1(a), y1(s)), tool::max(x2(a), x2(s)), tool::max(y2(a), y2(s)));
}

// No extent on either axis is enough, and so are corners out of order; `rect_intersection_of`
// relies on the latter to recognise rectangles that do not meet.
bool is_empty(const rect_f& r) { return x1(r) >= x2(r) || y1(r) >= y2(r); }

// Ranges that merely touch count as overlapping: for 0..10 and 10..20 both sides of the test are
// 10.
bool ranges_overlap(float a1, float a2, float b1, float b2) { return tool::min(a2, b2) >= tool::max(a1, b1); }

// `a` moves the origin and `b` the corner, both outward for positive sizes; negative sizes pull
// the edges in.
rect_f grown(const rect_f& r, size_f a, size_f b) { return rect_f(x1(r) - a.x, y1(r) - a.y, x2(r) + b.x, y2(r) + b.y); }
// Nothing stops the edges from crossing: 0..10 shrunk by 6 on both sides becomes 6..4, which
// `is_empty` reports as empty.
rect_f shrunk(const rect_f& r, size_f a, size_f b) {
  return rect_f(x1(r) + a.x, y1(r) + a.y, x2(r) - b.x, y2(r) - b.y);
}

// A new array of the values (each taken over).
JSValue array_of(JSContext* ctx, std::initializer_list<JSValue> items) {
  JSValue arr = JS_NewArray(ctx);
  uint32_t i = 0;
  // JS_SetPropertyUint32 takes over the reference it is given. If the array could not be created,
  // the values are freed here instead, so none leaks, and the exception value is returned.
  for (JSValue v : items) {
    if (JS_IsException(arr))
      JS_FreeValue(ctx, v);
    else
      JS_SetPropertyUint32(ctx, arr, i++, v);
  }
  return arr;
}

// Shared by Point and Size, whose texts therefore look alike.
tool::string text_of(point_f p) {
  return tool::string("[") + format_f(p.x) + tool::string(",") + format_f(p.y) + tool::string("]");
}

// --- Point -------------------------------------------------------------------------------------

point_f point_construct(xcontext& c, int argc, JSValueConst* argv) {
  switch (argc) {
    case 0: return point_f();
    case 1:
      // An array is read as the four coordinates of a rectangle, so [1, 2, 3, 4] gives (1, 2) and
      // an array of another length throws.
      if (is_rect(argv[0]) || is_array(c, argv[0])) return rect_from_value(c, argv[0]).p1;
      if (is_size(argv[0]) || is_point(argv[0])) return point_from_value(c, argv[0]);
      // A lone number lands here too, although `point_from_value` would accept one.
      fail("rectangle or size");
    case 2: {
      // Converted in a statement of its own because C++ leaves the evaluation order of arguments
      // open; this way x is converted, and its error raised, before y.
      const float x = c.from_js<float>(argv[0]);
      return point_f(x, c.from_js<float>(argv[1]));
    }
    default: fail("wrong constructor parameters");
  }
}

point_f point_make(xcontext&, float x, float y) { return point_f(x, y); }
float point_x(xcontext&, point_f p) { return p.x; }
float point_y(xcontext&, point_f p) { return p.y; }
float point_length(xcontext&, point_f p) { return std::sqrt(p.x * p.x + p.y * p.y); }
float point_distance(xcontext&, point_f p, point_f q) { return distance(p, q); }
float point_dot(xcontext&, point_f p, point_f q) { return p.x * q.x + p.y * q.y; }
point_f point_inscribe(xcontext&, point_f p, rect_f r) { return clamp_into(p, r); }
JSValue point_to_segment(xcontext& c, point_f p, point_f a, point_f b) {
  point_f m;
  const float d = distance_to_segment(p, a, b, m);
  // The script receives a pair: the distance, then the closest point of the segment. `array_of`
  // takes over both new values.
  return array_of(c, {to_js<float>(c, d), to_js<point_f>(c, m)});
}
tool::string point_to_string(xcontext&, point_f p) { return text_of(p); }

point_f point_add(xcontext&, point_f a, point_f b) { return point_f(a.x + b.x, a.y + b.y); }
point_f point_sub(xcontext&, point_f a, point_f b) { return point_f(a.x - b.x, a.y - b.y); }
point_f point_mul(xcontext&, point_f a, point_f b) { return point_f(a.x * b.x, a.y * b.y); }
// The division is plain float arithmetic per coordinate; a zero divisor gives an infinity or NaN,
// not an error.
point_f point_div(xcontext&, point_f a, point_f b) { return point_f(a.x / b.x, a.y / b.y); }
// Compares through `near`, so tiny rounding differences close to zero do not make points unequal.
bool point_eq(xcontext&, point_f a, point_f b) { return near(a, b); }
point_f point_pos(xcontext&, point_f a) { return a; }
point_f point_neg(xcontext&, point_f a) { return point_f(-a.x, -a.y); }

const JSCFunctionListEntry point_proto[] = {
    DVJS_VALUE_GETTER("x", js_getter<&point_x>),
    DVJS_VALUE_GETTER("y", js_getter<&point_y>),
    DVJS_VALUE_GETTER("length", js_getter<&point_length>),
    JS_CFUNC_DEF("distance", 1, js_method<&point_distance>),
    JS_CFUNC_DEF("dot", 1, js_method<&point_dot>),
    JS_CFUNC_DEF("inscribe", 1, js_method<&point_inscribe>),
    JS_CFUNC_DEF("distanceToLineSegment", 2, js_method<&point_to_segment>),
    JS_CFUNC_DEF("toString", 0, js_method<&point_to_string>),
    DVJS_TO_STRING_TAG("Point"),
};
const JSCFunctionListEntry point_statics[] = {
    JS_CFUNC_DEF("make", 2, js_function<&point_make>),
};
const JSCFunctionListEntry point_ops[] = {
    JS_CFUNC_DEF("*", 2, js_function<&point_mul>),   JS_CFUNC_DEF("/", 2, js_function<&point_div>),
    JS_CFUNC_DEF("+", 2, js_function<&point_add>),   JS_CFUNC_DEF("-", 2, js_function<&point_sub>),
    JS_CFUNC_DEF("==", 2, js_function<&point_eq>),   JS_CFUNC_DEF("pos", 1, js_function<&point_pos>),
    JS_CFUNC_DEF("neg", 1, js_function<&point_neg>),
};

// --- Size --------------------------------------------------------------------------------------

size_f size_construct(xcontext& c, int argc, JSValueConst* argv) {
  switch (argc) {
    case 0: return size_f();
    case 1: {
      JSValueConst v = argv[0];
      if (is_rect(v) || is_array(c, v)) {
        // An array stands for left, top, right and bottom, not for a width and a height: [10, 10,
        // 30, 40] gives the size 20 by 30.
        const rect_f r = rect_from_value(c, v);
        return size_f(width(r), height(r));
      }
      if (is_size(v)) return size_from_value(c, v);
      // Point has a branch of its own because `size_from_value` does not accept one.
      if (is_point(v)) {
        const point_f p = point_from_value(c, v);
        return size_f(p.x, p.y);
      }
      fail("rectangle or size");
    }
    case 2: {
      // Converted ahead of the height for a fixed order, as in `point_construct`.
      const float w = c.from_js<float>(argv[0]);
      return size_f(w, c.from_js<float>(argv[1]));
    }
    default: fail("wrong constructor parameters");
  }
}

size_f size_make(xcontext&, float w, float h) { return size_f(w, h); }
float size_x(xcontext&, size_f s) { return s.x; }
float size_y(xcontext&, size_f s) { return s.y; }
float size_length(xcontext&, size_f s) { return std::sqrt(s.x * s.x + s.y * s.y); }
// One side of zero or less is enough to make the size empty.
bool size_is_empty(xcontext&, size_f s) { return s.x <= 0 || s.y <= 0; }
// Negative sides become 0. The comparison is false for NaN, which is kept.
size_f size_normalize(xcontext&, size_f s) { return size_f(0 > s.x ? 0.0f : s.x, 0 > s.y ? 0.0f : s.y); }
tool::string size_to_string(xcontext&, size_f s) { return text_of(point_f(s.x, s.y)); }

size_f size_add(xcontext&, size_f a, size_f b) { return size_f(a.x + b.x, a.y + b.y); }
size_f size_sub(xcontext&, size_f a, size_f b) { return size_f(a.x - b.x, a.y - b.y); }
size_f size_mul(xcontext&, size_f a, size_f b) { return size_f(a.x * b.x, a.y * b.y); }
size_f size_div(xcontext&, size_f a, size_f b) { return size_f(a.x / b.x, a.y / b.y); }
bool size_eq(xcontext&, size_f a, size_f b) { return near(a.x, b.x) && near(a.y, b.y); }
size_f size_pos(xcontext&, size_f a) { return a; }
size_f size_neg(xcontext&, size_f a) { return size_f(-a.x, -a.y); }

// x and width share one getter, as do y and height, so the two names cannot drift apart.
const JSCFunctionListEntry size_proto[] = {
    DVJS_VALUE_GETTER("x", js_getter<&size_x>),
    DVJS_VALUE_GETTER("width", js_getter<&size_x>),
    DVJS_VALUE_GETTER("y", js_getter<&size_y>),
    DVJS_VALUE_GETTER("height", js_getter<&size_y>),
    DVJS_VALUE_GETTER("length", js_getter<&size_length>),
    JS_CFUNC_DEF("isEmpty", 0, js_method<&size_is_empty>),
    JS_CFUNC_DEF("normalize", 0, js_method<&size_normalize>),
    JS_CFUNC_DEF("toString", 0, js_method<&size_to_string>),
    DVJS_TO_STRING_TAG("Size"),
};
const JSCFunctionListEntry size_statics[] = {
    JS_CFUNC_DEF("make", 2, js_function<&size_make>),
};
const JSCFunctionListEntry size_ops[] = {
    JS_CFUNC_DEF("*", 2, js_function<&size_mul>),   JS_CFUNC_DEF("/", 2, js_function<&size_div>),
    JS_CFUNC_DEF("+", 2, js_function<&size_add>),   JS_CFUNC_DEF("-", 2, js_function<&size_sub>),
    JS_CFUNC_DEF("==", 2, js_function<&size_eq>),   JS_CFUNC_DEF("pos", 1, js_function<&size_pos>),
    JS_CFUNC_DEF("neg", 1, js_function<&size_neg>),
};

// --- Rect --------------------------------------------------------------------------------------

rect_f rect_construct(xcontext& c, int argc, JSValueConst* argv) {
  switch (argc) {
    case 0: return rect_f();
    case 1: {
      JSValueConst v = argv[0];
      // A single array holds the corners: left, top, right, bottom.
      if (is_rect(v) || is_array(c, v)) return rect_from_value(c, v);
      if (is_size(v)) {
        // A lone size spans from the origin (0, 0).
        const size_f s = size_from_value(c, v);
        return rect_f(0, 0, s.x, s.y);
      }
      // A lone point gives a rectangle of no extent, with both corners on it.
      if (is_point(v)) return rect_from_value(c, v);
      fail("rectangle or size");
    }
    case 2: {
      JSValueConst a = argv[0], b = argv[1];
      // After a Point, a size or a two-number array is an extent. This test must precede the pair
      // test further down, where the second value is a corner: Rect(Point(10, 10), [30, 40]) ends
      // at (40, 50), but Rect([10, 10], [30, 40]) ends at (30, 40).
      if (is_point(a) && (is_size(b) || is_array(c, b))) {
        const point_f o = point_from_value(c, a);
        // Read as a point, which works because `point_from_value` also accepts a Size and a
        // two-number array.
        const point_f d = point_from_value(c, b);
        return rect_f(o.x, o.y, o.x + d.x, o.y + d.y);
      }
      if (is_point(a) && is_point(b)) {
        const point_f o = point_from_value(c, a), e = point_from_value(c, b);
        return rect_f(o.x, o.y, e.x, e.y);
      }
      // Two sizes, two arrays or a mix are taken as two corners, and neither one as an extent.
      if ((is_size(a) || is_array(c, a)) && (is_size(b) || is_array(c, b))) {
        const size_f o = size_from_value(c, a), e = size_from_value(c, b);
        return rect_f(o.x, o.y, e.x, e.y);
      }
      fail("point,size or point,point");
    }
    case 4: {
      float n[4];
      for (int i = 0; i < 4; ++i) n[i] = c.from_js<float>(argv[i]);
      // Four numbers mean x, y, width and height here, whereas `rect_make` reads four numbers as
      // the two corners.
      return rect_f(n[0], n[1], n[0] + n[2], n[1] + n[3]);
    }
    default: fail("wrong constructor parameters");
  }
}

rect_f make_ltrb(xcontext& c, int argc, JSValueConst* argv) {
  // An absent second argument is treated as undefined, which matches none of the forms below and
  // ends in the type error.
  JSValueConst b = argc > 1 ? argv[1] : JS_UNDEFINED;
  // Converted before the second argument is examined, so a bad first argument is reported first.
  const point_f a = argc > 0 ? point_from_value(c, argv[0]) : point_f();
  if (is_point(b)) {
    const point_f e = point_from_value(c, b);
    return rect_f(a.x, a.y, e.x, e.y);
  }
  // A size or array is an extent measured from the first point. A plain number is refused here,
  // although `size_from_value` itself would take one.
  if (is_size(b) || is_array(c, b)) {
    const size_f s = size_from_value(c, b);
    return rect_f(a.x, a.y, a.x + s.x, a.y + s.y);
  }
  fail("point or size");
}

// Runs a native over the engine's arguments inside the wrapper's error
// handling; for the members that choose a form by the argument count.
template <rect_f (*Fn)(xcontext&, JSValueConst, int, JSValueConst*)>
JSValue js_by_count(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  // The engine is plain C and cannot pass C++ exceptions on, so an om::error is caught here and
  // turned into a script exception.
  xcontext c(ctx);
  try {
    return to_js<rect_f>(ctx, Fn(c, this_val, argc, argv));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

rect_f rect_make(xcontext& c, JSValueConst, int argc, JSValueConst* argv) {
  // Up to two arguments mean points and sizes; three or more mean the corner coordinates as
  // numbers.
  if (argc <= 2) return make_ltrb(c, argc, argv);
  float n[4];
  // Converted from last to first, which decides which of several bad arguments raises its error. A
  // missing fourth number counts as 0, and arguments past the fourth are ignored.
  for (int i = 3; i >= 0; --i) n[i] = i < argc ? c.from_js<float>(argv[i]) : 0.0f;
  return rect_f(n[0], n[1], n[2], n[3]);
}
rect_f rect_make_ltrb(xcontext& c, JSValueConst, int argc, JSValueConst* argv) { return make_ltrb(c, argc, argv); }
rect_f rect_make_xywh(xcontext&, float x, float y, float w, float h) { return rect_f(x, y, x + w, y + h); }

// inflate and deflate: one size for all four edges, or (origin's, corner's).
template <bool Grow> rect_f resized(xcontext& c, JSValueConst this_val, int argc, JSValueConst* argv) {
  // Both sizes start at zero, so a call without arguments returns a rectangle equal to the
  // receiver.
  size_f a, b;
  if (argc <= 1) {
    if (argc == 1) a = b = size_from_args(c, argv, argc);
  } else {
    // What follows the first argument is the corner's size, so two numbers are two sizes, not a
    // width and a height: inflate(5, 10) turns (10, 10)-(20, 20) into (5, 5)-(30, 30). With three
    // numbers, the last two give the corner's x and y.
    b = size_from_args(c, argv + 1, argc - 1);
    a = size_from_value(c, argv[0]);
  }
  const rect_f r = rect_from_value(c, this_val);
  return Grow ? grown(r, a, b) : shrunk(r, a, b);
}

float rect_x(xcontext&, rect_f r) { return x1(r); }
float rect_y(xcontext&, rect_f r) { return y1(r); }
float rect_width(xcontext&, rect_f r) { return width(r); }
float rect_height(xcontext&, rect_f r) { return height(r); }
float rect_right(xcontext&, rect_f r) { return x2(r); }
float rect_bottom(xcontext&, rect_f r) { return y2(r); }
size_f rect_size(xcontext&, rect_f r) { return size_f(width(r), height(r)); }
point_f rect_origin(xcontext&, rect_f r) { return r.p1; }
point_f rect_corner(xcontext&, rect_f r) { return r.p2; }
point_f rect_point_of(xcontext&, rect_f r, int code) { return point_of(r, code); }
rect_f rect_inscribe(xcontext&, rect_f r, rect_f b) { return inscribed(r, b); }
rect_f rect_normalize(xcontext&, rect_f r) {
  // The axes are put in order independently. r is a copy, so the receiver keeps its corners.
  if (x1(r) > x2(r)) std::swap(r.p1.x, r.p2.x);
  if (y1(r) > y2(r)) std::swap(r.p1.y, r.p2.y);
  return r;
}
rect_f rect_union(xcontext&, rect_f r, rect_f s) { return united(r, s); }
bool rect_is_empty(xcontext&, rect_f r) { return is_empty(r); }
// Rectangles that share just an edge or a corner overlap by this test, although their intersection
// is null.
bool rect_overlaps(xcontext&, rect_f r, rect_f s) {
  return ranges_overlap(x1(r), x2(r), x1(s), x2(s)) && ranges_overlap(y1(r), y2(r), y1(s), y2(s));
}
float rect_distance(xcontext&, rect_f r, point_f p) {
  // Points inside or on an edge are at distance 0; without this test, the loop would give an inner
  // point its distance to the nearest edge.
  if (contains_point(r, p)) return 0;
  // The edges as pairs of keypad codes for `point_of`: left, bottom, right, top.
  static const int edges[4][2] = {{7, 1}, {1, 3}, {3, 9}, {9, 7}};
  float best = 0;
  for (int i = 0; i < 4; ++i) {
    point_f m;
    const float d = distance_to_segment(p, point_of(r, edges[i][0]), point_of(r, edges[i][1]), m);
    // The first distance seeds the minimum, since the initial 0 would beat every real one. For (0,
    // 0)-(10, 10) and the point (13, 14), the nearest spot is the corner (10, 10), at distance 5.
    best = i == 0 ? d : tool::min(best, d);
  }
  return best;
}
tool::string rect_to_string(xcontext&, rect_f r) {
  const tool::string comma(",");
  // The text lists x, y, width and height, while an array converted to a Rect is read as two
  // corners; the two forms are not interchangeable.
  return tool::string("[") + format_f(x1(r)) + comma + format_f(y1(r)) + comma + format_f(width(r)) + comma +
         format_f(height(r)) + tool::string("]");
}

// The receiver and the unconverted operand of "intersection" and "contains".
JSValue rect_intersection_of(xcontext& c, const rect_f& r, JSValueConst v) {
  if (is_rect(v) || is_array(c, v)) {
    const rect_f s = rect_from_value(c, v);
    // The larger of the starts and the smaller of the ends: (0, 0)-(10, 10) with (5, 5)-(20, 20)
    // gives (5, 5)-(10, 10).
    const rect_f i(tool::max(x1(r), x1(s)), tool::max(y1(r), y1(s)), tool::min(x2(r), x2(s)), tool::min(y2(r), y2(s)));
    // Rectangles apart from each other leave crossed edges, and touching ones leave no extent;
    // `is_empty` catches both, and the script gets null.
    return is_empty(i) ? JS_NULL : to_js<rect_f>(c, i);
  }
  // For a point inside, the same object is handed back. The caller owns the result, so a reference
  // is added.
  if (is_point(v)) return contains_point(r, point_from_value(c, v)) ? JS_DupValue(c, v) : JS_NULL;
  fail("incompatible operand");
}
// The operand is taken as an hvalue, unconverted, because its class decides between the two forms.
JSValue rect_intersection(xcontext& c, rect_f r, hvalue v) { return rect_intersection_of(c, r, v); }
bool rect_contains(xcontext& c, rect_f r, hvalue v) {
  if (is_rect(v) || is_array(c, v)) {
    const rect_f s = rect_from_value(c, v);
    // Edges may coincide, so a rectangle with ordered corners contains itself.
    return !(x1(s) < x1(r) || y1(s) < y1(r) || x2(s) > x2(r) || y2(s) > y2(r));
  }
  if (is_point(v)) return contains_point(r, point_from_value(c, v));
  fail("rectangle or point");
}

// moveTo(point, code): the code defaults to 7 (the origin) when absent or
// undefined.
JSValue js_rect_move_to(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    // The code is converted first, then the point and last the receiver, which sets the order in
    // which errors appear.
    const int code = argc > 1 && !JS_IsUndefined(argv[1]) ? c.from_js<int>(argv[1]) : 7;
    // A missing point means (0, 0), but an explicit undefined goes to the conversion and throws.
    const point_f p = argc > 0 ? point_from_value(c, argv[0]) : point_f();
    const rect_f r = rect_from_value(c, this_val);
    return to_js<rect_f>(ctx, set_pos(r, p, code));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// Adding or subtracting a point shifts both corners alike, so the extents stay the same up to
// rounding.
rect_f rect_add(xcontext&, rect_f r, point_f p) { return rect_f(x1(r) + p.x, y1(r) + p.y, x2(r) + p.x, y2(r) + p.y); }
rect_f rect_sub(xcontext&, rect_f r, point_f p) { return rect_f(x1(r) - p.x, y1(r) - p.y, x2(r) - p.x, y2(r) - p.y); }
// Both corners are scaled about the origin (0, 0), so the position changes with the size. A
// negative factor leaves ordered corners out of order.
rect_f rect_mul(xcontext&, rect_f r, point_f p) { return rect_f(x1(r) * p.x, y1(r) * p.y, x2(r) * p.x, y2(r) * p.y); }
rect_f rect_div(xcontext&, rect_f r, point_f p) { return rect_f(x1(r) / p.x, y1(r) / p.y, x2(r) / p.x, y2(r) / p.y); }
bool rect_eq(xcontext&, rect_f r, rect_f s) { return near(r.p1, s.p1) && near(r.p2, s.p2); }
// << shrinks and >> grows, by the same size at both corners: (0, 0)-(10, 10) >> 2 gives (-2,
// -2)-(12, 12).
rect_f rect_shl(xcontext&, rect_f r, size_f d) { return shrunk(r, d, d); }
rect_f rect_shr(xcontext&, rect_f r, size_f d) { return grown(r, d, d); }

// left and top are the coordinates of p1, and right and bottom those of p2, even when p1 is the
// larger; normalize returns a rectangle with the corners in order.
const JSCFunctionListEntry rect_proto[] = {
    DVJS_TO_STRING_TAG("Rect"),
    JS_CFUNC_DEF("toString", 0, js_method<&rect_to_string>),
    DVJS_VALUE_GETTER("x", js_getter<&rect_x>),
    DVJS_VALUE_GETTER("left", js_getter<&rect_x>),
    DVJS_VALUE_GETTER("y", js_getter<&rect_y>),
    DVJS_VALUE_GETTER("top", js_getter<&rect_y>),
    DVJS_VALUE_GETTER("width", js_getter<&rect_width>),
    DVJS_VALUE_GETTER("height", js_getter<&rect_height>),
    DVJS_VALUE_GETTER("right", js_getter<&rect_right>),
    DVJS_VALUE_GETTER("bottom", js_getter<&rect_bottom>),
    JS_CFUNC_DEF("pointOf", 1, js_method<&rect_point_of>),
    JS_CFUNC_DEF("moveTo", 2, js_rect_move_to),
    JS_CFUNC_DEF("inflate", 10, js_by_count<&resized<true>>),
    JS_CFUNC_DEF("deflate", 10, js_by_count<&resized<false>>),
    JS_CFUNC_DEF("inscribe", 1, js_method<&rect_inscribe>),
    JS_CFUNC_DEF("normalize", 0, js_method<&rect_normalize>),
    DVJS_VALUE_GETTER("size", js_getter<&rect_size>),
    DVJS_VALUE_GETTER("start", js_getter<&rect_origin>),
    DVJS_VALUE_GETTER("origin", js_getter<&rect_origin>),
    DVJS_VALUE_GETTER("end", js_getter<&rect_corner>),
    DVJS_VALUE_GETTER("corner", js_getter<&rect_corner>),
    JS_CFUNC_DEF("union", 1, js_method<&rect_union>),
    JS_CFUNC_DEF("intersection", 1, js_method<&rect_intersection>),
    JS_CFUNC_DEF("isEmpty", 0, js_method<&rect_is_empty>),
    JS_CFUNC_DEF("overlaps", 1, js_method<&rect_overlaps>),
    JS_CFUNC_DEF("contains", 1, js_method<&rect_contains>),
    JS_CFUNC_DEF("distance", 1, js_method<&rect_distance>),
};
// With four numbers, make reads the corners and makeXYWH an origin and an extent: 10, 10, 30, 40
// ends at (30, 40) in the first and at (40, 50) in the second.
const JSCFunctionListEntry rect_statics[] = {
    JS_CFUNC_DEF("make", 10, js_by_count<&rect_make>),
    JS_CFUNC_DEF("makeLTRB", 2, js_by_count<&rect_make_ltrb>),
    JS_CFUNC_DEF("makeXYWH", 4, js_function<&rect_make_xywh>),
};
// & runs the intersection member, so it can yield null or, for a point operand, that point itself.
const JSCFunctionListEntry rect_ops[] = {
    JS_CFUNC_DEF("*", 2, js_function<&rect_mul>),          JS_CFUNC_DEF("/", 2, js_function<&rect_div>),
    JS_CFUNC_DEF("+", 2, js_function<&rect_add>),          JS_CFUNC_DEF("-", 2, js_function<&rect_sub>),
    JS_CFUNC_DEF("==", 2, js_function<&rect_eq>),          JS_CFUNC_DEF("<<", 2, js_function<&rect_shl>),
    JS_CFUNC_DEF(">>", 2, js_function<&rect_shr>),         JS_CFUNC_DEF("|", 2, js_function<&rect_union>),
    JS_CFUNC_DEF("&", 2, js_function<&rect_intersection>),
};

}  // namespace

// --- conversions ---------------------------------------------------------------------------------

bool floats_from_array(JSContext* ctx, JSValueConst v, int expected, float* out) {
  // A wrong length is the one case that returns false, with `out` untouched, so callers can raise
  // their own message. A value that is no array and elements that cannot be read are thrown from
  // here.
  if (!is_array(ctx, v)) fail("Array expected");
  hvalue len(JS_GetPropertyStr(ctx, v, "length"));
  if (JS_IsException(len)) {
    // The engine's pending exception is cleared before the om::error is thrown, so that the script
    // sees one error and not a leftover of the other.
    JS_FreeValue(ctx, JS_GetException(ctx));
    fail("int expected");
  }
  if (from_js<int>(ctx, len) != expected) return false;
  for (int i = 0; i < expected; ++i) {
    // Reading an element can run script code, for instance a getter, and so can fail; the hvalue
    // releases the element at the end of each pass.
    hvalue e(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
    if (JS_IsException(e)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      fail("number expected");
    }
    out[i] = from_js<float>(ctx, e);
  }
  return true;
}

point_f point_from_value(JSContext* ctx, JSValueConst v) {
  if (point_f* p = unbox<point_f>(v, class_ids::point)) return *p;
  if (size_f* s = unbox<size_f>(v, class_ids::size)) return point_f(s->x, s->y);
  // One number fills both coordinates: 5 becomes (5, 5).
  if (is_number(v)) {
    const float n = from_js<float>(ctx, v);
    return point_f(n, n);
  }
  float e[2];
  // An array of a length other than 2 falls through to the type error.
  if (is_array(ctx, v) && floats_from_array(ctx, v, 2, e)) return point_f(e[0], e[1]);
  fail("Cannot coerce the value to point");
}

// A Point is not accepted here, although `point_from_value` accepts a Size; code that wants both
// has to test for a Point itself, as `size_construct` does.
size_f size_from_value(JSContext* ctx, JSValueConst v) {
  if (size_f* s = unbox<size_f>(v, class_ids::size)) return *s;
  float e[2];
  if (is_array(ctx, v)) {
    if (floats_from_array(ctx, v, 2, e)) return size_f(e[0], e[1]);
  } else if (is_number(v)) {
    const float n = from_js<float>(ctx, v);
    return size_f(n, n);
  }
  fail("Cannot coerce the value to size");
}

// Takes a Rect, an array of four corner coordinates or a Point. Sizes and plain numbers are
// refused, so `rect_construct` handles a Size on its own.
rect_f rect_from_value(JSContext* ctx, JSValueConst v) {
  if (rect_f* r = unbox<rect_f>(v, class_ids::rect)) return *r;
  float e[4];
  if (is_array(ctx, v)) {
    if (floats_from_array(ctx, v, 4, e)) return rect_f(e[0], e[1], e[2], e[3]);
  } else if (point_f* p = unbox<point_f>(v, class_ids::point)) {
    // Both corners lie on the point, giving a rectangle of no extent.
    return rect_f(p->x, p->y, p->x, p->y);
  }
  fail("Cannot coerce the value to rect");
}

point_f point_from_args(JSContext* ctx, JSValueConst* argv, int argc) {
  if (argc <= 0) return point_f();
  // Just two real numbers are read as x and y. In other calls the first argument alone counts, so
  // (5, 7, 9) gives (5, 5).
  if (argc == 2 && is_number(argv[0]) && is_number(argv[1]))
    return point_f(from_js<float>(ctx, argv[0]), from_js<float>(ctx, argv[1]));
  return point_from_value(ctx, argv[0]);
}

size_f size_from_args(JSContext* ctx, JSValueConst* argv, int argc) {
  if (argc <= 0) return size_f();
  // The same rule as for points: (30, 40) gives 30 by 40, and a lone 30 gives 30 by 30.
  if (argc == 2 && is_number(argv[0]) && is_number(argv[1]))
    return size_f(from_js<float>(ctx, argv[0]), from_js<float>(ctx, argv[1]));
  return size_from_value(ctx, argv[0]);
}

rect_f rect_from_args(JSContext* ctx, JSValueConst* argv, int argc) {
  switch (argc) {
    case 1: return rect_from_value(ctx, argv[0]);
    case 2: {
      const point_f o = point_from_value(ctx, argv[0]);
      // The class of the second argument decides its meaning: from (10, 10), a Point (30, 40) is
      // the far corner, while a Size 30 by 40 puts that corner at (40, 50).
      if (is_point(argv[1])) {
        const point_f e = point_from_value(ctx, argv[1]);
        return rect_f(o.x, o.y, e.x, e.y);
      }
      const size_f s = size_from_value(ctx, argv[1]);
      return rect_f(o.x, o.y, o.x + s.x, o.y + s.y);
    }
    case 4: {
      float n[4];
      for (int i = 0; i < 4; ++i) n[i] = from_js<float>(ctx, argv[i]);
      // Four numbers are x, y, width and height, as in `rect_construct`.
      return rect_f(n[0], n[1], n[0] + n[2], n[1] + n[3]);
    }
    // No arguments at all also end here, whereas the point and size forms give zeros for them.
    default: fail("Cannot coerce paremters to rect");
  }
}

template <> size_f from_js<size_f>(JSContext* ctx, JSValueConst v) { return size_from_value(ctx, v); }
template <> rect_f from_js<rect_f>(JSContext* ctx, JSValueConst v) { return rect_from_value(ctx, v); }
// Going through the argument list lets a size be given as two plain numbers as well as one value.
template <> size_f from_arg<size_f>(JSContext* ctx, JSValueConst* argv, int argc) {
  return size_from_args(ctx, argv, argc);
}
template <> rect_f from_arg<rect_f>(JSContext* ctx, JSValueConst* argv, int argc) {
  return rect_from_args(ctx, argv, argc);
}

// --- registration ----------------------------------------------------------------------------------

void init_point_class(JSContext* ctx, JSValueConst parent) {
  // The finalizer must be the one for the boxed type, here point_f, since it releases what the
  // object's slot holds.
  static const JSClassDef def = {"Point", box_finalizer<point_f>, nullptr, nullptr, nullptr};
  // JS_CFUNC_constructor_or_func lets Point(1, 2) work with or without `new`, unlike Duration,
  // which requires it.
  register_value_class(ctx, &class_ids::point, &def, point_proto, point_statics, point_ops,
                       &js_value_constructor<point_f, &class_ids::point, &point_construct>,
                       JS_CFUNC_constructor_or_func, parent);
}

void init_size_class(JSContext* ctx, JSValueConst parent) {
  static const JSClassDef def = {"Size", box_finalizer<size_f>, nullptr, nullptr, nullptr};
  register_value_class(ctx, &class_ids::size, &def, size_proto, size_statics, size_ops,
                       &js_value_constructor<size_f, &class_ids::size, &size_construct>, JS_CFUNC_constructor_or_func,
                       parent);
}

void init_rect_class(JSContext* ctx, JSValueConst parent) {
  static const JSClassDef def = {"Rect", box_finalizer<rect_f>, nullptr, nullptr, nullptr};
  register_value_class(ctx, &class_ids::rect, &def, rect_proto, rect_statics, rect_ops,
                       &js_value_constructor<rect_f, &class_ids::rect, &rect_construct>, JS_CFUNC_constructor_or_func,
                       parent);
}

}  // namespace dvjs

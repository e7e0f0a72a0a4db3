/*
 * Gives gradient brushes a hash and an equality by value, built from their stops and their
 * geometry. The linear and radial hashes start from the shared stops_hash(), mix in their own
 * points and sizes, and keep the result in hash_cache. Stops and geometry therefore have to be
 * final before the first call of hash(), as nothing here resets the cache.
 */
#include "engine/gool/gool_brush.h"

#include <cstring>

namespace gool {

namespace {

inline uint32_t float_bits(float f) {
  // Copying the bytes reads the float's bit pattern without breaking the aliasing rules.
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline uint32_t hash_float(float f) { return tool::hash_uint32(float_bits(f)); }

// An undefined position counts as 0.0.
inline float position_of(const color_stop& s) { return s.position.is_defined() ? s.position._v : 0.0f; }

inline uint32_t stop_hash(const color_stop& s) {
  return tool::hash_uint32(s.color.to_color()) ^ hash_float(position_of(s));
}

inline bool stop_equal(const color_stop& a, const color_stop& b) {
  return a.color == b.color && position_of(a) == position_of(b);
}

// The gradient hash: cached unless it is the null word itself.
template <class F> uint32_t cached(tool::uint_v& cache, F compute) {
  if (cache.is_defined()) return cache._v;
  const uint32_t h = compute();
  cache = h;
  // Returns h rather than the cache: a hash equal to the null word leaves the cache undefined and
  // is computed again on each call.
  return h;
}

}  // namespace

void tile_brush::apply_stroke(graphics* gfx) const { TOOL_ASSERT(false); }

// The cached hash travels with the stops, so a copy of an already hashed brush must not be given
// further stops.
gradient_brush::gradient_brush(const gradient_brush& o)
    : brush(o), _transform(o._transform), stops(o.stops), hash_cache(o.hash_cache) {}

bool gradient_brush::add_stop(tool::float_v position, argb c) {
  color_stop s;
  s.color = c;
  s.position = position;
  stops.push(s);
  return true;
}

uint32_t gradient_brush::stops_hash() const {
  const tool::slice<color_stop> s = stops_slice();
  uint32_t h = s.length;
  for (uint32_t i = 0; i < s.length; ++i) h = tool::hash_combine(h, stop_hash(s.start[i]));
  return tool::hash_combine(uint32_t(type()), h);
}

// Stops are compared by place, so order matters. The length test keeps the index valid for both
// lists, and two empty lists are equal.
bool gradient_brush::stops_equal(const gradient_brush& o) const {
  const tool::slice<color_stop> a = stops_slice(), b = o.stops_slice();
  if (a.length != b.length) return false;
  for (uint32_t i = a.length; i-- > 0;)
    if (!stop_equal(a.start[i], b.start[i])) return false;
  return true;
}

uint32_t linear_brush::hash() const {
  return cached(hash_cache, [this] {
    uint32_t h = stops_hash();
    h = tool::hash_combine(h, hash_float(start.x));
    h = tool::hash_combine(h, hash_float(start.y));
    h = tool::hash_combine(h, hash_float(end.x));
    h = tool::hash_combine(h, hash_float(end.y));
    return h;
  });
}

bool linear_brush::equal(const brush& other) const {
  // The kind must be tested before the cast, which checks nothing itself. The cheap geometry
  // comparison then runs before the walk over the stops.
  if (other.type() != LINEAR) return false;
  const linear_brush& o = static_cast<const linear_brush&>(other);
  return start == o.start && end == o.end && stops_equal(o);
}

uint32_t radial_brush::hash() const {
  return cached(hash_cache, [this] {
    uint32_t h = stops_hash();
    h = tool::hash_combine(h, hash_float(radii.x));
    h = tool::hash_combine(h, hash_float(radii.y));
    h = tool::hash_combine(h, hash_float(origin_offset.x));
    h = tool::hash_combine(h, hash_float(origin_offset.y));
    h = tool::hash_combine(h, hash_float(center.x));
    h = tool::hash_combine(h, hash_float(center.y));
    return h;
  });
}

bool radial_brush::equal(const brush& other) const {
  if (other.type() != RADIAL) return false;
  const radial_brush& o = static_cast<const radial_brush&>(other);
  return radii == o.radii && origin_offset == o.origin_offset && center == o.center && stops_equal(o);
}

}  // namespace gool

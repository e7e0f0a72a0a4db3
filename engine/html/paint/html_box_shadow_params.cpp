/*
 * Gives a rendered shadow's description an equality and a matching hash, and keeps the bitmaps in
 * a linear list searched by that pair. A lookup hashes the key once, compares the stored hashes,
 * and compares all fields only where the hashes agree. The remaining helpers do the corner and
 * offset arithmetic behind shadow sizes.
 */
#include "engine/html/paint/html_box_shadow_params.h"

#include "engine/tool/tl_basic.h"

namespace html {

bool box_shadow_params::operator==(const box_shadow_params& o) const {
  if (inset != o.inset || dx != o.dx || dy != o.dy || blur != o.blur || spread != o.spread || color != o.color ||
      size.x != o.size.x || size.y != o.size.y)
    return false;
  for (int i = 0; i < 4; ++i)
    if (radii[i].x != o.radii[i].x || radii[i].y != o.radii[i].y) return false;
  return true;
}

// Whatever is hashed here must also be compared in operator==. A field hashed but not compared
// would let equal keys get different hashes and miss each other in the cache.
uint32_t box_shadow_params::hash() const {
  uint32_t h = 13;
  h = tool::hash_combine(h, tool::hash_uint32(uint32_t(inset)));
  const int32_t head[] = {dx, dy, blur, spread, int32_t(color.to_color())};
  for (int32_t f : head) h = tool::hash_combine(h, uint32_t(f));
  for (const gool::geom::point_t<int>& r : radii) {
    h = tool::hash_combine(h, uint32_t(r.x));
    h = tool::hash_combine(h, uint32_t(r.y));
  }
  h = tool::hash_combine(h, uint32_t(size.x));
  return tool::hash_combine(h, uint32_t(size.y));
}

bool shadow_cache::find(const box_shadow_params& key, tool::handle<gool::shadow_bitmap>& out) const {
  const uint32_t h = key.hash();
  for (const entry& e : _entries)
    if (e.hash == h && e.key == key) {
      out = e.image;
      return true;
    }
  return false;
}

int shadow_cache::get_index(const box_shadow_params& key, bool create) {
  const uint32_t h = key.hash();
  for (int i = 0; i < _entries.size(); ++i)
    if (_entries[i].hash == h && _entries[i].key == key) return i;
  if (!create) return -1;
  // The new item holds no image until the caller assigns one through value(). Until then find()
  // returns true for this key and hands out that empty handle.
  entry n;
  n.key = key;
  n.hash = h;
  _entries.push(n);
  return _entries.size() - 1;
}

gool::geom::rect_t<int> glow_extent(const gool::geom::rect_t<int>& r, const gool::geom::point_t<int> radii[4]) {
  const gool::geom::point_t<int>&tl = radii[0], &tr = radii[1], &br = radii[2], &bl = radii[3];
  gool::geom::rect_t<int> out = r;
  // Only the larger radius of a side counts: with tl.x = 4 and bl.x = 10 the left edge moves out
  // by 10.
  out.p1.x -= tool::max(tl.x, bl.x);
  out.p1.y -= tool::max(tl.y, tr.y);
  out.p2.x += tool::max(tr.x, br.x);
  out.p2.y += tool::max(bl.y, br.y);
  return out;
}

corner_margins::corner_margins(const gool::geom::point_t<int> radii[4])
    : left(tool::max(radii[0].x, radii[3].x)),
      top(tool::max(radii[0].y, radii[1].y)),
      right(tool::max(radii[1].x, radii[2].x)),
      bottom(tool::max(radii[3].y, radii[2].y)) {}

// Each offset is widened before it is negated, because negating INT32_MIN in 32 bits overflows.
// Offsets (0, -7) give (1, 7).
offset_magnitude::offset_magnitude(int32_t dx, int32_t dy)
    : x(tool::max<int64_t>(1, dx < 0 ? -int64_t(dx) : int64_t(dx))),
      y(tool::max<int64_t>(1, dy < 0 ? -int64_t(dy) : int64_t(dy))) {}

gool::geom::point_t<int> component_max(gool::geom::point_t<int> a, gool::geom::point_t<int> b) {
  return gool::geom::point_t<int>(tool::max(a.x, b.x), tool::max(a.y, b.y));
}

}  // namespace html

/*
 * Turns a glow description into a cache key and looks it up by linear scan, comparing the stored
 * hash before the field-by-field equality. A caller that gets null from find renders the image and
 * stores it through the slot that add returns. glow_extent stands apart from the cache and only
 * does rectangle arithmetic.
 */
#include "engine/html/paint/html_glow.h"

#include "engine/tool/tl_basic.h"

namespace html {

bool glow_description::operator==(const glow_description& o) const {
  if (inset != o.inset || x != o.x || y != o.y || blur != o.blur || spread != o.spread || color != o.color ||
      image_size.x != o.image_size.x || image_size.y != o.image_size.y)
    return false;
  for (int i = 0; i < 4; ++i)
    if (radii[i].x != o.radii[i].x || radii[i].y != o.radii[i].y) return false;
  return true;
}

uint32_t glow_description::hash() const {
  uint32_t h = tool::hash_uint32(uint32_t(inset));
  const int32_t fields[] = {x, y, blur, spread, int32_t(color.to_color()), image_size.x, image_size.y};
  for (int32_t f : fields) h = tool::hash_combine(h, tool::hash_uint32(uint32_t(f)));
  for (const gool::geom::point_t<int>& r : radii) {
    h = tool::hash_combine(h, tool::hash_uint32(uint32_t(r.x)));
    h = tool::hash_combine(h, tool::hash_uint32(uint32_t(r.y)));
  }
  return h;
}

gool::expandable_bitmap* glow_cache::find(const glow_description& d) const {
  const uint32_t h = d.hash();
  for (const entry& e : _entries)
    if (e.hash == h && e.key == d) return e.image.ptr();
  return nullptr;
}

// A description already present gives back its existing slot, so no key is held twice. max_images
// is not applied here.
tool::handle<gool::expandable_bitmap>& glow_cache::add(const glow_description& d) {
  const uint32_t h = d.hash();
  for (entry& e : _entries)
    if (e.hash == h && e.key == d) return e.image;
  entry n;
  n.key = d;
  n.hash = h;
  _entries.push(n);
  return _entries.last().image;
}

// With a left edge at 10, a top-left radius of 4 and a bottom-left radius of 8, the left edge
// moves to 2.
gool::geom::rect_t<int> glow_extent(const gool::geom::rect_t<int>& r, const gool::geom::point_t<int> radii[4]) {
  const gool::geom::point_t<int>&tl = radii[0], &tr = radii[1], &br = radii[2], &bl = radii[3];
  gool::geom::rect_t<int> out = r;
  out.p1.x -= tool::max(tl.x, bl.x);
  out.p1.y -= tool::max(tl.y, tr.y);
  out.p2.x += tool::max(tr.x, br.x);
  out.p2.y += tool::max(bl.y, br.y);
  return out;
}

} // namespace html

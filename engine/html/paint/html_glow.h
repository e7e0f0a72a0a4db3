// Glows: the description of one blurred shape (a box shadow, or the glow
// of an outline), the view's cache of the images rendered for them, and the
// growth of a rectangle by its corner radii.
//
// html::glow_description is the cache key: every field takes part in the
// comparison and the hash, so two shadows share an image exactly when they
// would render the same one. All fields start at zero.
//
// html::glow_cache holds at most max_images images; its users empty it
// wholesale when it is full rather than evicting one by one (painting meets
// few distinct shadows, and a full cache means the page has moved on).
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

struct glow_description {
  int32_t inset = 0;
  int32_t x = 0;       // offsets in pixels
  int32_t y = 0;
  int32_t blur = 0;
  int32_t spread = 0;
  gool::argb color = gool::argb(0, 0, 0, 0);
  // (horizontal, vertical) radius of the corners top-left, top-right,
  // bottom-right, bottom-left; zero for a square box.
  gool::geom::point_t<int> radii[4];
  gool::geom::size_t<int> image_size;

  bool operator==(const glow_description& o) const;
  bool operator!=(const glow_description& o) const { return !(*this == o); }
  uint32_t hash() const;
};

class glow_cache {
 public:
  static constexpr int max_images = 32;

  // The image of the description, or null.
  gool::expandable_bitmap* find(const glow_description& d) const;
  // The slot of the description (made empty when absent) for the caller to
  // store the image in; valid until the next add or clear.
  tool::handle<gool::expandable_bitmap>& add(const glow_description& d);
  int count() const { return _entries.size(); }
  void clear() { _entries.clear(); }

 private:
  struct entry {
    glow_description key;
    uint32_t hash = 0;
    tool::handle<gool::expandable_bitmap> image;
  };
  tool::array<entry> _entries;
};

// The rectangle grown by its corners: the left side by the larger
// horizontal radius of the top-left and bottom-left corners, the top by the
// larger vertical radius of the top-left and top-right corners, the right
// side by the larger horizontal radius of the top-right and bottom-right
// corners, the bottom by the larger vertical radius of the bottom-left and
// bottom-right corners.
gool::geom::rect_t<int> glow_extent(const gool::geom::rect_t<int>& r, const gool::geom::point_t<int> radii[4]);

} // namespace html

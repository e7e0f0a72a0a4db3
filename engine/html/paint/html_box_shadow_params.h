// Box shadows as the painter renders them: the record that describes one
// rendered shadow (html::box_shadow_params, the key of the view's cache),
// the view's cache of the rendered bitmaps, and the growth of a rectangle
// by its corner radii.
//
// Every field takes part in the comparison and in the hash (seed 13, then
// the inset flag mixed, dx, dy, blur, spread, the colour, each radius's
// width and height in corner order, the size's width and height), so two
// shadows share a bitmap exactly when they would render the same one.
// Integers are device pixels; all fields start at zero.
//
// The cache is emptied wholesale by its users once it holds more than
// `max_items` items, never evicted one by one (painting meets few distinct
// shadows; a full cache means the page has moved on). One view's, UI
// thread only.
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

struct box_shadow_params {
  bool inset = false;
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t blur = 0;
  int32_t spread = 0;
  gool::argb color = gool::argb(0, 0, 0, 0);
  // (width, height) of the corners top-left, top-right, bottom-right,
  // bottom-left; zero for square corners.
  gool::geom::point_t<int> radii[4];
  // The border box the shadow is rendered for (a reduced one when the
  // bitmap is stretched).
  gool::geom::size_t<int> size;

  bool operator==(const box_shadow_params& o) const;
  bool operator!=(const box_shadow_params& o) const { return !(*this == o); }
  uint32_t hash() const;
};

class shadow_cache {
 public:
  static constexpr int max_items = 31;

  // Copies the bitmap stored under the key into `out`; false when absent.
  bool find(const box_shadow_params& key, tool::handle<gool::shadow_bitmap>& out) const;
  // The index of the key's item; with `create` an empty item is added for
  // a missing key, else -1.
  int get_index(const box_shadow_params& key, bool create);
  tool::handle<gool::shadow_bitmap>& value(int index) { return _entries[index].image; }
  int size() const { return _entries.size(); }
  void clear() { _entries.clear(); }

 private:
  struct entry {
    box_shadow_params key;
    uint32_t hash = 0;
    tool::handle<gool::shadow_bitmap> image;
  };
  tool::array<entry> _entries;
};

// The rectangle grown by its corners: the left side by the larger width of
// the top-left and bottom-left corners, the top by the larger height of the
// top-left and top-right corners, the right side by the larger width of
// the top-right and bottom-right corners, the bottom by the larger height
// of the bottom-left and bottom-right corners.
gool::geom::rect_t<int> glow_extent(const gool::geom::rect_t<int>& r, const gool::geom::point_t<int> radii[4]);

// The same growth as four widths in 64 bits (left, top, right, bottom):
// bitmap sizes add blur, spread and offsets to it, which a page can push
// past 32 bits.
struct corner_margins {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  explicit corner_margins(const gool::geom::point_t<int> radii[4]);
};

// The magnitude of an offset, at least 1 on each axis: (max(1, |dx|),
// max(1, |dy|)), in 64 bits (|INT32_MIN| does not fit 32).
struct offset_magnitude {
  int64_t x = 1, y = 1;
  offset_magnitude(int32_t dx, int32_t dy);
};

// The larger of the two on each axis.
gool::geom::point_t<int> component_max(gool::geom::point_t<int> a, gool::geom::point_t<int> b);

}  // namespace html

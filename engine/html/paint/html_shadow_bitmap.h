// The bitmaps of box shadows and glows, rendered once on the CPU into a
// gool::shadow_bitmap: the shadow's shape is drawn in opaque white into a
// transparent bitmap, blurred, cut against the element's own box and
// tinted with the shadow colour.
//
// Spread is not drawn by growing the shape: the unspread shape is blurred
// with the radius E = blur + spread and its coverage scaled by the gain G
// (1 without spread; (blur + spread) / max(blur, 0.25) for a positive
// spread; max(blur, 0.25) / (blur - spread) for a negative one).
//
// Placement (gool::shadow_bitmap): top_left_shift is the bitmap's
// top-left corner relative to the border box's (the origin offset),
// bottom_right_shift the border box's bottom-right corner minus the
// bitmap's (the end offset). A plain bitmap is drawn at the box's top-left
// plus the origin offset; a stretchable one (rendered for a reduced size,
// its nine-part record filled) over the box from there to its bottom-right
// less the end offset.
//
// Every size comes from style lengths, so it is counted in 64 bits and
// bounded: a bitmap wider or taller than max_shadow_side pixels, or of more
// than max_shadow_pixels pixels, is not made (null: the element paints
// without that shadow), nor is one of no area.
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_geom.h"
#include "engine/html/paint/html_box_shadow_params.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class view;

constexpr int64_t max_shadow_side = 16384;
constexpr int64_t max_shadow_pixels = int64_t(1) << 24;
// The pixels the box shadows of one box make or draw in all, each counted
// as its bitmap's size grown by its blur and spread: past it the shadows
// later in the list are left out (html_paint_bounds.h says so once).
constexpr int64_t max_box_shadow_pixels = int64_t(1) << 25;

// A shadow pixel: the colour with its alpha scaled by the tinted coverage
// A (kept at 255, else (A x alpha) >> 8), premultiplied.
gool::argb shadow_tint(gool::argb color, uint32_t a);
// The coverage gain of a spread shadow (see above).
float shadow_gain(int blur, int spread);

// The inset renderer when params.inset is set, else the outer one.
// `border_widths` holds the four border widths (p1.x left, p1.y top, p2.x
// right, p2.y bottom; inset shadows only); `rounded` says the radii count;
// `stretchable` fills the nine-part record for a reduced params.size.
tool::handle<gool::shadow_bitmap> make_shadow_bitmap(view* v, element* e, const gool::geom::rect_t<int>& border_widths,
                                                     const box_shadow_params& params, bool rounded, bool stretchable);
tool::handle<gool::shadow_bitmap> make_outset_shadow_bitmap(view* v, const box_shadow_params& params, bool rounded,
                                                            bool stretchable);
tool::handle<gool::shadow_bitmap> make_inset_shadow_bitmap(view* v, const gool::geom::rect_t<int>& border_widths,
                                                           const box_shadow_params& params, bool rounded,
                                                           bool stretchable);

// The bitmap of the params from the view's shadow cache; a missing one is
// rendered and stored, the cache being emptied first when it holds more
// than shadow_cache::max_items. Null when none can be made (nothing is
// stored). Without a view it is rendered and not kept.
tool::handle<gool::shadow_bitmap> cached_shadow_bitmap(view* v, element* e,
                                                       const gool::geom::rect_t<int>& border_widths,
                                                       const box_shadow_params& params, bool rounded, bool stretchable);

// Clips to what lies outside the box (rounded by `radii` when given)
// within `reach`, so that a glow leaves the box's own area alone; false
// when the graphics refuses the clip, and then nothing is to be popped.
bool push_outside_clip(gool::graphics* gx, const gool::geom::rect_t<int>& box, const gool::geom::rect_t<int>& reach,
                       const gool::geom::point_t<int>* radii);

// Where a shadow bitmap lies for the box (see placement above).
gool::geom::rect_t<int> glow_image_rect(const gool::expandable_bitmap* img, const gool::geom::rect_t<int>& box,
                                        bool stretchable);

// Draws a shadow bitmap for the box (see placement above).
void draw_glow_image(gool::graphics* gx, gool::expandable_bitmap* img, const gool::geom::rect_t<int>& box,
                     bool stretchable);

}  // namespace html

// The images of box shadows and glows: a shape filled with the glow's
// colour and blurred with the stack blur, kept in a gool::shadow_bitmap
// whose two points and nine-part record say where painting puts it.
//
// An outer glow is the box grown by the spread (its corner radii grown
// with it), moved by the offsets and blurred by the blur radius; an inset
// shadow fills the padding box (the box less its border widths) except a
// hole of the padding box shrunk by the spread and moved by the offsets,
// blurred, and kept inside the padding box's own rounded corners.
//
// Placement (gool::shadow_bitmap): painting draws the image over the box
// with its top-left corner moved by top_left_shift and, for nine-part
// images, its bottom-right corner moved back by bottom_right_shift. With
// `nine_slice` the image has the minimal size of the description
// (image_size) and its nine-part record cuts it so that the corners hold
// the blurred corners and the edges and the middle stretch; otherwise the
// image covers the whole shadow at its own size.
//
// Every size comes from style lengths, so it is counted in 64 bits and
// bounded: an image wider or taller than max_side pixels, or of more than
// max_pixels pixels, is not made (null), nor is one of no area.
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_geom.h"
#include "engine/html/paint/html_glow.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class graphics;
}

namespace html {

class view;

constexpr int64_t max_shadow_side = 16384;
constexpr int64_t max_shadow_pixels = int64_t(1) << 24;

// The shadow image of the description: the inset one when its inset flag
// is set, else the outer glow of render_glow_bitmap. `widths` holds the
// border widths (p1.x left, p1.y top, p2.x right, p2.y bottom).
tool::handle<gool::expandable_bitmap> render_shadow_bitmap(view* v, const gool::geom::rect_t<int>& box,
                                                           const gool::geom::rect_t<int>& widths,
                                                           const glow_description& d, bool rounded, bool nine_slice);

// The outer glow of the description around the box.
tool::handle<gool::expandable_bitmap> render_glow_bitmap(view* v, const gool::geom::rect_t<int>& box,
                                                         const glow_description& d, bool rounded, bool nine_slice);

// The shadow image of the description from the view's glow cache; when
// absent it is rendered (render_shadow_bitmap) and stored, the cache being
// emptied first when it is full. Null when no image can be made (nothing
// is stored then). Without a view the image is rendered and not kept.
tool::handle<gool::expandable_bitmap> cached_shadow_bitmap(view* v, const gool::geom::rect_t<int>& box,
                                                           const gool::geom::rect_t<int>& widths,
                                                           const glow_description& d, bool rounded, bool nine_slice);

// Clips to what lies outside the box (rounded by `radii` when given)
// within `reach`, so that a glow leaves the box's own area alone; false
// when the graphics refuses the clip, and then nothing is to be popped.
bool push_outside_clip(gool::graphics* gx, const gool::geom::rect_t<int>& box, const gool::geom::rect_t<int>& reach,
                       const gool::geom::point_t<int>* radii);

// Where a glow image lies for the box: over the box widened by the
// image's shifts for a nine-part image, else at the image's own size with
// its top-left corner at the box's moved by the top-left shift.
gool::geom::rect_t<int> glow_image_rect(const gool::expandable_bitmap* img, const gool::geom::rect_t<int>& box,
                                        bool nine_slice);

// Draws a glow image for the box: a nine-part image stretched over the box
// widened by the image's shifts, else the image at its own size with its
// top-left corner at the box's moved by the top-left shift.
void draw_glow_image(gool::graphics* gx, gool::expandable_bitmap* img, const gool::geom::rect_t<int>& box,
                     bool nine_slice);

} // namespace html

// The pictures a drag shows under the pointer: the dragged image,
// translucent, with the arrow cursor over it, and for a copy or a refused
// drop the matching sign image at the middle of the arrow.
//
// All rectangles count from the mouse point. The dragged image lies at
// -offset (offset: the mouse point inside the image), the cursor at
// -hot spot; the picture's bounds are the union of the two. On a
// transparent picture of the bounds' size the dragged image is drawn at
// opacity drag_image_opacity, the cursor opaque, then the sign (if any)
// opaque with its top-left corner at the middle of the cursor (clipped to
// the bounds). Pixels are premultiplied, as every bitmap of the engine and
// the cursor records the pictures become.
//
// Costs: one pass over each picture's pixels per layer drawn. Any thread;
// the bitmaps given are only read.
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/tool/tl_handle.h"

namespace mswin {

inline constexpr uint8_t drag_image_opacity = 96;

struct drag_images {
  tool::handle<gool::bitmap> plain, copy, none;
  // The mouse point inside the pictures.
  gool::pointi offset;
};

// The three pictures of the dragged image with the cursor and the signs (a
// null sign is not drawn). Null pictures when the dragged image or the
// cursor has no pixels, or the bounds are wider or taller than
// max_drag_image_side.
inline constexpr int max_drag_image_side = 4096;
drag_images compose_drag_images(gool::bitmap* dragged, gool::pointi offset, gool::bitmap* cursor, gool::pointi hot_spot,
                                gool::bitmap* copy_sign, gool::bitmap* none_sign);

// Draws the source's premultiplied pixels over the target's with its top-left
// corner at `at`, every channel of the source scaled by opacity / 255;
// what falls outside the target is clipped.
void blend_over(gool::bitmap* target, gool::bitmap* source, gool::pointi at, uint8_t opacity);

}  // namespace mswin

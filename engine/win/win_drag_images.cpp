/*
 * Composes the pictures shown during a drag by blending premultiplied pixels in memory. The
 * dragged image and the cursor are placed around the mouse point, their union becomes the canvas,
 * and three variants are painted back to front through the same blending routine. Unusable input
 * gives null pictures and the caller's offset unchanged.
 */
#include "engine/win/win_drag_images.h"

namespace mswin {

namespace {

// Multiplies as fractions of 255, rounded to nearest: scale(255, 96) is 24607 / 255 = 96, and
// scaling by 255 changes nothing.
uint32_t scale(uint32_t channel, uint32_t by) { return (channel * by + 127) / 255; }

}  // namespace

void blend_over(gool::bitmap* target, gool::bitmap* source, gool::pointi at, uint8_t opacity) {
  if (!target || !source) return;
  const gool::bitmap::pixel_view src = source->pixels();
  const gool::sizei size = target->dimension();
  if (!src.ptr || !target->pixels().ptr) return;
  for (int y = 0; y < src.size.y; ++y) {
    const int ty = at.y + y;
    if (ty < 0 || ty >= size.y) continue;
    tool::writable_slice<gool::argb> row = target->row_for_write(ty);
    if (!row.length) continue;
    for (int x = 0; x < src.size.x; ++x) {
      const int tx = at.x + x;
      if (tx < 0 || tx >= size.x) continue;
      const gool::argb s = src.ptr[size_t(y) * size_t(src.size.x) + size_t(x)];
      const uint32_t a = scale(s.a, opacity);
      if (!a) continue;
      gool::argb& d = row.start[tx];
      const uint32_t keep = 255 - a;
      // No channel can pass 255: a premultiplied colour is at most its alpha, so the source part
      // is at most a and the target part at most 255 - a. Opaque white at opacity 96 over opaque
      // black gives colour 96 and alpha 96 + 159 = 255.
      d = gool::argb(uint8_t(scale(s.r, opacity) + scale(d.r, keep)), uint8_t(scale(s.g, opacity) + scale(d.g, keep)),
                     uint8_t(scale(s.b, opacity) + scale(d.b, keep)), uint8_t(a + scale(d.a, keep)));
    }
  }
}

drag_images compose_drag_images(gool::bitmap* dragged, gool::pointi offset, gool::bitmap* cursor, gool::pointi hot_spot,
                                gool::bitmap* copy_sign, gool::bitmap* none_sign) {
  drag_images out;
  out.offset = offset;
  if (!dragged || !cursor || !dragged->pixels().ptr || !cursor->pixels().ptr) return out;
  const gool::recti image_box(gool::pointi(-offset.x, -offset.y), dragged->dimension());
  const gool::recti cursor_box(gool::pointi(-hot_spot.x, -hot_spot.y), cursor->dimension());
  gool::recti bounds = image_box;
  bounds |= cursor_box;
  if (bounds.empty() || bounds.width() > max_drag_image_side || bounds.height() > max_drag_image_side) return out;
  const gool::pointi cursor_centre((cursor_box.left() + cursor_box.right()) / 2,
                                   (cursor_box.top() + cursor_box.bottom()) / 2);
  gool::bitmap* signs[3] = {nullptr, copy_sign, none_sign};
  tool::handle<gool::bitmap>* targets[3] = {&out.plain, &out.copy, &out.none};
  for (int variant = 0; variant < 3; ++variant) {
    tool::handle<gool::bitmap> b = new gool::bitmap(bounds.size(), true, true);
    blend_over(b, dragged, image_box.p1 - bounds.p1, drag_image_opacity);
    blend_over(b, cursor, cursor_box.p1 - bounds.p1, 255);
    if (signs[variant]) blend_over(b, signs[variant], cursor_centre - bounds.p1, 255);
    *targets[variant] = b;
  }
  // This equals -bounds.p1, the mouse point seen from the picture's corner. With bounds starting
  // at (-10, -10) and hot spot (4, 2), it is (6, 8) + (4, 2) = (10, 10).
  out.offset = cursor_box.p1 - bounds.p1 + hot_spot;
  return out;
}

}  // namespace mswin

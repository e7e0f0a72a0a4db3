// The Direct2D graphics that draw off screen or into a surface someone else
// owns. Each only chooses and installs its render target; two hand their
// drawing back to an engine bitmap when their last reference goes:
//
//   bitmap_graphics       a bitmap render target compatible with a parent
//                         graphics; released, the drawn Direct2D bitmap
//                         becomes the engine bitmap's copy on the parent's
//                         device (no pixels copied: the engine bitmap's own
//                         pixels stay as they were)
//   bitmap_bits_graphics  a device-context render target over a 32-bit DIB
//                         section of the image's size; released or
//                         flushed, the DIB's pixels replace the image's
//                         (its generation moves)
//   dc_graphics           a device-context render target bound to a
//                         caller's device context; the caller begins and
//                         ends drawing
//   dx_surface_graphics   a render target over a DXGI surface, or a device
//                         context its maker installs
//
// The first two are drawing from construction to their last release. The
// marker colour gool::argb::gray() keeps the image's picture under the
// drawing; any other colour starts from that colour.
//
// Sizes are bounded: a picture whose 32-bit pixels need more than
// max_picture_bytes (counted in 64 bits) gets no graphics.
#pragma once

#include <memory>

#include "engine/d2d/d2d_graphics.h"

namespace d2d {

class bitmap_graphics : public graphics {
 public:
  // Drawing at once, cleared to the colour, over the previous drawing when
  // the bitmap was drawn before. Without a target (the compatible target
  // could not be made) it must not be drawn on.
  bitmap_graphics(graphics* parent, gool::bitmap* b, argb background);
  bool is_bitmap_target() const override { return true; }
  bool ok() const { return render_target() != nullptr; }

 protected:
  // Ends drawing and hands the drawn bitmap to the engine bitmap's link
  // for the parent's device.
  void before_finalize() override;

 private:
  graphics* parent;  // not referenced: the parent outlives it
  tool::handle<gool::bitmap> bitmap;
};

class bitmap_bits_graphics : public graphics {
 public:
  // Makes only the DIB; draw_on_pixels completes it.
  explicit bitmap_bits_graphics(sizei size);
  bool is_bitmap_target() const override { return true; }
  bool has_bits() const { return dib && dib->pixels(); }
  // The drawing so far copied into the image (a canvas read while its
  // script keeps drawing); a layer still open reaches it once popped.
  void flush() override;

 protected:
  // Ends drawing and copies the DIB into the image (also after a failed
  // end of drawing, which is reported).
  void before_finalize() override;

 private:
  friend tool::handle<graphics> draw_on_pixels(ID2D1Factory* f, gool::bitmap* img, argb background);
  // A graphics whose target could not be bound: it gives nothing back.
  std::nullptr_t abandon() {
    bitmap = nullptr;
    drop_target();
    return nullptr;
  }
  tool::handle<gool::bitmap> bitmap;
  std::unique_ptr<gool::dib32> dib;
};

class dc_graphics : public graphics {
 public:
  // Bound to the device context over the rectangle; the box is the
  // rectangle's size even when the bind fails.
  dc_graphics(ID2D1Factory* f, HDC dc, const recti& r, bool transparent);
};

class dx_surface_graphics : public graphics {
 public:
  explicit dx_surface_graphics(bool transparent) : graphics(transparent) {}
  int backend_kind() const override { return kind; }
  int kind = BACKEND_NONE;
};

// A graphics drawing into the bitmap on the parent's device; null without a
// parent target or bitmap, or for a bitmap wider or taller than the
// parent's device allows.
tool::handle<graphics> draw_on_bitmap(graphics* parent, gool::bitmap* b, argb background);
// A graphics drawing into the image's pixels through a DIB; null when the
// DIB or the target cannot be made.
tool::handle<graphics> draw_on_pixels(ID2D1Factory* f, gool::bitmap* img, argb background);
// A graphics over the surface; null when Direct2D refuses it.
tool::handle<graphics> make_surface_graphics(ID2D1Factory* f, IDXGISurface* surface);

}  // namespace d2d

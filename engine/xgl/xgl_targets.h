// The targets an xgl::graphics draws on besides a window's surface:
//
//   xgl::bitmap_bits_graphics  an image surface holding a copy of an engine
//                              bitmap's pixels; released, it copies the
//                              drawing back into the bitmap
//   xgl::bitmap_graphics       a recording sized to an engine bitmap;
//                              released, it plays the recording into the
//                              bitmap's pixels
//
// Both start on the marker background (a reset clears them) and, given an
// initial colour other than the marker, fill their box with it first; the
// marker keeps the bitmap's pixels under the drawing. A colour that is not
// opaque makes the target transparent. The recording's bitmap changes only
// when the graphics is released, so its callers release it before reading
// the pixels; the bits graphics also writes its drawing into the bitmap
// on every flush (a canvas read while its script keeps drawing), at the
// cost of one copy of the pixels, and a layer still open reaches the
// bitmap only once it is popped.
//
// Recorded drawing as an image, the command list, is xgl_command_list.h's.
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "engine/xgl/xgl_graphics.h"

namespace xgl {

class bitmap_bits_graphics : public graphics {
 public:
  bitmap_bits_graphics(gool::bitmap* target, argb initial);
  ~bitmap_bits_graphics() override;
  bool ok() const { return _canvas_ptr != nullptr; }
  // The canvas flushed and its pixels copied into the bitmap (a new
  // generation); the graphics draws on as before.
  void flush() override;

 private:
  tool::handle<gool::bitmap> _bitmap;
  cairo_surface_t* _surface = nullptr;
  canvas* _canvas_ptr = nullptr;
};

class bitmap_graphics : public graphics {
 public:
  bitmap_graphics(gool::bitmap* target, argb initial);
  ~bitmap_graphics() override;
  bool is_bitmap_target() const override { return true; }
  bool ok() const { return _canvas_ptr != nullptr; }

 private:
  tool::handle<gool::bitmap> _bitmap;
  cairo_surface_t* _recording = nullptr;
  canvas* _canvas_ptr = nullptr;
};

// A graphics drawing into the bitmap's pixels; null when it cannot be made
// (no bitmap, no pixels).
tool::handle<gool::graphics> create_bitmap_bits_graphics(gool::bitmap* target, argb initial);
// A graphics recording for the bitmap in the context of a window (which
// this back end does not use); null when it cannot be made.
tool::handle<gool::graphics> create_bitmap_graphics(void* window, gool::bitmap* target, argb initial);

}  // namespace xgl

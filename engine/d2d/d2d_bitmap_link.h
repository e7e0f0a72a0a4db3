// d2d::bitmap_link: one Direct2D copy of an engine bitmap, kept in the
// bitmap's ring of device links (gool::bitmap::device_links, at most four,
// the oldest dropped first).
//
// A link belongs to a Direct2D device when the graphics that made it had a
// device context, else to the render target that made it (compared by
// identity only, never called). `uploaded_generation` is the bitmap's
// generation when `bitmap` last received its pixels; a bitmap drawn by a
// bitmap graphics (d2d_bitmap_graphics.h) holds the drawn Direct2D bitmap
// and the engine bitmap's generation at the hand-back, so it is used as it
// is until the engine bitmap changes.
//
// Invariant: a link in the ring either has `bitmap` set or was added by
// find_link for a hand-back that fills it at once.
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_d2d.h"

namespace d2d {

class graphics;

class bitmap_link : public gool::bitmap::link {
  TOOL_CLASS_ID("d2d-bitmap-link", gool::bitmap::link)

 public:
  com::asset<ID2D1Bitmap> bitmap;
  com::asset<ID2D1Device> device;
  const void* target = nullptr;
};

// The bitmap's link for the graphics' device (or, without a device
// context, its render target), added to the ring when missing; its
// `bitmap` may still be empty.
tool::handle<bitmap_link> find_link(gool::bitmap* b, graphics* g);

}  // namespace d2d

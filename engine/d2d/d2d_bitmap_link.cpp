// The Direct2D copies of engine bitmaps: found in the bitmap's ring by
// device (or render target), refreshed in place when the bitmap changed,
// made under the engine's global lock when missing.
#include "engine/d2d/d2d_bitmap_link.h"

#include "engine/d2d/d2d_graphics.h"
#include "engine/tool/tl_util.h"

namespace d2d {

namespace {
bitmap_link* as_link(gool::bitmap::link* l) {
  return l && l->is_of_type(bitmap_link::class_id()) ? static_cast<bitmap_link*>(l) : nullptr;
}

// The link of the device (or, without one, of the render target); with
// `filled` only one that holds a Direct2D bitmap.
bitmap_link* search(gool::bitmap* b, ID2D1Device* device, const void* target, bool filled) {
  for (const tool::handle<gool::bitmap::link>& h : b->device_links) {
    bitmap_link* l = as_link(h.ptr());
    if (!l || (filled && !l->bitmap)) continue;
    if (device ? l->device.get() == device : l->target == target) return l;
  }
  return nullptr;
}
}  // namespace

tool::handle<bitmap_link> find_link(gool::bitmap* b, graphics* g) {
  if (!b || !g) return nullptr;
  com::asset<ID2D1Device> device = g->device();
  const void* target = g->render_target();
  if (bitmap_link* l = search(b, device.get(), target, false)) return l;
  tool::handle<bitmap_link> l = new bitmap_link();
  l->device = device.get();
  if (!device) l->target = target;
  b->add_device_link(l);
  return l;
}

com::asset<ID2D1Bitmap> graphics::get_d2d_bitmap(gool::bitmap* b) {
  com::asset<ID2D1Bitmap> out;
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !b) return out;
  com::asset<ID2D1Device> dev = device();
  const sizei size = b->dimension();
  if (bitmap_link* l = search(b, dev.get(), rt, true)) {
    const uint32_t generation = b->generation();
    if (l->uploaded_generation != generation && b->has_pixels()) {
      const gool::bitmap::pixel_view px = b->pixels();
      // The link becomes current only when the pixels arrived: a failed
      // refresh is tried again on the next draw.
      if (px.ptr && SUCCEEDED(l->bitmap->CopyFromMemory(nullptr, px.ptr, UINT32(px.size.x) * 4u)))
        l->uploaded_generation = generation;
      else
        TOOL_REPORT("SUCCEEDED(hr)");
    } else {
      l->uploaded_generation = generation;
    }
    out = l->bitmap;
    return out;
  }
  if (size.empty() || !picture_bytes(size.x, size.y)) return out;
  tool::handle<bitmap_link> l = new bitmap_link();
  l->device = dev.get();
  l->target = rt;
  l->uploaded_generation = b->generation();
  // A bitmap past the device's limit keeps its top-left part.
  const UINT32 limit = rt->GetMaximumBitmapSize();
  const D2D1_SIZE_U bs{tool::min(UINT32(size.x), limit), tool::min(UINT32(size.y), limit)};
  D2D1_BITMAP_PROPERTIES bp{};
  bp.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM,
                                     b->has_alpha() ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE};
  bp.dpiX = bp.dpiY = 96.0f;
  {
    const tool::mutex_guard guard(&tool::global_mutex());
    const gool::bitmap::pixel_view px = b->pixels();
    if (!px.ptr || FAILED(rt->CreateBitmap(bs, px.ptr, UINT32(size.x) * 4u, &bp, &l->bitmap))) {
      TOOL_REPORT("SUCCEEDED(hr)");
      return out;
    }
    l->uploaded_generation = b->generation();
    b->add_device_link(l);
  }
  out = l->bitmap;
  return out;
}

}  // namespace d2d

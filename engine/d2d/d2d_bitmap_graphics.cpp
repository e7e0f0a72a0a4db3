/*
 * Sets up render targets whose drawing ends in an engine bitmap, a caller's device context or a
 * DXGI surface. The two bitmap routes begin drawing while they are being made and finish in
 * before_finalize: one passes the drawn Direct2D bitmap on through find_link, the other copies DIB
 * pixels. Both unwind open state before EndDraw and call the base before_finalize last. The other
 * two routes install a target without beginning to draw.
 */
#include "engine/d2d/d2d_bitmap_graphics.h"

#include <cstring>

#include "engine/html/base/html_debug.h"

namespace d2d {

namespace {
constexpr uint32_t diagnostics_subsystem = 0, diagnostics_severity = 2;

// Direct2D accepts a device-context target only with this pixel format and premultiplied or
// ignored alpha. A dpi of 0 selects its default DPI, while 96 makes one drawing unit one pixel.
D2D1_RENDER_TARGET_PROPERTIES dc_target_properties(D2D1_ALPHA_MODE alpha, float dpi) {
  D2D1_RENDER_TARGET_PROPERTIES p{};
  p.type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;
  p.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, alpha};
  p.dpiX = p.dpiY = dpi;
  p.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
  p.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
  return p;
}
}  // namespace

// --- bitmap_graphics -------------------------------------------------------------------------
bitmap_graphics::bitmap_graphics(graphics* p, gool::bitmap* b, argb background)
    : graphics(background.a != 255), parent(p), bitmap(b) {
  // The bitmap is read before any check, so it must not be null; a null parent only leaves this
  // graphics without a target.
  const sizei size = b->dimension();
  ID2D1RenderTarget* prt = p ? p->render_target() : nullptr;
  if (!prt) return;
  // The size is given in device-independent units and the pixel size is left to Direct2D, which
  // derives it from the parent's DPI: 200 units make 200 pixels at 96 DPI and 300 at 144.
  const D2D1_SIZE_F dips{float(size.x), float(size.y)};
  com::asset<ID2D1BitmapRenderTarget> brt;
  if (FAILED(prt->CreateCompatibleRenderTarget(&dips, nullptr, nullptr, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                               &brt))) {
    TOOL_REPORT("SUCCEEDED(hr)");
    return;
  }
  set_render_target(brt.get());
  ID2D1RenderTarget* rt = render_target();
  rt->BeginDraw();
  const D2D1_COLOR_F clear = to_color(background);
  rt->Clear(&clear);
  set_box(recti(0, 0, size.x, size.y));
  reset_state();
  // The flag is still false for a first drawing, which therefore starts from the clear colour
  // alone. It is set below only once a target exists, so a failed attempt does not count as a
  // drawing.
  if (b->device_drawn) {
    // The previous drawing is the starting picture.
    if (com::asset<ID2D1Bitmap> before = p->get_d2d_bitmap(b)) {
      const D2D1_RECT_F all{0, 0, float(size.x), float(size.y)};
      rt->DrawBitmap(before.get(), &all, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    }
  }
  b->device_drawn = true;
}

void bitmap_graphics::before_finalize() {
  if (ID2D1RenderTarget* rt = render_target()) {
    // EndDraw reports an error while pushed clips or layers are open, so they are unwound first.
    unwind();
    flush();
    const HRESULT hr = rt->EndDraw(nullptr, nullptr);
    if (FAILED(hr)) {
      TOOL_REPORT("SUCCEEDED(hr)");
      html::debug_printf(diagnostics_subsystem, diagnostics_severity, "bitmap_graphics drawing failure(A): 0x%x\n",
                         unsigned(hr));
    }
    com::asset<ID2D1BitmapRenderTarget> brt;
    if (FAILED(rt->QueryInterface(ID2D1BitmapRenderTarget::iid, brt.out())) || !brt) {
      TOOL_REPORT("SUCCEEDED(hr)");
    } else if (bitmap && parent) {
      // The parent is used again here to choose the link, which is why it has to outlive this
      // graphics.
      tool::handle<bitmap_link> l = find_link(bitmap, parent);
      l->bitmap.reset();
      const HRESULT got = brt->GetBitmap(&l->bitmap);
      // Recording the current generation keeps get_d2d_bitmap from copying the engine bitmap's own
      // pixels over the drawing. With 7 stored and 7 current it uses the drawn bitmap as it is;
      // once the generation is 8, the engine pixels replace it.
      l->uploaded_generation = bitmap->generation();
      if (ID2D1DeviceContext* c = device_context()) {
        com::asset<ID2D1Device> d;
        c->GetDevice(&d);
        l->device = d.get();
      }
      if (FAILED(got)) {
        TOOL_REPORT("SUCCEEDED(hr)");
        html::debug_printf(diagnostics_subsystem, diagnostics_severity, "bitmap_graphics drawing failure(B): 0x%x\n",
                           unsigned(got));
      }
    }
  }
  bitmap = nullptr;
  graphics::before_finalize();
}

tool::handle<graphics> draw_on_bitmap(graphics* parent, gool::bitmap* b, argb background) {
  ID2D1RenderTarget* rt = parent ? parent->render_target() : nullptr;
  if (!rt || !b) return nullptr;
  const sizei size = b->dimension();
  const UINT32 limit = rt->GetMaximumBitmapSize();
  // Too large a bitmap is refused, not cropped as in get_d2d_bitmap: with a limit of 16384, a
  // width of 16384 passes and 16385 gives null. A graphics that is returned can still lack a
  // target, which ok() tells.
  if (size.x < 0 || size.y < 0 || UINT32(size.x) > limit || UINT32(size.y) > limit) return nullptr;
  return new bitmap_graphics(parent, b, background);
}

// --- bitmap_bits_graphics --------------------------------------------------------------------
bitmap_bits_graphics::bitmap_bits_graphics(sizei size) : graphics(true) {
  // When picture_bytes gives 0 no DIB is made, has_bits() stays false and draw_on_pixels gives up
  // before creating a target.
  if (picture_bytes(size.x, size.y)) dib.reset(new gool::dib32(size.x, size.y));
}

void bitmap_bits_graphics::before_finalize() {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) {
    html::debug_printf(diagnostics_subsystem, diagnostics_severity, "bitmap_bits_graphics drawing failure(A)\n");
  } else {
    unwind();
    // Direct2D batches drawing, so the DIB is read only after EndDraw has completed it.
    const HRESULT hr = rt->EndDraw(nullptr, nullptr);
    if (!has_bits()) {
      html::debug_printf(diagnostics_subsystem, diagnostics_severity, "bitmap_bits_graphics drawing failure(B)\n");
    } else {
      if (FAILED(hr)) {
        html::debug_printf(diagnostics_subsystem, diagnostics_severity,
                           "bitmap_bits_graphics drawing failure(C): 0x%x\n", unsigned(hr));
        TOOL_REPORT("false");
      }
      drop_target();
      if (bitmap) bitmap->set_pixels(tool::slice<argb>(dib->pixels(), size_t(dib->width()) * size_t(dib->height())));
    }
  }
  bitmap = nullptr;
  graphics::before_finalize();
}

void bitmap_bits_graphics::flush() {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !bitmap || !has_bits()) return;
  if (FAILED(rt->Flush(nullptr, nullptr)))
    html::debug_printf(diagnostics_subsystem, diagnostics_severity, "bitmap_bits_graphics flush failure\n");
  // The slice is counted in pixels, not bytes: a 4 by 3 DIB passes 12 values. Unlike
  // before_finalize, this leaves the target installed, so drawing can go on.
  bitmap->set_pixels(tool::slice<argb>(dib->pixels(), size_t(dib->width()) * size_t(dib->height())));
}

tool::handle<graphics> draw_on_pixels(ID2D1Factory* f, gool::bitmap* img, argb background) {
  if (!f || !img) return nullptr;
  const sizei size = img->dimension();
  tool::handle<bitmap_bits_graphics> g = new bitmap_bits_graphics(size);
  if (!g->has_bits()) return nullptr;
  g->bitmap = img;
  const D2D1_RENDER_TARGET_PROPERTIES props = dc_target_properties(D2D1_ALPHA_MODE_PREMULTIPLIED, 96.0f);
  com::asset<ID2D1DCRenderTarget> t;
  if (FAILED(f->CreateDCRenderTarget(&props, &t))) {
    TOOL_REPORT("SUCCEEDED(hr)");
    return nullptr;
  }
  g->set_render_target(t.get());
  const RECT all{0, 0, size.x, size.y};
  // Gray is compared as a marker, so it cannot serve as a real clear colour on this route.
  if (background == argb::gray()) {
    // The image's picture is the starting one.
    const tool::slice<uint8_t> px = img->get_blob_or_create();
    const size_t n = size_t(size.x) * size_t(size.y) * 4u;
    // A 10 by 5 image needs 200 bytes; a shorter blob is not copied at all, which keeps the read
    // within its bounds.
    if (px.length >= n) std::memcpy(g->dib->pixels(), px.start, n);
    // The target is already installed here, so abandon() drops it along with the bitmap. Otherwise
    // before_finalize would call EndDraw on a drawing that was never begun.
    if (FAILED(t->BindDC(g->dib->dc(), &all))) return g->abandon();
    t->BeginDraw();
  } else {
    if (FAILED(t->BindDC(g->dib->dc(), &all))) return g->abandon();
    t->BeginDraw();
    const D2D1_COLOR_F clear = to_color(background);
    t->Clear(&clear);
  }
  g->set_box(recti(0, 0, size.x, size.y));
  g->reset_state();
  return g.ptr();
}

// --- dc_graphics -----------------------------------------------------------------------------
dc_graphics::dc_graphics(ID2D1Factory* f, HDC hdc, const recti& r, bool transparent) : graphics(transparent) {
  const D2D1_RENDER_TARGET_PROPERTIES props =
      dc_target_properties(transparent ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE, 0.0f);
  com::asset<ID2D1DCRenderTarget> t;
  if (!f || FAILED(f->CreateDCRenderTarget(&props, &t))) {
    TOOL_REPORT("SUCCEEDED(hr)");
  } else {
    set_render_target(t.get());
    const RECT bound{r.p1.x, r.p1.y, r.p2.x, r.p2.y};
    if (FAILED(t->BindDC(hdc, &bound))) TOOL_REPORT("SUCCEEDED(hr)");
  }
  // Binding puts the target's origin at the rectangle's corner, so the box starts at zero: a
  // rectangle from (10, 20) to (110, 70) gives a box of 100 by 50.
  set_box(recti(0, 0, r.width(), r.height()));
}

// --- dx_surface_graphics ---------------------------------------------------------------------
tool::handle<graphics> make_surface_graphics(ID2D1Factory* f, IDXGISurface* surface) {
  if (!f || !surface) return nullptr;
  tool::handle<dx_surface_graphics> g = new dx_surface_graphics(true);
  const D2D1_RENDER_TARGET_PROPERTIES p = surface_target_properties();
  com::asset<ID2D1RenderTarget> t;
  if (FAILED(f->CreateDxgiSurfaceRenderTarget(surface, &p, &t))) return nullptr;
  // Only the target is installed: the box is not set, drawing is not begun, and kind keeps its
  // BACKEND_NONE default.
  g->set_render_target(t.get());
  return g.ptr();
}

}  // namespace d2d

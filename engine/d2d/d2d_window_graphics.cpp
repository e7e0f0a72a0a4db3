/*
 * Makes Direct2D targets for native windows and keeps them matched to the window size. The
 * factories build the graphics object before its target, so when a later step fails the handle
 * drops the half-built object. The layered kind creates its target inside resize(), which also
 * serves later size changes. The composition kind draws into an off-screen bitmap, whose pixels
 * reach the window only when unwind() copies them to the surface and commits.
 */
#include "engine/d2d/d2d_window_graphics.h"

namespace d2d {

namespace {
D2D1_PIXEL_FORMAT bgra(D2D1_ALPHA_MODE alpha) { return D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, alpha}; }

// A client size the target can take: both sides within the picture bound,
// else empty.
sizei bounded(sizei s) { return picture_bytes(s.x, s.y) || s.x == 0 || s.y == 0 ? s : sizei(); }

// The properties come by value, so forcing the type to hardware leaves the caller's copy alone. A
// target made with the default type can be either kind, and this tells which.
bool hardware_supported(ID2D1RenderTarget* rt, D2D1_RENDER_TARGET_PROPERTIES p) {
  p.type = D2D1_RENDER_TARGET_TYPE_HARDWARE;
  return rt->IsSupported(&p) != FALSE;
}
}  // namespace

// --- window_graphics -------------------------------------------------------------------------
tool::handle<window_graphics> window_graphics::create(ID2D1Factory* f, html::iwindow* w, bool transparent, int mode) {
  if (!f || !w) return nullptr;
  tool::handle<window_graphics> g = new window_graphics(transparent);
  D2D1_RENDER_TARGET_PROPERTIES p{};
  p.type = mode == BACKEND_WARP ? D2D1_RENDER_TARGET_TYPE_SOFTWARE : D2D1_RENDER_TARGET_TYPE_DEFAULT;
  p.pixelFormat = bgra(transparent ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE);
  p.dpiX = p.dpiY = 96.0f;
  p.usage = D2D1_RENDER_TARGET_USAGE_NONE;
  p.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
  const sizei client = bounded(w->get_client_size());
  D2D1_HWND_RENDER_TARGET_PROPERTIES hp{};
  hp.hwnd = reinterpret_cast<HWND>(w->get_hwnd());
  hp.pixelSize = D2D1_SIZE_U{UINT32(client.x), UINT32(client.y)};
  hp.presentOptions = D2D1_PRESENT_OPTIONS_NONE;
  com::asset<ID2D1HwndRenderTarget> t;
  if (FAILED(f->CreateHwndRenderTarget(&p, &hp, &t)) || !t) return nullptr;
  g->set_render_target(t.get());
  const sizei outer = w->get_window_size();
  g->set_box(recti(0, 0, outer.x, outer.y));
  // The kind is what the target can be, not what was asked for.
  g->kind = hardware_supported(t.get(), p) ? BACKEND_HARDWARE : BACKEND_WARP;
  return g;
}

// Going from 800x600 to 0x0 leaves the target at 800x600 while the box becomes empty. create()
// does not set target_size, so the first size that is not empty reaches Direct2D even if the
// target already has it.
void window_graphics::resize(sizei size) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return;
  com::asset<ID2D1HwndRenderTarget> h;
  if (SUCCEEDED(rt->QueryInterface(ID2D1HwndRenderTarget::iid, h.out())) && h) {
    const sizei s = bounded(size);
    if (s.x > 0 && s.y > 0 && s != target_size) {
      const D2D1_SIZE_U ps{UINT32(s.x), UINT32(s.y)};
      h->Resize(&ps);
      target_size = s;
    }
  }
  set_box(recti(0, 0, size.x, size.y));
}

// --- layered_window_graphics_hdc -------------------------------------------------------------
layered_window_graphics_hdc::layered_window_graphics_hdc(ID2D1Factory* f, int mode)
    : window_graphics(true),
      target_type(mode == BACKEND_HARDWARE ? D2D1_RENDER_TARGET_TYPE_DEFAULT : D2D1_RENDER_TARGET_TYPE_SOFTWARE) {
  factory_ = f;
}

tool::handle<layered_window_graphics_hdc> layered_window_graphics_hdc::create(ID2D1Factory* f, html::iwindow* w,
                                                                              int mode) {
  tool::handle<layered_window_graphics_hdc> g = new layered_window_graphics_hdc(f, mode);
  if (w) g->resize(w->get_client_size());
  return g;
}

// Also does the first creation. The early return needs a target as well as an equal size, so after
// a failed creation the next call tries again even for the same size.
void layered_window_graphics_hdc::resize(sizei size) {
  const sizei s = bounded(size);
  if (render_target() && dib && dib->dim() == s) return;
  dib.reset(new gool::dib32(s.x, s.y));
  com::asset<ID2D1DCRenderTarget> t;
  if (ID2D1RenderTarget* rt = render_target()) {
    rt->QueryInterface(ID2D1DCRenderTarget::iid, t.out());
  } else {
    D2D1_RENDER_TARGET_PROPERTIES p{};
    p.type = target_type;
    p.pixelFormat = bgra(D2D1_ALPHA_MODE_PREMULTIPLIED);
    p.dpiX = p.dpiY = 0;
    p.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
    p.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
    if (!factory_ || FAILED(factory_->CreateDCRenderTarget(&p, &t)) || !t) {
      TOOL_REPORT("SUCCEEDED(hr)");
      t.reset();
    } else {
      set_render_target(t.get());
      // Replaces the requested type with what the new target supports, because backend_kind()
      // answers from this field.
      target_type =
          hardware_supported(t.get(), p) ? D2D1_RENDER_TARGET_TYPE_HARDWARE : D2D1_RENDER_TARGET_TYPE_SOFTWARE;
    }
  }
  if (t) {
    const RECT r{0, 0, s.x, s.y};
    // The target draws into the DC it was last bound to, and the old DIB is already gone, so a
    // kept target must be bound again after each change of size.
    t->BindDC(dib->dc(), &r);
  }
  set_box(recti(0, 0, s.x, s.y));
}

// --- window_direct_graphics ------------------------------------------------------------------
window_direct_graphics::~window_direct_graphics() {
  // Children are released before the device that made them. Left to the members' own destruction,
  // which runs in reverse order of declaration, the device reference would go first.
  target_bitmap.reset();
  surface.reset();
  dcomp_visual.reset();
  dcomp_target.reset();
  dcomp_device.reset();
}

com::asset<ID2D1Bitmap1> window_direct_graphics::make_target_bitmap(sizei size) {
  com::asset<ID2D1Bitmap1> b;
  ID2D1DeviceContext* c = device_context();
  // An empty size gives a null bitmap, so create() fails for a window that has no client area at
  // that moment.
  if (!c || size.x <= 0 || size.y <= 0) return b;
  D2D1_BITMAP_PROPERTIES1 bp{};
  bp.pixelFormat = bgra(D2D1_ALPHA_MODE_PREMULTIPLIED);
  bp.dpiX = bp.dpiY = 96.0f;
  bp.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  if (FAILED(c->CreateBitmap(D2D1_SIZE_U{UINT32(size.x), UINT32(size.y)}, nullptr, 0, &bp, &b))) b.reset();
  return b;
}

tool::handle<window_direct_graphics> window_direct_graphics::create(ID2D1Device* device,
                                                                    IDCompositionDesktopDevice* composition,
                                                                    int graphics_mode, html::iwindow* w,
                                                                    bool transparent, int, bool) {
  if (!device || !w) return nullptr;
  tool::handle<window_direct_graphics> g = new window_direct_graphics(transparent);
  com::asset<ID2D1DeviceContext> c;
  if (FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &c)) || !c) return nullptr;
  g->set_target(c.get());
  const sizei size = bounded(w->get_client_size());
  g->target_bitmap = g->make_target_bitmap(size);
  if (!g->target_bitmap) return nullptr;
  c->SetTarget(g->target_bitmap.get());
  g->target_size = size;
  if (!composition) return nullptr;
  g->dcomp_device = composition;
  if (FAILED(composition->CreateTargetForHwnd(reinterpret_cast<HWND>(w->get_hwnd()), TRUE, &g->dcomp_target)) ||
      FAILED(composition->CreateVisual(&g->dcomp_visual)))
    return nullptr;
  // The window target holds the root visual, and the visual holds the surface as its content. None
  // of it shows until a Commit, which create() does not make.
  g->dcomp_target->SetRoot(g->dcomp_visual.get());
  if (FAILED(composition->CreateVirtualSurface(UINT(size.x), UINT(size.y), DXGI_FORMAT_B8G8R8A8_UNORM,
                                               DXGI_ALPHA_MODE_PREMULTIPLIED, &g->surface)))
    return nullptr;
  g->dcomp_visual->SetContent(g->surface.get());
  g->kind = graphics_mode;
  return g;
}

void window_direct_graphics::commit() {
  if (dcomp_device) dcomp_device->Commit();
}

void window_direct_graphics::unwind() {
  graphics::unwind();
  commit();
  if (!surface || !target_bitmap) return;
  com::asset<ID2D1DeviceContext> c;
  POINT at{0, 0};
  // A surface that refuses drawing skips this frame's copy.
  if (FAILED(surface->BeginDraw(nullptr, ID2D1DeviceContext::iid, c.out(), &at)) || !c) return;
  // BeginDraw may hand out an area inside a larger shared texture and reports its corner in `at`.
  // With at = (16, 32) the frame has to start at (16, 32), or it would miss that area.
  const D2D1_MATRIX_3X2_F shift{1, 0, 0, 1, float(at.x), float(at.y)};
  c->SetTransform(&shift);
  const D2D1_COLOR_F clear{0, 0, 0, 0};
  // DrawBitmap blends over what is there, so without this clear the last frame could show through
  // transparent pixels.
  c->Clear(&clear);
  const D2D1_SIZE_U s = target_bitmap->GetPixelSize();
  const D2D1_RECT_F all{0, 0, float(s.width), float(s.height)};
  c->DrawBitmap(target_bitmap.get(), &all, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
  surface->EndDraw();
  commit();
}

void window_direct_graphics::resize(sizei size) {
  if (!dcomp_device) return;
  const sizei s = bounded(size);
  // An 800x600 target stays as it is for 700x500, but 900x500 re-creates it at 900x500. A size
  // that bounded() turned empty does not count as growth.
  if (s.x > target_size.x || s.y > target_size.y) {
    target_size = s;
    if (surface) surface->Resize(UINT(s.x), UINT(s.y));
    com::asset<ID2D1Bitmap1> b = make_target_bitmap(s);
    if (!b) {
      set_box(recti(0, 0, target_size.x, target_size.y));
      return;
    }
    target_bitmap = b;
    // The new bitmap does not carry over the old pixels, so the content has to be drawn again
    // before the next unwind() copies it.
    if (ID2D1DeviceContext* c = device_context()) c->SetTarget(b.get());
  }
  set_box(recti(0, 0, target_size.x, target_size.y));
}

// --- dx_window_graphics ----------------------------------------------------------------------
tool::handle<dx_window_graphics> dx_window_graphics::create(ID2D1Factory* f, html::iwindow*, IDXGISwapChain* chain) {
  if (!f || !chain) return nullptr;
  tool::handle<dx_window_graphics> g = new dx_window_graphics();
  com::asset<IDXGISurface> s;
  // The render target keeps a reference to this buffer, and DXGI refuses ResizeBuffers while such
  // references live, so the host must let go of this graphics before resizing its chain.
  if (FAILED(chain->GetBuffer(0, IDXGISurface::iid, s.out())) || !s) return nullptr;
  const D2D1_RENDER_TARGET_PROPERTIES p = surface_target_properties();
  com::asset<ID2D1RenderTarget> t;
  if (FAILED(f->CreateDxgiSurfaceRenderTarget(s.get(), &p, &t)) || !t) return nullptr;
  g->set_render_target(t.get());
  return g;
}

}  // namespace d2d

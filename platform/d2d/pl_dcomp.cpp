// DirectComposition over the Direct2D layer: targets, visuals and virtual
// surfaces (target bitmaps drawn through a device context), shown on their
// windows at Commit.
#include "platform/d2d/pl_dcomp.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/d2d/pl_d2d_context.h"

namespace platform::d2d {

namespace {

// Edits are stored at once in the surfaces, visuals and targets, and a window changes only when
// Commit walks the device's targets. Each target then paints its tree into a fresh cairo image,
// parents before children, and hands the finished picture to its window. A surface is filled
// between BeginDraw and EndDraw, and visuals hold the surface rather than its bitmap, so a resized
// surface shows its new bitmap at the next Commit. The list of composed windows is shared by all
// devices of the process and guarded by a mutex.
class dcomp_device;

class virtual_surface final : public counted, public IDCompositionVirtualSurface {
 public:
  // Takes over the caller's reference to the bitmap (the false adds none), while the device gets a
  // reference of its own.
  virtual_surface(ID2D1Device* device, bitmap_impl* bitmap) : _device(device), _bitmap(bitmap, false) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == IDCompositionSurface::iid || riid == IDCompositionVirtualSurface::iid)
      return static_cast<IDCompositionVirtualSurface*>(this);
    return nullptr;
  }
  bitmap_impl* bitmap() const { return _bitmap.get(); }

  HRESULT BeginDraw(const RECT* update, REFIID riid, void** object, POINT* offset) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // One draw at a time: a second BeginDraw is refused until EndDraw has cleared the flag.
    if (_drawing) return D2DERR_WRONG_STATE;
    const int w = _bitmap->width(), h = _bitmap->height();
    RECT r = update ? *update : RECT{0, 0, w, h};
    // The rectangle must lie inside the bitmap and not be empty. On a 200 by 100 surface {10, 20,
    // 60, 50} passes and gives the offset (10, 20); {10, 20, 10, 50} has no width and {150, 0,
    // 201, 50} passes the right edge, so both are refused.
    if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.right <= r.left || r.bottom <= r.top)
      return E_INVALIDARG;
    ref<ID2D1DeviceContext> dc;
    if (HRESULT hr = _device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, dc.out()); FAILED(hr)) return hr;
    // Asked before any state changes, so an interface the context lacks leaves the surface ready
    // for another BeginDraw.
    HRESULT hr = dc->QueryInterface(riid, object);
    if (FAILED(hr)) return hr;
    dc->SetTarget(_bitmap.get());
    dc->BeginDraw();
    // The update rectangle starts at the offset of the context's target;
    // drawing outside it stays out.
    const D2D1_RECT_F clip{FLOAT(r.left), FLOAT(r.top), FLOAT(r.right), FLOAT(r.bottom)};
    dc->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
    if (offset) *offset = {r.left, r.top};
    // The surface keeps its own reference beside the caller's, because EndDraw has to finish this
    // same context.
    _context = dc;
    _drawing = true;
    return S_OK;
  }
  HRESULT EndDraw() override {
    if (!_drawing) return D2DERR_WRONG_STATE;
    // Cleared before the context is finished, so a draw that ends in an error still allows the
    // next BeginDraw.
    _drawing = false;
    _context->SetTransform(identity_matrix());
    // Balances the clip pushed in BeginDraw; it must come off before the context's EndDraw.
    _context->PopAxisAlignedClip();
    const HRESULT hr = _context->EndDraw();
    _context.reset();
    return hr;
  }
  HRESULT SuspendDraw() override { return _drawing ? S_OK : D2DERR_WRONG_STATE; }
  HRESULT ResumeDraw() override { return _drawing ? S_OK : D2DERR_WRONG_STATE; }
  HRESULT Resize(UINT width, UINT height) override {
    // An open draw has the present bitmap as its target, so it cannot be swapped now.
    if (_drawing) return D2DERR_WRONG_STATE;
    bitmap_impl* b = nullptr;
    const D2D1_PIXEL_FORMAT format = _bitmap->GetPixelFormat();
    if (HRESULT hr = bitmap_impl::make(_bitmap->owner(), {width, height}, nullptr, 0, format, 96, 96,
                                       D2D1_BITMAP_OPTIONS_TARGET, &b);
        FAILED(hr))
      return hr;
    // What both sizes hold stays.
    const D2D1_RECT_U keep{0, 0, std::min(width, UINT32(_bitmap->width())),
                           std::min(height, UINT32(_bitmap->height()))};
    b->CopyFromBitmap(nullptr, _bitmap.get(), &keep);
    // Swapped only once the new bitmap exists; when make fails, the old one stays in use.
    _bitmap = ref<bitmap_impl>(b, false);
    return S_OK;
  }
  HRESULT Trim(const RECT*, UINT) override { return S_OK; }

 private:
  ref<ID2D1Device> _device;
  ref<bitmap_impl> _bitmap;
  ref<ID2D1DeviceContext> _context;
  bool _drawing = false;
};

class visual final : public counted, public IDCompositionVisual2 {
 public:
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == IDCompositionVisual::iid || riid == IDCompositionVisual2::iid)
      return static_cast<IDCompositionVisual2*>(this);
    return nullptr;
  }
  HRESULT SetOffsetX(FLOAT x) override {
    _x = x;
    return S_OK;
  }
  HRESULT SetOffsetY(FLOAT y) override {
    _y = y;
    return S_OK;
  }
  HRESULT SetContent(IUnknown* content) override {
    // Only this layer's own surfaces are accepted, since paint reads their bitmap directly. Null
    // passes and clears the content.
    if (content && !dynamic_cast<virtual_surface*>(content)) return E_INVALIDARG;
    _content = ref<virtual_surface>(dynamic_cast<virtual_surface*>(content));
    return S_OK;
  }
  HRESULT AddVisual(IDCompositionVisual* v, BOOL insert_above, IDCompositionVisual* reference) override {
    auto* child = dynamic_cast<visual*>(v);
    if (!child || child == this) return E_INVALIDARG;
    // The vector runs from bottom to top, the order in which paint draws. With children A, B,
    // inserting C above A gives A, C, B; below A it gives C, A, B.
    auto at =
        std::find_if(_children.begin(), _children.end(), [&](const ref<visual>& c) { return c.get() == reference; });
    if (reference && at == _children.end()) return E_INVALIDARG;
    // Above the reference, or on top of everything without one; below it,
    // or under everything.
    if (!reference)
      at = insert_above ? _children.end() : _children.begin();
    else if (insert_above)
      ++at;
    _children.insert(at, ref<visual>(child));
    return S_OK;
  }
  HRESULT RemoveVisual(IDCompositionVisual* v) override {
    auto at = std::find_if(_children.begin(), _children.end(), [&](const ref<visual>& c) { return c.get() == v; });
    if (at == _children.end()) return E_INVALIDARG;
    _children.erase(at);
    return S_OK;
  }
  // Paints the visual's content and its children's at their offsets.
  void paint(cairo_t* cr, double x, double y) const {
    // Offsets add up down the tree: a root at (10, 5) with a child at (3, 4) paints the child at
    // (13, 9).
    x += _x;
    y += _y;
    if (_content) {
      cairo_surface_t* s = _content->bitmap()->surface();
      // Finishes any drawing cairo still holds back for the surface before it is read as a source.
      cairo_surface_flush(s);
      cairo_set_source_surface(cr, s, x, y);
      cairo_paint(cr);
    }
    // Children come after the parent's content and so cover it, later ones over earlier ones.
    for (const auto& c : _children) c->paint(cr, x, y);
  }

 private:
  FLOAT _x = 0, _y = 0;
  ref<virtual_surface> _content;
  std::vector<ref<visual>> _children;
};

class target final : public counted, public IDCompositionTarget {
 public:
  explicit target(HWND window) : _window(window) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == IDCompositionTarget::iid) return static_cast<IDCompositionTarget*>(this);
    return nullptr;
  }
  HRESULT SetRoot(IDCompositionVisual* v) override {
    if (v && !dynamic_cast<visual*>(v)) return E_INVALIDARG;
    _root = ref<visual>(dynamic_cast<visual*>(v));
    return S_OK;
  }
  HWND window() const { return _window; }
  // The committed tree becomes the window's whole picture.
  void show() const {
    RECT r{};
    GetClientRect(_window, &r);
    // A client area of zero size still gets a picture of 1 by 1, and the upper bound keeps each
    // side within the bitmap limit.
    const int w = std::clamp(int(r.right - r.left), 1, int(max_bitmap_side));
    const int h = std::clamp(int(r.bottom - r.top), 1, int(max_bitmap_side));
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(picture);
    // The new image starts fully transparent, so without a root the window is given an empty
    // picture.
    if (_root) _root->paint(cr, 0, 0);
    cairo_destroy(cr);
    show_on_window(_window, picture);
    cairo_surface_destroy(picture);
  }

 private:
  HWND _window;
  ref<visual> _root;
};

// One composition target per window across the process.
std::mutex composed_lock;
// CreateTargetForHwnd adds a window and the device's destructor takes it out; both hold
// composed_lock.
std::vector<HWND> composed;

class dcomp_device final : public counted, public IDCompositionDesktopDevice {
 public:
  explicit dcomp_device(ID2D1Device* device) : _device(device) {}
  ~dcomp_device() override {
    // A window becomes free for another target only here. Entries are matched by handle value, so
    // windows destroyed earlier are removed too.
    std::lock_guard<std::mutex> g(composed_lock);
    for (const auto& t : _targets)
      composed.erase(std::remove(composed.begin(), composed.end(), t->window()), composed.end());
  }
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == IDCompositionDevice2::iid || riid == IDCompositionDesktopDevice::iid)
      return static_cast<IDCompositionDesktopDevice*>(this);
    return nullptr;
  }
  HRESULT Commit() override {
    // Targets whose window is gone are skipped but stay in the list.
    for (const auto& t : _targets)
      if (IsWindow(t->window())) t->show();
    return S_OK;
  }
  // Commit shows the targets itself before it returns, so nothing is left to wait for.
  HRESULT WaitForCommitCompletion() override { return S_OK; }
  HRESULT CreateVisual(IDCompositionVisual2** out) override {
    if (!out) return E_POINTER;
    *out = new visual();
    return S_OK;
  }
  HRESULT CreateVirtualSurface(UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alpha,
                               IDCompositionVirtualSurface** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
    if (alpha != DXGI_ALPHA_MODE_PREMULTIPLIED && alpha != DXGI_ALPHA_MODE_IGNORE) return E_INVALIDARG;
    // The bitmap's maker needs the owner, which only the layer's own device type provides.
    auto* dev = dynamic_cast<device_impl*>(_device.get());
    if (!dev) return E_INVALIDARG;
    bitmap_impl* b = nullptr;
    const D2D1_PIXEL_FORMAT pf{DXGI_FORMAT_B8G8R8A8_UNORM, alpha == DXGI_ALPHA_MODE_IGNORE
                                                               ? D2D1_ALPHA_MODE_IGNORE
                                                               : D2D1_ALPHA_MODE_PREMULTIPLIED};
    if (HRESULT hr =
            bitmap_impl::make(dev->owner(), {width, height}, nullptr, 0, pf, 96, 96, D2D1_BITMAP_OPTIONS_TARGET, &b);
        FAILED(hr))
      return hr;
    *out = new virtual_surface(_device.get(), b);
    return S_OK;
  }
  HRESULT CreateTargetForHwnd(HWND window, BOOL, IDCompositionTarget** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsWindow(window)) return E_INVALIDARG;
    {
      // Search and insertion share one lock, so two threads cannot both claim the same window.
      std::lock_guard<std::mutex> g(composed_lock);
      if (std::find(composed.begin(), composed.end(), window) != composed.end())
        return DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED;
      composed.push_back(window);
    }
    auto* t = new target(window);
    // The device adds its own reference and the caller receives the one from creation. The target
    // therefore keeps being shown after the caller releases it, for as long as the device lives.
    _targets.push_back(ref<target>(t));
    *out = t;
    return S_OK;
  }

 private:
  ref<ID2D1Device> _device;
  std::vector<ref<target>> _targets;
};

}  // namespace

}  // namespace platform::d2d

HRESULT DCompositionCreateDevice2(IUnknown* rendering_device, REFIID riid, void** out) {
  using namespace platform::d2d;
  if (!out) return E_POINTER;
  *out = nullptr;
  ref<ID2D1Device> device;
  if (rendering_device) {
    // A device of another implementation is refused here, as CreateVirtualSurface relies on
    // device_impl.
    if (FAILED(rendering_device->QueryInterface(ID2D1Device::iid, reinterpret_cast<void**>(device.out()))) ||
        !dynamic_cast<device_impl*>(device.get()))
      return E_INVALIDARG;
  } else {
    ref<ID2D1Factory> f;
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory::iid, nullptr,
                                 reinterpret_cast<void**>(f.out()))))
      return E_FAIL;
    device = ref<ID2D1Device>(new device_impl(static_cast<factory_impl*>(f.get())), false);
  }
  auto* d = new dcomp_device(device.get());
  const HRESULT hr = d->QueryInterface(riid, out);
  // Drops the creation reference, leaving the caller with the one from QueryInterface. If that
  // call failed, this destroys the device.
  d->Release();
  return hr;
}

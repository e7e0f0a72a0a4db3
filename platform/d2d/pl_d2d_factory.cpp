// The factory of the Direct2D layer, its render targets (window, DC,
// DXGI surface, compatible bitmap), stroke styles and state blocks, and the
// test entries.
#include <X11/Xlib.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d2d/pl_d2d_context.h"
#include "platform/d2d/pl_d2d_test.h"

namespace platform::d2d {

// Checks a caller's creation arguments, fills in defaults and hands back objects with one
// reference for the caller. Each render target is a context drawing on a cairo-backed bitmap:
// window and compatible targets allocate it, a surface target wraps the pixels it is given, and a
// DC target gets one when BindDC is called. The drawing reaches its destination at the end of a
// frame, through present() for a window and by copying rows back for a bottom-up DC bitmap. The
// test entries set process-wide switches that the interface lookup and the property checks read.
bool show_on_window(HWND window, cairo_surface_t* pixels) {
  cairo_surface_t* to = platform::window_surface(window);
  if (!to) return false;
  cairo_t* cr = cairo_create(to);
  if (pixels) {
    // Only the pixels' own area changes: a target smaller than the window
    // leaves the rest as it was.
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(pixels), cairo_image_surface_get_height(pixels));
    // The source is transparent outside its extents, and the SOURCE operator would write that
    // transparency over the rest of the window without this clip.
    cairo_clip(cr);
    cairo_set_source_surface(cr, pixels, 0, 0);
    // SOURCE replaces the window's pixels, alpha included, so translucent pixels do not mix with
    // the previous frame.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  // cairo may still hold drawing back; it has to be handed to X before XFlush can send it.
  cairo_surface_flush(to);
  // The picture must reach the server now, not with the next request.
  if (cairo_surface_get_type(to) == CAIRO_SURFACE_TYPE_XLIB) XFlush(cairo_xlib_surface_get_display(to));
  return true;
}

// --- test entries --------------------------------------------------------------------------------------------

namespace {
// Being atomic, these can be flipped by a test while other threads create factories or targets.
// Each is read on its own, so a reader may see one change before another.
std::atomic<bool> hardware{false}, no_factory1{false}, no_factory2{false};
std::atomic<HRESULT> end_draw_failure{S_OK};
}  // namespace

namespace test_state {
bool hardware_offered() { return hardware; }
bool factory1_hidden() { return no_factory1; }
// ID2D1Factory2 derives from ID2D1Factory1, so hiding the first has to hide the second as well.
bool factory2_hidden() { return no_factory2 || no_factory1; }
// The exchange reads the code and puts S_OK back in one step, so a planted failure reaches one
// caller only, even when several threads end frames.
HRESULT take_end_draw_failure() { return end_draw_failure.exchange(S_OK); }
}  // namespace test_state

// --- targets -------------------------------------------------------------------------------------------------

namespace {

// A DPI of 0 means the default only when both are 0: with 0 and 120 the pair stays as given and
// check_properties refuses it.
D2D1_RENDER_TARGET_PROPERTIES with_defaults(D2D1_RENDER_TARGET_PROPERTIES p) {
  if (p.pixelFormat.format == DXGI_FORMAT_UNKNOWN) p.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  if (p.pixelFormat.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) p.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (p.dpiX == 0 && p.dpiY == 0) p.dpiX = p.dpiY = 96.0f;
  return p;
}

// What every target's properties must be: B8G8R8A8 (premultiplied or alpha
// ignored), a positive DPI, a type the machine has.
HRESULT check_properties(const D2D1_RENDER_TARGET_PROPERTIES& p) {
  // Only this one format passes, so UNKNOWN must have been replaced by with_defaults before.
  if (p.pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  if (p.pixelFormat.alphaMode == D2D1_ALPHA_MODE_STRAIGHT) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  // Written as a negated comparison so that NaN is refused along with zero and negative values;
  // isfinite then catches infinity.
  if (!(p.dpiX > 0) || !(p.dpiY > 0) || !std::isfinite(p.dpiX) || !std::isfinite(p.dpiY)) return E_INVALIDARG;
  // Asking for hardware, by type or by a minimum feature level, fails unless a test has offered a
  // device. The default type and level pass.
  if (p.type == D2D1_RENDER_TARGET_TYPE_HARDWARE && !test_state::hardware_offered()) return D2DERR_NO_HARDWARE_DEVICE;
  if (p.minLevel != D2D1_FEATURE_LEVEL_DEFAULT && !test_state::hardware_offered()) return D2DERR_NO_HARDWARE_DEVICE;
  return S_OK;
}

// A target of its own bitmap: a window's (presented at the end of the
// frame) or a compatible one.
template <class Face> class own_bitmap_target : public context_with<Face> {
 public:
  using context_with<Face>::context_with;
  // Makes a new bitmap in the target's format and DPI and installs it as the drawing target. If
  // that fails the earlier target stays in place; if it succeeds nothing is carried over from the
  // earlier bitmap.
  HRESULT make_bitmap(D2D1_SIZE_U size) {
    D2D1_PIXEL_FORMAT format = this->properties().pixelFormat;
    bitmap_impl* b = nullptr;
    const HRESULT hr = bitmap_impl::make(this->factory(), size, nullptr, 0, format, this->properties().dpiX,
                                         this->properties().dpiY, D2D1_BITMAP_OPTIONS_TARGET, &b);
    if (FAILED(hr)) return hr;
    this->set_target_image(b);
    // The context holds its own reference from set_target_image. This drops the one from creation,
    // so the bitmap goes when it is replaced or the context ends.
    b->Release();
    return S_OK;
  }
  // Null when no target is set or when the target image is not a bitmap_impl, so callers have to
  // check.
  bitmap_impl* bitmap() const { return dynamic_cast<bitmap_impl*>(this->target_image()); }
};

// Draws off screen and copies the finished bitmap to the window in present(), so the steps of a
// frame do not show one by one. The window handle is remembered, not owned.
class hwnd_target final : public own_bitmap_target<ID2D1HwndRenderTarget> {
 public:
  hwnd_target(factory_impl* f, const D2D1_RENDER_TARGET_PROPERTIES& p, HWND window)
      : own_bitmap_target(f, new device_impl(f), p), _window(window) {
    // The new device came with one reference and the context took its own; dropping the first
    // leaves the context as its owner. The DC and surface targets do the same.
    device()->Release();
  }
  D2D1_WINDOW_STATE CheckWindowState() override {
    return IsWindowVisible(_window) ? D2D1_WINDOW_STATE_NONE : D2D1_WINDOW_STATE_OCCLUDED;
  }
  HRESULT Resize(const D2D1_SIZE_U* size) override {
    if (!size) return E_INVALIDARG;
    // A new bitmap in mid-frame would pull the old one from under the drawing in progress, so the
    // size changes only between frames.
    if (in_frame()) return D2DERR_WRONG_STATE;
    return make_bitmap(*size);
  }
  HWND GetHwnd() override { return _window; }

 protected:
  void present() override {
    if (bitmap_impl* b = bitmap()) show_on_window(_window, b->surface());
  }

 private:
  HWND _window;
};

// An off-screen target whose picture is fetched with GetBitmap. It uses its parent's device
// instead of making one, so there is no creation reference to drop here.
class bitmap_target final : public own_bitmap_target<ID2D1BitmapRenderTarget> {
 public:
  using own_bitmap_target::own_bitmap_target;
  HRESULT GetBitmap(ID2D1Bitmap** out) override {
    if (!out) return E_POINTER;
    hand_out(static_cast<ID2D1Bitmap*>(bitmap()), out);
    return *out ? S_OK : D2DERR_INVALID_CALL;
  }
};

// Has nothing to draw on until BindDC succeeds, and can be bound again between frames. With
// top-down rows the drawing lands directly in the DC's bitmap. With bottom-up rows it goes to a
// copy, filled when a frame starts and written back when it ends, so pixels the frame leaves alone
// keep their content.
class dc_target final : public context_with<ID2D1DCRenderTarget> {
 public:
  dc_target(factory_impl* f, const D2D1_RENDER_TARGET_PROPERTIES& p) : context_with(f, new device_impl(f), p) {
    device()->Release();
  }
  ~dc_target() override { drop_copy(); }
  HRESULT BindDC(HDC dc, const RECT* rect) override {
    // Inside a frame the answer is D2DERR_WRONG_STATE even if the arguments are bad too.
    if (!dc || !rect || in_frame()) return in_frame() ? D2DERR_WRONG_STATE : E_INVALIDARG;
    platform::dc_pixels px;
    if (!platform::selected_pixels(dc, px)) return E_INVALIDARG;
    // The rectangle must lie wholly within the bitmap, since at() below yields raw memory
    // addresses. An empty rectangle passes. The refusals all come before drop_copy, so a failed
    // call keeps the earlier binding.
    if (rect->left < 0 || rect->top < 0 || rect->right > px.width || rect->bottom > px.height ||
        rect->right < rect->left || rect->bottom < rect->top)
      return E_INVALIDARG;
    drop_copy();
    _dc = dc;
    _rect = *rect;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // Both formats take 4 bytes a pixel, which the stride below and the memcpy sizes in copy_rows
    // count on. With RGB24 cairo ignores the top byte.
    const cairo_format_t format =
        properties().pixelFormat.alphaMode == D2D1_ALPHA_MODE_IGNORE ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* s = nullptr;
    // row_step counts 32-bit words between rows, so 640 gives a stride of 2560 bytes. The surface
    // starts at the rectangle's corner but keeps the whole bitmap's stride, or its rows would not
    // line up. cairo does not own these bytes, so the DC's bitmap has to outlive the drawing.
    if (px.row_step > 0) {
      // Top-down rows: the target draws on the bitmap's own bytes.
      s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.at(rect->left, rect->top)), format, w,
                                              h, int(px.row_step * 4));
    } else {
      // Bottom-up rows run backwards; the frame draws on a copy.
      s = cairo_image_surface_create(format, w, h);
      _copy = true;
    }
    auto* b = new bitmap_impl(factory(), s, properties().pixelFormat.alphaMode, properties().dpiX, properties().dpiY,
                              D2D1_BITMAP_OPTIONS_TARGET);
    // The bitmap keeps its own reference to the surface, so the local one can go.
    cairo_surface_destroy(s);
    set_target_image(b);
    b->Release();
    return S_OK;
  }

 protected:
  // While a frame draws on the copy, the DC's own bitmap is out of date, so the DC is not offered
  // as another way to the same pixels.
  HDC own_dc() override { return _copy ? nullptr : _dc; }
  void frame_starts() override { copy_rows(true); }
  void frame_ends() override { copy_rows(false); }

 private:
  // Copies the bound rectangle between the DC's bitmap and the copy, into the copy when `in` is
  // set and back otherwise. Does nothing when the frame draws on the DC's own bytes. Each row is
  // addressed separately through at(), which is how bottom-up rows become top-down ones.
  void copy_rows(bool in) {
    cairo_surface_t* s = target_pixels();
    platform::dc_pixels px;
    if (!_copy || !s || !platform::selected_pixels(_dc, px)) return;
    // cairo has to finish pending drawing before the bytes are touched directly, or the write-back
    // would miss it. After bytes were written, mark_dirty below makes cairo drop anything it had
    // cached of them.
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int w = _rect.right - _rect.left, h = _rect.bottom - _rect.top;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = px.at(_rect.left, _rect.top + y);
      if (in)
        std::memcpy(data + size_t(y) * stride, row, size_t(w) * 4);
      else
        std::memcpy(row, data + size_t(y) * stride, size_t(w) * 4);
    }
    if (in) cairo_surface_mark_dirty(s);
  }
  void drop_copy() { _copy = false; }
  HDC _dc = nullptr;
  RECT _rect{};
  bool _copy = false;
};

// Draws on the pixels of the DXGI surface itself, so there is nothing to present or copy back. The
// target is set in the constructor, so no binding step is needed.
class surface_target final : public context {
 public:
  surface_target(factory_impl* f, const D2D1_RENDER_TARGET_PROPERTIES& p, cairo_surface_t* pixels)
      : context(f, new device_impl(f), p) {
    device()->Release();
    auto* b = new bitmap_impl(f, pixels, p.pixelFormat.alphaMode, p.dpiX, p.dpiY, D2D1_BITMAP_OPTIONS_TARGET);
    set_target_image(b);
    b->Release();
  }
};

}  // namespace

// Starts from the parent's properties and pixel size and lets the arguments override them. A size
// in DIPs alone becomes pixels at the parent's DPI, a pixel size alone keeps that DPI, and both
// together decide a new one.
HRESULT make_compatible_target(context* parent, const D2D1_SIZE_F* desired_size, const D2D1_SIZE_U* desired_pixel_size,
                               const D2D1_PIXEL_FORMAT* desired_format, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                               ID2D1BitmapRenderTarget** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  D2D1_RENDER_TARGET_PROPERTIES p = parent->properties();
  if (desired_format) {
    // UNKNOWN in either field keeps the parent's value, so one can be changed without the other.
    if (desired_format->format != DXGI_FORMAT_UNKNOWN) p.pixelFormat.format = desired_format->format;
    if (desired_format->alphaMode != D2D1_ALPHA_MODE_UNKNOWN) p.pixelFormat.alphaMode = desired_format->alphaMode;
  }
  p.usage = (options & D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_GDI_COMPATIBLE) ? D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE
                                                                             : D2D1_RENDER_TARGET_USAGE_NONE;
  if (const HRESULT hr = check_properties(p); FAILED(hr)) return hr;
  D2D1_SIZE_U px = parent->GetPixelSize();
  if (desired_size && !desired_pixel_size) {
    // The negated comparisons refuse NaN too, which must not reach the conversion to UINT32.
    if (!(desired_size->width >= 0) || !(desired_size->height >= 0)) return E_INVALIDARG;
    // Rounds up so that a part of a pixel is still covered: 100.5 DIPs at 144 DPI are 150.75
    // pixels, hence 151. The limit is checked on the doubles, since converting a value too large
    // for UINT32 is undefined.
    const double w = std::ceil(desired_size->width * p.dpiX / 96.0),
                 h = std::ceil(desired_size->height * p.dpiY / 96.0);
    if (w > max_bitmap_side || h > max_bitmap_side) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    px = {UINT32(w), UINT32(h)};
  } else if (desired_pixel_size) {
    px = *desired_pixel_size;
    // Both sizes given: the DPI that makes them agree.
    if (desired_size && desired_size->width > 0 && desired_size->height > 0) {
      // 200 pixels for 100 DIPs give 200 * 96 / 100 = 192 DPI.
      p.dpiX = FLOAT(px.width * 96.0 / desired_size->width);
      p.dpiY = FLOAT(px.height * 96.0 / desired_size->height);
    }
  }
  auto* t = new bitmap_target(parent->factory(), parent->device(), p);
  const HRESULT hr = t->make_bitmap(px);
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *target = t;
  return S_OK;
}

// --- the factory ---------------------------------------------------------------------------------------------

void* factory_impl::find(REFIID riid) {
  // The result leaves as void*, so each cast has to produce the exact address of the interface
  // asked for. IUnknown gets the same pointer each time, as COM compares object identity by it. A
  // hidden interface falls through to null.
  if (riid == IUnknown::iid || riid == ID2D1Factory::iid) return static_cast<ID2D1Factory*>(this);
  if (riid == ID2D1Factory1::iid && !test_state::factory1_hidden()) return static_cast<ID2D1Factory1*>(this);
  if (riid == ID2D1Factory2::iid && !test_state::factory2_hidden()) return static_cast<ID2D1Factory2*>(this);
  return nullptr;
}

// A fixed 96, the same default as in with_defaults, which makes one DIP one pixel. Either pointer
// may be null.
void factory_impl::GetDesktopDpi(FLOAT* dpi_x, FLOAT* dpi_y) {
  if (dpi_x) *dpi_x = 96.0f;
  if (dpi_y) *dpi_y = 96.0f;
}

// The description is checked here because it is dereferenced here. A null output pointer is caught
// by the create function, which answers E_INVALIDARG, not E_POINTER.
HRESULT factory_impl::CreateRectangleGeometry(const D2D1_RECT_F* rect, ID2D1RectangleGeometry** geometry) {
  if (!rect) return E_INVALIDARG;
  return create_rectangle_geometry(this, *rect, geometry);
}
HRESULT factory_impl::CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* rect,
                                                     ID2D1RoundedRectangleGeometry** geometry) {
  if (!rect) return E_INVALIDARG;
  return create_rounded_rectangle_geometry(this, *rect, geometry);
}
HRESULT factory_impl::CreateEllipseGeometry(const D2D1_ELLIPSE* ellipse, ID2D1EllipseGeometry** geometry) {
  if (!ellipse) return E_INVALIDARG;
  return create_ellipse_geometry(this, *ellipse, geometry);
}
HRESULT factory_impl::CreateGeometryGroup(D2D1_FILL_MODE fill_mode, ID2D1Geometry** geometries, UINT32 count,
                                          ID2D1GeometryGroup** group) {
  return create_geometry_group(this, fill_mode, geometries, count, group);
}
HRESULT factory_impl::CreateTransformedGeometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* transform,
                                                ID2D1TransformedGeometry** geometry) {
  if (!transform) return E_INVALIDARG;
  return create_transformed_geometry(this, source, *transform, geometry);
}
// The address of an ID2D1PathGeometry pointer cannot stand in for that of an ID2D1PathGeometry1
// pointer, so the object is received in a local and converted on assignment.
HRESULT factory_impl::CreatePathGeometry(ID2D1PathGeometry** geometry) {
  if (!geometry) return E_POINTER;
  ID2D1PathGeometry1* g = nullptr;
  const HRESULT hr = create_path_geometry(this, &g);
  *geometry = g;
  return hr;
}
HRESULT factory_impl::CreatePathGeometry(ID2D1PathGeometry1** geometry) { return create_path_geometry(this, geometry); }

HRESULT factory_impl::CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* p, const FLOAT* dashes, UINT32 count,
                                        ID2D1StrokeStyle** style) {
  if (!style) return E_POINTER;
  *style = nullptr;
  if (!p) return E_INVALIDARG;
  // The older properties lack only the transform type, and NORMAL fills it. The other overload
  // does the value checks, so both accept the same strokes.
  const D2D1_STROKE_STYLE_PROPERTIES1 p1{p->startCap,   p->endCap,    p->dashCap,    p->lineJoin,
                                         p->miterLimit, p->dashStyle, p->dashOffset, D2D1_STROKE_TRANSFORM_TYPE_NORMAL};
  ID2D1StrokeStyle1* s = nullptr;
  const HRESULT hr = CreateStrokeStyle(&p1, dashes, count, &s);
  *style = s;
  return hr;
}

HRESULT factory_impl::CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1* p, const FLOAT* dashes, UINT32 count,
                                        ID2D1StrokeStyle1** style) {
  if (!style) return E_POINTER;
  *style = nullptr;
  if (!p) return E_INVALIDARG;
  // The enums can arrive holding any integer, so values outside the named ones are refused by
  // range.
  for (D2D1_CAP_STYLE c : {p->startCap, p->endCap, p->dashCap})
    if (c < D2D1_CAP_STYLE_FLAT || c > D2D1_CAP_STYLE_ROUND) return E_INVALIDARG;
  if (p->lineJoin < D2D1_LINE_JOIN_MITER || p->lineJoin > D2D1_LINE_JOIN_MITER_OR_BEVEL) return E_INVALIDARG;
  if (p->dashStyle < D2D1_DASH_STYLE_SOLID || p->dashStyle > D2D1_DASH_STYLE_CUSTOM) return E_INVALIDARG;
  if (p->transformType < D2D1_STROKE_TRANSFORM_TYPE_NORMAL || p->transformType > D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE)
    return E_INVALIDARG;
  if (!std::isfinite(p->miterLimit) || !std::isfinite(p->dashOffset)) return E_INVALIDARG;
  const bool custom = p->dashStyle == D2D1_DASH_STYLE_CUSTOM;
  // The CUSTOM style and a dash array must come together: CUSTOM without dashes fails, and so do
  // three dashes given with SOLID. A null array or a count of 0 means no dashes.
  if (custom != (dashes && count > 0)) return E_INVALIDARG;
  // Zero lengths are accepted; negative, NaN and infinite ones are not.
  for (UINT32 i = 0; custom && i < count; ++i)
    if (!(dashes[i] >= 0) || !std::isfinite(dashes[i])) return E_INVALIDARG;
  *style = new stroke_impl(this, *p, custom ? dashes : nullptr, custom ? count : 0);
  return S_OK;
}

HRESULT factory_impl::CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION* description,
                                              IDWriteRenderingParams* params, ID2D1DrawingStateBlock** block) {
  if (!block) return E_POINTER;
  const D2D1_DRAWING_STATE_DESCRIPTION d =
      description ? *description
                  : D2D1_DRAWING_STATE_DESCRIPTION{D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, D2D1_TEXT_ANTIALIAS_MODE_DEFAULT,
                                                   0, 0, identity_matrix()};
  *block = new state_block_impl(this, d, params);
  return S_OK;
}

HRESULT factory_impl::CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                             const D2D1_HWND_RENDER_TARGET_PROPERTIES* hwnd_properties,
                                             ID2D1HwndRenderTarget** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  if (!properties || !hwnd_properties || !IsWindow(hwnd_properties->hwnd)) return E_INVALIDARG;
  const D2D1_RENDER_TARGET_PROPERTIES p = with_defaults(*properties);
  if (const HRESULT hr = check_properties(p); FAILED(hr)) return hr;
  auto* t = new hwnd_target(this, p, hwnd_properties->hwnd);
  // The target has to exist before its bitmap, as make_bitmap reads format and DPI from it. If the
  // bitmap fails, Release destroys the target and the caller's pointer stays null.
  const HRESULT hr = t->make_bitmap(hwnd_properties->pixelSize);
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *target = t;
  return S_OK;
}

HRESULT factory_impl::CreateDxgiSurfaceRenderTarget(IDXGISurface* surface,
                                                    const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                                    ID2D1RenderTarget** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  cairo_surface_t* pixels = dxgi_surface_pixels(surface);
  if (!pixels || !properties) return E_INVALIDARG;
  D2D1_RENDER_TARGET_PROPERTIES p = with_defaults(*properties);
  if (properties->pixelFormat.alphaMode == D2D1_ALPHA_MODE_UNKNOWN)
    p.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (const HRESULT hr = check_properties(p); FAILED(hr)) return hr;
  *target = static_cast<ID2D1DeviceContext*>(new surface_target(this, p, pixels));
  return S_OK;
}

// The target comes back without a bitmap; the pixels arrive with the first BindDC, which uses the
// alpha mode and DPI checked here.
HRESULT factory_impl::CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                           ID2D1DCRenderTarget** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  if (!properties) return E_INVALIDARG;
  const D2D1_RENDER_TARGET_PROPERTIES p = with_defaults(*properties);
  if (p.pixelFormat.alphaMode != D2D1_ALPHA_MODE_PREMULTIPLIED && p.pixelFormat.alphaMode != D2D1_ALPHA_MODE_IGNORE)
    return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  if (const HRESULT hr = check_properties(p); FAILED(hr)) return hr;
  *target = new dc_target(this, p);
  return S_OK;
}

// The DXGI device is only checked for its kind. The new device is tied to this factory and is not
// given the DXGI one.
HRESULT factory_impl::CreateDevice(IDXGIDevice* dxgi_device, ID2D1Device** device) {
  if (!device) return E_POINTER;
  *device = nullptr;
  if (!dxgi_device || !is_dxgi_device(dxgi_device)) return E_INVALIDARG;
  *device = new device_impl(this);
  return S_OK;
}

}  // namespace platform::d2d

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE type, REFIID riid, const D2D1_FACTORY_OPTIONS*, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (type != D2D1_FACTORY_TYPE_SINGLE_THREADED && type != D2D1_FACTORY_TYPE_MULTI_THREADED) return E_INVALIDARG;
  // The factory starts with one reference and a successful query adds the caller's. Releasing the
  // first leaves the caller as sole owner, or destroys the factory when the query failed.
  auto* f = new platform::d2d::factory_impl(type);
  const HRESULT hr = f->QueryInterface(riid, factory);
  f->Release();
  return hr;
}

namespace platform::d2d_test {
void offer_hardware_device(bool on) { d2d::hardware = on; }
// Affects later queries only; interfaces already handed out keep working.
void hide_factory1(bool on) { d2d::no_factory1 = on; }
void hide_factory2(bool on) { d2d::no_factory2 = on; }
void fail_next_end_draw(HRESULT code) { d2d::end_draw_failure = code; }
// Also clears a planted EndDraw failure that no frame has used up. The switches are global, so
// without this they would carry over into the next test.
void reset() {
  d2d::hardware = false;
  d2d::no_factory1 = false;
  d2d::no_factory2 = false;
  d2d::end_draw_failure = S_OK;
}
}  // namespace platform::d2d_test

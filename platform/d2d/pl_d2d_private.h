// What the files of the Direct2D layer share: the counted object base, the
// factory, resources (bitmaps, brushes, strokes, layers, command lists) and
// the drawing context that every render target is.
//
// Pixels: every bitmap is a cairo image surface (ARGB32 premultiplied, or
// RGB24 for alpha IGNORE: the same bytes with alpha unread). A command list
// is a cairo recording surface. A target draws on the surface of its target
// image through one cairo context per frame; layers are cairo groups.
#pragma once

#include <cairo.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_effect.h"
#include "platform/d2d/pl_d2d_geometry.h"
#include "platform/d2d/pl_dxgi.h"

namespace platform::d2d {

// The largest side of a bitmap, in pixels.
inline constexpr UINT32 max_bitmap_side = 16384;

// A counted object: the last release deletes it.
class counted {
 public:
  virtual ~counted() = default;
  ULONG add_ref() { return ++_refs; }
  ULONG references() const { return _refs; }
  ULONG release() {
    const ULONG r = --_refs;
    if (r == 0) delete this;
    return r;
  }

 private:
  std::atomic<ULONG> _refs{1};
};

// The three calls of IUnknown for a class whose `find` names its faces.
#define PL_D2D_UNKNOWN                                       \
  HRESULT QueryInterface(REFIID riid, void** out) override { \
    if (!out) return E_POINTER;                              \
    *out = find(riid);                                       \
    if (!*out) return E_NOINTERFACE;                         \
    add_ref();                                               \
    return S_OK;                                             \
  }                                                          \
  ULONG AddRef() override { return add_ref(); }              \
  ULONG Release() override { return release(); }

// An interface pointer held with one reference.
template <class I> class ref {
 public:
  ref() = default;
  explicit ref(I* p, bool add = true) : _p(p) {
    if (_p && add) _p->AddRef();
  }
  ref(const ref& o) : ref(o._p) {}
  ref& operator=(const ref& o) {
    ref copy(o);
    std::swap(_p, copy._p);
    return *this;
  }
  ~ref() { reset(); }
  void reset() {
    if (_p) _p->Release();
    _p = nullptr;
  }
  I* get() const { return _p; }
  I* operator->() const { return _p; }
  explicit operator bool() const { return _p != nullptr; }
  I** out() {
    reset();
    return &_p;
  }
  // Hands the reference to an out pointer.
  void give(I** out) {
    *out = _p;
    _p = nullptr;
  }

 private:
  I* _p = nullptr;
};

// Copies a new reference into an out pointer (or null).
template <class I, class T> void hand_out(T* object, I** out) {
  if (!out) return;
  *out = object;
  if (object) object->AddRef();
}

class factory_impl;
class device_impl;
class context;

// Resources know their factory.
class resource_base : public counted {
 public:
  explicit resource_base(factory_impl* f);
  ~resource_base() override;
  factory_impl* owner() const { return _factory; }

 private:
  factory_impl* _factory;
};

// --- the factory --------------------------------------------------------------------------------------------
class factory_impl final : public counted, public ID2D1Factory2 {
 public:
  explicit factory_impl(D2D1_FACTORY_TYPE type) : _type(type) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid);
  bool multi_threaded() const { return _type == D2D1_FACTORY_TYPE_MULTI_THREADED; }

  HRESULT ReloadSystemMetrics() override { return S_OK; }
  void GetDesktopDpi(FLOAT* dpi_x, FLOAT* dpi_y) override;
  HRESULT CreateRectangleGeometry(const D2D1_RECT_F* rect, ID2D1RectangleGeometry** geometry) override;
  HRESULT CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* rect,
                                         ID2D1RoundedRectangleGeometry** geometry) override;
  HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE* ellipse, ID2D1EllipseGeometry** geometry) override;
  HRESULT CreateGeometryGroup(D2D1_FILL_MODE fill_mode, ID2D1Geometry** geometries, UINT32 count,
                              ID2D1GeometryGroup** group) override;
  HRESULT CreateTransformedGeometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* transform,
                                    ID2D1TransformedGeometry** geometry) override;
  HRESULT CreatePathGeometry(ID2D1PathGeometry** geometry) override;
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* properties, const FLOAT* dashes, UINT32 count,
                            ID2D1StrokeStyle** style) override;
  HRESULT CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION* description, IDWriteRenderingParams* params,
                                  ID2D1DrawingStateBlock** block) override;
  HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                 const D2D1_HWND_RENDER_TARGET_PROPERTIES* hwnd_properties,
                                 ID2D1HwndRenderTarget** target) override;
  HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* surface, const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                        ID2D1RenderTarget** target) override;
  HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties, ID2D1DCRenderTarget** target) override;
  HRESULT CreateDevice(IDXGIDevice* dxgi_device, ID2D1Device** device) override;
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1* properties, const FLOAT* dashes, UINT32 count,
                            ID2D1StrokeStyle1** style) override;
  HRESULT CreatePathGeometry(ID2D1PathGeometry1** geometry) override;

 private:
  D2D1_FACTORY_TYPE _type;
};

// Whether a resource belongs to the factory (null resources do not).
bool same_factory(IUnknown* resource, factory_impl* f);

// --- bitmaps ------------------------------------------------------------------------------------------------
class bitmap_impl final : public resource_base, public ID2D1Bitmap1 {
 public:
  // Over a surface (the bitmap takes a reference); dpi 0 means 96.
  bitmap_impl(factory_impl* f, cairo_surface_t* surface, D2D1_ALPHA_MODE alpha, FLOAT dpi_x, FLOAT dpi_y,
              D2D1_BITMAP_OPTIONS options);
  ~bitmap_impl() override;
  PL_D2D_UNKNOWN
  void* find(REFIID riid);
  // A new bitmap of the size (pixels cleared, or copied from `data` rows
  // `pitch` apart); E_INVALIDARG / D2DERR_MAX_TEXTURE_SIZE_EXCEEDED /
  // D2DERR_UNSUPPORTED_PIXEL_FORMAT / E_OUTOFMEMORY.
  static HRESULT make(factory_impl* f, D2D1_SIZE_U size, const void* data, UINT32 pitch,
                      const D2D1_PIXEL_FORMAT& format, FLOAT dpi_x, FLOAT dpi_y, D2D1_BITMAP_OPTIONS options,
                      bitmap_impl** out);

  cairo_surface_t* surface() const { return _surface; }
  int width() const;
  int height() const;
  // DIPs per pixel.
  double dip_x() const { return 96.0 / _dpi_x; }
  double dip_y() const { return 96.0 / _dpi_y; }
  bool drawing_target = false;  // a frame draws into it now

  void GetFactory(ID2D1Factory** factory) override;
  D2D1_SIZE_F GetSize() override;
  D2D1_SIZE_U GetPixelSize() override;
  D2D1_PIXEL_FORMAT GetPixelFormat() override;
  void GetDpi(FLOAT* dpi_x, FLOAT* dpi_y) override;
  HRESULT CopyFromBitmap(const D2D1_POINT_2U* dest_point, ID2D1Bitmap* bitmap, const D2D1_RECT_U* src_rect) override;
  HRESULT CopyFromMemory(const D2D1_RECT_U* dst_rect, const void* src_data, UINT32 pitch) override;
  HRESULT CopyFromRenderTarget(const D2D1_POINT_2U* dest_point, ID2D1RenderTarget* target,
                               const D2D1_RECT_U* src_rect) override;
  D2D1_BITMAP_OPTIONS GetOptions() override { return _options; }
  HRESULT GetSurface(IDXGISurface** surface) override;
  HRESULT Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mapped) override;
  HRESULT Unmap() override;

 private:
  HRESULT copy_pixels(const D2D1_POINT_2U* dest_point, cairo_surface_t* from, const D2D1_RECT_U* src_rect);
  cairo_surface_t* _surface;
  D2D1_ALPHA_MODE _alpha;
  FLOAT _dpi_x, _dpi_y;
  D2D1_BITMAP_OPTIONS _options;
  bool _mapped = false;
};

// --- command lists ------------------------------------------------------------------------------------------
class command_list_impl final : public resource_base, public ID2D1CommandList {
 public:
  explicit command_list_impl(factory_impl* f);
  ~command_list_impl() override;
  PL_D2D_UNKNOWN
  void* find(REFIID riid);
  cairo_surface_t* surface() const { return _surface; }
  bool closed() const { return _closed; }
  bool in_use = false;  // some context's target
  // What was drawn, in the list's space (empty when nothing was).
  bool ink_extents(D2D1_RECT_F& out) const;
  // The links marked on the list (platform::d2d_mark_link), each over an
  // area of the list's space.
  struct link {
    D2D1_RECT_F area;
    std::string url;
  };
  std::vector<link> links;

  void GetFactory(ID2D1Factory** factory) override;
  HRESULT Close() override;

 private:
  cairo_surface_t* _surface;
  bool _closed = false;
};

// --- brushes ------------------------------------------------------------------------------------------------
class brush_base : public resource_base {
 public:
  using resource_base::resource_base;
  // A new cairo pattern of the brush in user space (the caller's matrix is
  // the target's transform when it sets the pattern as its source), the
  // opacity folded in where the pattern can carry it; null paints nothing.
  virtual cairo_pattern_t* pattern() = 0;
  // The opacity a pattern cannot carry (bitmap and image brushes): painted
  // with it.
  virtual double paint_alpha() const { return 1.0; }
  FLOAT opacity = 1.0f;
  D2D1_MATRIX_3X2_F transform = identity_matrix();
};
// This layer's brush behind the interface, or null.
brush_base* as_brush(ID2D1Brush* brush);

// --- drawing-state blocks -----------------------------------------------------------------------------------
class state_block_impl final : public resource_base, public ID2D1DrawingStateBlock {
 public:
  state_block_impl(factory_impl* f, const D2D1_DRAWING_STATE_DESCRIPTION& d, IDWriteRenderingParams* p)
      : resource_base(f), description(d), params(p) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid);
  void GetFactory(ID2D1Factory** factory) override;
  void GetDescription(D2D1_DRAWING_STATE_DESCRIPTION* d) override {
    if (d) *d = description;
  }
  void SetDescription(const D2D1_DRAWING_STATE_DESCRIPTION* d) override {
    if (d) description = *d;
  }
  void SetTextRenderingParams(IDWriteRenderingParams* p) override { params = ref<IDWriteRenderingParams>(p); }
  void GetTextRenderingParams(IDWriteRenderingParams** p) override { hand_out(params.get(), p); }
  D2D1_DRAWING_STATE_DESCRIPTION description;
  ref<IDWriteRenderingParams> params;
};

// --- strokes ------------------------------------------------------------------------------------------------
class stroke_impl final : public resource_base, public ID2D1StrokeStyle1 {
 public:
  stroke_impl(factory_impl* f, const D2D1_STROKE_STYLE_PROPERTIES1& p, const FLOAT* dashes, UINT32 count);
  PL_D2D_UNKNOWN
  void* find(REFIID riid);
  const D2D1_STROKE_STYLE_PROPERTIES1& properties() const { return _p; }
  // The dash lengths in stroke widths (the custom ones or the named style's).
  std::vector<double> dash_pattern() const;

  void GetFactory(ID2D1Factory** factory) override;
  D2D1_CAP_STYLE GetStartCap() override { return _p.startCap; }
  D2D1_CAP_STYLE GetEndCap() override { return _p.endCap; }
  D2D1_CAP_STYLE GetDashCap() override { return _p.dashCap; }
  FLOAT GetMiterLimit() override { return _p.miterLimit; }
  D2D1_LINE_JOIN GetLineJoin() override { return _p.lineJoin; }
  FLOAT GetDashOffset() override { return _p.dashOffset; }
  D2D1_DASH_STYLE GetDashStyle() override { return _p.dashStyle; }
  UINT32 GetDashesCount() override { return UINT32(_dashes.size()); }
  void GetDashes(FLOAT* dashes, UINT32 count) override;
  D2D1_STROKE_TRANSFORM_TYPE GetStrokeTransformType() override { return _p.transformType; }

 private:
  D2D1_STROKE_STYLE_PROPERTIES1 _p;
  std::vector<FLOAT> _dashes;
};

// --- layers -------------------------------------------------------------------------------------------------
class layer_impl final : public resource_base, public ID2D1Layer {
 public:
  layer_impl(factory_impl* f, D2D1_SIZE_F size) : resource_base(f), _size(size) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid);
  void GetFactory(ID2D1Factory** factory) override;
  D2D1_SIZE_F GetSize() override { return _size; }
  bool in_use = false;

 private:
  D2D1_SIZE_F _size;
};

// --- the device ---------------------------------------------------------------------------------------------
class device_impl final : public resource_base, public ID2D1Device {
 public:
  explicit device_impl(factory_impl* f) : resource_base(f) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid);
  void GetFactory(ID2D1Factory** factory) override;
  HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** context) override;
  void SetMaximumTextureMemory(UINT64 bytes) override { _memory = bytes; }
  UINT64 GetMaximumTextureMemory() override { return _memory; }
  void ClearResources(UINT32) override {}
  HRESULT CreatePrintControl(IWICImagingFactory* imaging, IPrintDocumentPackageTarget* target,
                             const D2D1_PRINT_CONTROL_PROPERTIES* properties, ID2D1PrintControl** control) override;

 private:
  UINT64 _memory = 0;
};

// A bitmap target compatible with the context (its device, DPI and format
// unless told otherwise).
HRESULT make_compatible_target(context* parent, const D2D1_SIZE_F* desired_size, const D2D1_SIZE_U* desired_pixel_size,
                               const D2D1_PIXEL_FORMAT* desired_format, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                               ID2D1BitmapRenderTarget** target);
// Copies the pixels onto the window's client area from its origin (the
// rest of the area unchanged) and sends them to the server; false for a
// window without a surface.
bool show_on_window(HWND window, cairo_surface_t* pixels);

// --- test entries -------------------------------------------------------------------------------------------
namespace test_state {
bool hardware_offered();
bool factory1_hidden();
bool factory2_hidden();
// The failure the next EndDraw answers (taken: S_OK afterwards).
HRESULT take_end_draw_failure();
}  // namespace test_state

// The DXGI surface behind a swap chain buffer or a bitmap (pl_dxgi.cpp):
// its cairo surface (no new reference), null for a surface of another layer.
cairo_surface_t* dxgi_surface_pixels(IDXGISurface* surface);
// A DXGI surface over the cairo surface (a new reference to it).
HRESULT make_dxgi_surface(cairo_surface_t* pixels, IDXGISurface** out);
// Whether the object is this layer's DXGI device.
bool is_dxgi_device(IDXGIDevice* device);

}  // namespace platform::d2d

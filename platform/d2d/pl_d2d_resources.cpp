// The resources of the Direct2D layer: bitmaps, command lists, brushes,
// gradient stops, stroke styles, layers, drawing-state blocks, the device;
// and the pixels of any image (render_image).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d2d/pl_d2d_context.h"

namespace platform::d2d {

// Each resource holds a reference to its factory for its whole life, so owner() stays valid even
// after the application has released the factory itself.
resource_base::resource_base(factory_impl* f) : _factory(f) { _factory->AddRef(); }
resource_base::~resource_base() { _factory->Release(); }

// Finds a resource's factory through its public interface, so it also works on objects that are
// not this layer's classes. Null, or an object without the ID2D1Resource face, answers true; a
// caller that must refuse null tests for it separately, as CreateBitmapBrush does with its `bitmap
// &&`.
bool same_factory(IUnknown* resource, factory_impl* f) {
  ref<ID2D1Resource> r;
  if (!resource || FAILED(resource->QueryInterface(ID2D1Resource::iid, reinterpret_cast<void**>(r.out())))) {
    // Stroke styles and the like are resources; interfaces that are not
    // (a GDI face) carry no factory to disagree with.
    return true;
  }
  ref<ID2D1Factory> owner;
  r->GetFactory(owner.out());
  // Both sides are compared as ID2D1Factory pointers. factory_impl has `counted` as its first
  // base, so the address of the whole object differs from that of its interface face.
  return owner.get() == static_cast<ID2D1Factory*>(f);
}

// GetFactory for a class derived from resource_base. hand_out adds a reference, which the receiver
// must release.
#define PL_D2D_GET_FACTORY(cls) \
  void cls::GetFactory(ID2D1Factory** factory) { hand_out(static_cast<ID2D1Factory*>(owner()), factory); }

// --- bitmaps -------------------------------------------------------------------------------------------------

bitmap_impl::bitmap_impl(factory_impl* f, cairo_surface_t* surface, D2D1_ALPHA_MODE alpha, FLOAT dpi_x, FLOAT dpi_y,
                         D2D1_BITMAP_OPTIONS options)
    : resource_base(f),
      _surface(cairo_surface_reference(surface)),
      _alpha(alpha),
      _dpi_x(dpi_x > 0 ? dpi_x : 96.0f),
      _dpi_y(dpi_y > 0 ? dpi_y : 96.0f),
      _options(options) {}

// Drops the reference taken by the constructor. Patterns and DXGI surfaces made over the same
// pixels hold references of their own and may outlive the bitmap.
bitmap_impl::~bitmap_impl() { cairo_surface_destroy(_surface); }

// Adds no reference: the QueryInterface made by PL_D2D_UNKNOWN does that after a match. The cast
// to the interface has to happen here, before the pointer becomes void*, because the interface is
// not the first base and its address differs from `this`.
void* bitmap_impl::find(REFIID riid) {
  if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1Image::iid || riid == ID2D1Bitmap::iid ||
      riid == ID2D1Bitmap1::iid)
    return static_cast<ID2D1Bitmap1*>(this);
  return nullptr;
}

PL_D2D_GET_FACTORY(bitmap_impl)

HRESULT bitmap_impl::make(factory_impl* f, D2D1_SIZE_U size, const void* data, UINT32 pitch,
                          const D2D1_PIXEL_FORMAT& format, FLOAT dpi_x, FLOAT dpi_y, D2D1_BITMAP_OPTIONS options,
                          bitmap_impl** out) {
  *out = nullptr;
  // An unknown format is accepted and means BGRA, the one layout stored here; GetPixelFormat then
  // reports BGRA.
  if (format.format != DXGI_FORMAT_UNKNOWN && format.format != DXGI_FORMAT_B8G8R8A8_UNORM)
    return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  // cairo's ARGB32 holds premultiplied colour, so pixels with straight alpha have no surface
  // format to go into.
  if (format.alphaMode == D2D1_ALPHA_MODE_STRAIGHT) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  // A side of 0 passes and gives an empty bitmap. Checking the limit first also keeps the
  // conversions to int below in range.
  if (size.width > max_bitmap_side || size.height > max_bitmap_side) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  // NaN compares false with 0, so the isfinite tests are what refuse it. A dpi of 0 is let
  // through, and the constructor turns it into 96.
  if (dpi_x < 0 || dpi_y < 0 || !std::isfinite(dpi_x) || !std::isfinite(dpi_y)) return E_INVALIDARG;
  // Pixels read back by the processor are never drawn.
  if ((options & D2D1_BITMAP_OPTIONS_CPU_READ) && !(options & D2D1_BITMAP_OPTIONS_CANNOT_DRAW)) return E_INVALIDARG;
  // Together with the check before it, this leaves CPU_READ possible only with CANNOT_DRAW and
  // without TARGET, the kind of bitmap Map accepts.
  if ((options & D2D1_BITMAP_OPTIONS_CPU_READ) && (options & D2D1_BITMAP_OPTIONS_TARGET)) return E_INVALIDARG;
  // The row length and the whole in 64 bits: at most 16384 x 16384 x 4.
  const uint64_t row = uint64_t(size.width) * 4;
  // The pitch matters only when there is data to copy. A bitmap 10 pixels wide needs a pitch of at
  // least 40 bytes; a larger one is fine, the surplus of each row being skipped.
  if (data && pitch < row) return E_INVALIDARG;
  const bool ignore = format.alphaMode == D2D1_ALPHA_MODE_IGNORE;
  // RGB24 has the same four bytes to the pixel as ARGB32, but cairo does not read the fourth,
  // which is what alpha IGNORE asks for.
  cairo_surface_t* s =
      cairo_image_surface_create(ignore ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, int(size.width), int(size.height));
  // cairo reports failure through the surface's status and not with a null pointer, and the error
  // surface may be destroyed like any other.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return E_OUTOFMEMORY;
  }
  if (data) {
    // Pixels touched directly need a flush before and mark_dirty after, so that cairo finishes
    // pending drawing first and then drops whatever it had cached of the old contents.
    cairo_surface_flush(s);
    uint8_t* to = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Copied row by row because the caller's pitch and cairo's stride may differ. The size_t casts
    // make the offsets 64-bit on 64-bit platforms.
    for (UINT32 y = 0; y < size.height; ++y)
      std::memcpy(to + size_t(y) * stride, static_cast<const uint8_t*>(data) + size_t(y) * pitch, size_t(row));
    cairo_surface_mark_dirty(s);
  }
  *out = new bitmap_impl(f, s,
                         format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN ? D2D1_ALPHA_MODE_PREMULTIPLIED : format.alphaMode,
                         dpi_x, dpi_y, options);
  // The bitmap took its own reference in the constructor, so the one from creation is dropped here
  // and the bitmap is left as the surface's holder.
  cairo_surface_destroy(s);
  return S_OK;
}

int bitmap_impl::width() const { return cairo_image_surface_get_width(_surface); }
int bitmap_impl::height() const { return cairo_image_surface_get_height(_surface); }

// The size in device-independent pixels: 200 pixels at 192 dpi measure 200 * 96 / 192 = 100.
D2D1_SIZE_F bitmap_impl::GetSize() { return {FLOAT(width() * dip_x()), FLOAT(height() * dip_y())}; }
D2D1_SIZE_U bitmap_impl::GetPixelSize() { return {UINT32(width()), UINT32(height())}; }
D2D1_PIXEL_FORMAT bitmap_impl::GetPixelFormat() { return {DXGI_FORMAT_B8G8R8A8_UNORM, _alpha}; }
void bitmap_impl::GetDpi(FLOAT* dpi_x, FLOAT* dpi_y) {
  if (dpi_x) *dpi_x = _dpi_x;
  if (dpi_y) *dpi_y = _dpi_y;
}

// The shared body of CopyFromBitmap and CopyFromRenderTarget. A null `src_rect` means the whole
// source and a null `dest_point` the top left corner. Nothing is clipped: a rectangle that does
// not fit on either side is refused before a pixel changes.
HRESULT bitmap_impl::copy_pixels(const D2D1_POINT_2U* dest_point, cairo_surface_t* from, const D2D1_RECT_U* src_rect) {
  // CopyFromRenderTarget passes on whatever target_pixels gives it, so a target without pixels
  // ends here.
  if (!from) return E_INVALIDARG;
  const UINT32 fw = UINT32(cairo_image_surface_get_width(from)), fh = UINT32(cairo_image_surface_get_height(from));
  const D2D1_RECT_U r = src_rect ? *src_rect : D2D1_RECT_U{0, 0, fw, fh};
  const D2D1_POINT_2U at = dest_point ? *dest_point : D2D1_POINT_2U{0, 0};
  // The order of the edges is tested before the subtraction below, where left 5 and right 3 would
  // wrap to a huge unsigned width. An empty rectangle is valid and copies nothing.
  if (r.right < r.left || r.bottom < r.top || r.right > fw || r.bottom > fh) return E_INVALIDARG;
  const uint64_t w = r.right - r.left, h = r.bottom - r.top;
  // Added in 64 bits: in 32 bits, x = 4294967295 plus a width of 1 would wrap to 0 and pass.
  if (uint64_t(at.x) + w > UINT32(width()) || uint64_t(at.y) + h > UINT32(height())) return E_INVALIDARG;
  // The source may have drawing pending as well, so both surfaces are flushed before their bytes
  // are read or written.
  cairo_surface_flush(from);
  cairo_surface_flush(_surface);
  const uint8_t* src = cairo_image_surface_get_data(from);
  uint8_t* dst = cairo_image_surface_get_data(_surface);
  const int ss = cairo_image_surface_get_stride(from), ds = cairo_image_surface_get_stride(_surface);
  for (uint64_t y = 0; y < h; ++y)
    std::memmove(dst + (at.y + y) * ds + size_t(at.x) * 4, src + (r.top + y) * ss + size_t(r.left) * 4, w * 4);
  cairo_surface_mark_dirty(_surface);
  return S_OK;
}

HRESULT bitmap_impl::CopyFromBitmap(const D2D1_POINT_2U* dest_point, ID2D1Bitmap* bitmap, const D2D1_RECT_U* src_rect) {
  // The cast gives null both for a null bitmap and for one of another implementation, whose pixels
  // cannot be reached from here.
  auto* b = dynamic_cast<bitmap_impl*>(bitmap);
  if (!b) return E_INVALIDARG;
  if (b->owner() != owner()) return D2DERR_WRONG_FACTORY;
  return copy_pixels(dest_point, b->surface(), src_rect);
}

HRESULT bitmap_impl::CopyFromRenderTarget(const D2D1_POINT_2U* dest_point, ID2D1RenderTarget* target,
                                          const D2D1_RECT_U* src_rect) {
  auto* c = dynamic_cast<context*>(target);
  if (!c) return E_INVALIDARG;
  if (c->factory() != owner()) return D2DERR_WRONG_FACTORY;
  return copy_pixels(dest_point, c->target_pixels(), src_rect);
}

// `dst_rect` is in pixels, and null means the whole bitmap. `src_data` points at the first pixel
// to go into the rectangle, so the source rows count from 0 while the destination rows start at
// r.top.
HRESULT bitmap_impl::CopyFromMemory(const D2D1_RECT_U* dst_rect, const void* src_data, UINT32 pitch) {
  if (!src_data) return E_INVALIDARG;
  const D2D1_RECT_U r = dst_rect ? *dst_rect : D2D1_RECT_U{0, 0, UINT32(width()), UINT32(height())};
  if (r.right < r.left || r.bottom < r.top || r.right > UINT32(width()) || r.bottom > UINT32(height()))
    return E_INVALIDARG;
  const uint64_t w = r.right - r.left, h = r.bottom - r.top;
  // An empty height accepts any pitch, since no row is read. The row length is worked out in 64
  // bits.
  if (h > 0 && pitch < w * 4) return E_INVALIDARG;
  cairo_surface_flush(_surface);
  uint8_t* dst = cairo_image_surface_get_data(_surface);
  const int ds = cairo_image_surface_get_stride(_surface);
  for (uint64_t y = 0; y < h; ++y)
    std::memcpy(dst + (r.top + y) * ds + size_t(r.left) * 4, static_cast<const uint8_t*>(src_data) + y * pitch, w * 4);
  cairo_surface_mark_dirty(_surface);
  return S_OK;
}

HRESULT bitmap_impl::GetSurface(IDXGISurface** surface) {
  if (!surface) return E_POINTER;
  *surface = nullptr;
  // Only a bitmap created as a target may be seen as a DXGI surface. The surface made is over the
  // same cairo pixels, not a copy.
  if (!(_options & D2D1_BITMAP_OPTIONS_TARGET)) return D2DERR_INVALID_CALL;
  return make_dxgi_surface(_surface, surface);
}

// Gives the processor a read view straight into the bitmap's pixels. It needs the CPU_READ option,
// and one mapping may be open at a time: a second Map fails until Unmap.
HRESULT bitmap_impl::Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mapped) {
  if (!mapped) return E_INVALIDARG;
  if (!(_options & D2D1_BITMAP_OPTIONS_CPU_READ) || options != D2D1_MAP_OPTIONS_READ) return E_INVALIDARG;
  if (_mapped) return D2DERR_WRONG_STATE;
  cairo_surface_flush(_surface);
  // The stride is cairo's own, so callers must step by the pitch and not by width * 4.
  mapped->pitch = UINT32(cairo_image_surface_get_stride(_surface));
  // No copy is made and no reference taken: the pointer is good only while the bitmap's surface
  // lives.
  mapped->bits = cairo_image_surface_get_data(_surface);
  _mapped = true;
  return S_OK;
}

// Clears the flag that blocks a second Map. The mapping is for reading, so cairo need not be told
// of changed pixels.
HRESULT bitmap_impl::Unmap() {
  if (!_mapped) return D2DERR_WRONG_STATE;
  _mapped = false;
  return S_OK;
}

// --- command lists -------------------------------------------------------------------------------------------

command_list_impl::command_list_impl(factory_impl* f)
    : resource_base(f), _surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr)) {}
command_list_impl::~command_list_impl() { cairo_surface_destroy(_surface); }

// As in bitmap_impl::find, the answer carries no new reference. ID2D1Image is among the faces,
// which lets a list serve as the image of an image brush.
void* command_list_impl::find(REFIID riid) {
  if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1Image::iid || riid == ID2D1CommandList::iid)
    return static_cast<ID2D1CommandList*>(this);
  return nullptr;
}

PL_D2D_GET_FACTORY(command_list_impl)

HRESULT command_list_impl::Close() {
  // Closing happens once and cannot be undone: nothing in this class sets the flag back.
  // render_image refuses a list until it is set.
  if (_closed) return D2DERR_WRONG_STATE;
  _closed = true;
  cairo_surface_flush(_surface);
  return S_OK;
}

// Asks the recording surface for the bounds of what it has recorded. These may be negative or
// fractional, since the recording has no fixed extent. On false `out` is left as it was, so the
// caller supplies its own value for an empty list.
bool command_list_impl::ink_extents(D2D1_RECT_F& out) const {
  double x, y, w, h;
  cairo_recording_surface_ink_extents(_surface, &x, &y, &w, &h);
  if (w <= 0 || h <= 0) return false;
  out = {FLOAT(x), FLOAT(y), FLOAT(x + w), FLOAT(y + h)};
  return true;
}

// --- brushes -------------------------------------------------------------------------------------------------

brush_base* as_brush(ID2D1Brush* brush) { return dynamic_cast<brush_base*>(brush); }

namespace {

// A brush transform leads from the brush to user space, while a cairo pattern matrix leads from
// user space to the pattern, hence the inverse. A brush moved by (10, 0) gets a matrix that moves
// by (-10, 0), and user x = 15 samples the brush at 5.
cairo_matrix_t user_to_brush(const D2D1_MATRIX_3X2_F& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t._11, t._12, t._21, t._22, t._31, t._32);
  // A transform that flattens the brush, such as a scale of 0, has no inverse, and cairo puts a
  // pattern given a singular matrix into an error state. The huge scale is still invertible and
  // sends user points away from the origin far out in the brush.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_scale(&m, 1e30, 1e30);
  return m;
}

// Clamping, and a value without a case, becomes PAD, which carries the edge colour outwards;
// cairo's own default for a surface pattern would be transparent there.
cairo_extend_t extend_of(D2D1_EXTEND_MODE mode) {
  switch (mode) {
    case D2D1_EXTEND_MODE_WRAP: return CAIRO_EXTEND_REPEAT;
    case D2D1_EXTEND_MODE_MIRROR: return CAIRO_EXTEND_REFLECT;
    default: return CAIRO_EXTEND_PAD;
  }
}

// What the brush kinds share: opacity, transform and the COM calls over the interface `Face`. A
// derived class supplies pattern(), and where it answers to a further interface, find_more. The
// setters only store values; a cairo pattern is built anew on each call of pattern(), so a change
// shows from the next pattern on.
template <class Face> class brush_impl : public brush_base, public Face {
 public:
  // Null properties leave the defaults of brush_base: opacity 1 and the identity transform.
  brush_impl(factory_impl* f, const D2D1_BRUSH_PROPERTIES* p) : brush_base(f) {
    if (p) {
      opacity = p->opacity;
      transform = p->transform;
    }
  }
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    // The pointer is given out as Face, not as brush_base, for callers read it as a COM interface
    // and the two bases lie at different addresses.
    if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1Brush::iid || riid == Face::iid)
      return static_cast<Face*>(this);
    return find_more(riid);
  }
  // Asked after the common interfaces have failed to match. Null means no such interface.
  virtual void* find_more(REFIID) { return nullptr; }
  void GetFactory(ID2D1Factory** factory) override { hand_out(static_cast<ID2D1Factory*>(owner()), factory); }
  // Stored as given, so GetOpacity returns the very value set; clamped_opacity brings it into
  // range at painting time.
  void SetOpacity(FLOAT o) override { opacity = o; }
  void SetTransform(const D2D1_MATRIX_3X2_F* t) override {
    if (t) transform = *t;
  }
  FLOAT GetOpacity() override { return opacity; }
  void GetTransform(D2D1_MATRIX_3X2_F* t) override {
    if (t) *t = transform;
  }

 protected:
  // The opacity as painted: 1.5 counts as 1 and -0.2 as 0. NaN and infinities count as 1, because
  // std::clamp would let a NaN through into cairo.
  double clamped_opacity() const { return std::isfinite(opacity) ? std::clamp(double(opacity), 0.0, 1.0) : 1.0; }
};

// One colour with straight alpha. The brush's opacity is multiplied into the alpha, so paint_alpha
// stays 1; the transform has no effect on a uniform colour and is not applied.
class solid_brush final : public brush_impl<ID2D1SolidColorBrush> {
 public:
  solid_brush(factory_impl* f, const D2D1_COLOR_F& c, const D2D1_BRUSH_PROPERTIES* p) : brush_impl(f, p), _color(c) {}
  void SetColor(const D2D1_COLOR_F* c) override {
    if (c) _color = *c;
  }
  D2D1_COLOR_F GetColor() override { return _color; }
  cairo_pattern_t* pattern() override {
    // Alpha 0.5 under a brush opacity of 0.5 gives a pattern alpha of 0.25.
    return cairo_pattern_create_rgba(_color.r, _color.g, _color.b,
                                     std::clamp(double(_color.a), 0.0, 1.0) * clamped_opacity());
  }

 private:
  D2D1_COLOR_F _color;
};

// A fixed, sorted copy of the stops, with no setters, so several gradient brushes can share one
// collection, each holding a reference. The opacity belongs to the brush and is passed to fill for
// each pattern.
class gradient_stops final : public resource_base, public ID2D1GradientStopCollection {
 public:
  gradient_stops(factory_impl* f, const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                 D2D1_EXTEND_MODE extend)
      : resource_base(f), _stops(stops, stops + count), _gamma(gamma), _extend(extend) {
    // A stable sort keeps stops of equal position in the order given. Two stops at 0.5, red then
    // blue, make a hard edge from red to blue; swapping them would turn the edge round.
    std::stable_sort(_stops.begin(), _stops.end(),
                     [](const D2D1_GRADIENT_STOP& a, const D2D1_GRADIENT_STOP& b) { return a.position < b.position; });
  }
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1GradientStopCollection::iid)
      return static_cast<ID2D1GradientStopCollection*>(this);
    return nullptr;
  }
  void GetFactory(ID2D1Factory** factory) override { hand_out(static_cast<ID2D1Factory*>(owner()), factory); }
  UINT32 GetGradientStopCount() override { return UINT32(_stops.size()); }
  void GetGradientStops(D2D1_GRADIENT_STOP* stops, UINT32 count) override {
    // Copies no more than the caller has room for or the collection holds, in sorted order, which
    // may differ from the order of creation.
    if (stops) std::copy_n(_stops.begin(), std::min<size_t>(count, _stops.size()), stops);
  }
  D2D1_GAMMA GetColorInterpolationGamma() override { return _gamma; }
  D2D1_EXTEND_MODE GetExtendMode() override { return _extend; }
  // Stops and extend mode into a cairo gradient, alpha times the opacity.
  void fill(cairo_pattern_t* p, double opacity) const {
    for (const auto& s : _stops)
      cairo_pattern_add_color_stop_rgba(p, s.position, s.color.r, s.color.g, s.color.b,
                                        std::clamp(double(s.color.a), 0.0, 1.0) * opacity);
    // Set on the pattern as a whole, so it governs the colour on both sides of the gradient's
    // range.
    cairo_pattern_set_extend(p, extend_of(_extend));
  }

 private:
  std::vector<D2D1_GRADIENT_STOP> _stops;
  D2D1_GAMMA _gamma;
  D2D1_EXTEND_MODE _extend;
};

// A gradient along the line between two points in the brush's space. The opacity goes into the
// stops' alpha, so paint_alpha stays 1.
class linear_brush final : public brush_impl<ID2D1LinearGradientBrush> {
 public:
  linear_brush(factory_impl* f, const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& g, const D2D1_BRUSH_PROPERTIES* p,
               gradient_stops* stops)
      : brush_impl(f, p), _g(g), _stops(stops) {}
  void SetStartPoint(D2D1_POINT_2F p) override { _g.startPoint = p; }
  void SetEndPoint(D2D1_POINT_2F p) override { _g.endPoint = p; }
  D2D1_POINT_2F GetStartPoint() override { return _g.startPoint; }
  D2D1_POINT_2F GetEndPoint() override { return _g.endPoint; }
  void GetGradientStopCollection(ID2D1GradientStopCollection** s) override {
    hand_out(static_cast<ID2D1GradientStopCollection*>(_stops.get()), s);
  }
  cairo_pattern_t* pattern() override {
    cairo_pattern_t* p = cairo_pattern_create_linear(_g.startPoint.x, _g.startPoint.y, _g.endPoint.x, _g.endPoint.y);
    _stops->fill(p, clamped_opacity());
    const cairo_matrix_t m = user_to_brush(transform);
    // The end points stay in the brush's own space and the matrix alone carries the transform.
    // Transforming the points instead would go wrong under a skew, where the lines of equal colour
    // need not stay at right angles to the axis.
    cairo_pattern_set_matrix(p, &m);
    return p;
  }

 private:
  D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES _g;
  ref<gradient_stops> _stops;
};

// An elliptical gradient made from cairo's circular one by stretching the pattern's space. The
// centre, radii and origin offset are in the brush's space, before the brush transform.
class radial_brush final : public brush_impl<ID2D1RadialGradientBrush> {
 public:
  radial_brush(factory_impl* f, const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& g, const D2D1_BRUSH_PROPERTIES* p,
               gradient_stops* stops)
      : brush_impl(f, p), _g(g), _stops(stops) {}
  void SetCenter(D2D1_POINT_2F c) override { _g.center = c; }
  void SetGradientOriginOffset(D2D1_POINT_2F o) override { _g.gradientOriginOffset = o; }
  void SetRadiusX(FLOAT r) override { _g.radiusX = r; }
  void SetRadiusY(FLOAT r) override { _g.radiusY = r; }
  D2D1_POINT_2F GetCenter() override { return _g.center; }
  D2D1_POINT_2F GetGradientOriginOffset() override { return _g.gradientOriginOffset; }
  FLOAT GetRadiusX() override { return _g.radiusX; }
  FLOAT GetRadiusY() override { return _g.radiusY; }
  void GetGradientStopCollection(ID2D1GradientStopCollection** s) override {
    hand_out(static_cast<ID2D1GradientStopCollection*>(_stops.get()), s);
  }
  cairo_pattern_t* pattern() override {
    // The sign of a radius is dropped. A zero or NaN radius fails `> 0` and gives no pattern,
    // which paints nothing and avoids the division by zero in rx / ry.
    const double rx = std::fabs(double(_g.radiusX)), ry = std::fabs(double(_g.radiusY));
    if (!(rx > 0) || !(ry > 0)) return nullptr;
    // The ellipse becomes a circle of radius rx in the pattern's space,
    // centred at its origin; the gradient starts at the origin offset.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(_g.gradientOriginOffset.x, _g.gradientOriginOffset.y * rx / ry, 0, 0, 0, rx);
    _stops->fill(p, clamped_opacity());
    cairo_matrix_t m = user_to_brush(transform);
    cairo_matrix_t centre;
    cairo_matrix_init_translate(&centre, -_g.center.x, -_g.center.y);
    cairo_matrix_t squash;
    cairo_matrix_init_scale(&squash, 1.0, rx / ry);
    // cairo_matrix_multiply applies its second operand first and its third after it, so a user
    // point goes through the inverse transform, then the move to the centre, then the stretch.
    // With centre (100, 50), radii 40 and 20 and no transform, the ellipse's lowest point (100,
    // 70) becomes (0, 20) and then (0, 40), on the circle of radius 40.
    cairo_matrix_multiply(&m, &m, &centre);
    cairo_matrix_multiply(&m, &m, &squash);
    cairo_pattern_set_matrix(p, &m);
    return p;
  }

 private:
  D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES _g;
  ref<gradient_stops> _stops;
};

// A surface pattern of the pixels, its pixel (0, 0) at the brush origin,
// the pixels `dip` DIPs wide.
cairo_pattern_t* pixels_pattern(cairo_surface_t* s, const D2D1_MATRIX_3X2_F& transform, double dip_x, double dip_y,
                                D2D1_EXTEND_MODE ex, D2D1_EXTEND_MODE ey, cairo_filter_t filter) {
  cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
  cairo_matrix_t m = user_to_brush(transform);
  cairo_matrix_t scale;
  // The matrix must end in pixels, not DIPs, so the scale comes after the inverse transform. At
  // 192 dpi a pixel is 0.5 DIP wide, and brush x = 10 reads pixel 20.
  cairo_matrix_init_scale(&scale, 1.0 / dip_x, 1.0 / dip_y);
  cairo_matrix_multiply(&m, &m, &scale);
  cairo_pattern_set_matrix(p, &m);
  // cairo extends both directions alike; a clamped direction wins, since
  // clamping keeps the brush's edge where it was meant to end.
  const D2D1_EXTEND_MODE e = ex == D2D1_EXTEND_MODE_CLAMP || ey == D2D1_EXTEND_MODE_CLAMP ? D2D1_EXTEND_MODE_CLAMP : ex;
  // When neither direction is clamped, the horizontal mode decides for both: wrap across with
  // mirror down repeats in both directions.
  cairo_pattern_set_extend(p, extend_of(e));
  cairo_pattern_set_filter(p, filter);
  return p;
}

// Both cubic modes take cairo's best filter; the modes without a case here fall back to bilinear.
cairo_filter_t filter_of(D2D1_INTERPOLATION_MODE mode) {
  switch (mode) {
    case D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR: return CAIRO_FILTER_NEAREST;
    case D2D1_INTERPOLATION_MODE_CUBIC:
    case D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_BILINEAR;
  }
}

// Paints with a bitmap's pixels. The bitmap may be null, at creation or through SetBitmap, and the
// brush then has no pattern and paints nothing until it gets one.
class bitmap_brush final : public brush_impl<ID2D1BitmapBrush1> {
 public:
  bitmap_brush(factory_impl* f, ID2D1Bitmap* b, D2D1_EXTEND_MODE ex, D2D1_EXTEND_MODE ey, D2D1_INTERPOLATION_MODE mode,
               const D2D1_BRUSH_PROPERTIES* p)
      : brush_impl(f, p), _bitmap(b), _ex(ex), _ey(ey), _mode(mode) {}
  // The older ID2D1BitmapBrush interface; the common find already knows the newer one.
  void* find_more(REFIID riid) override {
    return riid == ID2D1BitmapBrush::iid ? static_cast<ID2D1BitmapBrush*>(this) : nullptr;
  }
  void SetExtendModeX(D2D1_EXTEND_MODE m) override { _ex = m; }
  void SetExtendModeY(D2D1_EXTEND_MODE m) override { _ey = m; }
  // The older interface knows two modes, so whatever is not nearest neighbour is stored as linear.
  // In the other direction GetInterpolationMode reports a cubic mode as linear, and
  // GetInterpolationMode1 gives the exact one.
  void SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE m) override {
    _mode = m == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                                                 : D2D1_INTERPOLATION_MODE_LINEAR;
  }
  // The assignment takes the new reference before it drops the old one, so setting the bitmap
  // already held does not free it midway.
  void SetBitmap(ID2D1Bitmap* b) override { _bitmap = ref<ID2D1Bitmap>(b); }
  D2D1_EXTEND_MODE GetExtendModeX() override { return _ex; }
  D2D1_EXTEND_MODE GetExtendModeY() override { return _ey; }
  D2D1_BITMAP_INTERPOLATION_MODE GetInterpolationMode() override {
    return _mode == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                                             : D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  }
  void GetBitmap(ID2D1Bitmap** b) override { hand_out(_bitmap.get(), b); }
  void SetInterpolationMode1(D2D1_INTERPOLATION_MODE m) override { _mode = m; }
  D2D1_INTERPOLATION_MODE GetInterpolationMode1() override { return _mode; }
  // A cairo surface pattern has no alpha of its own, so the opacity is handed to the painter here
  // instead of being folded into the pattern.
  double paint_alpha() const override { return clamped_opacity(); }
  cairo_pattern_t* pattern() override {
    auto* b = dynamic_cast<bitmap_impl*>(_bitmap.get());
    // SetBitmap checks nothing, so the kind of the bitmap and its factory are tested here, each
    // time a pattern is made.
    if (!b || b->owner() != owner()) return nullptr;
    return pixels_pattern(b->surface(), transform, b->dip_x(), b->dip_y(), _ex, _ey, filter_of(_mode));
  }

 private:
  ref<ID2D1Bitmap> _bitmap;
  D2D1_EXTEND_MODE _ex, _ey;
  D2D1_INTERPOLATION_MODE _mode;
};

// Paints with a rectangle cut from any image that render_image can turn into pixels. Each pattern
// renders the image afresh, so it shows the image as it is at that moment, at the cost of a
// rendering each time.
class image_brush final : public brush_impl<ID2D1ImageBrush> {
 public:
  image_brush(factory_impl* f, ID2D1Image* image, const D2D1_IMAGE_BRUSH_PROPERTIES& ip, const D2D1_BRUSH_PROPERTIES* p)
      : brush_impl(f, p), _image(image), _p(ip) {}
  void SetImage(ID2D1Image* image) override { _image = ref<ID2D1Image>(image); }
  void SetExtendModeX(D2D1_EXTEND_MODE m) override { _p.extendModeX = m; }
  void SetExtendModeY(D2D1_EXTEND_MODE m) override { _p.extendModeY = m; }
  void SetInterpolationMode(D2D1_INTERPOLATION_MODE m) override { _p.interpolationMode = m; }
  void SetSourceRectangle(const D2D1_RECT_F* r) override {
    if (r) _p.sourceRectangle = *r;
  }
  void GetImage(ID2D1Image** image) override { hand_out(_image.get(), image); }
  D2D1_EXTEND_MODE GetExtendModeX() override { return _p.extendModeX; }
  D2D1_EXTEND_MODE GetExtendModeY() override { return _p.extendModeY; }
  D2D1_INTERPOLATION_MODE GetInterpolationMode() override { return _p.interpolationMode; }
  void GetSourceRectangle(D2D1_RECT_F* r) override {
    if (r) *r = _p.sourceRectangle;
  }
  double paint_alpha() const override { return clamped_opacity(); }
  cairo_pattern_t* pattern() override {
    image_pixels px;
    // An image that cannot be rendered, such as a command list still open, gives no pattern and so
    // paints nothing.
    if (!_image || !render_image(_image.get(), px)) return nullptr;
    // The source rectangle's pixels, whole pixels of the image's space.
    const D2D1_RECT_F& r = _p.sourceRectangle;
    // Rounded outwards so that partly covered pixels are kept: from 0.5 to 10.2 the tile starts at
    // 0 and is 11 pixels wide.
    const int x0 = int(std::floor(r.left)), y0 = int(std::floor(r.top));
    const int w = int(std::ceil(r.right)) - x0, h = int(std::ceil(r.bottom)) - y0;
    // An empty or inverted rectangle paints nothing, and the upper limit bounds the memory a tile
    // can take.
    if (w <= 0 || h <= 0 || w > int(max_bitmap_side) || h > int(max_bitmap_side)) return nullptr;
    // The cut goes into a surface of its own because cairo extends a whole surface: wrapping has
    // to repeat the rectangle and not the image around it.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(tile);
    // px.x and px.y place the rendered pixels in the image's space. Pixels starting at -4 under a
    // rectangle starting at 2 are drawn at -6. Parts of the tile the image does not reach stay
    // transparent.
    cairo_set_source_surface(cr, px.surface, px.x - x0, px.y - y0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The tile is in pixels of the image's space, taken as one DIP each, so the scale is 1. Its
    // top left pixel lands on the brush's origin.
    cairo_pattern_t* p =
        pixels_pattern(tile, transform, 1.0, 1.0, _p.extendModeX, _p.extendModeY, filter_of(_p.interpolationMode));
    // The pattern holds its own reference to the tile, which goes when the pattern does.
    cairo_surface_destroy(tile);
    return p;
  }

 private:
  ref<ID2D1Image> _image;
  D2D1_IMAGE_BRUSH_PROPERTIES _p;
};

}  // namespace

HRESULT context::CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                       ID2D1SolidColorBrush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  // The out pointer is cleared before the arguments are tested, so it reads null after a failure;
  // the other brush creators here do the same.
  if (!color) return E_INVALIDARG;
  *brush = new solid_brush(factory(), *color, properties);
  return S_OK;
}

HRESULT context::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                                              D2D1_EXTEND_MODE extend, ID2D1GradientStopCollection** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // At least one stop is required. The stops are copied, so the caller's array may go once the
  // call returns.
  if (!stops || count == 0) return E_INVALIDARG;
  *out = new gradient_stops(factory(), stops, count, gamma, extend);
  return S_OK;
}

HRESULT context::CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* gradient,
                                           const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                                           ID2D1LinearGradientBrush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  // The brush needs the concrete class to call fill, so a null collection and one of another
  // implementation are refused alike.
  auto* s = dynamic_cast<gradient_stops*>(stops);
  if (!gradient || !s) return E_INVALIDARG;
  if (s->owner() != factory()) return D2DERR_WRONG_FACTORY;
  *brush = new linear_brush(factory(), *gradient, properties, s);
  return S_OK;
}

HRESULT context::CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* gradient,
                                           const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                                           ID2D1RadialGradientBrush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  auto* s = dynamic_cast<gradient_stops*>(stops);
  if (!gradient || !s) return E_INVALIDARG;
  if (s->owner() != factory()) return D2DERR_WRONG_FACTORY;
  *brush = new radial_brush(factory(), *gradient, properties, s);
  return S_OK;
}

// The older form fills in defaults, widens the properties and leaves the checks to the newer form
// below.
HRESULT context::CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bp,
                                   const D2D1_BRUSH_PROPERTIES* properties, ID2D1BitmapBrush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  const D2D1_BITMAP_BRUSH_PROPERTIES1 p1{bp ? bp->extendModeX : D2D1_EXTEND_MODE_CLAMP,
                                         bp ? bp->extendModeY : D2D1_EXTEND_MODE_CLAMP,
                                         bp && bp->interpolationMode == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                             ? D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                             : D2D1_INTERPOLATION_MODE_LINEAR};
  // The newer form writes an ID2D1BitmapBrush1 pointer, so it needs a variable of that type; it
  // stays null on failure and is then passed on as null.
  ID2D1BitmapBrush1* b1 = nullptr;
  const HRESULT hr = CreateBitmapBrush(bitmap, &p1, properties, &b1);
  *brush = b1;
  return hr;
}

HRESULT context::CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES1* bp,
                                   const D2D1_BRUSH_PROPERTIES* properties, ID2D1BitmapBrush1** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  // A null bitmap is allowed. The factory is compared before the class, so a foreign bitmap that
  // names another factory is answered with the wrong-factory error and not E_INVALIDARG.
  if (bitmap && !same_factory(bitmap, factory())) return D2DERR_WRONG_FACTORY;
  if (bitmap && !dynamic_cast<bitmap_impl*>(bitmap)) return E_INVALIDARG;
  *brush = new bitmap_brush(factory(), bitmap, bp ? bp->extendModeX : D2D1_EXTEND_MODE_CLAMP,
                            bp ? bp->extendModeY : D2D1_EXTEND_MODE_CLAMP,
                            bp ? bp->interpolationMode : D2D1_INTERPOLATION_MODE_LINEAR, properties);
  return S_OK;
}

HRESULT context::CreateImageBrush(ID2D1Image* image, const D2D1_IMAGE_BRUSH_PROPERTIES* ip,
                                  const D2D1_BRUSH_PROPERTIES* properties, ID2D1ImageBrush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  if (!ip) return E_INVALIDARG;
  // The kind of image is not tested here; pattern() finds out whether it can be rendered. A null
  // image is allowed and may be replaced through SetImage.
  if (image && !same_factory(image, factory())) return D2DERR_WRONG_FACTORY;
  *brush = new image_brush(factory(), image, *ip, properties);
  return S_OK;
}

// --- stroke styles -------------------------------------------------------------------------------------------

stroke_impl::stroke_impl(factory_impl* f, const D2D1_STROKE_STYLE_PROPERTIES1& p, const FLOAT* dashes, UINT32 count)
    : resource_base(f), _p(p) {
  // The custom lengths are copied whatever the dash style, but dash_pattern uses them only for the
  // custom style.
  if (dashes) _dashes.assign(dashes, dashes + count);
}

void* stroke_impl::find(REFIID riid) {
  if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1StrokeStyle::iid ||
      riid == ID2D1StrokeStyle1::iid)
    return static_cast<ID2D1StrokeStyle1*>(this);
  return nullptr;
}

PL_D2D_GET_FACTORY(stroke_impl)

void stroke_impl::GetDashes(FLOAT* dashes, UINT32 count) {
  if (dashes) std::copy_n(_dashes.begin(), std::min<size_t>(count, _dashes.size()), dashes);
}

// Alternating lengths of dash and gap. A dot is a dash of length 0 that shows only through its
// cap, so with a flat dash cap it draws nothing. An empty result means a solid line.
std::vector<double> stroke_impl::dash_pattern() const {
  switch (_p.dashStyle) {
    case D2D1_DASH_STYLE_DASH: return {2, 2};
    case D2D1_DASH_STYLE_DOT: return {0, 2};
    case D2D1_DASH_STYLE_DASH_DOT: return {2, 2, 0, 2};
    case D2D1_DASH_STYLE_DASH_DOT_DOT: return {2, 2, 0, 2, 0, 2};
    case D2D1_DASH_STYLE_CUSTOM: return std::vector<double>(_dashes.begin(), _dashes.end());
    default: return {};
  }
}

namespace {

cairo_line_cap_t cap_of(D2D1_CAP_STYLE c) {
  switch (c) {
    case D2D1_CAP_STYLE_SQUARE: return CAIRO_LINE_CAP_SQUARE;
    case D2D1_CAP_STYLE_ROUND: return CAIRO_LINE_CAP_ROUND;
    default: return CAIRO_LINE_CAP_BUTT;
  }
}

}  // namespace

// Sets each stroke parameter of the cairo context it deals with, in every branch, so nothing of
// the previous stroke's width, cap, join, miter limit or dashes carries over.
void set_stroke(cairo_t* cr, FLOAT width, ID2D1StrokeStyle* style) {
  cairo_set_line_width(cr, width);
  auto* s = dynamic_cast<stroke_impl*>(style);
  // No style, or one of another implementation, draws a solid line with flat caps and mitred
  // joins. The limit of 10 is halved for the reason given further down.
  if (!s) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10.0 / 2);
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  const D2D1_STROKE_STYLE_PROPERTIES1& p = s->properties();
  std::vector<double> dashes = s->dash_pattern();
  bool any = false;
  for (double& d : dashes) {
    // cairo takes dashes in user units. At width 4 the pattern {2, 2} becomes 8 on and 8 off, and
    // the offset is scaled by the same width below.
    d *= width;
    any = any || d > 0;
  }
  // cairo has one cap for the whole stroke, so a solid line takes the start cap and a dashed one
  // the dash cap, at its outer ends too.
  cairo_set_line_cap(cr, cap_of(dashes.empty() ? p.startCap : p.dashCap));
  switch (p.lineJoin) {
    case D2D1_LINE_JOIN_BEVEL: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    case D2D1_LINE_JOIN_ROUND: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
  }
  // The limit is measured against half the width here, against the whole
  // width by cairo.
  cairo_set_miter_limit(cr, std::max(1.0f, p.miterLimit) / 2.0);
  // Dashes are switched off explicitly, since the context may still hold those of an earlier
  // stroke. A pattern whose lengths are all 0 would put the cairo context into an error state and
  // stop later drawing; a stroke width of 0 also leads there, and the branch below handles it.
  if (dashes.empty()) {
    cairo_set_dash(cr, nullptr, 0, 0);
  } else if (!any) {
    // Only zero-length dashes: dots of the cap alone; cairo wants one
    // length above zero.
    dashes.back() = std::max(dashes.back(), 1e-6);
    cairo_set_dash(cr, dashes.data(), int(dashes.size()), double(p.dashOffset) * width);
  } else {
    cairo_set_dash(cr, dashes.data(), int(dashes.size()), double(p.dashOffset) * width);
  }
}

// --- layers, state blocks, the device ------------------------------------------------------------------------

void* layer_impl::find(REFIID riid) {
  if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1Layer::iid)
    return static_cast<ID2D1Layer*>(this);
  return nullptr;
}
PL_D2D_GET_FACTORY(layer_impl)

void* state_block_impl::find(REFIID riid) {
  if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1DrawingStateBlock::iid)
    return static_cast<ID2D1DrawingStateBlock*>(this);
  return nullptr;
}
PL_D2D_GET_FACTORY(state_block_impl)

void* device_impl::find(REFIID riid) {
  if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1Device::iid)
    return static_cast<ID2D1Device*>(this);
  return nullptr;
}
PL_D2D_GET_FACTORY(device_impl)

HRESULT device_impl::CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS, ID2D1DeviceContext** out) {
  // The options are not read. The context starts at 96 dpi with premultiplied BGRA, shares the
  // device's factory, and is handed out with its creation reference.
  if (!out) return E_POINTER;
  const D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                        96.0f,
                                        96.0f,
                                        D2D1_RENDER_TARGET_USAGE_NONE,
                                        D2D1_FEATURE_LEVEL_DEFAULT};
  *out = new context(owner(), this, p);
  return S_OK;
}

// --- images --------------------------------------------------------------------------------------------------

bool render_image(ID2D1Image* image, image_pixels& out) {
  // Turns an image into an ARGB32 surface plus the position of its top left pixel in the image's
  // space. On success `out` owns a reference to the surface. It is reset first, so nothing of an
  // earlier image is left in it after a failure.
  out.reset();
  if (!image) return false;
  if (auto* b = dynamic_cast<bitmap_impl*>(image)) {
    cairo_surface_flush(b->surface());
    if (cairo_image_surface_get_format(b->surface()) == CAIRO_FORMAT_ARGB32) {
      // Shared, not copied: the receiver must only read these pixels, and later drawing into the
      // bitmap shows through.
      out.surface = cairo_surface_reference(b->surface());
      return true;
    }
    // An opaque bitmap's unread alpha byte becomes 255.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b->width(), b->height());
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, b->surface(), 0, 0);
    // SOURCE replaces the pixels instead of blending.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    out.surface = s;
    return true;
  }
  if (auto* l = dynamic_cast<command_list_impl*>(image)) {
    D2D1_RECT_F ink{};
    // An open list may still grow, so it has no final picture yet.
    if (!l->closed()) return false;
    // A closed list with nothing drawn succeeds with a surface of no pixels, which is different
    // from failing.
    if (!l->ink_extents(ink)) ink = {0, 0, 0, 0};
    // Rounded outwards to whole pixels so that no ink is cut off. Ink from (-3.2, 4.5) to (10.1,
    // 20) gives the origin (-4, 4) and a size of 15 by 16.
    const int x0 = int(std::floor(ink.left)), y0 = int(std::floor(ink.top));
    const int w = int(std::ceil(ink.right)) - x0, h = int(std::ceil(ink.bottom)) - y0;
    if (w > int(max_bitmap_side) || h > int(max_bitmap_side)) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 0), std::max(h, 0));
    cairo_t* cr = cairo_create(s);
    // Moves the ink's corner to pixel (0, 0); out.x and out.y keep the offset, so the receiver can
    // put the picture back in its place.
    cairo_set_source_surface(cr, l->surface(), -x0, -y0);
    cairo_paint(cr);
    cairo_destroy(cr);
    out.surface = s;
    out.x = x0;
    out.y = y0;
    return true;
  }
  // Whatever is neither a bitmap nor a command list of this layer is tried as the output of an
  // effect.
  return render_effect_output(image, out);
}

}  // namespace platform::d2d

// Draws an effect by its output image, with a null image rectangle. `output` holds its reference
// until the inner DrawImage has returned; a null effect passes on a null image.
void ID2D1DeviceContext::DrawImage(ID2D1Effect* effect, D2D1_POINT_2F offset, D2D1_INTERPOLATION_MODE mode,
                                   D2D1_COMPOSITE_MODE composite) {
  platform::d2d::ref<ID2D1Image> output;
  if (effect) effect->GetOutput(output.out());
  DrawImage(output.get(), &offset, nullptr, mode, composite);
}

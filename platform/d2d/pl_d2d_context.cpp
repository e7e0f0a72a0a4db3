// The drawing context of every render target: frames over the target
// image's cairo surface, drawing calls, clips and layers, state, GDI
// interop.
#include "platform/d2d/pl_d2d_context.h"
#include "platform/d2d/pl_d2d_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d2d {

namespace {

// Gives the cairo surface behind an image that has one, a bitmap or a command list. Anything else,
// null included, gives null, which BeginDraw and SetTarget take as "no drawing context for this
// frame".
cairo_surface_t* image_surface(ID2D1Image* image) {
  if (auto* b = dynamic_cast<bitmap_impl*>(image)) return b->surface();
  if (auto* l = dynamic_cast<command_list_impl*>(image)) return l->surface();
  return nullptr;
}

// Both libraries multiply a row vector, so the six numbers map straight across: _11/_12 to xx/yx,
// _21/_22 to xy/yy, _31/_32 to x0/y0. The DPI scale comes after the transform, so it multiplies
// everything that ends in x by sx and in y by sy. At 144 DPI sx is 1.5, and a translation of 10
// DIPs becomes 15 pixels.
cairo_matrix_t cairo_of(const D2D1_MATRIX_3X2_F& m, double sx, double sy) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m._11 * sx, m._12 * sy, m._21 * sx, m._22 * sy, m._31 * sx, m._32 * sy);
  return c;
}

bool finite(double v) { return std::isfinite(v); }

bool finite_rect(const D2D1_RECT_F& r) {
  return finite(r.left) && finite(r.top) && finite(r.right) && finite(r.bottom);
}

// Says whether the rectangle reaches at least as far as the infinite rectangle on all four sides.
// PushLayer then skips its bounds clip, since coordinates of that size do not fit cairo's
// fixed-point device space.
bool is_infinite(const D2D1_RECT_F& r) {
  const D2D1_RECT_F inf = infinite_rect();
  return r.left <= inf.left && r.top <= inf.top && r.right >= inf.right && r.bottom >= inf.bottom;
}

// Used by DrawImage alone; the other drawing calls take their operator from the primitive blend. A
// mode not listed here draws as source over.
cairo_operator_t operator_of(D2D1_COMPOSITE_MODE mode) {
  switch (mode) {
    case D2D1_COMPOSITE_MODE_DESTINATION_OVER: return CAIRO_OPERATOR_DEST_OVER;
    case D2D1_COMPOSITE_MODE_SOURCE_IN: return CAIRO_OPERATOR_IN;
    case D2D1_COMPOSITE_MODE_DESTINATION_IN: return CAIRO_OPERATOR_DEST_IN;
    case D2D1_COMPOSITE_MODE_SOURCE_OUT: return CAIRO_OPERATOR_OUT;
    case D2D1_COMPOSITE_MODE_DESTINATION_OUT: return CAIRO_OPERATOR_DEST_OUT;
    case D2D1_COMPOSITE_MODE_SOURCE_ATOP: return CAIRO_OPERATOR_ATOP;
    case D2D1_COMPOSITE_MODE_DESTINATION_ATOP: return CAIRO_OPERATOR_DEST_ATOP;
    case D2D1_COMPOSITE_MODE_XOR: return CAIRO_OPERATOR_XOR;
    case D2D1_COMPOSITE_MODE_PLUS: return CAIRO_OPERATOR_ADD;
    case D2D1_COMPOSITE_MODE_SOURCE_COPY:
    case D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY: return CAIRO_OPERATOR_SOURCE;
    default: return CAIRO_OPERATOR_OVER;
  }
}

cairo_filter_t filter_of(D2D1_INTERPOLATION_MODE mode) {
  switch (mode) {
    case D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR: return CAIRO_FILTER_NEAREST;
    case D2D1_INTERPOLATION_MODE_CUBIC:
    case D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC: return CAIRO_FILTER_BEST;
    case D2D1_INTERPOLATION_MODE_ANISOTROPIC: return CAIRO_FILTER_GOOD;
    default: return CAIRO_FILTER_BILINEAR;
  }
}

// Appends the outline to the current path and leaves filling or stroking to the caller. Sides
// given in the wrong order are swapped first, which also keeps the upper limit of the radius clamp
// from falling below zero.
void rounded_rect_path(cairo_t* cr, const D2D1_ROUNDED_RECT& r) {
  const double x0 = std::min(r.rect.left, r.rect.right), x1 = std::max(r.rect.left, r.rect.right);
  const double y0 = std::min(r.rect.top, r.rect.bottom), y1 = std::max(r.rect.top, r.rect.bottom);
  // Radii past half the side are cut to it.
  const double rx = std::clamp(double(r.radiusX), 0.0, (x1 - x0) / 2),
               ry = std::clamp(double(r.radiusY), 0.0, (y1 - y0) / 2);
  // With one radius at zero the corners are square. Taking the plain rectangle here also keeps a
  // zero out of cairo_scale below, which would put the cairo context into its error state.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  // Draws a quarter of the unit circle under a temporary scale, so it comes out as a quarter
  // ellipse. The path keeps its points once they are added, so undoing the scale before any stroke
  // leaves the pen undistorted.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  // Starts a fresh piece of path, so that the first arc is not joined to an earlier point. After
  // that cairo_arc draws a line from the end of the previous corner to its own start, which makes
  // the straight sides. The corners run top right, bottom right, bottom left, top left.
  cairo_new_sub_path(cr);
  corner(x1 - rx, y0 + ry, -M_PI / 2);
  corner(x1 - rx, y1 - ry, 0);
  corner(x0 + rx, y1 - ry, M_PI / 2);
  corner(x0 + rx, y0 + ry, M_PI);
  cairo_close_path(cr);
}

void ellipse_path(cairo_t* cr, const D2D1_ELLIPSE& e) {
  cairo_save(cr);
  cairo_translate(cr, e.point.x, e.point.y);
  // The sign of a radius is dropped. The floor of 1e-9 keeps the scale invertible: a zero radius
  // would make the matrix singular and cairo would refuse all later calls on this context.
  cairo_scale(cr, std::max(std::fabs(double(e.radiusX)), 1e-9), std::max(std::fabs(double(e.radiusY)), 1e-9));
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

}  // namespace

// Fills in what the caller left open, so the rest of the class can rely on a known format and
// alpha mode and on a DPI above zero. If either DPI value is zero or negative, both become 96; one
// good value is not kept on its own.
context::context(factory_impl* f, device_impl* device, const D2D1_RENDER_TARGET_PROPERTIES& p)
    : _factory(f), _device(device), _props(p) {
  if (_props.pixelFormat.format == DXGI_FORMAT_UNKNOWN) _props.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  if (_props.pixelFormat.alphaMode == D2D1_ALPHA_MODE_UNKNOWN)
    _props.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (_props.dpiX <= 0 || _props.dpiY <= 0) _props.dpiX = _props.dpiY = 96.0f;
}

// Also undoes what an unfinished frame has marked on objects that may outlive this context: the
// bitmap's drawing flag, the layers' in_use flags and the command list's in_use flag.
context::~context() {
  if (_cr) cairo_destroy(_cr);
  // A frame left open still gives its bitmap back to be drawn elsewhere.
  if (auto* b = dynamic_cast<bitmap_impl*>(_target.get()); b && _frame_open) b->drawing_target = false;
  for (push_rec& p : _pushes)
    if (p.layer) p.layer->in_use = false;
  if (_gdi_own_dc) {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(_gdi_own_dc, _gdi_old);
    DeleteObject(_gdi_bitmap);
    DeleteDC(_gdi_own_dc);
  }
  set_target_image(nullptr);
}

// The result travels as void*, so each branch must cast to the exact interface asked for. IUnknown
// gets the same pointer as the device context interfaces, because COM compares IUnknown pointers
// to tell whether two interfaces belong to one object.
void* context::find(REFIID riid) {
  if (riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1RenderTarget::iid ||
      riid == ID2D1DeviceContext::iid)
    return static_cast<ID2D1DeviceContext*>(this);
  if (riid == ID2D1GdiInteropRenderTarget::iid) return static_cast<ID2D1GdiInteropRenderTarget*>(this);
  return nullptr;
}

// Null when the target is a command list or is not set. GetDC and ReleaseDC need real pixels and
// test for this.
cairo_surface_t* context::target_pixels() const {
  auto* b = dynamic_cast<bitmap_impl*>(_target.get());
  return b ? b->surface() : nullptr;
}

void context::GetFactory(ID2D1Factory** factory) { hand_out(static_cast<ID2D1Factory*>(_factory.get()), factory); }

// The first error of a frame wins: later ones are dropped, and the tags current at that first
// error are kept with it. Drawing calls return nothing, so this is how their failures reach Flush
// and EndDraw. An error recorded between frames stays as well, and the next EndDraw returns it.
void context::fail(HRESULT hr) {
  if (_error != S_OK) return;
  _error = hr;
  _error_tag1 = _tag1;
  _error_tag2 = _tag2;
}

// The start of each drawing call that touches cairo. It checks that there is something to draw on
// and that the resources come from this context's factory, then sets up the cairo context anew
// from the members. The setters therefore just store values, and whatever matrix, operator or path
// the previous call left behind does no harm. Null resources pass the check; on null the caller
// must return at once, as the error is already recorded.
cairo_t* context::ready(std::initializer_list<IUnknown*> resources) {
  if (!_cr) {
    // An open frame without a cairo context means that the target is missing; otherwise the call
    // came outside BeginDraw and EndDraw.
    fail(_frame_open ? D2DERR_INVALID_TARGET : D2DERR_WRONG_STATE);
    return nullptr;
  }
  for (IUnknown* r : resources)
    if (r && !same_factory(r, _factory.get())) {
      fail(D2DERR_WRONG_FACTORY);
      return nullptr;
    }
  cairo_set_antialias(_cr, _aa == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  cairo_new_path(_cr);
  use_transform(_cr, _transform);
  use_blend(_cr);
  return _cr;
}

// Sets the matrix from user space to pixels: the given transform first, then the DPI scale, which
// is left out when units are pixels.
void context::use_transform(cairo_t* cr, const D2D1_MATRIX_3X2_F& m) {
  const double sx = _unit == D2D1_UNIT_MODE_PIXELS ? 1.0 : _props.dpiX / 96.0;
  const double sy = _unit == D2D1_UNIT_MODE_PIXELS ? 1.0 : _props.dpiY / 96.0;
  const cairo_matrix_t c = cairo_of(m, sx, sy);
  const bool numbers = finite(c.xx) && finite(c.yx) && finite(c.xy) && finite(c.yy) && finite(c.x0) && finite(c.y0);
  if (!numbers) fail(D2DERR_BAD_NUMBER);
  // A singular matrix draws nothing (cairo refuses one, and would refuse
  // every later call of the frame).
  if (!numbers || c.xx * c.yy - c.xy * c.yx == 0.0) {
    cairo_matrix_t tiny;
    cairo_matrix_init_scale(&tiny, 1e-30, 1e-30);
    cairo_set_matrix(cr, &tiny);
    return;
  }
  cairo_set_matrix(cr, &c);
}

void context::use_blend(cairo_t* cr) const {
  switch (_blend) {
    case D2D1_PRIMITIVE_BLEND_COPY: cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE); break;
    case D2D1_PRIMITIVE_BLEND_MIN: cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN); break;
    case D2D1_PRIMITIVE_BLEND_ADD: cairo_set_operator(cr, CAIRO_OPERATOR_ADD); break;
    case D2D1_PRIMITIVE_BLEND_MAX: cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN); break;
    default: cairo_set_operator(cr, CAIRO_OPERATOR_OVER); break;
  }
}

// Fills the path already on the context. A missing brush, or one without a pattern, drops the path
// and draws nothing, with no error recorded.
void context::fill_current(cairo_t* cr, ID2D1Brush* brush) {
  brush_base* b = as_brush(brush);
  cairo_pattern_t* p = b ? b->pattern() : nullptr;
  if (!p) {
    cairo_new_path(cr);
    return;
  }
  cairo_set_source(cr, p);
  // The context holds its own reference to its source, so ours can go right away.
  cairo_pattern_destroy(p);
  const double alpha = b->paint_alpha();
  if (alpha >= 1.0) {
    cairo_fill(cr);
  } else {
    // cairo_fill takes no opacity. The path becomes a clip instead and the brush is painted
    // through it with alpha; the save and restore pair takes that clip off again.
    cairo_save(cr);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  }
}

// Strokes the path already on the context. The test is written as !(width > 0) so that NaN is
// turned away along with zero and negative widths; then the path is dropped and nothing is drawn.
void context::stroke_current(cairo_t* cr, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) {
  brush_base* b = as_brush(brush);
  cairo_pattern_t* p = b ? b->pattern() : nullptr;
  if (!p || !(width > 0) || !finite(width)) {
    if (p) cairo_pattern_destroy(p);
    cairo_new_path(cr);
    return;
  }
  // The source must be set before the matrix is changed below. cairo ties a pattern to the user
  // space current at cairo_set_source, so the brush stays under the world transform while the pen
  // leaves it.
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
  set_stroke(cr, width, style);
  // The pen of a fixed stroke ignores the world transform (DPI still
  // counts); a hairline is one pixel.
  auto* s = dynamic_cast<stroke_impl*>(style);
  const D2D1_STROKE_TRANSFORM_TYPE kind = s ? s->properties().transformType : D2D1_STROKE_TRANSFORM_TYPE_NORMAL;
  if (kind != D2D1_STROKE_TRANSFORM_TYPE_NORMAL) {
    const double scale = _unit == D2D1_UNIT_MODE_PIXELS ? 1.0 : _props.dpiX / 96.0;
    // The path is already stored in device space, so changing the matrix now alters the pen and
    // not the shape. Under a world scale of 10 at 144 DPI, a fixed stroke of width 2 is 2 * 1.5 =
    // 3 pixels wide, not 30.
    cairo_identity_matrix(cr);
    if (kind == D2D1_STROKE_TRANSFORM_TYPE_FIXED) {
      cairo_scale(cr, scale, scale);
    } else {
      // The matrix is the identity here, so a width of 1 is one pixel whatever width the caller
      // gave.
      set_stroke(cr, 1.0f, style);
    }
  }
  const double alpha = b->paint_alpha();
  if (alpha >= 1.0) {
    cairo_stroke(cr);
  } else {
    // cairo_stroke takes no opacity either, so the stroke is drawn into a group and the group is
    // painted with the brush's alpha.
    cairo_push_group(cr);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
}

// --- resources -----------------------------------------------------------------------------------------------

HRESULT context::CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch,
                              const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) {
  // The out pointer is cleared before anything can fail, so after a failure the caller reads null
  // and not an old value.
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  D2D1_PIXEL_FORMAT format = properties ? properties->pixelFormat : _props.pixelFormat;
  // An alpha mode left open takes the target's. The constructor has settled that one, so make gets
  // a definite mode unless the caller names another.
  if (format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format.alphaMode = _props.pixelFormat.alphaMode;
  bitmap_impl* b = nullptr;
  const HRESULT hr = bitmap_impl::make(_factory.get(), size, src_data, pitch, format, properties ? properties->dpiX : 0,
                                       properties ? properties->dpiY : 0, D2D1_BITMAP_OPTIONS_NONE, &b);
  if (SUCCEEDED(hr)) *bitmap = b;
  return hr;
}

HRESULT context::CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch,
                              const D2D1_BITMAP_PROPERTIES1* properties, ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  // Color contexts are not supported: a request for one fails instead of being ignored.
  if (properties && properties->colorContext) return E_INVALIDARG;
  D2D1_PIXEL_FORMAT format = properties ? properties->pixelFormat : _props.pixelFormat;
  if (format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format.alphaMode = _props.pixelFormat.alphaMode;
  bitmap_impl* b = nullptr;
  const HRESULT hr = bitmap_impl::make(_factory.get(), size, src_data, pitch, format, properties ? properties->dpiX : 0,
                                       properties ? properties->dpiY : 0,
                                       properties ? properties->bitmapOptions : D2D1_BITMAP_OPTIONS_NONE, &b);
  if (SUCCEEDED(hr)) *bitmap = b;
  return hr;
}

// Makes a second bitmap object over the surface of an existing bitmap or DXGI surface. The
// caller's alpha mode and DPI apply if given; without an alpha mode, a bitmap passes on its own
// and a DXGI surface counts as premultiplied.
HRESULT context::CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                                    ID2D1Bitmap** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  cairo_surface_t* pixels = nullptr;
  D2D1_ALPHA_MODE alpha = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (riid == ID2D1Bitmap::iid || riid == ID2D1Bitmap1::iid) {
    // The void pointer must really be an ID2D1Bitmap*, as riid promises. The dynamic_cast then
    // turns away null and bitmaps of another implementation.
    auto* from = dynamic_cast<bitmap_impl*>(static_cast<ID2D1Bitmap*>(data));
    if (!from) return E_INVALIDARG;
    if (from->owner() != _factory.get()) return D2DERR_WRONG_FACTORY;
    pixels = from->surface();
    alpha = from->GetPixelFormat().alphaMode;
  } else if (riid == IDXGISurface::iid) {
    pixels = dxgi_surface_pixels(static_cast<IDXGISurface*>(data));
  }
  if (!pixels) return E_INVALIDARG;
  if (properties && properties->pixelFormat.alphaMode != D2D1_ALPHA_MODE_UNKNOWN)
    alpha = properties->pixelFormat.alphaMode;
  // cairo's pixels with alpha are premultiplied, so the same memory cannot be read as straight
  // alpha.
  if (alpha == D2D1_ALPHA_MODE_STRAIGHT) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  *bitmap = new bitmap_impl(_factory.get(), pixels, alpha, properties ? properties->dpiX : 0,
                            properties ? properties->dpiY : 0, D2D1_BITMAP_OPTIONS_NONE);
  return S_OK;
}

HRESULT context::CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                             ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  cairo_surface_t* pixels = dxgi_surface_pixels(surface);
  if (!pixels) return E_INVALIDARG;
  D2D1_ALPHA_MODE alpha = properties ? properties->pixelFormat.alphaMode : D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (alpha == D2D1_ALPHA_MODE_UNKNOWN) alpha = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (alpha == D2D1_ALPHA_MODE_STRAIGHT) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  // Without properties the bitmap is made to be drawn to: SetTarget accepts it, while DrawBitmap
  // refuses it as a source because of CANNOT_DRAW.
  const D2D1_BITMAP_OPTIONS options =
      properties ? properties->bitmapOptions
                 : D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  *bitmap = new bitmap_impl(_factory.get(), pixels, alpha, properties ? properties->dpiX : 0,
                            properties ? properties->dpiY : 0, options);
  return S_OK;
}

HRESULT context::CreateCompatibleRenderTarget(const D2D1_SIZE_F* desired_size, const D2D1_SIZE_U* desired_pixel_size,
                                              const D2D1_PIXEL_FORMAT* desired_format,
                                              D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                              ID2D1BitmapRenderTarget** target) {
  return make_compatible_target(this, desired_size, desired_pixel_size, desired_format, options, target);
}

HRESULT context::CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) {
  if (!layer) return E_POINTER;
  *layer = new layer_impl(_factory.get(), size ? *size : D2D1_SIZE_F{0, 0});
  return S_OK;
}

HRESULT context::CreateCommandList(ID2D1CommandList** list) {
  if (!list) return E_POINTER;
  *list = new command_list_impl(_factory.get());
  return S_OK;
}

HRESULT context::CreateEffect(REFCLSID effect, ID2D1Effect** out) { return create_effect(this, effect, out); }

// --- drawing -------------------------------------------------------------------------------------------------

void context::DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) {
  cairo_t* cr = ready({brush, style});
  if (!cr) return;
  cairo_move_to(cr, p0.x, p0.y);
  cairo_line_to(cr, p1.x, p1.y);
  stroke_current(cr, brush, width, style);
}

void context::DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) {
  if (!rect) return fail(E_INVALIDARG);
  cairo_t* cr = ready({brush, style});
  if (!cr) return;
  cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  stroke_current(cr, brush, width, style);
}

void context::FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) {
  if (!rect) return fail(E_INVALIDARG);
  cairo_t* cr = ready({brush});
  if (!cr) return;
  cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  fill_current(cr, brush);
}

void context::DrawRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush, FLOAT width,
                                   ID2D1StrokeStyle* style) {
  if (!rect) return fail(E_INVALIDARG);
  cairo_t* cr = ready({brush, style});
  if (!cr) return;
  rounded_rect_path(cr, *rect);
  stroke_current(cr, brush, width, style);
}

void context::FillRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush) {
  if (!rect) return fail(E_INVALIDARG);
  cairo_t* cr = ready({brush});
  if (!cr) return;
  rounded_rect_path(cr, *rect);
  fill_current(cr, brush);
}

void context::DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) {
  if (!ellipse) return fail(E_INVALIDARG);
  cairo_t* cr = ready({brush, style});
  if (!cr) return;
  ellipse_path(cr, *ellipse);
  stroke_current(cr, brush, width, style);
}

void context::FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) {
  if (!ellipse) return fail(E_INVALIDARG);
  cairo_t* cr = ready({brush});
  if (!cr) return;
  ellipse_path(cr, *ellipse);
  fill_current(cr, brush);
}

void context::DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) {
  if (!geometry) return fail(E_INVALIDARG);
  cairo_t* cr = ready({geometry, brush, style});
  if (!cr) return;
  // A geometry that cannot give its path fails the frame. Whatever was appended before that is
  // dropped by the next ready().
  if (!append_geometry(geometry, cr, geometry_use::stroke)) return fail(D2DERR_WRONG_STATE);
  stroke_current(cr, brush, width, style);
}

void context::FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacity_brush) {
  if (!geometry) return fail(E_INVALIDARG);
  cairo_t* cr = ready({geometry, brush, opacity_brush});
  if (!cr) return;
  if (!append_geometry(geometry, cr, geometry_use::fill)) return fail(D2DERR_WRONG_STATE);
  // Without an opacity brush this is an ordinary fill. With one, the geometry becomes the clip,
  // the color brush is painted into one group and the opacity brush into a second, alpha-only
  // group, and the second masks the first.
  if (!opacity_brush) return fill_current(cr, brush);
  brush_base* b = as_brush(brush);
  brush_base* m = as_brush(opacity_brush);
  cairo_pattern_t* p = b ? b->pattern() : nullptr;
  cairo_pattern_t* mp = m ? m->pattern() : nullptr;
  if (p && mp) {
    cairo_save(cr);
    cairo_clip(cr);
    cairo_push_group(cr);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, b->paint_alpha());
    // The painted color becomes the source of the outer state. The next group saves that state, so
    // setting mp inside it does not disturb the source, and cairo_mask below still finds the color
    // there.
    cairo_pop_group_to_source(cr);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_source(cr, mp);
    cairo_paint_with_alpha(cr, m->paint_alpha());
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
  }
  // Reached with either brush missing too: then nothing was drawn, the path is dropped and the
  // pattern that was obtained is released.
  cairo_new_path(cr);
  if (p) cairo_pattern_destroy(p);
  if (mp) cairo_pattern_destroy(mp);
}

// The shared way for bitmaps, masks and rendered images. It draws on _cr, so the caller must have
// been through ready(), and if a group is open the pixels land in that group. The source pattern
// stays the caller's to destroy.
void context::draw_pixels(cairo_pattern_t* source, double width, double height, const D2D1_RECT_F* dest,
                          const D2D1_RECT_F* src, double dip_x, double dip_y, cairo_filter_t filter, double opacity,
                          cairo_operator_t op) {
  // The source rectangle is in DIPs of the image; its pixels are dip_x by
  // dip_y DIPs.
  const double sx0 = src ? src->left / dip_x : 0, sy0 = src ? src->top / dip_y : 0;
  const double sx1 = src ? src->right / dip_x : width, sy1 = src ? src->bottom / dip_y : height;
  const D2D1_RECT_F d = dest ? *dest : D2D1_RECT_F{0, 0, FLOAT((sx1 - sx0) * dip_x), FLOAT((sy1 - sy0) * dip_y)};
  const double dw = d.right - d.left, dh = d.bottom - d.top;
  // The negated comparisons also catch NaN. A source turned inside out draws nothing, but a
  // negative destination width or height is let through and mirrors the image.
  if (!(sx1 > sx0) || !(sy1 > sy0) || dw == 0 || dh == 0 || !finite_rect(d)) return;
  cairo_matrix_t m;
  // A pattern matrix runs from user space to the image, the opposite way to the drawing matrix.
  // For a 100-pixel image drawn to 10..210 the scale is 100 / 200 = 0.5, so the user point 110
  // reads pixel (110 - 10) * 0.5 = 50.
  cairo_matrix_init_translate(&m, sx0, sy0);
  cairo_matrix_scale(&m, (sx1 - sx0) / dw, (sy1 - sy0) / dh);
  cairo_matrix_translate(&m, -d.left, -d.top);
  cairo_pattern_set_matrix(source, &m);
  cairo_pattern_set_filter(source, filter);
  // Samples past the edge repeat the border pixels. Otherwise smoothing would mix transparent
  // black into the rim of an enlarged image.
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cairo_save(_cr);
  // Padding has no end, so the clip to the destination is what bounds the paint. It also keeps
  // operators that change pixels outside the source, such as IN or SOURCE, within that rectangle.
  cairo_rectangle(_cr, d.left, d.top, dw, dh);
  cairo_clip(_cr);
  cairo_set_source(_cr, source);
  cairo_set_operator(_cr, op);
  cairo_paint_with_alpha(_cr, std::clamp(opacity, 0.0, 1.0));
  cairo_restore(_cr);
}

void context::DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity,
                         D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* src) {
  // The older mode has two values that matter here: nearest neighbor stays as it is and anything
  // else becomes linear.
  DrawBitmap(bitmap, dest, opacity,
             mode == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                                                     : D2D1_INTERPOLATION_MODE_LINEAR,
             src, nullptr);
}

void context::DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity, D2D1_INTERPOLATION_MODE mode,
                         const D2D1_RECT_F* src, const void* perspective) {
  // Perspective transforms are not supported, so a non-null one fails the frame.
  if (!bitmap || perspective) return fail(E_INVALIDARG);
  cairo_t* cr = ready({bitmap});
  if (!cr) return;
  auto* b = dynamic_cast<bitmap_impl*>(bitmap);
  if (!b) return fail(E_INVALIDARG);
  // A bitmap cannot be drawn onto itself, nor one made only to be read.
  if (b->drawing_target || (b->GetOptions() & D2D1_BITMAP_OPTIONS_CANNOT_DRAW)) return fail(D2DERR_INVALID_CALL);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(b->surface());
  // The operator that ready() chose from the primitive blend is handed on, because draw_pixels
  // sets its own inside a save.
  draw_pixels(p, b->width(), b->height(), dest, src, b->dip_x(), b->dip_y(), filter_of(mode), opacity,
              cairo_get_operator(cr));
  cairo_pattern_destroy(p);
}

void context::FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, D2D1_OPACITY_MASK_CONTENT, const D2D1_RECT_F* dest,
                              const D2D1_RECT_F* src) {
  if (!mask || !brush) return fail(E_INVALIDARG);
  cairo_t* cr = ready({mask, brush});
  if (!cr) return;
  auto* m = dynamic_cast<bitmap_impl*>(mask);
  brush_base* b = as_brush(brush);
  cairo_pattern_t* p = b ? b->pattern() : nullptr;
  if (!m || !p) {
    if (p) cairo_pattern_destroy(p);
    return;
  }
  // The brush is painted into a group and the mask's alpha takes it back
  // onto the target.
  cairo_push_group(cr);
  cairo_set_source(cr, p);
  cairo_paint_with_alpha(cr, b->paint_alpha());
  cairo_pattern_destroy(p);
  // The painted brush is held as a pattern of its own, since drawing the mask next needs the
  // context's source for itself.
  cairo_pattern_t* painted = cairo_pop_group(cr);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  cairo_pattern_t* mp = cairo_pattern_create_for_surface(m->surface());
  // draw_pixels works on _cr, which points at the alpha group at this moment, so the mask's alpha
  // gathers there and not on the target. If it draws nothing, the group stays transparent and no
  // paint gets through.
  draw_pixels(mp, m->width(), m->height(), dest, src, m->dip_x(), m->dip_y(), CAIRO_FILTER_BILINEAR, 1.0,
              CAIRO_OPERATOR_OVER);
  cairo_pattern_destroy(mp);
  cairo_pattern_t* alpha = cairo_pop_group(cr);
  cairo_set_source(cr, painted);
  cairo_mask(cr, alpha);
  cairo_pattern_destroy(alpha);
  cairo_pattern_destroy(painted);
}

void context::DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* src,
                        D2D1_INTERPOLATION_MODE mode, D2D1_COMPOSITE_MODE composite) {
  if (!image) return fail(E_INVALIDARG);
  cairo_t* cr = ready({image});
  if (!cr) return;
  const D2D1_POINT_2F at = offset ? *offset : D2D1_POINT_2F{0, 0};
  const cairo_operator_t op = operator_of(composite);
  if (auto* b = dynamic_cast<bitmap_impl*>(image)) {
    if (b->drawing_target) return fail(D2DERR_INVALID_CALL);
    const D2D1_RECT_F s = src ? *src : D2D1_RECT_F{0, 0, b->GetSize().width, b->GetSize().height};
    const D2D1_RECT_F d{at.x, at.y, at.x + (s.right - s.left), at.y + (s.bottom - s.top)};
    cairo_pattern_t* p = cairo_pattern_create_for_surface(b->surface());
    draw_pixels(p, b->width(), b->height(), &d, &s, b->dip_x(), b->dip_y(), filter_of(mode), 1.0, op);
    cairo_pattern_destroy(p);
    return;
  }
  if (auto* l = dynamic_cast<command_list_impl*>(image)) {
    // A command list replays as drawing under the current transform, so it
    // keeps its sharpness at any scale.
    if (!l->closed()) return fail(D2DERR_WRONG_STATE);
    // The offset, the clip and the operator are set inside the save, so a clip from src does not
    // stay on for later drawing.
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    if (src) {
      cairo_rectangle(cr, src->left, src->top, src->right - src->left, src->bottom - src->top);
      cairo_clip(cr);
    }
    cairo_set_source_surface(cr, l->surface(), 0, 0);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
    cairo_restore(cr);
    return;
  }
  // Any other image, such as an effect's output, is rendered to pixels first. (px.x, px.y) is
  // where the first pixel lies in the image's own space, and it can be negative when the output
  // grows past its input.
  image_pixels px;
  if (!render_image(image, px)) return;
  const int w = cairo_image_surface_get_width(px.surface), h = cairo_image_surface_get_height(px.surface);
  D2D1_RECT_F s{FLOAT(px.x), FLOAT(px.y), FLOAT(px.x + w), FLOAT(px.y + h)};
  if (src) {
    // The request is cut to what was rendered, so padding does not fill the part of src that lies
    // outside the image. Without any overlap the next test returns and nothing is drawn.
    s.left = std::max(s.left, src->left);
    s.top = std::max(s.top, src->top);
    s.right = std::min(s.right, src->right);
    s.bottom = std::min(s.bottom, src->bottom);
  }
  if (!(s.right > s.left) || !(s.bottom > s.top)) return;
  const D2D1_RECT_F d{at.x + s.left, at.y + s.top, at.x + s.right, at.y + s.bottom};
  // Back from image space to pixels of the rendered surface: if that starts at x = -6 and s.left
  // is 0, reading begins at pixel 6.
  const D2D1_RECT_F local{s.left - px.x, s.top - px.y, s.right - px.x, s.bottom - px.y};
  cairo_pattern_t* p = cairo_pattern_create_for_surface(px.surface);
  draw_pixels(p, w, h, &d, &local, 1.0, 1.0, filter_of(mode), 1.0, op);
  cairo_pattern_destroy(p);
}

void context::DrawText(const WCHAR*, UINT32, IDWriteTextFormat*, const D2D1_RECT_F*, ID2D1Brush*,
                       D2D1_DRAW_TEXT_OPTIONS, DWRITE_MEASURING_MODE) {
  // Text formats, layouts and glyph runs are not drawn here: the frame
  // says so.
  fail(D2DERR_UNSUPPORTED_OPERATION);
}

void context::DrawTextLayout(D2D1_POINT_2F, IDWriteTextLayout*, ID2D1Brush*, D2D1_DRAW_TEXT_OPTIONS) {
  fail(D2DERR_UNSUPPORTED_OPERATION);
}

void context::DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                           DWRITE_MEASURING_MODE) {
  // Glyph runs: pl_d2d_glyphs.h.
  if (!run) return fail(E_INVALIDARG);
  cairo_t* cr = ready({brush});
  if (!cr) return;
  brush_base* b = as_brush(brush);
  cairo_pattern_t* p = b ? b->pattern() : nullptr;
  // The pattern stays ours and is released below whatever the result; it is null when there is no
  // brush. Of the text antialias modes, only aliased is told apart here.
  const HRESULT hr =
      show_glyph_run(cr, origin, *run, p, b ? b->paint_alpha() : 1.0, _text_aa == D2D1_TEXT_ANTIALIAS_MODE_ALIASED);
  if (p) cairo_pattern_destroy(p);
  if (FAILED(hr)) fail(hr);
}

// --- state ---------------------------------------------------------------------------------------------------

void context::SetTransform(const D2D1_MATRIX_3X2_F* transform) {
  // Takes effect at the next ready(). Clips and layers already pushed keep the shape they were
  // given under the old transform.
  if (transform) _transform = *transform;
}

void context::GetTransform(D2D1_MATRIX_3X2_F* transform) {
  if (transform) *transform = _transform;
}

void context::GetTextRenderingParams(IDWriteRenderingParams** params) { hand_out(_text_params.get(), params); }

void context::GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  if (tag1) *tag1 = _tag1;
  if (tag2) *tag2 = _tag2;
}

// Copies the settings into the block, which must be from the same factory. Clips and layers are
// not part of it, so a restore does not undo a push.
void context::SaveDrawingState(ID2D1DrawingStateBlock* block) {
  auto* b = dynamic_cast<state_block_impl*>(block);
  if (!b) return fail(E_INVALIDARG);
  if (b->owner() != _factory.get()) return fail(D2DERR_WRONG_FACTORY);
  b->description = {_aa, _text_aa, _tag1, _tag2, _transform};
  b->params = _text_params;
}

void context::RestoreDrawingState(ID2D1DrawingStateBlock* block) {
  auto* b = dynamic_cast<state_block_impl*>(block);
  if (!b) return fail(E_INVALIDARG);
  if (b->owner() != _factory.get()) return fail(D2DERR_WRONG_FACTORY);
  _aa = b->description.antialiasMode;
  _text_aa = b->description.textAntialiasMode;
  _tag1 = b->description.tag1;
  _tag2 = b->description.tag2;
  _transform = b->description.transform;
  _text_params = b->params;
}

void context::SetDpi(FLOAT dpi_x, FLOAT dpi_y) {
  // Zero for both asks for the default of 96. Other values that are not finite and above zero are
  // ignored and no error is recorded, which keeps the divisions in GetSize sound.
  if (dpi_x == 0 && dpi_y == 0) dpi_x = dpi_y = 96.0f;
  if (!(dpi_x > 0) || !(dpi_y > 0) || !finite(dpi_x) || !finite(dpi_y)) return;
  _props.dpiX = dpi_x;
  _props.dpiY = dpi_y;
}

void context::GetDpi(FLOAT* dpi_x, FLOAT* dpi_y) {
  if (dpi_x) *dpi_x = _props.dpiX;
  if (dpi_y) *dpi_y = _props.dpiY;
}

D2D1_SIZE_U context::GetPixelSize() {
  if (auto* b = dynamic_cast<bitmap_impl*>(_target.get())) return b->GetPixelSize();
  return {0, 0};
}

D2D1_SIZE_F context::GetSize() {
  const D2D1_SIZE_U px = GetPixelSize();
  // Pixels to DIPs: 300 pixels at 144 DPI are 300 * 96 / 144 = 200 DIPs. With no bitmap as target
  // the size is zero.
  return {FLOAT(px.width * 96.0 / _props.dpiX), FLOAT(px.height * 96.0 / _props.dpiY)};
}

BOOL context::IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* p) {
  if (!p) return FALSE;
  const bool hardware = test_state::hardware_offered();
  if (p->type == D2D1_RENDER_TARGET_TYPE_HARDWARE && !hardware) return FALSE;
  // A minimum feature level can be met by hardware alone, so it fails for a software target and
  // wherever no hardware is offered.
  if (p->minLevel != D2D1_FEATURE_LEVEL_DEFAULT && (!hardware || p->type == D2D1_RENDER_TARGET_TYPE_SOFTWARE))
    return FALSE;
  if (p->pixelFormat.format != DXGI_FORMAT_UNKNOWN && p->pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM) return FALSE;
  return p->pixelFormat.alphaMode == D2D1_ALPHA_MODE_STRAIGHT ? FALSE : TRUE;
}

// --- clips and layers ----------------------------------------------------------------------------------------

void context::push(push_rec rec, const D2D1_RECT_F&) { _pushes.push_back(std::move(rec)); }

// Each successful push does one cairo_save and adds one record; PopAxisAlignedClip and EndDraw
// count on that pairing.
void context::PushAxisAlignedClip(const D2D1_RECT_F* rect, D2D1_ANTIALIAS_MODE mode) {
  if (!rect) return fail(E_INVALIDARG);
  cairo_t* cr = ready({});
  if (!cr) return;
  // The rectangle's device-space bounds under the transform.
  double xs[4] = {rect->left, rect->right, rect->right, rect->left};
  double ys[4] = {rect->top, rect->top, rect->bottom, rect->bottom};
  // The clip has to stay parallel to the pixel axes under any transform, so it is the box around
  // the four mapped corners. A square of side 10 turned by 45 degrees gives a box about 14.1 wide.
  for (int i = 0; i < 4; ++i) cairo_user_to_device(cr, &xs[i], &ys[i]);
  const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  cairo_save(cr);
  // The corners are in device space by now, so the rectangle must be added without a transform.
  cairo_identity_matrix(cr);
  cairo_set_antialias(cr, mode == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  // Bounds that are not finite leave the clip as it was. The save and the record are still made,
  // so the matching pop works.
  if (finite(x0) && finite(x1) && finite(y0) && finite(y1)) {
    cairo_rectangle(cr, x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
    cairo_clip(cr);
  }
  push_rec rec{};
  rec.is_layer = false;
  _pushes.push_back(std::move(rec));
}

void context::PopAxisAlignedClip() {
  if (!_cr) return fail(D2DERR_WRONG_STATE);
  // The newest push must be a clip. On a mismatch nothing is popped, so the records and cairo's
  // saved states stay in step.
  if (_pushes.empty() || _pushes.back().is_layer) return fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
  _pushes.pop_back();
  cairo_restore(_cr);
}

void context::PushLayer(const D2D1_LAYER_PARAMETERS* parameters, ID2D1Layer* layer) {
  if (!parameters) return fail(E_INVALIDARG);
  const D2D1_LAYER_PARAMETERS1 p1{parameters->contentBounds, parameters->geometricMask, parameters->maskAntialiasMode,
                                  parameters->maskTransform, parameters->opacity,       parameters->opacityBrush,
                                  D2D1_LAYER_OPTIONS1_NONE};
  PushLayer(&p1, layer);
}

// Each push adds, in this order, a cairo_save, the clips for bounds and mask, a group that
// collects the drawing, and a record. PopLayer and EndDraw take them off in reverse. The layer
// object may be null.
void context::PushLayer(const D2D1_LAYER_PARAMETERS1* p, ID2D1Layer* layer) {
  if (!p) return fail(E_INVALIDARG);
  cairo_t* cr = ready({layer, p->geometricMask, p->opacityBrush});
  if (!cr) return;
  auto* l = dynamic_cast<layer_impl*>(layer);
  if (layer && !l) return fail(E_INVALIDARG);
  // A layer object serves one open push at a time. All checks come before the flag and the cairo
  // state are touched, so a refused push leaves nothing to undo.
  if (l && l->in_use) return fail(D2DERR_LAYER_ALREADY_IN_USE);
  push_rec rec{};
  rec.is_layer = true;
  // The record holds references, so the caller may release the layer and the brush before PopLayer
  // uses them.
  rec.layer = ref<layer_impl>(l);
  rec.mask = ref<ID2D1Geometry>(p->geometricMask);
  rec.opacity_brush = ref<ID2D1Brush>(p->opacityBrush);
  // The opacity brush is not painted until the pop, when the context may have another transform,
  // so the one in force now is kept.
  rec.transform = _transform;
  rec.mask_transform = p->maskTransform;
  rec.mask_aa = p->maskAntialiasMode;
  rec.opacity = std::isfinite(p->opacity) ? std::clamp(p->opacity, 0.0f, 1.0f) : 1.0f;
  if (l) l->in_use = true;
  cairo_save(cr);
  cairo_set_antialias(
      cr, p->maskAntialiasMode == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  const D2D1_RECT_F& b = p->contentBounds;
  if (!is_infinite(b) && finite_rect(b)) {
    cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
    cairo_clip(cr);
  }
  if (p->geometricMask) {
    // The mask's own transform applies first, then the world transform. The matrix stays changed
    // after this, which does not matter because ready() sets it again for the next call.
    use_transform(cr, multiply(p->maskTransform, _transform));
    if (append_geometry(p->geometricMask, cr, geometry_use::fill)) cairo_clip(cr);
    cairo_new_path(cr);
  }
  cairo_push_group(cr);
  _pushes.push_back(std::move(rec));
}

void context::PopLayer() {
  if (!_cr) return fail(D2DERR_WRONG_STATE);
  if (_pushes.empty() || !_pushes.back().is_layer) return fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
  push_rec rec = std::move(_pushes.back());
  _pushes.pop_back();
  cairo_t* cr = _cr;
  // Ends the group, so drawing goes to what lay beneath the layer again, with the clips set by
  // PushLayer still in place until the cairo_restore below.
  cairo_pattern_t* content = cairo_pop_group(cr);
  // The primitive blend was meant for the drawing inside the layer; the finished layer is laid
  // down as source over whatever that blend is.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  brush_base* m = as_brush(rec.opacity_brush.get());
  cairo_pattern_t* mp = m ? m->pattern() : nullptr;
  if (mp) {
    // The opacity brush's alpha (its own opacity in it) masks the content.
    cairo_push_group(cr);
    cairo_set_source(cr, content);
    cairo_paint(cr);
    cairo_pop_group_to_source(cr);
    use_transform(cr, rec.transform);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_source(cr, mp);
    // Both opacities go into the mask: a brush at 0.5 in a layer at 0.5 lets 0.25 of the content
    // through where the brush's own alpha is full.
    cairo_paint_with_alpha(cr, m->paint_alpha() * rec.opacity);
    // The alpha group lines up with the target under the matrix it was
    // made with, which is still the current one.
    cairo_pattern_t* alpha = cairo_pop_group(cr);
    cairo_mask(cr, alpha);
    cairo_pattern_destroy(alpha);
    cairo_pattern_destroy(mp);
  } else {
    cairo_set_source(cr, content);
    cairo_paint_with_alpha(cr, rec.opacity);
  }
  cairo_pattern_destroy(content);
  cairo_restore(cr);
  // From here the same layer object can be pushed again.
  if (rec.layer) rec.layer->in_use = false;
}

// Replaces the pixels instead of blending, so a transparent color really erases. The clips in
// force still limit it, and inside a layer it clears the layer's group. No color means transparent
// black.
void context::Clear(const D2D1_COLOR_F* color) {
  cairo_t* cr = ready({});
  if (!cr) return;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (color)
    cairo_set_source_rgba(cr, color->r, color->g, color->b, color->a);
  else
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// --- frames --------------------------------------------------------------------------------------------------

void context::set_target_image(ID2D1Image* image) {
  if (auto* old = dynamic_cast<command_list_impl*>(_target.get())) old->in_use = false;
  _target = ref<ID2D1Image>(image);
  if (auto* l = dynamic_cast<command_list_impl*>(image)) l->in_use = true;
}

// All checks come before any change, so a refused target leaves the current one in place. Bitmaps
// need the TARGET option; a command list must be open and not in use by another context.
void context::SetTarget(ID2D1Image* image) {
  if (image && !same_factory(image, _factory.get())) return fail(D2DERR_WRONG_FACTORY);
  if (auto* b = dynamic_cast<bitmap_impl*>(image)) {
    if (!(b->GetOptions() & D2D1_BITMAP_OPTIONS_TARGET)) return fail(D2DERR_INVALID_TARGET);
  } else if (auto* l = dynamic_cast<command_list_impl*>(image)) {
    if (l->closed() || (l->in_use && l != _target.get())) return fail(D2DERR_INVALID_TARGET);
  } else if (image) {
    return fail(D2DERR_INVALID_TARGET);
  }
  if (!in_frame()) return set_target_image(image);
  // Inside a frame the drawing moves to the new target; the clips and
  // layers belong to the old one.
  if (!_pushes.empty()) return fail(D2DERR_RENDER_TARGET_HAS_LAYER_OR_CLIPRECT);
  if (_cr) cairo_destroy(_cr);
  _cr = nullptr;
  if (auto* b = dynamic_cast<bitmap_impl*>(_target.get())) {
    b->drawing_target = false;
    // Finishes pending drawing, so the bitmap just left can serve as a source for the new target.
    cairo_surface_flush(b->surface());
  }
  set_target_image(image);
  // A null image is allowed: the frame goes on without a cairo context, and drawing calls fail
  // with D2DERR_INVALID_TARGET until a target is set.
  if (cairo_surface_t* s = image_surface(image)) {
    _cr = cairo_create(s);
    if (auto* b = dynamic_cast<bitmap_impl*>(image)) b->drawing_target = true;
  }
}

void context::GetTarget(ID2D1Image** image) { hand_out(_target.get(), image); }

void context::GetDevice(ID2D1Device** device) { hand_out(static_cast<ID2D1Device*>(_device.get()), device); }

void context::BeginDraw() {
  if (_cr || _frame_open) return fail(D2DERR_WRONG_STATE);
  // The frame counts as open even if there turns out to be no target. ready() then reports the
  // missing target, and EndDraw still has to be called.
  _frame_open = true;
  frame_starts();
  // The target is read after frame_starts(), so one that is set in there is the one drawn to.
  cairo_surface_t* s = image_surface(_target.get());
  if (!s) return;
  _cr = cairo_create(s);
  if (auto* b = dynamic_cast<bitmap_impl*>(_target.get())) b->drawing_target = true;
}

// Closes the frame in a fixed order: the GDI device context, open clips and layers, cairo's
// status, the flush, present() and last the result. As fail() keeps the first error, a failure
// during drawing outranks those found here.
HRESULT context::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  if (tag1) *tag1 = 0;
  if (tag2) *tag2 = 0;
  if (!_frame_open) return D2DERR_WRONG_STATE;
  _frame_open = false;
  if (_gdi_out) {
    // This is the member function, not the Win32 call of that name. Null copies the whole image
    // back, so the GDI drawing is kept although the frame fails.
    ReleaseDC(nullptr);
    fail(D2DERR_WRONG_STATE);
  }
  if (!_pushes.empty()) {
    fail(D2DERR_PUSH_POP_UNBALANCED);
    // Unwinds from the newest push. A layer has its group on top of the save, so the group is
    // popped, and its content dropped, before the restore. _cr is set whenever there are pushes,
    // because a push needs it and SetTarget does not switch while any are open.
    while (!_pushes.empty()) {
      if (_pushes.back().is_layer) {
        if (_pushes.back().layer) _pushes.back().layer->in_use = false;
        cairo_pattern_destroy(cairo_pop_group(_cr));
      }
      _pushes.pop_back();
      cairo_restore(_cr);
    }
  }
  if (_cr) {
    // What cairo refused made the rest of the frame draw nothing.
    switch (cairo_status(_cr)) {
      case CAIRO_STATUS_SUCCESS: break;
      case CAIRO_STATUS_NO_MEMORY: fail(E_OUTOFMEMORY); break;
      default: fail(E_FAIL); break;
    }
    cairo_destroy(_cr);
    _cr = nullptr;
  } else if (!_target) {
    fail(D2DERR_INVALID_TARGET);
  }
  if (auto* b = dynamic_cast<bitmap_impl*>(_target.get())) {
    // The bitmap may be used as a source again, and the flush puts all drawing into its pixels
    // before anyone reads them.
    b->drawing_target = false;
    cairo_surface_flush(b->surface());
  } else if (auto* l = dynamic_cast<command_list_impl*>(_target.get())) {
    cairo_surface_flush(l->surface());
  }
  frame_ends();
  const HRESULT asked = test_state::take_end_draw_failure();
  if (FAILED(asked)) {
    // The earlier error is cleared first, or fail() would keep it and drop the requested one.
    _error = S_OK;
    fail(asked);
  }
  // A failed frame is not shown. The result is read after this call, so an error recorded while
  // presenting is returned too.
  if (_error == S_OK) present();
  const HRESULT hr = _error;
  if (tag1) *tag1 = _error_tag1;
  if (tag2) *tag2 = _error_tag2;
  // The error ends with its frame: without this reset the next frame would report it again.
  _error = S_OK;
  _error_tag1 = _error_tag2 = 0;
  return hr;
}

// Reports the error so far without clearing it, so EndDraw returns it as well. The tags are zero
// as long as there is none.
HRESULT context::Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  if (_cr) cairo_surface_flush(cairo_get_target(_cr));
  if (tag1) *tag1 = _error == S_OK ? 0 : _error_tag1;
  if (tag2) *tag2 = _error == S_OK ? 0 : _error_tag2;
  return _error;
}

HRESULT context::GetImageLocalBounds(ID2D1Image* image, D2D1_RECT_F* bounds) {
  if (!image || !bounds) return E_INVALIDARG;
  if (auto* b = dynamic_cast<bitmap_impl*>(image)) {
    const D2D1_SIZE_F s = b->GetSize();
    *bounds = {0, 0, s.width, s.height};
    return S_OK;
  }
  if (auto* l = dynamic_cast<command_list_impl*>(image)) {
    // A command list has no size of its own, so its bounds are those of what was drawn, or empty
    // if nothing was.
    if (!l->ink_extents(*bounds)) *bounds = {0, 0, 0, 0};
    return S_OK;
  }
  image_pixels px;
  // The extent of other images is known only once they are rendered, so asking for it costs a full
  // render.
  if (!render_image(image, px)) return E_INVALIDARG;
  *bounds = {FLOAT(px.x), FLOAT(px.y), FLOAT(px.x + cairo_image_surface_get_width(px.surface)),
             FLOAT(px.y + cairo_image_surface_get_height(px.surface))};
  return S_OK;
}

HRESULT context::GetImageWorldBounds(ID2D1Image* image, D2D1_RECT_F* bounds) {
  D2D1_RECT_F local{};
  const HRESULT hr = GetImageLocalBounds(image, &local);
  if (FAILED(hr)) return hr;
  const D2D1_POINT_2F corners[4] = {
      {local.left, local.top}, {local.right, local.top}, {local.right, local.bottom}, {local.left, local.bottom}};
  // Starting inside out lets the first corner set all four sides. Turned by 90 degrees, a
  // rectangle of 100 by 50 at the origin has corners at x = 0 and -50 and y = 0 and 100, so the
  // result is {-50, 0, 0, 100}.
  D2D1_RECT_F out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& c : corners) {
    const D2D1_POINT_2F p = transform_point(_transform, c);
    out = {std::min(out.left, p.x), std::min(out.top, p.y), std::max(out.right, p.x), std::max(out.bottom, p.y)};
  }
  *bounds = out;
  return S_OK;
}

// --- GDI interop ---------------------------------------------------------------------------------------------

HRESULT context::GetDC(D2D1_DC_INITIALIZE_MODE mode, HDC* dc) {
  if (!dc) return E_POINTER;
  *dc = nullptr;
  if (_props.usage != D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE) return D2DERR_TARGET_NOT_GDI_COMPATIBLE;
  if (!_frame_open || _gdi_out) return D2DERR_WRONG_STATE;
  if (!_pushes.empty()) return D2DERR_RENDER_TARGET_HAS_LAYER_OR_CLIPRECT;
  cairo_surface_t* pixels = target_pixels();
  if (!pixels) return D2DERR_TARGET_NOT_GDI_COMPATIBLE;
  // The pixels are read directly below, so cairo has to finish its pending drawing first.
  cairo_surface_flush(pixels);
  if (HDC own = own_dc()) {
    // The bound device context's bitmap holds the target's pixels already.
    if (mode == D2D1_DC_INITIALIZE_MODE_CLEAR) {
      std::memset(cairo_image_surface_get_data(pixels), 0,
                  size_t(cairo_image_surface_get_stride(pixels)) * cairo_image_surface_get_height(pixels));
      // cairo did not see this write and has to be told that the pixels changed.
      cairo_surface_mark_dirty(pixels);
    }
    _gdi_out = own;
    *dc = own;
    return S_OK;
  }
  const int w = cairo_image_surface_get_width(pixels), h = cairo_image_surface_get_height(pixels);
  platform::dc_pixels px;
  // The private device context is kept from one call to the next and rebuilt when the target's
  // size no longer matches the selected bitmap.
  if (_gdi_own_dc && (!platform::selected_pixels(_gdi_own_dc, px) || px.width != w || px.height != h)) {
    SelectObject(_gdi_own_dc, _gdi_old);
    DeleteObject(_gdi_bitmap);
    DeleteDC(_gdi_own_dc);
    _gdi_own_dc = nullptr;
  }
  if (!_gdi_own_dc) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, the order of the cairo surface.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    _gdi_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    _gdi_own_dc = _gdi_bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!_gdi_own_dc) {
      // CreateDIBSection may have worked even though the device context failed. Both members are
      // null again afterwards, so the next call starts over.
      if (_gdi_bitmap) DeleteObject(_gdi_bitmap);
      _gdi_bitmap = nullptr;
      return E_OUTOFMEMORY;
    }
    _gdi_old = SelectObject(_gdi_own_dc, _gdi_bitmap);
  }
  if (!platform::selected_pixels(_gdi_own_dc, px) || px.width != w || px.height != h) return E_FAIL;
  const uint8_t* from = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  // Row by row, because cairo's stride need not equal the bitmap's. A pixel has four bytes on both
  // sides.
  for (int y = 0; y < h; ++y) {
    if (mode == D2D1_DC_INITIALIZE_MODE_CLEAR)
      std::memset(px.at(0, y), 0, size_t(w) * 4);
    else
      std::memcpy(px.at(0, y), from + size_t(y) * stride, size_t(w) * 4);
  }
  _gdi_out = _gdi_own_dc;
  *dc = _gdi_own_dc;
  return S_OK;
}

// Takes the loan back. Pixels are copied only from the private device context; one that shares the
// target's bitmap already has the drawing in place.
HRESULT context::ReleaseDC(const RECT* update) {
  if (!_gdi_out) return D2DERR_WRONG_STATE;
  cairo_surface_t* pixels = target_pixels();
  platform::dc_pixels px;
  if (pixels && _gdi_out == _gdi_own_dc && platform::selected_pixels(_gdi_own_dc, px)) {
    // Whatever bitmap is selected now is the one read, so the area is cut to the smaller of the
    // two sizes.
    const int w = std::min(px.width, cairo_image_surface_get_width(pixels));
    const int h = std::min(px.height, cairo_image_surface_get_height(pixels));
    RECT r{0, 0, w, h};
    // The update rectangle is cut to that area: {-5, 0, 20, 10} on a 16 by 16 target becomes {0,
    // 0, 16, 10}. An empty one copies nothing, and null stands for the whole image.
    if (update)
      r = {std::max(0, int(update->left)), std::max(0, int(update->top)), std::min(w, int(update->right)),
           std::min(h, int(update->bottom))};
    uint8_t* to = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    for (int y = r.top; y < r.bottom; ++y)
      if (r.right > r.left)
        std::memcpy(to + size_t(y) * stride + size_t(r.left) * 4, px.at(r.left, y), size_t(r.right - r.left) * 4);
  }
  // Needed in both cases, since GDI or the copy above wrote the pixels without cairo knowing.
  if (pixels) cairo_surface_mark_dirty(pixels);
  _gdi_out = nullptr;
  return S_OK;
}

}  // namespace platform::d2d

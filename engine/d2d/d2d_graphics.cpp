// d2d::graphics: the target, the registers, saved states, clips and layers,
// the transform (the drawing itself is d2d_graphics_draw.cpp, the bitmap
// copies d2d_bitmap_link.cpp).
#include "engine/d2d/d2d_graphics.h"

#include <cmath>
#include <string>

#include "engine/d2d/d2d_filter_graph.h"
#include "engine/d2d/d2d_path.h"
#include "platform/d2d/pl_d2d_print.h"

namespace d2d {

namespace {}  // namespace

// The test reports as a side effect, so some callers branch on the result while others call it
// just to log and carry on. Success codes other than S_OK count as success.
bool failed(HRESULT hr) {
  if (SUCCEEDED(hr)) return false;
  TOOL_REPORT("SUCCEEDED(hr)");
  return true;
}

D2D1_RENDER_TARGET_PROPERTIES surface_target_properties() {
  D2D1_RENDER_TARGET_PROPERTIES p{};
  p.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
  p.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_PREMULTIPLIED};
  p.dpiX = p.dpiY = 96.0f;
  p.usage = D2D1_RENDER_TARGET_USAGE_NONE;
  p.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
  return p;
}

// --- construction ---------------------------------------------------------------------------
graphics::graphics(bool transparent_target) : gool::graphics(transparent_target) {}

// A virtual call made in a destructor runs this class's own version, so overrides in derived
// classes are not reached from here.
graphics::~graphics() { release_resources(); }

// Drops the brushes, styles and state blocks held by the registers, the saved states and the
// caches. With the saved states gone, a later restore_state returns false. The target itself is
// kept.
void graphics::release_resources() {
  _registers.state_block.reset();
  _registers.stroke_style.reset();
  _registers.stroke_brush.reset();
  _registers.fill_brush.reset();
  states_stack.clear();
  round_stroke_style.reset();
  solid_stroke_style.reset();
  clear_caches();
}

gool::application* graphics::app() const {
  gool::application* pa = gool::app();
  TOOL_ASSERT(pa);
  return pa;
}

// --- the target ------------------------------------------------------------------------------
ID2D1RenderTarget* graphics::render_target() const {
  if (dc) return dc.get();
  return target.get();
}

// Asks on the first call after set_render_target and answers from dc or dc_asked afterwards. A
// null result is normal for a plain render target, so callers must test it.
ID2D1DeviceContext* graphics::device_context() {
  if (!dc && target && !dc_asked) {
    // A target without the device-context face keeps every road that needs
    // one off; asking once is enough.
    dc_asked = true;
    ID2D1DeviceContext* q = nullptr;
    if (SUCCEEDED(target->QueryInterface(ID2D1DeviceContext::iid, reinterpret_cast<void**>(&q))) && q) {
      dc = q;
      // By now dc holds its own reference, so the one added by QueryInterface is given back.
      q->Release();
    }
  }
  return dc.get();
}

// Both members point at the same object, and dc_asked is set because nothing is left to ask. A
// null context leaves the graphics without a target.
void graphics::set_target(ID2D1DeviceContext* context) {
  target = context;
  dc = context;
  dc_asked = true;
}

void graphics::set_render_target(ID2D1RenderTarget* t) {
  target = t;
  // render_target prefers dc, so a context left from the previous target would go on receiving the
  // drawing.
  dc.reset();
  dc_asked = false;
  device_context();
}

com::asset<ID2D1Device> graphics::device() {
  com::asset<ID2D1Device> d;
  if (ID2D1DeviceContext* c = device_context()) c->GetDevice(&d);
  return d;
}

// Empty without a target, which is why the stroke style builders and save_state test the result
// before using it.
com::asset<ID2D1Factory> graphics::factory() {
  com::asset<ID2D1Factory> f;
  if (ID2D1RenderTarget* rt = render_target()) rt->GetFactory(&f);
  return f;
}

// --- tags, text antialiasing, native objects -------------------------------------------------
void graphics::set_tag(uint32_t tag) {
  // The tag is widened with its sign: 0xFFFFFFFF is stored as 64 set bits. tag() keeps the low 32
  // bits, so it still returns the value that was set.
  if (ID2D1RenderTarget* rt = render_target()) rt->SetTags(D2D1_TAG(int64_t(int32_t(tag))), 0);
}

uint32_t graphics::tag() const {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return 0;
  D2D1_TAG t1 = 0, t2 = 0;
  rt->GetTags(&t1, &t2);
  return uint32_t(t1);
}

void graphics::use_cleartype_text() {
  if (ID2D1RenderTarget* rt = render_target()) rt->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
  gool::graphics::use_cleartype_text();
}

void graphics::use_grayscale_text() {
  if (ID2D1RenderTarget* rt = render_target()) rt->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  gool::graphics::use_grayscale_text();
}

// The pointers are lent without an added reference; a caller that keeps one past the life of the
// target must add its own.
void* graphics::native_interface(int kind) {
  if (kind == 1) return render_target();
  if (kind == 2) return device_context();
  return nullptr;
}

// --- stroke settings -------------------------------------------------------------------------
void graphics::set_stroke_width(float w) {
  // The style keeps its dash offset, which was divided by the width in
  // force when it was built.
  _registers.stroke_width = w;
}

// Values other than square and round become flat, which get_line_cap reports as CAP_BUTT. The
// cached style is dropped because a Direct2D stroke style cannot be changed once made.
void graphics::set_line_cap(gool::line_cap cap) {
  _registers.line_cap = cap == gool::CAP_SQUARE  ? D2D1_CAP_STYLE_SQUARE
                        : cap == gool::CAP_ROUND ? D2D1_CAP_STYLE_ROUND
                                                 : D2D1_CAP_STYLE_FLAT;
  _registers.stroke_style.reset();
}

gool::line_cap graphics::get_line_cap() const {
  switch (_registers.line_cap) {
    case D2D1_CAP_STYLE_SQUARE: return gool::CAP_SQUARE;
    case D2D1_CAP_STYLE_ROUND: return gool::CAP_ROUND;
    default: return gool::CAP_BUTT;
  }
}

void graphics::set_line_join(gool::line_join join, float miter_limit) {
  _registers.line_join = join == gool::JOIN_BEVEL            ? D2D1_LINE_JOIN_BEVEL
                         : join == gool::JOIN_ROUND          ? D2D1_LINE_JOIN_ROUND
                         : join == gool::JOIN_MITER_OR_BEVEL ? D2D1_LINE_JOIN_MITER_OR_BEVEL
                                                             : D2D1_LINE_JOIN_MITER;
  _registers.miter_limit = miter_limit;
  _registers.stroke_style.reset();
}

gool::line_join graphics::get_line_join() const {
  switch (_registers.line_join) {
    case D2D1_LINE_JOIN_BEVEL: return gool::JOIN_BEVEL;
    case D2D1_LINE_JOIN_ROUND: return gool::JOIN_ROUND;
    case D2D1_LINE_JOIN_MITER_OR_BEVEL: return gool::JOIN_MITER_OR_BEVEL;
    default: return gool::JOIN_MITER;
  }
}

// The stroke width must be set before the pattern, since the lengths are divided by the width in
// force here. Dashes 6 and 3 at width 3 are stored as 2 and 1; if the width then becomes 6, they
// are drawn 12 and 6 long.
void graphics::set_dash_pattern(tool::slice<float> dashes, float offset) {
  _registers.stroke_style.reset();
  _registers.dashes.clear();
  if (!dashes.length) {
    _registers.dash_style = D2D1_DASH_STYLE_SOLID;
    _registers.dash_offset = 0;
    return;
  }
  _registers.dash_style = D2D1_DASH_STYLE_CUSTOM;
  for (float d : dashes) _registers.dashes.push(d);
  // Kept undivided, unlike the lengths: current_stroke_style divides it when it builds the style.
  _registers.dash_offset = offset;
  // Direct2D measures dashes in stroke widths.
  const float w = _registers.stroke_width;
  // At width 0 the lengths stay as given, which avoids a division by zero.
  if (w > 0)
    for (int i = _registers.dashes.size() - 1; i >= 0; --i) _registers.dashes[i] /= w;
}

// Custom lengths from an earlier set_dash_pattern stay in the registers, but current_stroke_style
// passes them on only for the custom style.
void graphics::set_dash_style(int style) {
  _registers.dash_style = style == gool::DASH_DASH  ? D2D1_DASH_STYLE_DASH
                          : style == gool::DASH_DOT ? D2D1_DASH_STYLE_DOT
                                                    : D2D1_DASH_STYLE_SOLID;
  _registers.stroke_style.reset();
}

// Returns the earlier mode so that a caller can put it back. Without a target nothing changes and
// the result is false.
bool graphics::set_antialias(bool on) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return false;
  const bool was = rt->GetAntialiasMode() == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  rt->SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
  return was;
}

void graphics::set_image_interpolation(int mode) {
  _image_interpolation = mode == 1   ? D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                         : mode == 2 ? D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC
                                     : D2D1_INTERPOLATION_MODE_LINEAR;
}

int graphics::image_interpolation() const {
  if (_image_interpolation == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR) return 1;
  if (_image_interpolation == D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC) return 2;
  return 0;
}

// Builds the style on the first stroke after a setter emptied it, then reuses it. The pointer is
// borrowed from the registers and is good only until the next setter that resets the style.
ID2D1StrokeStyle* graphics::current_stroke_style() {
  registers_t& r = _registers;
  if (r.stroke_style) return r.stroke_style.get();
  com::asset<ID2D1Factory> f = factory();
  if (!f) return nullptr;
  D2D1_STROKE_STYLE_PROPERTIES p{};
  p.startCap = r.line_cap;
  p.endCap = r.line_cap;
  // Dots of flat caps would have no length: they take square caps.
  p.dashCap =
      r.dash_style == D2D1_DASH_STYLE_DOT && r.line_cap == D2D1_CAP_STYLE_FLAT ? D2D1_CAP_STYLE_SQUARE : r.line_cap;
  p.lineJoin = r.line_join;
  p.miterLimit = r.miter_limit;
  p.dashStyle = r.dash_style;
  // Direct2D counts the offset in stroke widths, like the dashes: an offset of 6 at width 3
  // becomes 2.
  p.dashOffset = r.stroke_width != 0 ? r.dash_offset / r.stroke_width : r.dash_offset;
  // Direct2D refuses a dash array with a built-in dash style, so the lengths go along only with
  // the custom one.
  const bool custom = r.dash_style == D2D1_DASH_STYLE_CUSTOM && r.dashes.size();
  // After a failure the register stays empty, so null is returned and the next stroke tries again.
  failed(f->CreateStrokeStyle(&p, custom ? r.dashes.head() : nullptr, custom ? UINT32(r.dashes.size()) : 0,
                              &r.stroke_style));
  return r.stroke_style.get();
}

// For w 3, d 6 and p 9 the dash is 6/3 - 1 = 1 and the gap is 3/3 + 1 = 2, which together still
// make the period of 3 widths. A dash as long as the edge is thick gets length 0, and its caps
// alone draw the dot. The width must not be 0.
void dash_edge_lengths(int w, int d, int p, float out[2]) {
  const float fw = float(w);
  out[0] = float(d) / fw - 1;
  out[1] = float(p - d) / fw + 1;
}

// Fills the caller's holder and returns that same holder. It is emptied first, so a missing
// factory, a width of 0 or less or a failed creation leaves it empty instead of holding an older
// style.
com::asset<ID2D1StrokeStyle>& graphics::make_dash_style(com::asset<ID2D1StrokeStyle>& out, int w, int d, int p, int o) {
  out.reset();
  com::asset<ID2D1Factory> f = factory();
  if (!f || w <= 0) return out;
  D2D1_STROKE_STYLE_PROPERTIES sp{};
  sp.startCap = D2D1_CAP_STYLE_FLAT;
  sp.endCap = D2D1_CAP_STYLE_FLAT;
  sp.dashCap = w > 2 ? D2D1_CAP_STYLE_ROUND : D2D1_CAP_STYLE_SQUARE;
  sp.lineJoin = D2D1_LINE_JOIN_MITER;
  sp.miterLimit = 4.0f;
  sp.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  // The offset is in stroke widths here. For o = 0 the pattern moves half a width forward, so the
  // cap in front of the first dash begins at the start of the line.
  sp.dashOffset = float(o) - 0.5f;
  float lengths[2];
  dash_edge_lengths(w, d, p, lengths);
  failed(f->CreateStrokeStyle(&sp, lengths, 2, &out));
  return out;
}

// Does not depend on the registers, so one style serves until release_resources. A failed creation
// leaves it empty and is tried again on the next call.
ID2D1StrokeStyle* graphics::solid_style() {
  if (solid_stroke_style) return solid_stroke_style.get();
  com::asset<ID2D1Factory> f = factory();
  if (!f) return nullptr;
  D2D1_STROKE_STYLE_PROPERTIES sp{};
  sp.startCap = D2D1_CAP_STYLE_FLAT;
  sp.endCap = D2D1_CAP_STYLE_FLAT;
  sp.dashCap = D2D1_CAP_STYLE_SQUARE;
  sp.lineJoin = D2D1_LINE_JOIN_MITER;
  sp.miterLimit = 4.0f;
  sp.dashStyle = D2D1_DASH_STYLE_SOLID;
  failed(f->CreateStrokeStyle(&sp, nullptr, 0, &solid_stroke_style));
  return solid_stroke_style.get();
}

// --- saved states ----------------------------------------------------------------------------
int graphics::save_state() {
  // The depth before the push is returned: 0 for the first save, 1 for a second one nested in it.
  const int depth = states_stack.size();
  // The registers may still hold the block of an earlier save or restore. Without this reset, a
  // missing target would push that old block again as if it were the state now.
  _registers.state_block.reset();
  ID2D1RenderTarget* rt = render_target();
  com::asset<ID2D1Factory> f = factory();
  if (rt && f) {
    if (SUCCEEDED(f->CreateDrawingStateBlock(nullptr, nullptr, &_registers.state_block)))
      rt->SaveDrawingState(_registers.state_block.get());
    else
      TOOL_REPORT("false");
  }
  // The registers are pushed as a copy and stay in force, so a save by itself changes nothing in
  // the drawing.
  states_stack.push(_registers);
  return depth;
}

// False means there was no saved state, and the registers are then unchanged.
bool graphics::restore_state() {
  if (!states_stack.size()) return false;
  _registers = states_stack.pop();
  ID2D1RenderTarget* rt = render_target();
  // The block is applied to the target current now. A state saved inside a filtered layer
  // therefore has to be restored before that layer is popped, while its off-screen context is
  // still the target.
  if (rt && _registers.state_block) rt->RestoreDrawingState(_registers.state_block.get());
  return true;
}

// --- clips and layers ------------------------------------------------------------------------
namespace {
// The mask and the brush are borrowed, and either may be null when the layer does not need it. The
// mask transform is the identity, so a mask is read in the coordinates in force at the push.
D2D1_LAYER_PARAMETERS layer_parameters(const D2D1_RECT_F& bounds, ID2D1Geometry* mask, float opacity,
                                       ID2D1Brush* opacity_brush) {
  D2D1_LAYER_PARAMETERS lp{};
  lp.contentBounds = bounds;
  lp.geometricMask = mask;
  lp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  lp.maskTransform = D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0};
  lp.opacity = opacity;
  lp.opacityBrush = opacity_brush;
  lp.layerOptions = D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE;
  return lp;
}
}  // namespace

// Full opacity and an empty filter lead push_layer to its plain clip branch, so no Direct2D layer
// is made.
bool graphics::push_clip_rect(const recti& r) {
  return push_layer(rectf(float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y)), 255, filter_fn());
}

bool graphics::push_clip_path(gool::path* p) { return push_clip_layer(p, 255); }

// Pops whatever record is on top, so it must match the latest push; the record itself tells which
// Direct2D call undoes it.
void graphics::pop_clip() { pop_record(false); }

void graphics::clip_to_rect(const rectf& r) { push_counted_layer(r, 255, filter_fn()); }

// The counter goes up only when a record was really pushed, so a null path or a missing target
// leaves both alone.
void graphics::clip_to_path(gool::path* p) {
  if (push_clip_layer(p, 255)) ++_registers.layers;
}

// False means nothing was pushed, and the caller must then not pop. The path must be one made by
// this back end, since it is cast without a check.
bool graphics::push_clip_layer(gool::path* gp, uint8_t opacity) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !gp) return false;
  d2d::path* p = static_cast<d2d::path*>(gp);
  layer_rec rec;
  rec.opacity = opacity;
  const HRESULT hr = rt->CreateLayer(nullptr, &rec.layer);
  const D2D1_LAYER_PARAMETERS lp = layer_parameters(to_rect(gp->bounds()), p->geometry(), opacity / 255.0f, nullptr);
  rt->PushLayer(&lp, rec.layer.get());
  failed(hr);
  layers_stack.push(rec);
  return true;
}

// Without a filter this pushes a clip or an opacity layer on the current target. With one, it
// first moves the drawing to an off-screen context and then pushes the same clip or layer there.
// If that context cannot be had, the content is drawn unfiltered on the current target.
bool graphics::push_layer(const rectf& area, uint8_t opacity, const filter_fn& filter) {
  if (!render_target()) return false;
  layer_rec rec;
  rec.opacity = opacity;
  const float w = area.p2.x - area.p1.x, h = area.p2.y - area.p1.y;
  ID2D1DeviceContext* current = filter ? device_context() : nullptr;
  if (current) {
    // The content goes to an off-screen bitmap of the area; the pop draws it
    // back through the filter chain (or as it is).
    const D2D1_SIZE_F size{w, h};
    com::asset<ID2D1BitmapRenderTarget> off;
    com::asset<ID2D1DeviceContext> off_dc;
    if (SUCCEEDED(current->CreateCompatibleRenderTarget(&size, nullptr, nullptr,
                                                        D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, &off)) &&
        SUCCEEDED(off->QueryInterface(ID2D1DeviceContext::iid, off_dc.out())) && off_dc) {
      // The current context is recorded before set_target replaces it; pop_record needs it to find
      // the way back.
      rec.saved_dc = current;
      rec.area = recti(int(area.p1.x), int(area.p1.y), int(area.p2.x), int(area.p2.y));
      com::asset<ID2D1Image> img;
      off_dc->GetTarget(&img);
      rec.image = img;
      set_target(off_dc.get());
      // Callers go on drawing in their own coordinates. For an area starting at (40, 30), a point
      // at (50, 35) lands on (10, 5) of the bitmap. The shift uses the rounded corner in rec.area,
      // the same one the pop draws at, so content does not move when the corner has a fraction.
      const D2D1_MATRIX_3X2_F shift{1, 0, 0, 1, -float(rec.area.p1.x), -float(rec.area.p1.y)};
      off_dc->SetTransform(&shift);
      off_dc->BeginDraw();
      const D2D1_COLOR_F clear{1, 1, 1, 0};
      off_dc->Clear(&clear);
      d2d_filter_graph_builder builder;
      builder.dc = off_dc.get();
      builder.source = rec.image.get();
      // When the filter builds nothing, the effect stays empty and the pop takes the bare image.
      if (filter(&builder)) rec.effect = builder.last.get();
    }
  }
  // The target is read again because set_target may have just replaced it; the clip or layer
  // belongs on the off-screen context then.
  ID2D1RenderTarget* rt = render_target();
  const D2D1_RECT_F bounds = to_rect(area);
  if (opacity < 255) {
    const D2D1_SIZE_F hint{w, h};
    const HRESULT hr = rt->CreateLayer(&hint, &rec.layer);
    float o = opacity / 255.0f;
    // Opacities 0, 1 and 2 are raised to 0.01, while 3 gives about 0.012 and passes unchanged.
    if (o < 0.01f) o = 0.01f;
    const D2D1_LAYER_PARAMETERS lp = layer_parameters(bounds, nullptr, o, nullptr);
    rt->PushLayer(&lp, rec.layer.get());
    failed(hr);
  } else {
    // rec.layer stays empty on this branch, and pop_record relies on that to choose
    // PopAxisAlignedClip.
    rt->PushAxisAlignedClip(&bounds, D2D1_ANTIALIAS_MODE_ALIASED);
  }
  layers_stack.push(rec);
  return true;
}

// The mask becomes a bitmap brush whose alpha scales the layer's content. All the early returns
// come before PushLayer, so false means that there is nothing to pop.
bool graphics::push_mask_layer(gool::image* mask, bool mask_as_is, uint8_t opacity) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !mask) return false;
  tool::handle<gool::image> source = mask->get_bitmap(this, mask->dimension(), 0);
  if (!source || !source->is_bitmap()) return false;
  tool::handle<gool::bitmap> m = static_cast<gool::bitmap*>(source.ptr());
  if (!mask_as_is) {
    // Kept where the image is transparent: black whose alpha is the
    // image's alpha inverted.
    const gool::bitmap::pixel_view px = m->pixels();
    if (!px.ptr) return false;
    tool::handle<gool::bitmap> inverted = new gool::bitmap(px.size, true, true);
    const size_t n = size_t(px.size.x) * size_t(px.size.y);
    tool::array<argb> out;
    out.size(int(n));
    for (size_t i = 0; i < n; ++i) out[int(i)] = argb(0, 0, 0, uint8_t(255 - px.ptr[i].a));
    inverted->set_pixels(out);
    m = inverted;
  }
  layer_rec rec;
  rec.opacity = opacity;
  if (failed(rt->CreateLayer(nullptr, &rec.layer))) return false;
  com::asset<ID2D1Bitmap> bmp = get_d2d_bitmap(m);
  if (!bmp) {
    TOOL_REPORT("d2bmp");
    return false;
  }
  D2D1_BITMAP_BRUSH_PROPERTIES bp{};
  bp.extendModeX = D2D1_EXTEND_MODE_CLAMP;
  bp.extendModeY = D2D1_EXTEND_MODE_CLAMP;
  bp.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  com::asset<ID2D1BitmapBrush> brush;
  failed(rt->CreateBitmapBrush(bmp.get(), &bp, nullptr, &brush));
  // The bounds are infinite, so the mask alone limits the content. With clamped edges, content
  // beyond the bitmap takes the alpha of its nearest border pixel.
  const D2D1_LAYER_PARAMETERS lp =
      layer_parameters(platform::d2d::infinite_rect(), nullptr, opacity / 255.0f, brush.get());
  rt->PushLayer(&lp, rec.layer.get());
  layers_stack.push(rec);
  return true;
}

bool graphics::pop_layer() { return pop_record(true); }

// Undoes the latest push in the reverse of its order: first the clip or layer on the current
// target, then, for a filtered layer, the switch of target. The layers counter is only checked
// here, not lowered.
bool graphics::pop_record(bool counted) {
  if (!TOOL_ASSERT(layers_stack.size())) return false;
  const layer_rec rec = layers_stack.pop();
  if (counted) TOOL_ASSERT(_registers.layers);
  ID2D1RenderTarget* rt = render_target();
  if (rt) {
    if (rec.layer)
      rt->PopLayer();
    else
      rt->PopAxisAlignedClip();
  }
  // saved_dc is set only by a filtered push, so plain clips and layers end above.
  if (rec.saved_dc && rec.saved_dc.get() != dc.get()) {
    // A filtered layer: its content goes back onto the context current at
    // the push, through the chain when one was built.
    if (dc) failed(dc->EndDraw(nullptr, nullptr));
    // From here dc is the outer context again, with the transform it had at the push, so the
    // area's corner is read in the same coordinates as then.
    set_target(rec.saved_dc.get());
    com::asset<ID2D1Image> out;
    if (rec.effect)
      rec.effect->GetOutput(&out);
    else
      out = rec.image;
    if (out) {
      const D2D1_POINT_2F at{float(rec.area.p1.x), float(rec.area.p1.y)};
      dc->DrawImage(out.get(), &at, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    }
  }
  return true;
}

// The rectangle is in device pixels, but a clip is given in user coordinates. Its corners are
// therefore mapped back through the inverse transform, and the target's transform brings them to
// the asked pixels. Clear ignores shapes but keeps to the clip, so the pushed clip is what limits
// it.
void graphics::clear_rect(const recti& r) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return;
  const pointf a = map_point_from_device(pointf(float(r.p1.x), float(r.p1.y)));
  const pointf b = map_point_from_device(pointf(float(r.p2.x), float(r.p2.y)));
  const D2D1_RECT_F cr{a.x, a.y, b.x, b.y};
  rt->PushAxisAlignedClip(&cr, D2D1_ANTIALIAS_MODE_ALIASED);
  const D2D1_COLOR_F clear{0, 0, 0, 0};
  rt->Clear(&clear);
  rt->PopAxisAlignedClip();
}

// --- transform ------------------------------------------------------------------------------
D2D1_MATRIX_3X2_F multiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  // Points are row vectors, so the first matrix acts first. The result is built in a separate
  // matrix, which lets a caller assign it over one of the operands.
  D2D1_MATRIX_3X2_F r;
  r._11 = a._11 * b._11 + a._12 * b._21;
  r._12 = a._11 * b._12 + a._12 * b._22;
  r._21 = a._21 * b._11 + a._22 * b._21;
  r._22 = a._21 * b._12 + a._22 * b._22;
  r._31 = a._31 * b._11 + a._32 * b._21 + b._31;
  r._32 = a._31 * b._12 + a._32 * b._22 + b._32;
  return r;
}

// A scale of 2 by 2 has determinant 4 and counts as unaligned wherever it is placed. With
// determinant 1, a translation of 5.25 is unaligned and one of 5.005 is not.
bool is_unaligned(const D2D1_MATRIX_3X2_F& m) {
  if (m._11 * m._22 - m._12 * m._21 != 1.0f) return true;
  const auto off_grid = [](float v) { return std::fabs(std::fmod(v, 1.0f)) > 0.01f; };
  return off_grid(m._31) || off_grid(m._32);
}

namespace {
D2D1_MATRIX_3X2_F current_of(ID2D1RenderTarget* rt) {
  D2D1_MATRIX_3X2_F m{1, 0, 0, 1, 0, 0};
  rt->GetTransform(&m);
  return m;
}
// N x M: the new step applies to user coordinates before the transform in
// force.
void prepend(ID2D1RenderTarget* rt, const D2D1_MATRIX_3X2_F& n) {
  if (!rt) return;
  const D2D1_MATRIX_3X2_F m = multiply(n, current_of(rt));
  rt->SetTransform(&m);
}
}  // namespace

void graphics::translate(float x, float y) { prepend(render_target(), D2D1_MATRIX_3X2_F{1, 0, 0, 1, x, y}); }

// The translation part keeps the centre in place: for x = 2 and cx = 10 it is 10 - 20 = -10, so
// the point 10 maps to 20 - 10 = 10.
void graphics::scale(float x, float y, float cx, float cy) {
  prepend(render_target(), D2D1_MATRIX_3X2_F{x, 0, 0, y, cx - x * cx, cy - y * cy});
}

void graphics::rotate(float angle, float cx, float cy) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return;
  D2D1_MATRIX_3X2_F n{1, 0, 0, 1, 0, 0};
  // The angle comes in radians and Direct2D wants degrees: 1.5708 becomes about 90.
  D2D1MakeRotateMatrix(angle * 360.0f / 6.2831855f, D2D1_POINT_2F{cx, cy}, &n);
  prepend(rt, n);
}

void graphics::skew(float kx, float ky, float cx, float cy) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return;
  D2D1_MATRIX_3X2_F n{1, 0, 0, 1, 0, 0};
  D2D1MakeSkewMatrix(kx, ky, D2D1_POINT_2F{cx, cy}, &n);
  prepend(rt, n);
}

void graphics::apply_transform(const gool::affine_mtx& m) { prepend(render_target(), to_matrix(m)); }

// Replaces the transform outright, unlike apply_transform, which puts the new step before the one
// in force.
void graphics::set_transform(const gool::affine_mtx& m) {
  if (ID2D1RenderTarget* rt = render_target()) {
    const D2D1_MATRIX_3X2_F n = to_matrix(m);
    rt->SetTransform(&n);
  }
}

gool::affine_mtx graphics::get_transform() const {
  ID2D1RenderTarget* rt = render_target();
  return rt ? from_matrix(current_of(rt)) : gool::affine_mtx();
}

// Does nothing without a device context or with an empty address.
void graphics::mark_link(const gool::geom::rect_t<float>& area, tool::slice<char> url) {
  ID2D1DeviceContext* context = device_context();
  if (!context || !url.length) return;
  // The slice carries a length and need not end in a zero, so it is copied into a string that
  // does.
  const std::string text(url.start, url.length);
  platform::d2d_mark_link(context, D2D1_RECT_F{area.p1.x, area.p1.y, area.p2.x, area.p2.y}, text.c_str());
}

// The offset becomes the whole transform of the target, so any scale or rotation in force is lost.
// The earlier offset is returned for the caller to keep.
pointi graphics::set_offset(pointi p) {
  const pointi previous = offset;
  offset = p;
  recti b = box();
  b -= p;
  set_box(b);
  if (ID2D1RenderTarget* rt = render_target()) {
    const D2D1_MATRIX_3X2_F m{1, 0, 0, 1, float(p.x), float(p.y)};
    rt->SetTransform(&m);
  }
  return previous;
}

pointf graphics::map_point_from_device(pointf p) const {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return p;
  D2D1_MATRIX_3X2_F m = current_of(rt);
  // A transform that flattens the plane, such as a scale by 0, has no inverse; the point then
  // comes back unchanged.
  if (!D2D1InvertMatrix(&m)) return p;
  return from_matrix(m).apply(p);
}

bool graphics::is_subpixel_transform() const {
  ID2D1RenderTarget* rt = render_target();
  return rt && is_unaligned(current_of(rt));
}

// Zero also comes back for a picture with an empty side, so callers cannot tell it from a refused
// size.
uint64_t picture_bytes(int64_t w, int64_t h) {
  if (w < 0 || h < 0) return 0;
  // Each factor below 2^31 keeps the product of all three in 64 bits.
  if (w > (int64_t(1) << 30) || h > (int64_t(1) << 30)) return 0;
  // The limit itself is allowed: 16384 x 32768 pixels take exactly 2^31 bytes, and one more row
  // gives 0.
  const uint64_t n = uint64_t(w) * uint64_t(h) * 4u;
  return n > max_picture_bytes ? 0 : n;
}

}  // namespace d2d

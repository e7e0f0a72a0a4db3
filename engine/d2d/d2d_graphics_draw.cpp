// d2d::graphics: brushes and their caches, shapes, the fixed-colour
// operations, dashed border lines and images.
#include <cmath>

#include "engine/d2d/d2d_graphics.h"
#include "engine/d2d/d2d_path.h"

namespace d2d {

namespace {
// Widens whole-pixel corners to float so that integer rectangles can go through the float overload
// of to_rect. Both corners are copied as they stand, with p2 staying the exclusive end.
rectf irect(const recti& r) { return rectf(float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y)); }
}  // namespace

// --- brushes ---------------------------------------------------------------------------------
com::asset<ID2D1SolidColorBrush> graphics::solid_brush(argb c) {
  // Makes a new brush on each call, as solid colours have no cache here. The result is empty
  // without a render target or after a failure, which is why callers test it before drawing.
  com::asset<ID2D1SolidColorBrush> b;
  if (ID2D1RenderTarget* rt = render_target()) {
    const D2D1_COLOR_F col = to_color(c);
    if (FAILED(rt->CreateSolidColorBrush(&col, nullptr, &b))) b.reset();
  }
  return b;
}

namespace {
// The stops in order, each at its position (an unset position at 0).
tool::array<D2D1_GRADIENT_STOP> stops_of(const gool::gradient_brush& b) {
  tool::array<D2D1_GRADIENT_STOP> out;
  // Stops are neither sorted nor spread out here: three stops without positions all land at 0.
  for (const gool::color_stop& s : b.stops)
    out.push(D2D1_GRADIENT_STOP{s.position.is_defined() ? float(s.position._v) : 0.0f, to_color(s.color)});
  return out;
}

// The table's brush for the engine gradient, else one made by `make` from
// the gradient's stops (gamma 2.2, clamped) and entered; past the bound the
// table starts again with this brush alone. Empty after a failure.
template <class Native, class Table, class Engine, class Make>
com::asset<Native> cached_gradient(ID2D1RenderTarget* rt, Table& table, const Engine& b, const Make& make) {
  com::asset<Native> out;
  if (!rt) return out;
  // The key is a heap copy of the caller's brush, owned by its handle, so an entry can outlive the
  // brush passed in.
  tool::handle<Engine> key = new Engine(b);
  if (table.find(key, out)) return out;
  const tool::array<D2D1_GRADIENT_STOP> stops = stops_of(b);
  com::asset<ID2D1GradientStopCollection> collection;
  if (failed(rt->CreateGradientStopCollection(stops.head(), UINT32(stops.size()), D2D1_GAMMA_2_2,
                                              D2D1_EXTEND_MODE_CLAMP, &collection)))
    return out;
  // A failed brush is never entered in the table, so the next call with the same gradient tries
  // again from the start.
  if (failed(make(collection.get(), &out))) {
    out.reset();
    return out;
  }
  table[key] = out;
  // The test comes after the insertion, so the table may hold exactly gradient_cache_limit
  // brushes; the one after that empties it. The locals `key` and `out` still hold their
  // references, so the new brush survives the clear and goes back in.
  if (table.size() > graphics::gradient_cache_limit) {
    table.clear();
    table[key] = out;
  }
  return out;
}
}  // namespace

com::asset<ID2D1LinearGradientBrush> graphics::linear_brush(const gool::linear_brush& b) {
  ID2D1RenderTarget* rt = render_target();
  // The lambda uses rt without a test because cached_gradient returns before calling it when rt is
  // null. It also runs only on a cache miss.
  return cached_gradient<ID2D1LinearGradientBrush>(
      rt, linear_brushes, b, [&](ID2D1GradientStopCollection* stops, ID2D1LinearGradientBrush** out) {
        const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES lp{to_point(b.start), to_point(b.end)};
        return rt->CreateLinearGradientBrush(&lp, nullptr, stops, out);
      });
}

com::asset<ID2D1RadialGradientBrush> graphics::radial_brush(const gool::radial_brush& b) {
  ID2D1RenderTarget* rt = render_target();
  return cached_gradient<ID2D1RadialGradientBrush>(
      rt, radial_brushes, b, [&](ID2D1GradientStopCollection* stops, ID2D1RadialGradientBrush** out) {
        // Direct2D takes the gradient origin as an offset from the center, not as a point: (0, 0)
        // puts the focus at the center itself, wherever the center lies.
        const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES rp{
            to_point(b.center), to_point(pointf(b.origin_offset.x, b.origin_offset.y)), b.radii.x, b.radii.y};
        return rt->CreateRadialGradientBrush(&rp, nullptr, stops, out);
      });
}

// Gives a brush that repeats the src part of the image, from the ring of recent brushes or newly
// made. `out` is empty whenever the result is false. The brush is shared with its ring entry, so a
// transform set by one caller is still there for the next; draw_image_rect and
// fill_path_with_brush therefore set their own just before filling.
bool graphics::image_brush(gool::image* img, const recti& src, com::asset<ID2D1BitmapBrush>& out) {
  out.reset();
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !img || src.empty()) return false;
  // The generation is read once and stored with the entry. After the image's number changes, the
  // older entries no longer match and stay until the ring overwrites them.
  const uint32_t generation = img->generation();
  for (const image_brush_entry& e : image_brushes)
    if (e.image.ptr() == img && e.generation == generation && e.src == src && e.brush) {
      out = e.brush;
      return true;
    }
  tool::handle<gool::image> b = img->get_bitmap(this, img->dimension(), 0);
  if (!b || !b->is_bitmap()) return false;
  com::asset<ID2D1Bitmap> whole = get_d2d_bitmap(static_cast<gool::bitmap*>(b.ptr()));
  if (!whole) return false;
  com::asset<ID2D1Bitmap> part = whole;
  const D2D1_SIZE_U full = whole->GetPixelSize();
  // Only a source that starts at (0, 0) and has the full pixel size can use the whole bitmap
  // directly. For a 64x64 bitmap, (0, 0)-(64, 64) needs no copy, while (0, 0)-(32, 64) does.
  if (src.p1.x != 0 || src.p1.y != 0 || UINT32(src.width()) != full.width || UINT32(src.height()) != full.height) {
    // A brush repeats its whole bitmap: the part gets a bitmap of its own.
    D2D1_BITMAP_PROPERTIES bp{};
    // CopyFromBitmap needs both bitmaps to have the same pixel format, so the part takes it from
    // the whole. At 96 dpi one unit of the brush is one pixel of the part.
    bp.pixelFormat = whole->GetPixelFormat();
    bp.dpiX = bp.dpiY = 96.0f;
    const D2D1_SIZE_U size{UINT32(src.width()), UINT32(src.height())};
    if (failed(rt->CreateBitmap(size, nullptr, 0, &bp, &part))) return false;
    const D2D1_POINT_2U at{0, 0};
    const D2D1_RECT_U from{UINT32(src.p1.x), UINT32(src.p1.y), UINT32(src.p2.x), UINT32(src.p2.y)};
    if (failed(part->CopyFromBitmap(&at, whole.get(), &from))) return false;
  }
  D2D1_BITMAP_BRUSH_PROPERTIES props{};
  props.extendModeX = D2D1_EXTEND_MODE_WRAP;
  props.extendModeY = D2D1_EXTEND_MODE_WRAP;
  props.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  // A failure here leaves the ring as it was, so it holds finished brushes only.
  if (failed(rt->CreateBitmapBrush(part.get(), &props, nullptr, &out))) {
    out.reset();
    return false;
  }
  image_brush_entry entry{img, generation, src, out};
  // The ring first grows to image_brush_ring entries, then overwrites them in turn. As filling
  // starts at slot 0 and image_brush_next does too, the slot replaced is the one filled longest
  // ago, not the one used longest ago.
  if (image_brushes.size() < image_brush_ring) {
    image_brushes.push(entry);
  } else {
    image_brushes[image_brush_next] = entry;
    image_brush_next = (image_brush_next + 1) % image_brush_ring;
  }
  return true;
}

// Native brushes belong to the device resources of the target that made them, so they can't be
// carried over to an unrelated target. The brushes held in the registers are not touched here.
void graphics::clear_caches() {
  linear_brushes.clear();
  radial_brushes.clear();
  image_brushes.clear();
  // The index has to go back with the entries: once the ring is full again, the first overwrite
  // must hit slot 0, the oldest.
  image_brush_next = 0;
}

// Opacity is put on the brush at the time of use, so a change of the register takes effect without
// setting the brush again. The pointer is borrowed from the register and is null when there is no
// fill.
ID2D1Brush* graphics::current_fill_brush() {
  if (_registers.fill_brush) _registers.fill_brush->SetOpacity(_registers.opacity);
  return _registers.fill_brush.get();
}

ID2D1Brush* graphics::current_stroke_brush() {
  if (_registers.stroke_brush) _registers.stroke_brush->SetOpacity(_registers.opacity);
  return _registers.stroke_brush.get();
}

// Transparent means no fill at all: the register is emptied, and the shape methods then skip the
// fill. If a brush can't be made for another colour, the earlier fill stays in force.
void graphics::set_fill_color(argb c) {
  if (c == argb::transparent()) {
    _registers.fill_brush.reset();
    return;
  }
  if (com::asset<ID2D1SolidColorBrush> b = solid_brush(c)) _registers.fill_brush = b.get();
}

void graphics::set_stroke_color(argb c) {
  if (c == argb::transparent()) {
    _registers.stroke_brush.reset();
    return;
  }
  if (com::asset<ID2D1SolidColorBrush> b = solid_brush(c)) _registers.stroke_brush = b.get();
}

namespace {
template <class B> void give_transform(B* native, const gool::gradient_brush& b) {
  // A transform within 1e-7 of the identity stays off the native brush.
  if (gool::affine_mtx::near_equal(b.transform(), gool::affine_mtx(), 1e-7f)) return;
  const D2D1_MATRIX_3X2_F m = to_matrix(b.transform());
  native->SetTransform(&m);
}
}  // namespace

void graphics::set_fill_linear(const gool::linear_brush* b) {
  if (!b) return;
  com::asset<ID2D1LinearGradientBrush> n = linear_brush(*b);
  // Without a native brush the register keeps its earlier fill, the same outcome as for a null
  // gradient.
  if (!n) return;
  give_transform(n.get(), *b);
  _registers.fill_brush = n.get();
}

void graphics::set_fill_radial(const gool::radial_brush* b) {
  if (!b) return;
  com::asset<ID2D1RadialGradientBrush> n = radial_brush(*b);
  if (!n) return;
  give_transform(n.get(), *b);
  _registers.fill_brush = n.get();
}

void graphics::set_stroke_linear(const gool::linear_brush* b) {
  if (!b) return;
  if (com::asset<ID2D1LinearGradientBrush> n = linear_brush(*b)) _registers.stroke_brush = n.get();
}

void graphics::set_stroke_radial(const gool::radial_brush* b) {
  if (!b) return;
  if (com::asset<ID2D1RadialGradientBrush> n = radial_brush(*b)) _registers.stroke_brush = n.get();
}

void graphics::set_fill_image(gool::image* img) {
  if (!img) return;
  const sizei d = img->dimension();
  com::asset<ID2D1BitmapBrush> b;
  if (!image_brush(img, recti(0, 0, d.x, d.y), b)) return;
  // One image pixel over one device pixel whatever scale the graphics
  // applies.
  const sizef k = get_scale();
  // A zero scale on either axis would divide by zero, so the brush then gets no new transform. At
  // a scale of 1.5 the brush shrinks to 1 / 1.5 = 0.667, and the scale of the graphics brings it
  // back to 1.
  if (k.x != 0 && k.y != 0) {
    const D2D1_MATRIX_3X2_F m{1 / k.x, 0, 0, 1 / k.y, 0, 0};
    b->SetTransform(&m);
  }
  _registers.fill_brush = b.get();
}

namespace {
argb color_of(const com::asset<ID2D1Brush>& b) {
  if (!b) return argb::transparent();
  com::asset<ID2D1SolidColorBrush> s;
  // The interface query tells a solid brush from the other kinds. Gradients and image brushes have
  // no single colour and report transparent, just as an empty register does.
  if (FAILED(b->QueryInterface(ID2D1SolidColorBrush::iid, s.out())) || !s) return argb::transparent();
  const D2D1_COLOR_F c = s->GetColor();
  // Each channel is cut down, not rounded: 0.5 * 255 = 127.5 gives 127. GetColor leaves out the
  // brush's opacity, so the register's opacity has no part in the result.
  return argb(uint8_t(c.r * 255), uint8_t(c.g * 255), uint8_t(c.b * 255), uint8_t(c.a * 255));
}
}  // namespace

argb graphics::fill_color() const { return color_of(_registers.fill_brush); }
argb graphics::stroke_color() const { return color_of(_registers.stroke_brush); }

// Paints the rectangle at once with the gradient and leaves the fill register alone. A brush that
// is neither linear nor radial draws nothing. The casts rely on type() matching the real class of
// the object.
void graphics::set_fill_brush(const gool::brush* b, const recti& r) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !b) return;
  const D2D1_RECT_F area = to_rect(r);
  if (b->type() == gool::brush::LINEAR) {
    if (com::asset<ID2D1LinearGradientBrush> n = linear_brush(*static_cast<const gool::linear_brush*>(b)))
      rt->FillRectangle(&area, n.get());
  } else if (b->type() == gool::brush::RADIAL) {
    if (com::asset<ID2D1RadialGradientBrush> n = radial_brush(*static_cast<const gool::radial_brush*>(b)))
      rt->FillRectangle(&area, n.get());
  }
}

// --- shapes with the current brushes ----------------------------------------------------------
tool::handle<gool::path> graphics::create_path() { return tool::handle<gool::path>(new d2d::path(factory().get())); }

// The cast needs a path of this backend, as create_path makes; a gool::path of another class must
// not come here.
void graphics::draw_path(gool::path* gp, bool stroke, bool fill) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !gp) return;
  ID2D1PathGeometry* g = static_cast<d2d::path*>(gp)->geometry();
  if (!g) return;
  // Both counts start at 0 and their results aren't checked, so a failed query reads as an empty
  // path and nothing is drawn.
  UINT32 figures = 0, segments = 0;
  g->GetFigureCount(&figures);
  g->GetSegmentCount(&segments);
  if (!figures && !segments) return;
  // The fill goes first so that the stroke lies on top. A stroke is centred on the outline: at
  // width 4 it covers 2 units of the fill along the edge.
  if (fill && _registers.has_fill()) rt->FillGeometry(g, current_fill_brush(), nullptr);
  if (stroke && _registers.stroke_brush)
    rt->DrawGeometry(g, current_stroke_brush(), _registers.stroke_width, current_stroke_style());
}

void graphics::draw_ellipse(pointf center, sizef radii, bool stroke, bool fill) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || (!_registers.has_fill() && !_registers.has_stroke())) return;
  // Direct2D wants radii here, not diameters: radii of (10, 5) give an ellipse 20 wide and 10
  // high.
  const D2D1_ELLIPSE e{to_point(center), radii.x, radii.y};
  if (fill && _registers.has_fill()) rt->FillEllipse(&e, current_fill_brush());
  if (stroke && _registers.has_stroke())
    rt->DrawEllipse(&e, current_stroke_brush(), _registers.stroke_width, current_stroke_style());
}

void graphics::draw_rect(pointf origin, sizef size, bool stroke, bool fill) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || (!_registers.has_fill() && !_registers.has_stroke())) return;
  // The native rectangle takes two corners, not a size: origin (10, 20) with size (30, 40) becomes
  // (10, 20)-(40, 60).
  const D2D1_RECT_F r{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
  if (fill && _registers.has_fill()) rt->FillRectangle(&r, current_fill_brush());
  if (stroke && _registers.has_stroke())
    rt->DrawRectangle(&r, current_stroke_brush(), _registers.stroke_width, current_stroke_style());
}

void graphics::draw_polygon(tool::slice<pointf> points, bool stroke, bool fill) {
  // The path lives for this call only; draw_path then applies the same register tests and the same
  // fill-before-stroke order as for a caller's own path.
  tool::handle<gool::path> p = create_path();
  p->add_polygon(points, true);
  draw_path(p, stroke, fill);
}

void graphics::draw_line(float x1, float y1, float x2, float y2) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !_registers.stroke_brush) return;
  rt->DrawLine(D2D1_POINT_2F{x1, y1}, D2D1_POINT_2F{x2, y2}, current_stroke_brush(), _registers.stroke_width,
               current_stroke_style());
}

// --- fixed colours -------------------------------------------------------------------------
void graphics::fill_rect(argb c, const recti& r) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return;
  const D2D1_RECT_F area = to_rect(r);
  // The brush is made for this call, so neither the fill register nor the opacity register affects
  // the result; transparency comes from the colour's own alpha.
  if (com::asset<ID2D1SolidColorBrush> b = solid_brush(c)) rt->FillRectangle(&area, b.get());
}

void graphics::fill_rounded_rect(argb c, const recti& r, sizei radii) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return;
  const D2D1_ROUNDED_RECT rr{to_rect(r), float(radii.x), float(radii.y)};
  if (com::asset<ID2D1SolidColorBrush> b = solid_brush(c)) rt->FillRoundedRectangle(&rr, b.get());
}

void graphics::fill_path(argb c, gool::path* p) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !p) return;
  ID2D1PathGeometry* g = static_cast<d2d::path*>(p)->geometry();
  com::asset<ID2D1SolidColorBrush> b = solid_brush(c);
  if (g && b) rt->FillGeometry(g, b.get(), nullptr);
}

void graphics::stroke_path(gool::path* p, argb c, float width) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !p) return;
  ID2D1PathGeometry* g = static_cast<d2d::path*>(p)->geometry();
  com::asset<ID2D1SolidColorBrush> b = solid_brush(c);
  // The width comes from the caller and the style is solid_style(), so a stroke style set in the
  // registers doesn't show up here.
  if (g && b) rt->DrawGeometry(g, b.get(), width, solid_style());
}

void graphics::draw_solid_line(float x1, float y1, float x2, float y2, argb c) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return;
  // The line is 1 unit wide and centred on its coordinates: a horizontal one at y = 10 covers 9.5
  // to 10.5 before the target's transform.
  if (com::asset<ID2D1SolidColorBrush> b = solid_brush(c))
    rt->DrawLine(D2D1_POINT_2F{x1, y1}, D2D1_POINT_2F{x2, y2}, b.get(), 1.0f, solid_style());
}

// Draws the border side as a single line as thick as the box, with the dashes running along it.
// Height is the thickness of a horizontal side, width that of a vertical one.
void graphics::dashed_line(const recti& box, argb c, int dash, int period, tool::int_v offset, bool horizontal) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || c.a == 0) return;
  const int t = horizontal ? box.height() : box.width();
  com::asset<ID2D1StrokeStyle> style;
  // Direct2D measures dash lengths in multiples of the stroke width, so the style depends on the
  // thickness as well as on dash and period. An unset offset counts as 0.
  make_dash_style(style, t, dash, period, offset.is_defined() ? offset._v : 0);
  com::asset<ID2D1SolidColorBrush> b = solid_brush(c);
  if (!b) return;
  // The line has to run through the middle of the box, as its thickness spreads to both sides. For
  // a horizontal box (0, 10)-(100, 14), t is 4 and half is 2, so the line runs at y = 12 and
  // covers 10 to 14.
  const float half = float(t) / 2;
  const D2D1_POINT_2F from = horizontal ? D2D1_POINT_2F{float(box.p1.x), float(box.p1.y) + half}
                                        : D2D1_POINT_2F{float(box.p1.x) + half, float(box.p1.y)};
  const D2D1_POINT_2F to = horizontal ? D2D1_POINT_2F{float(box.p2.x), float(box.p1.y) + half}
                                      : D2D1_POINT_2F{float(box.p1.x) + half, float(box.p2.y)};
  rt->DrawLine(from, to, b.get(), float(t), style.get());
}

void graphics::draw_dashed_hline(const recti& box, argb c, int dash, int period, tool::int_v offset) {
  dashed_line(box, c, dash, period, offset, true);
}

void graphics::draw_dashed_vline(const recti& box, argb c, int dash, int period, tool::int_v offset) {
  dashed_line(box, c, dash, period, offset, false);
}

// --- images ----------------------------------------------------------------------------------
uint8_t graphics::draw_image_blended(gool::image* img, const rectf& dst, const recti& src, uint8_t opacity) {
  ID2D1RenderTarget* rt = render_target();
  // The result is 1 after a draw call was issued and 0 when nothing was drawn, empty rectangles
  // included.
  if (!rt || !img || dst.empty() || src.empty()) return 0;
  tool::handle<gool::image> b = img->get_bitmap(this, src.size(), 0);
  com::asset<ID2D1Bitmap> bmp;
  if (b && b->is_bitmap()) bmp = get_d2d_bitmap(static_cast<gool::bitmap*>(b.ptr()));
  if (!bmp) {
    TOOL_REPORT("false");
    return 0;
  }
  const D2D1_RECT_F d = to_rect(dst), s = to_rect(irect(src));
  const float o = opacity / 255.0f;
  // A device context accepts the interpolation mode chosen in _image_interpolation; the plain
  // render target gets linear.
  if (ID2D1DeviceContext* c = device_context())
    c->DrawBitmap(bmp.get(), &d, o, _image_interpolation, &s, nullptr);
  else
    rt->DrawBitmap(bmp.get(), &d, o, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &s);
  return 1;
}

// Tiles dst with the src part of the image. One fill with a repeating brush is the usual way; if
// no such brush can be had, a small source of one colour becomes a plain fill, and anything else
// is drawn tile by tile.
void graphics::draw_image_rect(gool::image* img, const recti& dst, const recti& src, pointi origin, sizei tile) {
  if (!TOOL_ASSERT(!src.empty())) return;
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !img) return;
  com::asset<ID2D1BitmapBrush> brush;
  if (image_brush(img, src, brush)) {
    // The pattern origin is given relative to dst, while the brush transform works in the target's
    // coordinates, so the two are added.
    const pointi o(origin.x + dst.p1.x, origin.y + dst.p1.y);
    D2D1_MATRIX_3X2_F m{1, 0, 0, 1, float(o.x), float(o.y)};
    // A 10x10 source with a 20x30 tile is scaled by 2 and 3. The scale stands on the left so that
    // it acts before the move; the other way round it would stretch the origin too.
    if (!tile.empty() && tile != src.size())
      m = multiply(
          D2D1_MATRIX_3X2_F{float(tile.x) / float(src.width()), 0, 0, float(tile.y) / float(src.height()), 0, 0}, m);
    brush->SetTransform(&m);
    const D2D1_RECT_F area = to_rect(dst);
    rt->FillRectangle(&area, brush.get());
    return;
  }
  // src isn't empty, so after this line the tile isn't either, and both loops below move forward
  // on each step.
  if (tile.empty()) tile = src.size();
  argb solid;
  if ((src.width() <= 8 || src.height() <= 8) && img->is_solid_color(src, solid)) {
    fill_rect(solid, dst);
    return;
  }
  // The loop draws whole tiles, which can reach past the edges of dst, so the layer on dst has to
  // stay in place until the last one is drawn.
  const gool::graphics::layer_guard guard(this, dst);
  // Starting one tile early covers the gap that a positive origin leaves. With dst from 0 to 100,
  // tile 40 and origin 10, x runs through -40, 0, 40, 80 and the tiles begin at -30, 10, 50 and
  // 90.
  for (int y = dst.p1.y - tile.y; y < dst.p2.y; y += tile.y)
    for (int x = dst.p1.x - tile.x; x < dst.p2.x; x += tile.x) {
      const float left = float(x + origin.x), top = float(y + origin.y);
      draw_image_blended(img, rectf(left, top, left + float(tile.x), top + float(tile.y)), src, 255);
    }
}

// Looks the bitmap up once and returns a function that can draw parts of it many times. Images
// that give no bitmap go to the base class's drawer. A bitmap without a Direct2D counterpart
// yields an empty function, which a caller must test for before calling.
gool::graphics::image_drawer_fn graphics::image_drawer(gool::image* img) {
  if (!img) return gool::graphics::image_drawer(img);
  tool::handle<gool::image> b = img->get_bitmap(this, img->dimension(), 0);
  if (!b || !b->is_bitmap()) return gool::graphics::image_drawer(img);
  com::asset<ID2D1Bitmap> bmp = get_d2d_bitmap(static_cast<gool::bitmap*>(b.ptr()));
  if (!bmp) return image_drawer_fn();
  // The function may outlive this call, so it holds its own references to the graphics and the
  // bitmap. The render target is asked for anew at each draw instead of being captured.
  tool::handle<graphics> self = this;
  return [self, bmp](const recti& dst, const recti& src) {
    ID2D1RenderTarget* rt = self->render_target();
    if (!rt || dst.empty() || src.empty()) return;
    const D2D1_RECT_F d = to_rect(dst), s = to_rect(src);
    if (ID2D1DeviceContext* c = self->device_context())
      c->DrawBitmap(bmp.get(), &d, 1.0f, self->interpolation_mode(), &s, nullptr);
    else
      rt->DrawBitmap(bmp.get(), &d, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &s);
  };
}

void graphics::fill_path_with_brush(gool::image* img, gool::path* gp) {
  ID2D1RenderTarget* rt = render_target();
  if (!rt || !img || !gp) return;
  const sizei d = img->dimension();
  com::asset<ID2D1BitmapBrush> brush;
  if (!image_brush(img, recti(0, 0, d.x, d.y), brush)) return;
  ID2D1PathGeometry* g = static_cast<d2d::path*>(gp)->geometry();
  if (!g) return;
  // The pattern starts at the top-left corner of the path's bounds.
  const rectf b = gp->bounds();
  // Only a move, with no scale: for bounds that begin at (12.5, 7), the image's first pixel starts
  // exactly there, and the pattern repeats from that point in both directions.
  const D2D1_MATRIX_3X2_F m{1, 0, 0, 1, b.p1.x, b.p1.y};
  brush->SetTransform(&m);
  rt->FillGeometry(g, brush.get(), nullptr);
}

}  // namespace d2d

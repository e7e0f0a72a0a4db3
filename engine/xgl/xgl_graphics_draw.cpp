// xgl::graphics: shapes with the current brushes, the fixed-colour
// operations, dashed border lines, brush fills and images.
#include <cmath>
#include <cstring>

#include "engine/xgl/xgl_graphics.h"

namespace xgl {

// --- engine bitmaps on the canvas -----------------------------------------------------------
namespace {

// The canvas form of a bitmap's pixels at one generation.
class raster_form : public tool::resource {
 public:
  raster_form(cairo_surface_t* s, uint32_t generation) : surface(s), generation(generation) {}
  ~raster_form() override { cairo_surface_destroy(surface); }
  cairo_surface_t* const surface;
  const uint32_t generation;
};

}  // namespace

// The caller owns the surface returned and must destroy it. Null, with nothing left to free,
// answers a missing bitmap, one without pixels or of empty size, and a surface cairo could not
// make. The pixels are copied as they are, so they must already be in cairo's ARGB32 form.
cairo_surface_t* surface_copy_of(gool::bitmap* b) {
  const gool::bitmap::pixel_view px = b ? b->pixels() : gool::bitmap::pixel_view();
  if (!px.ptr || px.size.empty()) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.size.x, px.size.y);
  // Cairo reports a failure through an error surface rather than a null pointer, so the status has
  // to be asked, and that surface is released like another.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Cairo requires a flush before its pixel memory is touched directly and mark_dirty after the
  // writing, or it may go on using what it held before.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const size_t row = size_t(px.size.x) * 4;
  // The source rows lie close together, while cairo chooses its own stride, so each row is copied
  // by itself: the source offset counts pixels, the destination offset counts bytes.
  for (int y = 0; y < px.size.y; ++y)
    std::memcpy(data + size_t(y) * size_t(stride), px.ptr + size_t(y) * size_t(px.size.x), row);
  cairo_surface_mark_dirty(s);
  return s;
}

// The surface is lent, not given: the bitmap's raster_cache owns it through a raster_form, and
// callers must not destroy it. A form counts only while its generation equals the bitmap's, so
// changed pixels lead to a fresh copy. The cast relies on raster_cache holding nothing but
// raster_form objects.
cairo_surface_t* raster_of(gool::bitmap* b) {
  if (!b) return nullptr;
  raster_form* kept = static_cast<raster_form*>(b->raster_cache.ptr());
  if (kept && kept->generation == b->generation()) return kept->surface;
  cairo_surface_t* s = surface_copy_of(b);
  if (!s) return nullptr;
  b->raster_cache = new raster_form(s, b->generation());
  return s;
}

namespace {
// Null comes back for a missing image and for one that yields no bitmap at this size; the
// is_bitmap test is what makes the cast valid. The callers then draw nothing.
cairo_surface_t* raster_for(gool::image* img, graphics* gfx, gool::sizei size) {
  if (!img) return nullptr;
  tool::handle<gool::image> b = img->get_bitmap(gfx, size, 0);
  if (!b || !b->is_bitmap()) return nullptr;
  return raster_of(static_cast<gool::bitmap*>(b.ptr()));
}
}  // namespace

// --- shapes with the current brushes ----------------------------------------------------------
bool graphics::brush_paint(brush* b, xgl::paint::style_t style, xgl::paint& out) {
  // Starting from the registers' paint brings along the settings that are not replaced below.
  out = _registers.paint;
  out.style = style;
  out.op = blend_operator(_registers.composite.val());
  out.set_alphaf(_registers.opacity);
  if (b->is_solid()) {
    // A solid shader under an alpha is its colour with the alphas combined.
    argb c = static_cast<solid_brush*>(b)->color;
    // Here out.color.a still holds the opacity set above, so this must come before out.color is
    // replaced. Adding 127 rounds the division to nearest: alphas of 255 and 128 give (32640 +
    // 127) / 255 = 128, and two of 255 give 255, so the result fits a byte.
    c.a = uint8_t((uint32_t(c.a) * out.color.a + 127) / 255);
    out.color = c;
    out.source.reset();
  } else {
    // Without a shader the paint's own colour, black, shows instead.
    out.source = b->get_shader(this);
  }
  return true;
}

// Calls shape once for each pass that is asked for and has a brush, so perhaps not at all. The
// fill goes first so that the stroke lies over it. One paint serves both passes because
// brush_paint overwrites it whole.
template <class F> void graphics::shape_passes(bool stroke, bool fill, const F& shape) {
  canvas* c = get_canvas();
  if (!c) return;
  xgl::paint p;
  if (fill && _registers.fill_brush && brush_paint(_registers.fill_brush, xgl::paint::FILL, p)) shape(*c, p);
  if (stroke && _registers.stroke_brush && brush_paint(_registers.stroke_brush, xgl::paint::STROKE, p)) shape(*c, p);
}

// The path must be one of this back end's own, as the cast is unchecked. Painting goes through
// paint_path, which treats paths of many verbs or dashes differently from plain ones.
void graphics::draw_path(gool::path* gp, bool stroke, bool fill) {
  if (!gp) return;
  const path& p = *static_cast<path*>(gp);
  shape_passes(stroke, fill, [this, &p](canvas& c, const xgl::paint& pt) { paint_path(c, p, pt); });
}

void graphics::draw_ellipse(pointf center, gool::sizef radii, bool stroke, bool fill) {
  const rectf r(center.x - radii.x, center.y - radii.y, center.x + radii.x, center.y + radii.y);
  shape_passes(stroke, fill, [&r](canvas& c, const xgl::paint& pt) { c.draw_oval(r, pt); });
}

void graphics::draw_rect(pointf origin, gool::sizef size, bool stroke, bool fill) {
  const rectf r(origin.x, origin.y, origin.x + size.x, origin.y + size.y);
  shape_passes(stroke, fill, [&r](canvas& c, const xgl::paint& pt) { c.draw_rect(r, pt); });
}

// The path may die on return even if its mask is put off to a later frame, since defer_mask copies
// the verbs and points.
void graphics::draw_polygon(tool::slice<pointf> points, bool stroke, bool fill) {
  path p;
  p.add_polygon(points, true);
  draw_path(&p, stroke, fill);
}

void graphics::draw_line(float x1, float y1, float x2, float y2) {
  shape_passes(true, false, [=](canvas& c, const xgl::paint& pt) { c.draw_line(pointf(x1, y1), pointf(x2, y2), pt); });
}

// --- fixed colours -------------------------------------------------------------------------
namespace {
rectf irect(const recti& r) {
  return rectf(float(r.p1.x), float(r.p1.y), float(r.p1.x) + float(r.width()), float(r.p1.y) + float(r.height()));
}
// Built from a default paint, so the registers' opacity, composite mode and stroke settings play
// no part in the operations that use it.
xgl::paint colour_paint(argb c, bool antialias, xgl::paint::style_t style = xgl::paint::FILL) {
  xgl::paint p;
  p.color = c;
  p.antialias = antialias;
  p.style = style;
  return p;
}
}  // namespace

void graphics::fill_rect(argb c, const recti& r) {
  if (canvas* cv = get_canvas()) cv->draw_rect(irect(r), colour_paint(c, false));
}

void graphics::fill_rounded_rect(argb c, const recti& r, sizei radii) {
  if (canvas* cv = get_canvas()) cv->draw_rrect(irect(r), float(radii.x), float(radii.y), colour_paint(c, false));
}

void graphics::fill_path(argb c, gool::path* p) {
  canvas* cv = get_canvas();
  if (cv && p) paint_path(*cv, *static_cast<path*>(p), colour_paint(c, true));
}

void graphics::stroke_path(gool::path* p, argb c, float width) {
  canvas* cv = get_canvas();
  if (!cv || !p) return;
  xgl::paint pt = colour_paint(c, true, xgl::paint::STROKE);
  // A negative width becomes 0, and so does NaN, because it fails the comparison.
  pt.stroke_width = width >= 0 ? width : 0;
  paint_path(*cv, *static_cast<path*>(p), pt);
}

void graphics::draw_solid_line(float x1, float y1, float x2, float y2, argb c) {
  if (canvas* cv = get_canvas()) cv->draw_line(pointf(x1, y1), pointf(x2, y2), colour_paint(c, false));
}

// The box's short side is the thickness t, and the line runs along its middle, drawn in by t / 2
// at both ends to leave room for the caps. A horizontal box from (0, 0) to (100, 4) gives a line
// from (2, 2) to (98, 2).
void graphics::dashed_line(const recti& box, argb c, int dash, int period, tool::int_v offset, bool horizontal) {
  canvas* cv = get_canvas();
  if (!cv || c.a == 0) return;
  xgl::paint pt = colour_paint(c, true, xgl::paint::STROKE);
  const int t = horizontal ? box.height() : box.width();
  // Each dash gets half the thickness of cap at either end; the shorter "on"
  // and the longer "off" make up for it.
  pt.cap = t == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND;
  pt.stroke_width = float(t);
  const float half = float(t) / 2;
  const pointf from(float(box.p1.x) + half, float(box.p1.y) + half);
  const pointf to = horizontal ? pointf(float(box.p2.x) - half, float(box.p1.y) + half)
                               : pointf(float(box.p1.x) + half, float(box.p2.y) - half);
  // With t = 4, a dash of 8 and a period of 12 become 4 on and 8 off: the caps lengthen the dash
  // to 8 and leave a gap of 4. A dash no longer than t becomes a zero length, drawn by its caps
  // alone.
  const float intervals[2] = {float(dash - t > 0 ? dash - t : 0), float(period - dash + t)};
  const int length = horizontal ? box.width() : box.height();
  const float phase = float(period ? length / period : 0) / 2.0f + float(offset.val());
  pt.set_dash(tool::slice<float>(intervals, 2u), phase);
  cv->draw_line(from, to, pt);
}

void graphics::draw_dashed_hline(const recti& box, argb c, int dash, int period, tool::int_v offset) {
  dashed_line(box, c, dash, period, offset, true);
}

void graphics::draw_dashed_vline(const recti& box, argb c, int dash, int period, tool::int_v offset) {
  dashed_line(box, c, dash, period, offset, false);
}

// Fills r at once with a brush made for this call; the registers' fill brush stays as it was.
// Brush types other than the three below draw nothing.
void graphics::set_fill_brush(const gool::brush* b, const recti& r) {
  canvas* cv = get_canvas();
  if (!cv || !b) return;
  tool::handle<brush> vb;
  switch (b->type()) {
    case gool::brush::SOLID: vb = new solid_brush(*static_cast<const gool::solid_brush*>(b)); break;
    case gool::brush::LINEAR: vb = new linear_gradient_brush(*static_cast<const gool::linear_brush*>(b)); break;
    case gool::brush::RADIAL: vb = new radial_gradient_brush(*static_cast<const gool::radial_brush*>(b)); break;
    default: return;
  }
  xgl::paint pt;
  pt.source = vb->get_shader(this);
  cv->draw_rect(irect(r), pt);
}

// --- images ----------------------------------------------------------------------------------
uint8_t graphics::draw_image_blended(gool::image* img, const rectf& dst, const recti& src, uint8_t opacity) {
  canvas* cv = get_canvas();
  cairo_surface_t* s = cv ? raster_for(img, this, src.size()) : nullptr;
  if (!s) return 0;
  xgl::paint pt = _registers.paint;
  pt.source.reset();
  // The opacity given replaces the alpha of the copied paint; the registers' opacity is not
  // multiplied in. The return value tells whether an image was drawn.
  pt.color.a = opacity;
  pt.op = blend_operator(_registers.composite.val());
  pt.filter = sampling();
  cv->draw_image_rect(s, irect(src), dst, pt);
  return 1;
}

void graphics::draw_image_rect(gool::image* img, const recti& dst, const recti& src, pointi offset, sizei cell) {
  canvas* cv = get_canvas();
  cairo_surface_t* s = cv ? raster_for(img, this, src.size()) : nullptr;
  if (!s || src.empty()) return;
  // The source part repeated: the pattern's origin at the destination's
  // corner moved by the offset, each tile of the cell size.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(s, src.p1.x, src.p1.y, src.width(), src.height());
  // The pattern takes its own reference to part, so the one held here can be dropped at once.
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  cairo_surface_destroy(part);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, sampling());
  // Tile space to user space: moved by the offset, then scaled to the cell
  // (which scales the offset too); the pattern takes the inverse.
  cairo_matrix_t m, move;
  cairo_matrix_init_identity(&m);
  // The matrix leads from user space to the tile, hence source over cell: a source 20 wide in a
  // cell of 10 gives 2, so the tile repeats every 10 units. An empty cell keeps the source's size.
  if (!cell.empty() && cell != src.size())
    cairo_matrix_init_scale(&m, double(src.width()) / cell.x, double(src.height()) / cell.y);
  cairo_matrix_init_translate(&move, -offset.x, -offset.y);
  // Cairo applies the first factor first, so the offset counts in source pixels: with scale 2 and
  // offset 4, x = 2 maps to 2 * 2 - 4 = 0, the tile's left edge.
  cairo_matrix_multiply(&m, &m, &move);
  cairo_pattern_set_matrix(pattern, &m);
  xgl::paint pt = _registers.paint;
  pt.source = shader(pattern);
  cv->save();
  // The clip is set before the translation because dst is in the untranslated coordinates;
  // draw_paint then covers the whole clip, and restore undoes both.
  cv->clip_rect(irect(dst), false);
  cv->translate(float(dst.p1.x), float(dst.p1.y));
  cv->draw_paint(pt);
  cv->restore();
}

// Repeats the image at its own size inside the path, the first tile starting at the top left of
// the path's bounds.
void graphics::fill_path_with_brush(gool::image* img, gool::path* gp) {
  canvas* cv = get_canvas();
  if (!cv || !img || !gp) return;
  cairo_surface_t* s = raster_for(img, this, img->dimension());
  if (!s) return;
  const rectf b = gp->bounds();
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, sampling());
  xgl::paint pt = _registers.paint;
  pt.source = shader(pattern);
  cv->save();
  // For a costly path whose mask is still being made, clip_with closes the clip entirely, so this
  // fill shows nothing until the window is drawn again.
  clip_with(*cv, *static_cast<path*>(gp), false);
  cv->translate(b.p1.x, b.p1.y);
  cv->draw_paint(pt);
  cv->restore();
}

}  // namespace xgl

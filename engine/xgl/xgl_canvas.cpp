/*
 * Everything is drawn through one cairo context: a shape becomes its current path, the paint's
 * source and operator are set, and cairo fills, strokes, masks or paints. _stack runs in step with
 * cairo's own nesting, one entry for a cairo_save or a pushed group, and restore reads the entry
 * to know which to undo; code that uses context() directly has to leave that nesting balanced. The
 * path shapes meet in paint_current_path, which uses up the path. Sources and operators stay in
 * the context after a drawing, so the next drawing sets its own.
 */
#include "engine/xgl/xgl_canvas.h"

#include <cmath>

#include "engine/xgl/xgl_coverage.h"
#include "engine/xgl/xgl_filter_graph.h"
#include "engine/xgl/xgl_path.h"

namespace xgl {

// cairo takes the two shears in the order yx, xy: x' = sx*x + shx*y + tx and y' = shy*x + sy*y +
// ty. from_cairo reads them back in the same order, narrowed to float.
cairo_matrix_t to_cairo(const gool::affine_mtx& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.sx, m.shy, m.shx, m.sy, m.tx, m.ty);
  return c;
}

gool::affine_mtx from_cairo(const cairo_matrix_t& c) {
  return gool::affine_mtx(float(c.xx), float(c.yx), float(c.xy), float(c.yy), float(c.x0), float(c.y0));
}

// --- paint ----------------------------------------------------------------------------------
void paint::set_alphaf(float a) {
  // Written as a negated test so that NaN becomes 0 too; 0.5 gives 127.5 and rounds to 128.
  if (!(a > 0)) a = 0;
  if (a > 1) a = 1;
  color.a = uint8_t(std::lround(a * 255));
}

bool paint::set_dash(tool::slice<float> intervals, float phase) {
  // Cleared before any check, so a refused call leaves a solid line and not the earlier dash.
  dashes.clear();
  dash_phase = 0;
  if (intervals.length % 2) return false;
  double total = 0;
  for (float v : intervals) {
    // Negative, NaN and infinite intervals stop here, as a bad dash would put the cairo context in
    // an error state.
    if (!(v >= 0) || !std::isfinite(v)) return false;
    total += v;
  }
  // No intervals at all, or only zeros such as {0, 0}, end here; {4, 2} totals 6 and is taken.
  if (!(total > 0)) return false;
  for (float v : intervals) dashes.push(double(v));
  dash_phase = std::isfinite(phase) ? phase : 0;
  return true;
}

// --- canvas: the save stack -----------------------------------------------------------------
namespace {
// Fills the current path with the source; below full alpha the source is
// painted through the path as a clip, which fades it (a pattern source has
// no alpha of its own to scale).
void fill_faded(cairo_t* cr, uint8_t alpha) {
  if (alpha == 255) {
    cairo_fill(cr);
    return;
  }
  // The save keeps the clip to this one paint. cairo_clip uses up the path as cairo_fill does, and
  // the restore does not bring it back, so both ways leave no path behind.
  cairo_save(cr);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha / 255.0);
  cairo_restore(cr);
}

// The current source over the target at the alpha (0-255).
void paint_over(cairo_t* cr, uint8_t alpha) {
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (alpha == 255)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, alpha / 255.0);
}
}  // namespace

canvas::canvas(cairo_surface_t* target) : _cr(cairo_create(target)) {}

canvas::~canvas() {
  // Layers still open are composed now; destroying the context first would lose what was drawn
  // into them.
  restore_to_count(0);
  cairo_destroy(_cr);
}

// The answer is the depth to hand to restore_to_count: a save made at depth 2 answers 2, and
// restoring to 2 undoes it and whatever was saved after it.
int canvas::save() {
  const int n = _stack.size();
  cairo_save(_cr);
  _stack.push(entry());
  return n;
}

int canvas::save_layer(uint8_t alpha, const tool::handle<filter_paint>& filter) {
  const int n = _stack.size();
  // Pushing a group also saves the cairo state, so clip and matrix changes made inside the layer
  // end with it and no cairo_save is needed here.
  cairo_push_group_with_content(_cr, CAIRO_CONTENT_COLOR_ALPHA);
  entry e;
  e.layer = true;
  e.alpha = alpha;
  // An empty chain is not kept, so that restore takes the direct way without an image copy.
  if (filter && !filter->empty()) e.filter = filter;
  _stack.push(e);
  return n;
}

void canvas::compose_filtered(const filter_paint& f, uint8_t alpha) {
  // The layer's device area: its clip with the identity matrix (device
  // space, in a group as on the target).
  cairo_save(_cr);
  // The extents have to be read before the pop, which brings back the clip from before the layer.
  cairo_identity_matrix(_cr);
  double x1, y1, x2, y2;
  cairo_clip_extents(_cr, &x1, &y1, &x2, &y2);
  cairo_restore(_cr);
  cairo_pattern_t* group = cairo_pop_group(_cr);
  // Rounded outwards to whole pixels: 10.25 to 20.5 gives left 10 and width 11.
  const int left = int(std::floor(x1)), top = int(std::floor(y1));
  const int w = int(std::ceil(x2)) - left, h = int(std::ceil(y2)) - top;
  cairo_surface_t* layer = nullptr;
  // The surface is borrowed from the group pattern, which is why the pattern is destroyed last. An
  // empty area composes nothing, but the group has been popped all the same.
  if (w > 0 && h > 0 && cairo_pattern_get_surface(group, &layer) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // With this offset the image is addressed in device coordinates: device pixel (left, top) is
    // its first pixel, so the layer copies in and the result draws back without any shifting.
    cairo_surface_set_device_offset(img, -left, -top);
    cairo_t* ic = cairo_create(img);
    cairo_set_source_surface(ic, layer, 0, 0);
    cairo_set_operator(ic, CAIRO_OPERATOR_SOURCE);
    cairo_paint(ic);
    cairo_destroy(ic);
    // cairo needs the flush before its pixels are touched directly and mark_dirty afterwards. The
    // chain gets premultiplied pixels, and a row length in pixels rather than bytes.
    cairo_surface_flush(img);
    f.apply(reinterpret_cast<argb*>(cairo_image_surface_get_data(img)), w, h, cairo_image_surface_get_stride(img) / 4);
    cairo_surface_mark_dirty(img);
    cairo_save(_cr);
    cairo_identity_matrix(_cr);
    cairo_set_source_surface(_cr, img, 0, 0);
    paint_over(_cr, alpha);
    cairo_restore(_cr);
    cairo_surface_destroy(img);
  }
  cairo_pattern_destroy(group);
}

void canvas::restore() {
  if (!_stack.size()) return;
  // The copy holds its own handle to the filter, which keeps the chain alive while it runs
  // although the entry has left the stack.
  const entry e = _stack.pop();
  if (!e.layer) {
    cairo_restore(_cr);
    return;
  }
  // An ended layer counts even when nothing was drawn into it.
  ++_drawing_calls;
  if (e.filter) {
    compose_filtered(*e.filter, e.alpha);
    return;
  }
  // The pop also brings back the matrix and clip from before save_layer, and the layer is painted
  // under that clip.
  cairo_pop_group_to_source(_cr);
  paint_over(_cr, e.alpha);
}

// From depth 5 a count of 2 restores three times, innermost first. A count at or above the depth
// does nothing, and a negative one stops at the empty stack.
void canvas::restore_to_count(int count) {
  while (_stack.size() > count && _stack.size() > 0) restore();
}

// --- canvas: clip and matrix ----------------------------------------------------------------
void canvas::clip_rect(const rectf& r, bool antialias) {
  cairo_new_path(_cr);
  // The subtraction is done in double, so the width does not pick up float rounding; the other
  // rectangles here do the same.
  cairo_rectangle(_cr, r.p1.x, r.p1.y, double(r.p2.x) - r.p1.x, double(r.p2.y) - r.p1.y);
  cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(_cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_clip(_cr);
}

void canvas::clip_path(const path& p, bool antialias) {
  p.emit(_cr);
  cairo_set_antialias(_cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_clip(_cr);
}

namespace {
// A matrix cairo can invert; anything else would put the context in an
// error state for good.
bool invertible(const cairo_matrix_t& m) {
  const double det = m.xx * m.yy - m.yx * m.xy;
  // NaN differs from 0, so the finite test has to catch it. A scale of (2, 0) has determinant 0
  // and is refused.
  return det != 0 && std::isfinite(det) && std::isfinite(m.x0) && std::isfinite(m.y0);
}
}  // namespace

void canvas::translate(float dx, float dy) {
  if (std::isfinite(dx) && std::isfinite(dy)) cairo_translate(_cr, dx, dy);
}

// A refused scale leaves the matrix as it was; the same holds for skew, concat and set_matrix.
void canvas::scale(float sx, float sy) {
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, sx, sy);
  if (invertible(m)) cairo_transform(_cr, &m);
}

void canvas::rotate(float degrees) {
  if (std::isfinite(degrees)) cairo_rotate(_cr, double(degrees) * M_PI / 180.0);
}

// The arguments are factors, not angles: x' = x + kx*y and y' = y + ky*x. With both at 1 the plane
// collapses onto a line (determinant 0) and the call does nothing.
void canvas::skew(float kx, float ky) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, 1, ky, kx, 1, 0, 0);
  if (invertible(m)) cairo_transform(_cr, &m);
}

void canvas::concat(const gool::affine_mtx& a) {
  const cairo_matrix_t m = to_cairo(a);
  if (invertible(m)) cairo_transform(_cr, &m);
}

void canvas::set_matrix(const gool::affine_mtx& a) {
  const cairo_matrix_t m = to_cairo(a);
  if (invertible(m)) cairo_set_matrix(_cr, &m);
}

gool::affine_mtx canvas::total_matrix() const {
  cairo_matrix_t m;
  cairo_get_matrix(_cr, &m);
  return from_cairo(m);
}

// --- canvas: drawing ------------------------------------------------------------------------
void canvas::clear(argb c) {
  ++_drawing_calls;
  cairo_save(_cr);
  // SOURCE replaces what is there, so a transparent colour erases; under OVER it would change
  // nothing.
  cairo_set_operator(_cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(_cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
  cairo_paint(_cr);
  cairo_restore(_cr);
}

// The alpha enters here for a plain colour but not for a shader, whose callers apply it
// themselves. cairo locks a pattern to the matrix in force at this call, so later matrix changes
// do not move it.
void canvas::set_source(const paint& pt) {
  if (pt.source)
    cairo_set_source(_cr, pt.source.get());
  else
    cairo_set_source_rgba(_cr, pt.color.r / 255.0, pt.color.g / 255.0, pt.color.b / 255.0, pt.color.a / 255.0);
}

void canvas::paint_current_path(const paint& pt) {
  ++_drawing_calls;
  cairo_set_antialias(_cr, pt.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  set_source(pt);
  cairo_set_operator(_cr, pt.op);
  // A shader drawn at less than full alpha goes through a mask: the shape
  // clips a paint of the shader with the alpha (a stroke is drawn into a
  // group first).
  const bool faded = pt.source && pt.color.a != 255;
  if (pt.style == paint::FILL) {
    fill_faded(_cr, faded ? pt.color.a : 255);
    return;
  }
  cairo_set_line_cap(_cr, pt.cap);
  cairo_set_line_join(_cr, pt.join);
  // cairo keeps the miter limit in the context; values below 1, and NaN, become 1.
  cairo_set_miter_limit(_cr, pt.miter_limit >= 1 ? pt.miter_limit : 1);
  // Set for a solid line as well, since the context would otherwise keep the dash of an earlier
  // stroke.
  if (pt.dashes.size())
    cairo_set_dash(_cr, pt.dashes.head(), pt.dashes.size(), pt.dash_phase);
  else
    cairo_set_dash(_cr, nullptr, 0, 0);
  // The stroke is made at full strength in the group and fades once, when the group is painted.
  // pt.op waits until then too, because it has to meet the pixels below and not the empty group.
  // The path survives the push, as cairo does not keep it in the saved state.
  if (faded) {
    cairo_push_group(_cr);
    cairo_set_operator(_cr, CAIRO_OPERATOR_OVER);
    set_source(pt);
  }
  if (pt.stroke_width > 0) {
    cairo_set_line_width(_cr, pt.stroke_width);
    cairo_stroke(_cr);
  } else {
    // A hairline: one device pixel whatever the transform. The path is
    // already in device space, and the source stays locked to user space.
    cairo_matrix_t m;
    cairo_get_matrix(_cr, &m);
    cairo_identity_matrix(_cr);
    // cairo takes width and dash lengths through the matrix in force at the stroke, so the dashes
    // of a hairline count device pixels too.
    cairo_set_line_width(_cr, 1);
    cairo_stroke(_cr);
    cairo_set_matrix(_cr, &m);
  }
  if (faded) {
    cairo_pop_group_to_source(_cr);
    cairo_set_operator(_cr, pt.op);
    cairo_paint_with_alpha(_cr, pt.color.a / 255.0);
  }
}

void canvas::draw_path(const path& p, const paint& pt) {
  p.emit(_cr);
  paint_current_path(pt);
}

void canvas::draw_rect(const rectf& r, const paint& pt) {
  cairo_new_path(_cr);
  cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
  cairo_rectangle(_cr, r.p1.x, r.p1.y, double(r.p2.x) - r.p1.x, double(r.p2.y) - r.p1.y);
  paint_current_path(pt);
}

namespace {
// A quarter-free ellipse around (cx, cy) appended to the current path.
void add_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1) {
  // An arc of the unit circle is stretched to the radii by the matrix. Both radii have to be above
  // zero: a scale by 0 leaves a matrix cairo cannot invert.
  cairo_matrix_t keep;
  cairo_get_matrix(cr, &keep);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, a0, a1);
  // Points are transformed as they are added, so with the matrix back in place the stroke has an
  // even width instead of one stretched by rx and ry.
  cairo_set_matrix(cr, &keep);
}
}  // namespace

void canvas::draw_oval(const rectf& r, const paint& pt) {
  const double rx = std::fabs(double(r.p2.x) - r.p1.x) / 2, ry = std::fabs(double(r.p2.y) - r.p1.y) / 2;
  // An oval without width or height draws nothing, not even its stroke; a NaN corner ends here
  // too.
  if (!(rx > 0) || !(ry > 0)) return;
  cairo_new_path(_cr);
  cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
  add_ellipse(_cr, (double(r.p1.x) + r.p2.x) / 2, (double(r.p1.y) + r.p2.y) / 2, rx, ry, 0, 2 * M_PI);
  cairo_close_path(_cr);
  paint_current_path(pt);
}

void canvas::draw_rrect(const rectf& r, float rx_in, float ry_in, const paint& pt) {
  const double x1 = std::fmin(r.p1.x, r.p2.x), y1 = std::fmin(r.p1.y, r.p2.y);
  const double w = std::fabs(double(r.p2.x) - r.p1.x), h = std::fabs(double(r.p2.y) - r.p1.y);
  double rx = rx_in, ry = ry_in;
  // One radius at zero or below is enough to make all corners square.
  if (!(rx > 0) || !(ry > 0)) {
    draw_rect(rectf(float(x1), float(y1), float(x1 + w), float(y1 + h)), pt);
    return;
  }
  // Radii that do not fit shrink by one factor.
  double k = 1;
  // For 100 by 40 with radii 30 and 30, the width fits (60) but the height does not, so k = 40/60
  // and both radii become 20.
  if (rx * 2 > w) k = std::fmin(k, w / (rx * 2));
  if (ry * 2 > h) k = std::fmin(k, h / (ry * 2));
  rx *= k;
  ry *= k;
  cairo_new_path(_cr);
  cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
  // The arcs run top right, bottom right, bottom left, top left. cairo_arc joins its start to the
  // current point by a straight line, which makes three of the sides; closing the path makes the
  // top one.
  add_ellipse(_cr, x1 + w - rx, y1 + ry, rx, ry, -M_PI / 2, 0);
  add_ellipse(_cr, x1 + w - rx, y1 + h - ry, rx, ry, 0, M_PI / 2);
  add_ellipse(_cr, x1 + rx, y1 + h - ry, rx, ry, M_PI / 2, M_PI);
  add_ellipse(_cr, x1 + rx, y1 + ry, rx, ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(_cr);
  paint_current_path(pt);
}

void canvas::draw_line(pointf a, pointf b, const paint& pt) {
  cairo_new_path(_cr);
  cairo_move_to(_cr, a.x, a.y);
  cairo_line_to(_cr, b.x, b.y);
  // A line is a stroke whatever the paint's style.
  if (pt.style == paint::STROKE) {
    paint_current_path(pt);
    return;
  }
  paint stroked = pt;
  stroked.style = paint::STROKE;
  paint_current_path(stroked);
}

void canvas::draw_paint(const paint& pt) {
  ++_drawing_calls;
  set_source(pt);
  cairo_set_operator(_cr, pt.op);
  // A plain colour already carries its alpha in the source; applying it here as well would count
  // it twice.
  if (pt.source && pt.color.a != 255)
    cairo_paint_with_alpha(_cr, pt.color.a / 255.0);
  else
    cairo_paint(_cr);
}

// The paint gives alpha, operator, filter and smoothing; its shader is not used. Rectangles that
// run in opposite directions mirror the image.
void canvas::draw_image_rect(cairo_surface_t* image, const rectf& src, const rectf& dst, const paint& pt) {
  const double sw = double(src.p2.x) - src.p1.x, sh = double(src.p2.y) - src.p1.y;
  const double dw = double(dst.p2.x) - dst.p1.x, dh = double(dst.p2.y) - dst.p1.y;
  if (!image || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  ++_drawing_calls;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, pt.filter);
  // A pattern matrix leads from the drawing to the image, and the step added last is applied
  // first. With source x 10 to 30 and destination x 100 to 140, x = 120 becomes 20, then 10 at
  // scale 0.5, then image x 20.
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, src.p1.x, src.p1.y);
  cairo_matrix_scale(&m, sw / dw, sh / dh);
  cairo_matrix_translate(&m, -dst.p1.x, -dst.p1.y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(_cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_set_operator(_cr, pt.op);
  cairo_set_antialias(_cr, pt.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_new_path(_cr);
  cairo_rectangle(_cr, dst.p1.x, dst.p1.y, dw, dh);
  fill_faded(_cr, pt.color.a);
}

void canvas::draw_image(cairo_surface_t* image, float x, float y, const paint& pt) {
  if (!image) return;
  // A surface that is not an image reports 0 by 0, which draw_image_rect turns away.
  const float w = float(cairo_image_surface_get_width(image)), h = float(cairo_image_surface_get_height(image));
  draw_image_rect(image, rectf(0, 0, w, h), rectf(x, y, x + w, y + h), pt);
}

void canvas::draw_glyphs(cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, const paint& pt) {
  if (!font || count <= 0) return;
  ++_drawing_calls;
  // This also replaces the context's font options with the font's, so it has to precede the
  // sub-pixel options below, and it clears those of an earlier call.
  cairo_set_scaled_font(_cr, font);
  if (pt.subpixel_text) {
    // The font's own options with sub-pixel smoothing, in the order they
    // name (cairo makes the matching font from them); a font whose
    // options name no order (the screen's is unknown) stays grey.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_scaled_font_get_font_options(font, o);
    if (cairo_font_options_get_subpixel_order(o) != CAIRO_SUBPIXEL_ORDER_DEFAULT &&
        cairo_font_options_get_antialias(o) != CAIRO_ANTIALIAS_NONE) {
      cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_SUBPIXEL);
      cairo_set_font_options(_cr, o);
    }
    cairo_font_options_destroy(o);
  }
  cairo_set_operator(_cr, pt.op);
  const bool faded = pt.source && pt.color.a != 255;
  if (faded) cairo_push_group(_cr);
  set_source(pt);
  cairo_show_glyphs(_cr, glyphs, count);
  if (faded) {
    cairo_pop_group_to_source(_cr);
    cairo_paint_with_alpha(_cr, pt.color.a / 255.0);
  }
}

// The target stays the canvas's own surface even inside a layer, so the contents of an open layer
// are not on it yet.
void canvas::flush() { cairo_surface_flush(cairo_get_target(_cr)); }

void canvas::draw_mask(const coverage_mask& m, const paint& pt) {
  if (!m.surface) return;
  ++_drawing_calls;
  // The source is locked to the user space of the drawing; the mask
  // stands in device pixels.
  set_source(pt);
  cairo_save(_cr);
  cairo_set_operator(_cr, pt.op);
  cairo_identity_matrix(_cr);
  const bool faded = pt.source && pt.color.a != 255;
  if (faded) {
    cairo_push_group(_cr);
    cairo_set_operator(_cr, CAIRO_OPERATOR_OVER);
  }
  // Under the identity matrix the mask's top left pixel falls on the device pixel at m.area.p1.
  cairo_mask_surface(_cr, m.surface, m.area.p1.x, m.area.p1.y);
  if (faded) {
    cairo_pop_group_to_source(_cr);
    cairo_set_operator(_cr, pt.op);
    cairo_paint_with_alpha(_cr, pt.color.a / 255.0);
  }
  cairo_restore(_cr);
}

namespace {
// Bounds of this size keep a width, at most 2^25, well within int.
constexpr double device_reach = double(1 << 24);

// Converting a double beyond int's range is undefined, so it is limited first: 3e9 becomes
// 16777216.
int held(double v) { return int(std::fmax(-device_reach, std::fmin(device_reach, v))); }
}  // namespace

gool::recti canvas::device_clip() const {
  cairo_save(_cr);
  // cairo answers clip extents in user space; the identity makes them device pixels.
  cairo_identity_matrix(_cr);
  double x1, y1, x2, y2;
  cairo_clip_extents(_cr, &x1, &y1, &x2, &y2);
  cairo_restore(_cr);
  return gool::recti(held(std::floor(x1)), held(std::floor(y1)), held(std::ceil(x2)), held(std::ceil(y2)));
}

gool::recti canvas::device_target() const {
  cairo_surface_t* s = cairo_get_group_target(_cr);
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return device_clip();
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(s, &ox, &oy);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // A layer that begins at device (30, 20) has the offset (-30, -20), so its pixels run from 30 to
  // 30 + w and from 20 to 20 + h.
  return gool::recti(held(-ox), held(-oy), held(w - ox), held(h - oy));
}

}  // namespace xgl

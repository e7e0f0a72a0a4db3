// xgl::graphics: construction, registers, states, clips, layers and the
// transform (the drawing itself is xgl_graphics_draw.cpp).
#include "engine/xgl/xgl_graphics.h"

#include "engine/html/paint/html_paint_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_filter_graph.h"

namespace xgl {

// Index order is that of the blend-mode values, so entries cannot be reordered or inserted without
// changing what a number means. Mode 21, for example, picks CAIRO_OPERATOR_DEST_IN. Modes 0 and 18
// both mean plain source-over.
cairo_operator_t blend_operator(int blend_mode) {
  static const cairo_operator_t ops[27] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,
      CAIRO_OPERATOR_SCREEN,      CAIRO_OPERATOR_OVERLAY,
      CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
      CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
      CAIRO_OPERATOR_HARD_LIGHT,  CAIRO_OPERATOR_SOFT_LIGHT,
      CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION,
      CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY,
      CAIRO_OPERATOR_CLEAR,       CAIRO_OPERATOR_SOURCE,
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_DEST_OVER,
      CAIRO_OPERATOR_IN,          CAIRO_OPERATOR_DEST_IN,
      CAIRO_OPERATOR_OUT,         CAIRO_OPERATOR_DEST_OUT,
      CAIRO_OPERATOR_ATOP,        CAIRO_OPERATOR_DEST_ATOP,
      CAIRO_OPERATOR_XOR,
  };
  // The range test keeps a negative value, or one of 27 and above, from indexing outside the
  // table.
  return blend_mode >= 0 && blend_mode < 27 ? ops[blend_mode] : CAIRO_OPERATOR_OVER;
}

cairo_filter_t sampling_filter(int mode) {
  if (mode == 1) return CAIRO_FILTER_NEAREST;
  if (mode == 2) return CAIRO_FILTER_BEST;
  return CAIRO_FILTER_BILINEAR;
}

// --- construction ---------------------------------------------------------------------------
graphics::graphics(bool transparent_target) : gool::graphics(transparent_target), clear_color(0, 0, 0, 255) {}

graphics::graphics(bool transparent_target, canvas* c)
    : gool::graphics(transparent_target), clear_color(argb::gray()), _canvas(c) {
  text_paint.antialias = true;
}

graphics::graphics(canvas* c, argb background)
    : gool::graphics(background.a != 255), clear_color(background), _canvas(c) {
  text_paint.antialias = true;
}

graphics::~graphics() = default;

canvas* graphics::get_canvas() const {
  // A missing canvas is reported on each call, so flush, unwind and reset_state, for which having
  // no canvas is normal, test _canvas directly instead.
  if (!_canvas) TOOL_REPORT("_canvas");
  return _canvas;
}

gool::application* graphics::app() const { return app_instance(); }

tool::handle<gool::path> graphics::create_path() { return tool::handle<gool::path>(new path()); }

// --- brushes ---------------------------------------------------------------------------------
void graphics::set_fill_color(argb c) {
  // A transparent colour is stored as no brush at all, which drops the fill pass. color_of turns
  // the empty handle back into transparent, so the getter agrees with the setter.
  if (c == argb::transparent())
    _registers.fill_brush = nullptr;
  else
    _registers.fill_brush = new solid_brush(c);
}

void graphics::set_stroke_color(argb c) {
  if (c == argb::transparent())
    _registers.stroke_brush = nullptr;
  else
    _registers.stroke_brush = new solid_brush(c);
}

// A null brush leaves the current fill in place, here and in the three gradient setters below;
// only a transparent colour removes it.
void graphics::set_fill_linear(const gool::linear_brush* b) {
  if (b) _registers.fill_brush = new linear_gradient_brush(*b);
}
void graphics::set_stroke_linear(const gool::linear_brush* b) {
  if (b) _registers.stroke_brush = new linear_gradient_brush(*b);
}
void graphics::set_fill_radial(const gool::radial_brush* b) {
  if (b) _registers.fill_brush = new radial_gradient_brush(*b);
}
void graphics::set_stroke_radial(const gool::radial_brush* b) {
  if (b) _registers.stroke_brush = new radial_gradient_brush(*b);
}
void graphics::set_fill_image(gool::image* img) { _registers.fill_brush = new image_brush(img); }

namespace {
argb color_of(const tool::handle<brush>& b) {
  // The cast is valid only after is_solid. Gradient and image brushes have no single colour and
  // read as transparent, so a transparent answer does not prove that there is no brush.
  return b && b->is_solid() ? static_cast<solid_brush*>(b.ptr())->color : argb::transparent();
}
}  // namespace

argb graphics::fill_color() const { return color_of(_registers.fill_brush); }
argb graphics::stroke_color() const { return color_of(_registers.stroke_brush); }

// --- stroke settings ------------------------------------------------------------------------
void graphics::set_stroke_width(float w) {
  // A negative width is ignored and the previous one stays. Zero is accepted, and makes
  // set_dash_pattern ignore its dashes until a positive width is set.
  if (w >= 0) _registers.paint.stroke_width = w;
}

void graphics::set_line_cap(gool::line_cap cap) {
  _registers.paint.cap = cap == gool::CAP_SQUARE  ? CAIRO_LINE_CAP_SQUARE
                         : cap == gool::CAP_ROUND ? CAIRO_LINE_CAP_ROUND
                                                  : CAIRO_LINE_CAP_BUTT;
}

gool::line_cap graphics::get_line_cap() const {
  switch (_registers.paint.cap) {
    case CAIRO_LINE_CAP_ROUND: return gool::CAP_ROUND;
    case CAIRO_LINE_CAP_SQUARE: return gool::CAP_SQUARE;
    default: return gool::CAP_BUTT;
  }
}

void graphics::set_line_join(gool::line_join join, float miter_limit) {
  if (join == gool::JOIN_BEVEL) {
    _registers.paint.join = CAIRO_LINE_JOIN_BEVEL;
  } else if (join == gool::JOIN_ROUND) {
    _registers.paint.join = CAIRO_LINE_JOIN_ROUND;
  } else {
    _registers.paint.join = CAIRO_LINE_JOIN_MITER;
    // The limit matters only to miter joins, so the other joins leave it alone, and a negative
    // limit keeps the one already set.
    if (miter_limit >= 0) _registers.paint.miter_limit = miter_limit;
  }
}

gool::line_join graphics::get_line_join() const {
  switch (_registers.paint.join) {
    case CAIRO_LINE_JOIN_ROUND: return gool::JOIN_ROUND;
    case CAIRO_LINE_JOIN_BEVEL: return gool::JOIN_BEVEL;
    default: return gool::JOIN_MITER;
  }
}

void graphics::set_dash_pattern(tool::slice<float> dashes, float offset) {
  // Absolute lengths; a graphics without a stroke width keeps its line.
  if (_registers.paint.stroke_width > 0) _registers.paint.set_dash(dashes, offset);
}

void graphics::set_dash_style(int style) {
  // The lengths follow the width in force now; a later width keeps them.
  const float w = _registers.paint.stroke_width;
  // At width 3 a dash pattern is 6 on and 6 off, a dot pattern 3 on and 3 off. Set the width
  // before the style; any other style clears the dashes and gives a solid line.
  if (style == gool::DASH_DASH) {
    const float d[2] = {2 * w, 2 * w};
    _registers.paint.set_dash(tool::slice<float>(d, 2u), 0);
  } else if (style == gool::DASH_DOT) {
    const float d[2] = {w, w};
    _registers.paint.set_dash(tool::slice<float>(d, 2u), 0);
  } else {
    _registers.paint.dashes.clear();
  }
}

bool graphics::set_antialias(bool on) {
  _registers.paint.antialias = on;
  return true;
}

// --- states ----------------------------------------------------------------------------------
int graphics::save_state() {
  // Taken before the push, so the answer is the number of states saved earlier: the first call
  // returns 0.
  const int depth = states_stack.size();
  if (canvas* c = get_canvas()) c->save();
  states_stack.push(_registers);
  return depth;
}

bool graphics::restore_state() {
  // With nothing saved the canvas is left alone too, since a restore here would undo a save that
  // belongs to a clip or a layer. For the same reason clips and layers pushed after save_state
  // must be popped before its restore_state.
  if (!states_stack.size()) return false;
  _registers = states_stack.pop();
  if (canvas* c = get_canvas()) c->restore();
  return true;
}

// --- clips and layers ---------------------------------------------------------------------
namespace {
rectf to_rectf(const recti& r) {
  // The far edges come from the width and height rather than from p2, so the result does not
  // depend on whether p2 itself lies inside the rectangle.
  return rectf(float(r.p1.x), float(r.p1.y), float(r.p1.x) + float(r.width()), float(r.p1.y) + float(r.height()));
}
}  // namespace

bool graphics::push_clip_rect(const recti& r) {
  canvas* c = get_canvas();
  // False means that nothing was saved, so the caller must not call pop_clip for it. The other
  // push methods answer the same way.
  if (!c) return false;
  c->save();
  c->clip_rect(to_rectf(r), false);
  return true;
}

bool graphics::push_clip_path(gool::path* p) {
  canvas* c = get_canvas();
  if (!c || !p) return false;
  c->save();
  // The cast assumes a path of this back end, such as create_path makes.
  clip_with(*c, *static_cast<path*>(p), false);
  return true;
}

void graphics::pop_clip() {
  if (canvas* c = get_canvas()) c->restore();
}

void graphics::clip_to_rect(const rectf& r) {
  if (canvas* c = get_canvas()) c->clip_rect(r, false);
}

void graphics::clip_to_path(gool::path* p) {
  canvas* c = get_canvas();
  if (c && p) clip_with(*c, *static_cast<path*>(p), false);
}

bool graphics::push_layer(const rectf& area, uint8_t opacity, const filter_fn& filter) {
  canvas* c = get_canvas();
  if (!c) return false;
  // A filtered layer keeps what its filters draw past the area (blurs,
  // shadows): its clip is the area they reach.
  tool::handle<filter_paint> chain = filter ? make_filter_paint(filter) : tool::handle<filter_paint>();
  c->save();
  // The clip must come before the layer: the layer takes its extent from it, and device_clip below
  // measures it in pixels for the work estimate.
  c->clip_rect(chain ? chain->reach(area) : area, true);
  // The layer is its clip's pixels: past the work bound it goes unfiltered.
  if (chain && !chain->empty()) {
    const recti pixels = c->device_clip();
    // The sides are multiplied as doubles because an int product could overflow: 65536 by 65536
    // pixels is already 2^32.
    if (!pixels.empty() && chain->work(double(pixels.width()) * double(pixels.height())) > max_filter_work) {
      html::report_paint_bound(current_element, html::paint_bound::filter_work, uint64_t(max_filter_work));
      chain = nullptr;
    }
  }
  c->save_layer(opacity, chain);
  // A record without a mask tells pop_layer to skip the masking step. One is pushed for each layer
  // so that the stack stays in step with the canvas's pairs of saves.
  _layers_stack.push(layer_rec());
  return true;
}

bool graphics::push_clip_layer(gool::path* p, uint8_t opacity) {
  canvas* c = get_canvas();
  if (!c || !p) return false;
  c->save();
  clip_with(*c, *static_cast<path*>(p), true);
  c->save_layer(opacity);
  _layers_stack.push(layer_rec());
  return true;
}

bool graphics::push_mask_layer(gool::image* mask, bool mask_as_is, uint8_t opacity) {
  canvas* c = get_canvas();
  if (!c || !mask) return false;
  const sizei d = mask->dimension();
  c->save();
  // The layer covers the mask's own rectangle, one unit per mask pixel from the current origin.
  // pop_layer draws the mask at 0, 0 under the transform then in force, so transforms made in
  // between must be undone first.
  c->clip_rect(rectf(0, 0, float(d.x), float(d.y)), true);
  c->save_layer(opacity);
  layer_rec rec;
  rec.mask = mask;
  rec.mask_as_is = mask_as_is ? 1u : 0u;
  _layers_stack.push(rec);
  return true;
}

bool graphics::pop_layer() {
  // An unmatched pop returns before touching the canvas, whose saves would belong to something
  // else.
  if (!TOOL_ASSERT(_layers_stack.size())) return false;
  const layer_rec rec = _layers_stack.pop();
  canvas* c = get_canvas();
  if (!c) return true;
  if (rec.mask && rec.mask->is_bitmap()) {
    // The content drawn since the push is kept where the mask is opaque (or,
    // with destination-out, where it is transparent), in proportion to the
    // mask's alpha.
    if (cairo_surface_t* m = raster_of(static_cast<gool::bitmap*>(rec.mask.ptr()))) {
      xgl::paint p = _registers.paint;
      // Over opaque content, a mask pixel of alpha 64 leaves alpha 64 with destination-in and 191
      // with destination-out.
      p.op = rec.mask_as_is.is_defined() && rec.mask_as_is._v == 1 ? CAIRO_OPERATOR_DEST_IN : CAIRO_OPERATOR_DEST_OUT;
      p.filter = sampling();
      // The mask applies at full strength whatever colour the registers hold; the layer's opacity
      // was already given to save_layer.
      p.color.a = 255;
      p.source.reset();
      // Drawn while the layer is still open, so that the operator changes only the layer's content
      // and not what lies below it.
      c->draw_image(m, 0, 0, p);
    }
  }
  // The first restore closes the layer and composes it onto what is below; the second drops the
  // save that held the clip.
  c->restore();
  c->restore();
  return true;
}

gool::graphics* graphics::reset_state() {
  // The marker colour works as a switch: a graphics built with another background, or with no
  // canvas yet, keeps its pixels.
  if (clear_color == argb::gray() && _canvas) _canvas->clear(clear_color);
  return this;
}

void graphics::unwind() {
  // A layer left open is a cairo group that would never reach the target.
  gool::graphics::unwind();
  // Flushed last, since the content of open layers reaches the target only when the base class has
  // popped them.
  if (_canvas) _canvas->flush();
}

void graphics::clear_rect(const recti& r) {
  // A successful push also proves that _canvas is set, which the next line relies on. The clip
  // confines a clear that would otherwise cover more than r.
  if (!push_clip_rect(r)) return;
  _canvas->clear(argb::transparent());
  pop_clip();
}

void graphics::flush() {
  if (_canvas) _canvas->flush();
}

// --- transform ------------------------------------------------------------------------------
void graphics::translate(float x, float y) {
  if (canvas* c = get_canvas()) c->translate(x, y);
}

namespace {
// A step about a centre: moved to it, the step, moved back.
template <class F> void about(canvas* c, float cx, float cy, const F& step) {
  // The last step issued acts on points first, so the code reads backwards. Scaling by 2 about x =
  // 10 takes 10 to 0, keeps it at 0, then moves it back to 10, so the centre stays put.
  if (cx == 0 && cy == 0) {
    step();
    return;
  }
  c->translate(cx, cy);
  step();
  c->translate(-cx, -cy);
}
constexpr float degrees_per_radian = float(180.0 / M_PI);
}  // namespace

void graphics::scale(float x, float y, float cx, float cy) {
  if (canvas* c = get_canvas()) about(c, cx, cy, [&] { c->scale(x, y); });
}

void graphics::rotate(float angle, float cx, float cy) {
  // Callers pass radians and the canvas takes degrees: pi/2 becomes 90.
  if (canvas* c = get_canvas()) about(c, cx, cy, [&] { c->rotate(angle * degrees_per_radian); });
}

void graphics::skew(float kx, float ky, float cx, float cy) {
  if (canvas* c = get_canvas()) about(c, cx, cy, [&] { c->skew(kx, ky); });
}

void graphics::apply_transform(const gool::affine_mtx& m) {
  if (canvas* c = get_canvas()) c->concat(m);
}

void graphics::set_transform(const gool::affine_mtx& m) {
  // Replaces the whole matrix, including any shift made by set_offset, whereas apply_transform
  // combines with it.
  if (canvas* c = get_canvas()) c->set_matrix(m);
}

gool::affine_mtx graphics::get_transform() const {
  canvas* c = get_canvas();
  return c ? c->total_matrix() : gool::affine_mtx();
}

void graphics::mark_link(const gool::geom::rect_t<float>& area, tool::slice<char> url) {
  canvas* c = get_canvas();
  if (!c || !url.length || area.width() <= 0 || area.height() <= 0) return;
  cairo_t* cr = c->context();
  // cairo_get_target names the context's original surface even inside an open group, so links
  // marked within a layer are still recognised.
  if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF) return;
  // The annotation's rectangle is in the page's own units: the area's
  // corners through the whole transform, bounded.
  double lo_x = 1e30, lo_y = 1e30, hi_x = -1e30, hi_y = -1e30;
  const double xs[2] = {area.p1.x, area.p2.x}, ys[2] = {area.p1.y, area.p2.y};
  for (double x : xs)
    for (double y : ys) {
      double dx = x, dy = y;
      // All four corners are needed because a rotation can make any of them the extreme one. A 10
      // by 20 area at the origin, turned by 90 degrees, spans x from -20 to 0 and y from 0 to 10.
      cairo_user_to_device(cr, &dx, &dy);
      lo_x = std::min(lo_x, dx), hi_x = std::max(hi_x, dx);
      lo_y = std::min(lo_y, dy), hi_y = std::max(hi_y, dy);
    }
  // The URL is quoted in cairo's attribute text: its quotes and
  // backslashes are escaped, so that no URL can add attributes.
  std::string attrs = "uri='";
  for (uint32_t i = 0; i < url.length; ++i) {
    const char ch = url[i];
    if (ch == '\'' || ch == '\\') attrs.push_back('\\');
    attrs.push_back(ch);
  }
  char rect[160];
  // The leading quote closes the uri value. The rectangle is written as x, y, width, height, not
  // as two corners.
  snprintf(rect, sizeof rect, "' rect=[%.3f %.3f %.3f %.3f]", lo_x, lo_y, hi_x - lo_x, hi_y - lo_y);
  attrs += rect;
  // Nothing is drawn between begin and end: the link's area comes from the rect attribute alone.
  cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.c_str());
  cairo_tag_end(cr, CAIRO_TAG_LINK);
}

pointi graphics::set_offset(pointi p) {
  const pointi previous = offset;
  offset = p;
  recti b = box();
  b -= p;
  // The box moves against the canvas so that it still covers the same pixels. With p = (10, 0), a
  // box starting at x = 0 now starts at -10, which the translation below puts back where 0 was.
  set_box(b);
  if (canvas* c = get_canvas()) c->translate(float(p.x), float(p.y));
  return previous;
}

}  // namespace xgl

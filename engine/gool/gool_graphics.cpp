#include "engine/gool/gool_graphics.h"

#include <cmath>

#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_resolution.h"

namespace gool {

namespace {

// The colour of a style colour, the current colour resolved to the text
// colour.
argb resolve(const color_v& c, const paint_style& style) {
  if (c.is_current()) {
    const color_v text = style.text_color();
    return text.is_current() || text.is_undefined() ? argb(0, 0, 0, 255) : text.to_argb();
  }
  return c.to_argb();
}

argb with_opacity(argb c, int opacity) {
  if (opacity < 0) return c;
  c.a = uint8_t(uint32_t(c.a) * uint32_t(opacity > 255 ? 255 : opacity) / 255);
  return c;
}

}  // namespace

float prepare_stroke_fill(graphics* gfx, const paint_style& style, const rectf& dst, bool filled, int opacity,
                          float scale) {
  const color_v sc = style.stroke_color();
  const argb stroke = with_opacity(resolve(sc.is_defined() ? sc : style.text_color(), style), opacity);
  argb fill = filled ? stroke : argb::transparent();
  const color_v fc = style.fill_color();
  if (fc.is_defined()) fill = with_opacity(resolve(fc, style), opacity);
  float width = filled ? 0.0f : 1.0f;
  const tool::float_v sw = style.stroke_width();
  if (sw.is_defined()) width = sw._v * scale;

  if (width > 0) {
    gfx->set_stroke_color(stroke);
    gfx->set_stroke_width(width);
    gfx->set_line_cap(style.stroke_line_cap());
    gfx->set_line_join(style.stroke_line_join(), style.stroke_miter_limit());
    tool::slice<float> dashes = style.stroke_dash_array();
    if (dashes.length) {
      // An odd pattern repeats its last entry once, so that dashes and
      // gaps keep alternating.
      tool::array<float> even(dashes);
      if (even.size() % 2) even.push(even.last());
      gfx->set_dash_pattern(tool::slice<float>(even), style.stroke_dash_offset());
    } else {
      gfx->set_dash_pattern(dashes, 0.0f);
    }
  } else {
    // A stroke left from earlier drawing would outline a solid glyph.
    gfx->set_stroke_color(argb::transparent());
  }

  if (fill.a > 0)
    gfx->set_fill_color(fill);
  else if (const brush* b = style.fill_brush())
    b->apply_fill(gfx);
  else
    gfx->set_fill_color(argb::transparent());  // nor may an earlier fill show through
  return width;
}

// --- graphics: construction ------------------------------------------------------------
namespace {
tool::atomic_counter graphics_serials(0);
}

graphics::graphics(bool transparent_target)
    : serial(uint32_t(++graphics_serials)), _transparent_target(transparent_target) {}

graphics::~graphics() { graphics::release_resources(); }

void graphics::not_supported(const char* what, int arg) { TOOL_REPORT("false"); }

// --- graphics: fill and stroke from brushes --------------------------------------------------
void graphics::set_fill(const brush* b) {
  if (b)
    b->apply_fill(this);
  else
    set_fill_color(argb::transparent());
}

void graphics::set_stroke(const brush* b, float width, line_cap cap, line_join join, float miter_limit) {
  if (!b) {
    set_stroke_color(argb::transparent());
    return;
  }
  b->apply_stroke(this);
  set_stroke_width(width);
  set_line_cap(cap);
  set_line_join(join, miter_limit);
  set_dash_style(DASH_SOLID);
}

// --- graphics: images -----------------------------------------------------------------------
sizei graphics::image_size(image* img) { return img ? img->dimension() : sizei(); }

void graphics::draw_image_in_box(image* img, const recti& dst, const recti& src, uint8_t opacity) {
  draw_image_blended(img, rectf(dst), src, opacity);
}

graphics::image_drawer_fn graphics::image_drawer(image* img) {
  return [this, img](const recti& dst, const recti& src) { draw_image_blended(img, rectf(dst), src, 255); };
}

bool graphics::draw_image(image* img, const recti& dst, pointi offset) {
  if (!img) return false;
  draw_image_rect(img, dst, recti(pointi(), img->dimension()), offset, sizei());
  return true;
}

bool graphics::draw_image_at_point(image* img, pointf at, uint8_t opacity) {
  if (!img) return false;
  const sizei s = img->dimension();
  return img->draw(this, rectf(at.x, at.y, at.x + float(s.x), at.y + float(s.y)), recti(s), opacity);
}

bool graphics::draw_image_in_rect(image* img, const rectf& dst, uint8_t opacity) {
  if (!img) return false;
  const sizei s = img->dimension(resolution_provider());
  return img->draw(this, dst, recti(s), opacity);
}

graphics::image_drawer_fn graphics::make_image_painter(image* img) {
  tool::handle<image> keep = img;
  return [this, keep](const recti& dst, const recti& src) { draw_image_in_box(keep, dst, src, 255); };
}

void graphics::tile_image_part(image* img, const recti& dst, const recti& src, pointi offset, sizei cell) {
  sizei tile = src.size();
  if (src.empty() || !img) return;
  if (!cell.empty()) tile = cell;

  const image_drawer_fn draw = image_drawer(img);
  layer_guard clip(this, dst);

  // A small tile would take many calls for little picture; when its source
  // is one colour the whole area is that colour.
  if (tile.x < 9 || tile.y < 9) {
    argb c;
    if (img->is_solid_color(src, c)) {
      fill_rect(c, dst);
      return;
    }
  }
  if (offset.x > 0) offset.x = offset.x % tile.x - tile.x;
  if (offset.y > 0) offset.y = offset.y % tile.y - tile.y;
  // 64-bit steps: a destination near the end of the int range must not
  // wrap the loop around.
  for (int64_t y = int64_t(dst.p1.y) + offset.y; y < dst.p2.y; y += tile.y)
    for (int64_t x = int64_t(dst.p1.x) + offset.x; x < dst.p2.x; x += tile.x)
      draw(recti(pointi(int(x), int(y)), tile), src);
}

namespace {

// Fits two insets into a total length: what does not fit is taken from the
// second one first (unless it is 0), and a negative second inset leaves it
// all to the first.
void fit_insets(int total, int& first, int& second) {
  if (total < first + second) {
    if (first == 0)
      second = total;
    else if (second != 0)
      second = total - first;
    else
      first = total;
  }
  if (second < 0) {
    second = 0;
    first = total;
  }
}

// The nine parts of r for the insets (left, top, right, bottom), row by
// row from the top-left corner.
void nine_parts(const recti& r, const recti& insets, recti parts[9]) {
  const int w = r.width(), h = r.height();
  int l = insets.p1.x, t = insets.p1.y, rt = insets.p2.x, b = insets.p2.y;
  fit_insets(w, l, rt);
  fit_insets(h, t, b);
  const int mw = w - l - rt, mh = h - t - b, xr = w - rt, yb = h - b;
  const pointi o = r.p1;
  auto part = [&o](int x, int y, int pw, int ph) { return recti(pointi(o.x + x, o.y + y), sizei(pw, ph)); };
  parts[0] = part(0, 0, l, t);
  parts[1] = part(l, 0, mw, t);
  parts[2] = part(xr, 0, rt, t);
  parts[3] = part(0, t, l, mh);
  parts[4] = part(l, t, mw, mh);
  parts[5] = part(xr, t, rt, mh);
  parts[6] = part(0, yb, l, b);
  parts[7] = part(l, yb, mw, b);
  parts[8] = part(xr, yb, rt, b);
}

}  // namespace

void graphics::draw_nine_part_image(image* img, const recti& dst, const expansion& ex, const recti& src_area) {
  if (!img) return;
  const recti src = src_area.empty() ? recti(img->dimension()) : src_area;
  recti sp[9], dp[9];
  nine_parts(src, ex.insets, sp);
  nine_parts(dst, ex.insets, dp);
  const bool overlap = is_subpixel_transform();

  if (!dp[4].empty() && !sp[4].empty()) {
    recti d = dp[4];
    if (overlap) d.inflate(1);
    if (ex.center_mode == expansion::STRETCH)
      draw_image_in_box(img, d, sp[4], 255);
    else
      tile_image_part(img, d, sp[4], pointi(), sizei());
  }

  // The edges: top, left, right, bottom. A tile wider (taller) than its
  // band is centred on it.
  static const int edges[4] = {1, 3, 5, 7};
  for (int n : edges) {
    if (dp[n].empty() || sp[n].empty()) continue;
    const bool horizontal = n == 1 || n == 7;
    recti d = dp[n];
    if (overlap) d.inflate(horizontal ? sizei(1, 0) : sizei(0, 1));
    const int mode = horizontal ? ex.horizontal_mode : ex.vertical_mode;
    if (mode == expansion::STRETCH) {
      draw_image_in_box(img, d, sp[n], 255);
      continue;
    }
    pointi offset;
    if (horizontal) {
      if (d.width() <= sp[n].width()) offset.x = (d.width() - sp[n].width()) / 2;
    } else {
      if (d.height() <= sp[n].height()) offset.y = (d.height() - sp[n].height()) / 2;
    }
    tile_image_part(img, d, sp[n], offset, sizei());
  }

  static const int corners[4] = {0, 2, 6, 8};
  for (int n : corners)
    if (!dp[n].empty() && !sp[n].empty()) draw_image_in_box(img, dp[n], sp[n], 255);
}

// --- graphics: shapes ------------------------------------------------------------------------
void graphics::draw_line_with_ends(pointf p1, pointf p2, const line_end_mark& start_mark,
                                   const line_end_mark& end_mark) {
  if ((start_mark.kind == line_end_mark::NONE && end_mark.kind == line_end_mark::NONE) || p1 == p2) {
    draw_line(p1.x, p1.y, p2.x, p2.y);
    return;
  }
  const float dx = p2.x - p1.x, dy = p2.y - p1.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  const pointf s(dx / len, dy / len);
  const pointf n(-s.y, s.x);
  auto at = [](pointf p, pointf v, float k) { return pointf(p.x + v.x * k, p.y + v.y * k); };

  // Each mark moves its end of the line back along the line; `dir` points
  // from that end into the line.
  auto mark = [&](const line_end_mark& m, pointf end, pointf dir) -> pointf {
    switch (m.kind) {
      case line_end_mark::ARROW: {
        const pointf q = at(end, dir, m.length);
        const pointf head[3] = {at(q, n, m.width), end, at(q, n, -m.width)};
        draw_polygon(tool::slice<pointf>(head, 3u), true, false);
        return q;
      }
      case line_end_mark::DISC:
        draw_ellipse(end, sizef(m.width, m.length), true, true);
        return at(end, dir, m.length / 2);
      default: return end;
    }
  };
  const pointf e = mark(end_mark, p2, pointf(-s.x, -s.y));
  const pointf b = mark(start_mark, p1, s);
  draw_line(b.x, b.y, e.x, e.y);
}

void graphics::draw_arc(pointf center, sizef radii, float start, float sweep, bool fill, bool stroke) {
  tool::handle<path> p = create_path();
  if (!p) return;
  p->arc(center, radii, start, sweep, false);
  draw_path(p, stroke, fill);
}

void graphics::draw_star(pointf center, sizef r1, sizef r2, float start, int rays, bool stroke, bool fill) {
  if (rays > max_star_rays) rays = max_star_rays;
  tool::array<pointf> points;
  if (rays > 0) {
    const double step = M_PI / rays;
    double a = start;
    for (int i = 0; i < rays; ++i) {
      points.push(pointf(float(center.x + std::cos(a) * r2.x), float(center.y + std::sin(a) * r2.y)));
      a += step;
      points.push(pointf(float(center.x + std::cos(a) * r1.x), float(center.y + std::sin(a) * r1.y)));
      a += step;
    }
  }
  draw_polygon(tool::slice<pointf>(points), stroke, fill);
}

void graphics::draw_rounded_rect(pointf origin, sizef size, const sizef radii[4], bool stroke, bool fill) {
  sizef r[4] = {radii[0], radii[1], radii[2], radii[3]};
  // One factor for all corners, from the side that is shortest for the
  // radii along it.
  float f = 1;
  auto fit = [&f](float side, float sum) {
    if (sum != 0 && side / sum < f) f = side / sum;
  };
  fit(size.x, r[0].x + r[1].x);
  fit(size.x, r[3].x + r[2].x);
  fit(size.y, r[0].y + r[3].y);
  fit(size.y, r[1].y + r[2].y);
  if (f < 1)
    for (sizef& c : r) c = sizef(c.x * f, c.y * f);
  tool::handle<path> p = create_path();
  if (!p) return;
  p->add_rounded_rect(origin, size, r);
  draw_path(p, stroke, fill);
}

// --- graphics: states and layers ------------------------------------------------------------
int graphics::begin_state_scope() {
  const int depth = save_state();
  registers().layers = 0;
  return depth;
}

void graphics::end_state_scope(int depth) {
  while (saved_state_count() > depth)
    if (!restore_state()) break;
}

bool graphics::push_counted_clip_rect(const recti& r) {
  if (!push_clip_rect(r)) return false;
  ++registers().layers;
  return true;
}

bool graphics::push_counted_clip_path(path* p) {
  if (!push_clip_path(p)) return false;
  ++registers().layers;
  return true;
}

bool graphics::push_counted_layer(const rectf& area, uint8_t opacity, const filter_fn& filter) {
  if (!push_layer(area, opacity, filter)) return false;
  ++registers().layers;
  return true;
}

bool graphics::pop_counted_layer() {
  int* counter = layer_count();
  if (!pop_layer()) return false;
  --*counter;
  return true;
}

bool graphics::pop_counted_clip() {
  pop_clip();
  --registers().layers;
  return true;
}

bool graphics::pop_all() {
  // A counter that claims more layers than are pushed stops at the first
  // pop that fails instead of spinning.
  while (registers().layers != 0)
    if (!pop_counted_layer()) break;
  return restore_state();
}

void graphics::unwind() {
  while (pop_all()) {
  }
  while (has_layers())
    if (!pop_counted_layer()) break;
}

graphics::state_guard::~state_guard() {
  if (!_g) return;
  while (_g->saved_state_count() > _depth) {
    // A counter that claims more layers than are pushed stops at the first
    // pop that fails, and never at a layer that was open before the guard
    // (a state saved inside the scope starts with a copy of the counter).
    while (_g->registers().layers > 0) {
      if (_layers_before > 0 && _g->layer_depth() <= _layers_before) break;
      if (!_g->pop_counted_layer()) break;
    }
    if (!_g->restore_state()) break;
  }
}

graphics::layer_guard::layer_guard(graphics* g, const recti& clip_rect, bool clip, tristate_v grayscale_needed)
    : gfx(g), clip_requested(clip) {
  if (!TOOL_ASSERT(gfx)) return;
  if (clip) {
    next = gfx->_clip_top;
    saved_clip = gfx->_box;
    // An empty box is a graphics that was never given one: no clip yet.
    gfx->_box = saved_clip.empty() ? clip_rect : (saved_clip & clip_rect);
    gfx->_clip_top = this;
    clip_pushed = gfx->push_clip_rect(clip_rect);
  }
  if (grayscale_needed.is_defined() && grayscale_needed._v == 0 && !gfx->is_cleartype_text()) {
    gfx->use_cleartype_text();
    cleartype_switched = true;
  }
}

graphics::layer_guard::~layer_guard() {
  if (!gfx) return;
  if (cleartype_switched) gfx->use_grayscale_text();
  if (clip_requested) {
    if (clip_pushed && gfx->_clip_top) gfx->pop_clip();
    // The frame comes off the stack whether or not the back end clipped.
    if (gfx->_clip_top == this) {
      gfx->_box = saved_clip;
      gfx->_clip_top = next;
    }
  }
  saved_clip_shape = nullptr;
}

// --- graphics: transform ----------------------------------------------------------------------
pointf graphics::map_point_from_device(pointf p) const {
  const affine_mtx m = get_transform();
  if (m.determinant() == 0) return p;
  return m.inverse_apply(p);
}

namespace {
float distance(pointf a, pointf b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}
constexpr float inverse_sqrt2 = 0.7071068f;
}  // namespace

float graphics::length_to_device(float v) const {
  return distance(map_point_to_device(pointf(0, 0)), map_point_to_device(pointf(v, v))) * inverse_sqrt2;
}

float graphics::length_from_device(float v) const {
  return distance(map_point_from_device(pointf(0, 0)), map_point_from_device(pointf(v, v))) * inverse_sqrt2;
}

void graphics::map_rect(pointf& origin, sizef& size) const {
  const pointf tl = map_point_to_device(origin);
  const pointf tr = map_point_to_device(pointf(origin.x + size.x, origin.y));
  const pointf bl = map_point_to_device(pointf(origin.x, origin.y + size.y));
  origin = tl;
  size = sizef(distance(tl, tr), distance(tl, bl));
}

void graphics::set_scale(float x, float y) {
  _scale = sizef(x, y);
  scale(x, y, 0, 0);
}

gool::resolution_provider* graphics::resolution_provider() const {
  return _resolution_provider ? _resolution_provider : &default_resolution_provider();
}

}  // namespace gool

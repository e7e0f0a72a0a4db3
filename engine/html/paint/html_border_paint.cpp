// The border layer of an element: its outer and inset box shadows, then its
// borders - square sides as rectangles or dash patterns, rounded corners as
// one ring between the outer and the inner rounded rectangle (filled once
// when the four colours agree, else once per side through a clip of the
// side's quadrilateral), and a border shape as its stroked outline.
#include <cstdlib>

#include "engine/gool/gool_graphics.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/paint/html_box_shadow_params.h"
#include "engine/html/paint/html_paint_bounds.h"
#include "engine/html/paint/html_shadow_bitmap.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_shadow_values.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using pointf = gool::geom::point_t<float>;
using recti = gool::geom::rect_t<int>;
using rectf = gool::geom::rect_t<float>;
using sizei = gool::geom::size_t<int>;
using sizef = gool::geom::size_t<float>;

enum side : int { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };
constexpr int STYLE_DOTTED = 2, STYLE_DASHED = 3;

int width_of(const recti& widths, int s) {
  switch (s) {
    case LEFT: return widths.p1.x;
    case TOP: return widths.p1.y;
    case RIGHT: return widths.p2.x;
    default: return widths.p2.y;
  }
}

bool side_drawn(const style& st, const recti& widths, int s) {
  return width_of(widths, s) > 0 && style_code(st.border_style[s]) != 0;
}

int length_pixels(view* v, element* e, const length_v& l, sizei base, bool horizontal) {
  if (!l.is_defined()) return 0;
  pixels p(v, e, l, base);
  return horizontal ? p.width() : p.height();
}

// The layout's border box at the box origin `at`, and its border widths.
recti border_box(const layout_data& d, pointi at) { return d.border_box_at(at); }

recti border_widths(const layout_data& d) {
  return recti(d.outer_border.left + d.inner_border.left, d.outer_border.top + d.inner_border.top,
               d.outer_border.right + d.inner_border.right, d.outer_border.bottom + d.inner_border.bottom);
}

// The minimal size of a shadow's image (see draw_box_shadows), counted in
// 64 bits from the style's lengths.
struct image_extent {
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  void grow(int64_t dx, int64_t dy) {
    x1 -= dx;
    x2 += dx;
    y1 -= dy;
    y2 += dy;
  }
};

void minimal_image_size(const box_shadow_params& g, const recti& widths, int64_t total, int64_t& w, int64_t& h) {
  image_extent r;
  pointi largest;
  for (const pointi& c : g.radii) largest = component_max(largest, c);
  r.x2 = tool::max<int64_t>(0, largest.x);
  r.y2 = tool::max<int64_t>(0, largest.y);
  const offset_magnitude magnitude(g.dx, g.dy);
  const int64_t ox = magnitude.x, oy = magnitude.y;
  int64_t margin;
  if (g.inset) {
    r.x1 -= widths.p1.x;
    r.y1 -= widths.p1.y;
    r.x2 += widths.p2.x;
    r.y2 += widths.p2.y;
    r.grow(2 * total, 2 * total);
    r.grow(ox, oy);
    r.grow(ox, oy);
    margin = 8;
  } else {
    r.grow(2 * total, 2 * total);
    r.grow(ox, oy);
    margin = total;
  }
  const corner_margins c(g.radii);
  r.x1 -= c.left;
  r.y1 -= c.top;
  r.x2 += c.right;
  r.y2 += c.bottom;
  w = r.x2 - r.x1 + margin;
  h = r.y2 - r.y1 + margin;
}

int clamp32(int64_t v) { return int(tool::limit<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

namespace {

// The span of a fieldset's top border that its legend stands on: the
// legend's border box where it reaches into the top border; empty when the
// fieldset has no legend first or the legend stands below the border.
recti legend_gap(view* v, element* fieldset, const recti& outer, const recti& widths, pointi at) {
  if (fieldset->tag.val() != tag::T_FIELDSET) return recti();
  element* legend = fieldset->first_element_child();
  if (!legend || legend->tag.val() != tag::T_LEGEND || !legend->ldata ||
      legend->ldata.ptr() == element::null_layout_data())
    return recti();
  const recti box = legend->ldata->border_box_at(at + legend->placed_pos(v));
  const int band = outer.top() + widths.top();
  if (box.top() >= band || box.bottom() <= outer.top() || box.empty()) return recti();
  return box;
}

}  // namespace

void element::draw_border(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!gx || !ldata || ldata.ptr() == null_layout_data()) return;
  const style& st = used_style_of(v, this);
  const layout_data& d = *ldata;
  const recti outer = border_box(d, at);
  const recti widths = border_widths(d);
  bool any = false;
  for (int s = 0; s < 4; ++s) any = any || side_drawn(st, widths, s);
  if (st.box_shadow) st.draw_box_shadows(v, gx, outer, widths, this);
  if (!any) return;
  // A fieldset's legend stands on its top border, which is not drawn
  // behind it: the border goes in three clipped parts, beside the legend
  // on the left and on the right, and below the top border band.
  const recti gap = legend_gap(v, this, outer, widths, at);
  if (gap.empty()) {
    st.draw_borders(v, gx, outer, widths, at, this);
    return;
  }
  const int band = outer.top() + widths.top();
  const recti parts[] = {
      recti(outer.left(), outer.top(), gap.left(), outer.bottom()),
      recti(gap.right(), outer.top(), outer.right(), outer.bottom()),
      recti(gap.left(), band, gap.right(), outer.bottom()),
  };
  for (const recti& part : parts) {
    if (part.empty()) continue;
    if (!gx->push_clip_rect(part)) continue;
    st.draw_borders(v, gx, outer, widths, at, this);
    gx->pop_clip();
  }
}

gool::argb style::resolved_color(const gool::color_v& c) const {
  if (c.is_defined() && !c.is_current()) return c.to_argb();
  if (color.is_defined() && !color.is_current()) return color.to_argb();
  return gool::argb(0, 0, 0, 255);
}

bool style::box_radii(view* v, element* e, sizei box, pointi out[4]) const {
  element_context ctx(v, e, nullptr);
  int r[8];
  const bool rounded = border_radii(&ctx, box.x, box.y, r);
  for (int i = 0; i < 4; ++i) out[i] = rounded ? pointi(r[i * 2], r[i * 2 + 1]) : pointi();
  return rounded;
}

bool style::border_colors_equal() const {
  const uint64_t left = border_color[LEFT].word();
  return left == border_color[TOP].word() && left == border_color[RIGHT].word() && left == border_color[BOTTOM].word();
}

void style::draw_borders(view* v, gool::graphics* gx, const recti& outer, const recti& widths, pointi origin,
                         element* e) const {
  if (border_shape) {
    gool::path* p = border_shape->get_path(gx->app(), outer.size(), outer.p1);
    if (p) gx->stroke_path(p, resolved_color(border_color[LEFT]), float(widths.p1.x));
    return;
  }
  pointi r[4];
  if (!box_radii(v, e, outer.size(), r)) {
    draw_square_borders(v, gx, outer, widths, origin, e);
    return;
  }
  // Inner radii: the outer ones less the two borders that meet at the
  // corner, not below 0.
  const int wl = widths.p1.x, wt = widths.p1.y, wr = widths.p2.x, wb = widths.p2.y;
  const int bx[4] = {wl, wr, wr, wl}, by[4] = {wt, wt, wb, wb};
  sizef outer_r[4], inner_r[4];
  for (int i = 0; i < 4; ++i) {
    outer_r[i] = sizef(float(r[i].x), float(r[i].y));
    inner_r[i] = sizef(float(tool::max(r[i].x - bx[i], 0)), float(tool::max(r[i].y - by[i], 0)));
  }
  const rectf o(float(outer.p1.x), float(outer.p1.y), float(outer.p2.x), float(outer.p2.y));
  const rectf in(o.p1.x + float(wl), o.p1.y + float(wt), o.p2.x - float(wr), o.p2.y - float(wb));

  tool::handle<gool::path> ring = gx->create_path();
  if (!ring) return;
  ring->add_rounded_rect(o.p1, sizef(o.p2.x - o.p1.x, o.p2.y - o.p1.y), outer_r);
  if (in.p2.x > in.p1.x && in.p2.y > in.p1.y)
    ring->add_rounded_rect(in.p1, sizef(in.p2.x - in.p1.x, in.p2.y - in.p1.y), inner_r);
  ring->set_even_odd(true);  // the inner contour cuts the hole

  if (border_colors_equal()) {
    gx->fill_path(resolved_color(border_color[LEFT]), ring);
    return;
  }
  // Each side's quadrilateral joins its two outer corners to the centres
  // of the two inner corner arcs.
  const pointf otl = o.p1, otr(o.p2.x, o.p1.y), obr = o.p2, obl(o.p1.x, o.p2.y);
  const pointf ctl(in.p1.x + inner_r[0].x, in.p1.y + inner_r[0].y);
  const pointf ctr(in.p2.x - inner_r[1].x, in.p1.y + inner_r[1].y);
  const pointf cbr(in.p2.x - inner_r[2].x, in.p2.y - inner_r[2].y);
  const pointf cbl(in.p1.x + inner_r[3].x, in.p2.y - inner_r[3].y);
  const struct {
    int side;
    pointf a, b, c, d;
  } quads[4] = {
      {TOP, otl, otr, ctr, ctl}, {RIGHT, otr, obr, cbr, ctr}, {BOTTOM, obr, obl, cbl, cbr}, {LEFT, obl, otl, ctl, cbl}};
  for (const auto& q : quads) {
    const gool::argb c = resolved_color(border_color[q.side]);
    if (c.a == 0) continue;
    tool::handle<gool::path> quad = gx->create_path();
    if (!quad) return;
    quad->move_to(q.a);
    quad->line_to(q.b);
    quad->line_to(q.c);
    quad->line_to(q.d);
    quad->close_figure();
    if (!gx->push_clip_path(quad)) continue;  // a refused clip leaves nothing to pop
    gx->fill_path(c, ring);
    gx->pop_clip();
  }
}

void style::draw_square_borders(view* v, gool::graphics* gx, const recti& outer, const recti& widths, pointi origin,
                                element* e) const {
  const int x1 = outer.p1.x, y1 = outer.p1.y, x2 = outer.p2.x, y2 = outer.p2.y;
  // The corners belong to the top and bottom sides.
  const int below_top = side_drawn(*this, widths, TOP) ? widths.p1.y : 0;
  const int above_bottom = side_drawn(*this, widths, BOTTOM) ? widths.p2.y : 0;
  const struct {
    int side;
    recti box;
  } sides[4] = {{LEFT, recti(x1, y1 + below_top, x1 + widths.p1.x, y2 - above_bottom)},
                {RIGHT, recti(x2 - widths.p2.x, y1 + below_top, x2, y2 - above_bottom)},
                {TOP, recti(x1, y1, x2, y1 + widths.p1.y)},
                {BOTTOM, recti(x1, y2 - widths.p2.y, x2, y2)}};
  for (const auto& s : sides) {
    if (!side_drawn(*this, widths, s.side)) continue;
    const int w = width_of(widths, s.side);
    const gool::argb c = resolved_color(border_color[s.side]);
    const bool vertical = s.side == LEFT || s.side == RIGHT;
    int dash = 0, period = 0;
    switch (style_code(border_style[s.side])) {
      case STYLE_DOTTED: dash = w, period = 2 * w; break;
      case STYLE_DASHED: dash = 3 * w, period = 5 * w; break;
      default: gx->fill_rect(c, s.box); continue;
    }
    if (vertical)
      gx->draw_dashed_vline(s.box, c, dash, period, tool::int_v());
    else
      gx->draw_dashed_hline(s.box, c, dash, period, tool::int_v());
  }
}

void style::draw_box_shadows(view* v, gool::graphics* gx, const recti& outer, const recti& widths, element* e) const {
  const sizei box = outer.size();
  // The shadows of one box make or draw at most max_box_shadow_pixels
  // pixels in all (a list may hold any number): past the bound the rest
  // are left out.
  int64_t room = max_box_shadow_pixels;
  for (const shadow_def* sd = box_shadow.ptr(); sd; sd = sd->next.ptr()) {
    box_shadow_params g;
    const bool rounded = box_radii(v, e, box, g.radii);
    g.inset = sd->kind.val() == SHADOW_INSET;
    g.spread = length_pixels(v, e, sd->spread, box, true);
    g.blur = length_pixels(v, e, sd->blur, box, true);
    g.dx = length_pixels(v, e, sd->offset_x, box, true);
    g.dy = length_pixels(v, e, sd->offset_y, box, false);
    g.color = resolved_color(sd->color);
    if (g.blur < 0) g.blur = 0;
    const int64_t total = int64_t(g.blur) + int64_t(g.spread);

    int64_t min_w, min_h;
    minimal_image_size(g, widths, total, min_w, min_h);
    const bool fits = int64_t(box.x) >= min_w && int64_t(box.y) >= min_h;
    g.size = fits ? sizei(clamp32(min_w), clamp32(min_h)) : box;
    // What making its bitmap may cost: no bitmap past max_shadow_pixels is
    // made.
    const int64_t reach = total > 0 ? total : 0;
    const int64_t pixels = tool::min<int64_t>(
        max_shadow_pixels, tool::min<int64_t>(int64_t(g.size.x) + 2 * reach, max_shadow_side * 4) *
                               tool::min<int64_t>(int64_t(g.size.y) + 2 * reach, max_shadow_side * 4));
    if (pixels > room) {
      report_paint_bound(e, paint_bound::box_shadow_work, uint64_t(max_box_shadow_pixels));
      break;
    }
    room -= pixels;

    const tool::handle<gool::shadow_bitmap> img = cached_shadow_bitmap(v, e, widths, g, rounded, fits);
    // No bitmap (past the size bound, or no memory): this shadow is left
    // out and the element paints as it would without it.
    if (!img) continue;
    // The bitmap has the box cut out, but a stretched one is filtered at
    // its part seams, which lie on the box's edges: the clip keeps the box's
    // own area (the background drawn before) clean.
    const bool cut =
        !g.inset && push_outside_clip(gx, outer, glow_image_rect(img, outer, fits), rounded ? g.radii : nullptr);
    draw_glow_image(gx, img, outer, fits);
    if (cut) gx->pop_clip();
  }
}

}  // namespace html

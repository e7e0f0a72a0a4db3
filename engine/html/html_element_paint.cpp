// The element's own painting and hit testing over its layout: its border
// box filled with its background colour, the floats of the formatting
// context it owns right after its background, then its in-flow layout
// children; the outline after the content. An element the view leaves
// out of the painting (a print view's other pages) draws nothing, its
// subtree included. Hit testing walks the same
// boxes front to back.
#include "engine/gool/gool_graphics.h"
#include "engine/html/html_floats_ctx.h"
#include "engine/html/html_layout_data.h"
#include "engine/html/html_pixels.h"
#include "engine/html/html_used_style.h"
#include "engine/html/html_view.h"

namespace html {

namespace {

// The border box around a box origin at `at`.
gool::geom::rect_t<int> border_box(const layout_data& d, gool::geom::point_t<int> at) {
  return gool::geom::rect_t<int>(at.x - d.offset_x(), at.y - d.offset_y(), at.x + d.dim.x + d.outer_right_inset(),
                                 at.y + d.dim.y + d.outer_bottom_inset());
}

bool has_record(const element* e) { return e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// Children painted and hit in the flow: floats belong to their formatting
// context's list, positioned boxes to the stacking layers.
bool in_flow(view* v, element* c) {
  return has_record(c) && c->float_kind(v) == 0 && style_code(used_style_of(v, c).position) == 0;
}

} // namespace

void element::draw(view* v, gool::graphics* gx, gool::geom::point_t<int> at, int flag) {
  if (!gx || !has_record(this)) return;
  if (v && v->exclude_from_paint(gx, this)) return;
  const style& s = used_style_of(v, this);
  if (s.is_collapsed()) return;
  const layout_data& d = *ldata;
  if (s.background_color.is_defined() && !s.background_color.is_transparent())
    gx->fill_rect(s.background_color.to_argb(), border_box(d, at));
  const gool::geom::point_t<int> origin = at - content_scroll_offset();
  if (d.floats) d.floats->draw(v, gx, origin);
  tool::array<tool::handle<element>> kids;
  collect_layout_children(kids);
  for (const tool::handle<element>& c : kids) {
    if (!in_flow(v, c.ptr())) continue;
    const gool::geom::point_t<int> p = origin + c->placed_pos(v);
    c->draw(v, gx, p, 0);
    c->draw_outline(v, gx, p);
  }
}

void element::draw_outline(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!gx || !has_record(this)) return;
  if (v && v->exclude_from_paint(gx, this)) return;
  const style& s = used_style_of(v, this);
  if (!s.outline_width.is_defined() || s.outline_color.is_transparent()) return;
  const int w = pixels(v, this, s.outline_width).width();
  if (w <= 0) return;
  const int gap = s.outline_offset.is_defined() ? pixels(v, this, s.outline_offset).width() : 0;
  gool::geom::rect_t<int> b = border_box(*ldata, at);
  b.p1 -= gool::geom::point_t<int>(gap + w, gap + w);
  b.p2 += gool::geom::point_t<int>(gap + w, gap + w);
  const gool::argb c = s.outline_color.to_argb();
  gx->fill_rect(c, gool::geom::rect_t<int>(b.p1.x, b.p1.y, b.p2.x, b.p1.y + w));
  gx->fill_rect(c, gool::geom::rect_t<int>(b.p1.x, b.p2.y - w, b.p2.x, b.p2.y));
  gx->fill_rect(c, gool::geom::rect_t<int>(b.p1.x, b.p1.y + w, b.p1.x + w, b.p2.y - w));
  gx->fill_rect(c, gool::geom::rect_t<int>(b.p2.x - w, b.p1.y + w, b.p2.x, b.p2.y - w));
}

element* element::find_element_at(view* v, gool::geom::point_t<int> at, int mode, int flag) {
  if (!has_record(this)) return nullptr;
  const style& s = used_style_of(v, this);
  if (s.is_collapsed()) return nullptr;
  const layout_data& d = *ldata;
  const gool::geom::point_t<int> inner = at + content_scroll_offset();
  // The last child painted is on top.
  tool::array<tool::handle<element>> kids;
  collect_layout_children(kids);
  for (int i = kids.size() - 1; i >= 0; --i) {
    element* c = kids[i].ptr();
    if (!in_flow(v, c)) continue;
    if (element* hit = c->find_element_at(v, inner - c->placed_pos(v), mode, flag)) return hit;
  }
  if (d.floats)
    if (element* hit = d.floats->find_element(v, inner, mode)) return hit;
  return border_box(d, gool::geom::point_t<int>()).contains(at) ? this : nullptr;
}

} // namespace html

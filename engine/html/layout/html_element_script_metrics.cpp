// The element's metrics as scripts read them: the client corner and size,
// the offset parent with the element's place and size against it, and the
// scroll position and scrollable size, in DIPs when the view measures CSS
// pixels as DIPs.
#include "engine/html/base/html_mul_div.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using size = gool::geom::size_t<int>;

gool::resolution_provider& provider_of(view* v) {
  if (v) return *v;
  return gool::default_resolution_provider();
}

// n * 96 / ppi, rounded; a resolution that is not positive leaves n.
int to_dips(int n, int ppi) { return ppi > 0 ? mul_div(n, 96, ppi) : n; }

}  // namespace

point element::to_script_units(view* v, point p, bool always) {
  gool::resolution_provider& rp = provider_of(v);
  if (!always && !rp.px_in_dips()) return p;
  const size ppi = rp.get_ppi();
  return point(to_dips(p.x, ppi.x), to_dips(p.y, ppi.y));
}

size element::to_script_units(view* v, size s, bool always) {
  const point p = to_script_units(v, point(s.x, s.y), always);
  return size(p.x, p.y);
}

point element::client_origin(view* v) {
  ensure_layout(v);
  const layout_data* d = ldata.ptr();
  if (!d) return point();
  return to_script_units(v, point(d->outer_border.left, d->outer_border.top), false);
}

size element::client_size(view* v) {
  ensure_layout(v);
  return to_script_units(v, client_rect(v).size(), false);
}

element* element::offset_parent(view* v) {
  ensure_layout(v);
  for (element* p = layout_parent(); p; p = p->layout_parent())
    if (p->is_document() || p->is_positioned(v) || p->is_table_cell() || p->is_table()) return p;
  return v ? v->doc() : nullptr;
}

point element::offset_pos(view* v) {
  element* parent = offset_parent(v);
  point at = box_pos_in(v, SPACE_VIEW).p1;
  if (parent) at -= parent->pos_in(v, SPACE_VIEW).p1;
  return to_script_units(v, at, false);
}

size element::offset_size(view* v) {
  ensure_layout(v);
  return to_script_units(v, box_pos_in(v, SPACE_OWN).size(), false);
}

point element::scroll_pos_dips(view* v) {
  ensure_layout(v);
  return to_script_units(v, scroll_pos(), true);
}

size element::scroll_size(view* v) {
  ensure_layout(v);
  scroll_geometry g;
  get_scroll_geometry(v, g);
  return to_script_units(v, g.extent.size(), true);
}

bool element::scroll_to_dips(view* v, point p) {
  ensure_layout(v);
  const size px = provider_of(v).size_to_pixels(gool::geom::size_t<float>(float(p.x), float(p.y)));
  return set_scroll_pos(v, point(px.x, px.y), true, true);
}

}  // namespace html

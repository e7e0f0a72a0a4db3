#include "engine/gool/gool_resolution.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

void svg_document::measure(html::view* v) {
  svg_root_data& d = svg_record;
  if (ldata) {
    ldata->dim_min.x = 0;
    ldata->dim_min.y = 0;
    ldata->dim_max.x = int(d.size.x);
    ldata->dim_max.y = int(d.size.y);
  }
  if (&used_style_of(v, this) == d.measured_style && !d.dirty) return;
  d.read_attributes(v, this);
  if (ldata) {
    ldata->dim_max.x = int(d.size.x);
    ldata->dim_max.y = int(d.size.y);
  }
  for (element* c = first_element_child(); c; c = c->next_element_sibling()) c->ensure_layout(v);
}

tool::int_v svg_document::get_intrinsic_width(html::view* v) {
  measure(v);
  return svg_natural_pixels(v, svg_record.viewbox_size.x, true);
}

tool::int_v svg_document::get_intrinsic_height(html::view* v) {
  measure(v);
  return svg_natural_pixels(v, svg_record.viewbox_size.y, false);
}

void svg_document::draw_content(html::view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) {
  measure(v);
  if (!ldata) return;
  svg_draw_root(v, gx, this, svg_record, ldata->dim, at);
}

element* svg_document::find_element_at(html::view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) {
  if (!ldata || !is_hit_testable(v, mode)) return nullptr;
  measure(v);
  const gool::geom::size_t<int> dim = ldata->dim;
  if (at.x < 0 || at.y < 0 || at.x >= dim.x || at.y >= dim.y) return nullptr;
  const svg_root_data& d = svg_record;
  const gool::affine_mtx m =
      d.aspect.viewport_transform(d.viewbox_rect(), gool::rectf(0, 0, float(dim.x), float(dim.y)));
  const gool::pointf q = m.inverse_apply(gool::pointf(float(at.x), float(at.y)));
  if (element* hit = svg_find_child_at(v, this, q, mode, flag)) return hit;
  return this;
}

bool svg_document::on_attr_changed(html::view* v, symbol_v name) {
  svg_record.dirty = 1;
  return document::on_attr_changed(v, name);
}

bool svg_document::on_attr_removed(html::view* v, symbol_v name) {
  svg_record.dirty = 1;
  return document::on_attr_removed(v, name);
}

}  // namespace html

/*
 * Lays out, draws and hit tests an SVG document as a single box. Drawing, hit testing, width
 * layout and the intrinsic sizes go through measure first, which rereads the root's attributes
 * only when the style record has changed or the dirty flag is set. Attribute changes just set that
 * flag and leave the work to the next measure. Host colours come in as inline style on the
 * document, followed by a deep style reset.
 */
#include <cstdio>

#include "engine/gool/gool_resolution.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

void svg_document::measure(html::view* v) {
  svg_root_data& d = svg_record;
  // The limits are filled from the last known size even when nothing is reread, and again below
  // because read_attributes may change that size.
  if (ldata) {
    ldata->dim_min.x = 0;
    ldata->dim_min.y = 0;
    ldata->dim_max.x = svg_layout_side(d.size.x);
    ldata->dim_max.y = svg_layout_side(d.size.y);
  }
  // The used style is compared by address, so a different style record forces a reread even when
  // no attribute changed.
  if (&used_style_of(v, this) == d.measured_style && !d.dirty) return;
  d.read_attributes(v, this);
  if (ldata) {
    ldata->dim_max.x = svg_layout_side(d.size.x);
    ldata->dim_max.y = svg_layout_side(d.size.y);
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
  // The box is half open: at width 100, x = 99 is inside and x = 100 is not.
  if (at.x < 0 || at.y < 0 || at.x >= dim.x || at.y >= dim.y) return nullptr;
  const svg_root_data& d = svg_record;
  const gool::affine_mtx m =
      d.aspect.viewport_transform(d.viewbox_rect(), gool::rectf(0, 0, float(dim.x), float(dim.y)));
  // Children are tested in viewbox units: with a viewbox of 0 0 100 100 in a 200 by 200 box, point
  // (50, 50) becomes (25, 25).
  const gool::pointf q = m.inverse_apply(gool::pointf(float(at.x), float(at.y)));
  if (element* hit = svg_find_child_at(v, this, q, mode, flag)) return hit;
  return this;
}

int svg_document::layout_width(html::view* v, int w) {
  measure(v);
  if (!ldata || ldata.ptr() == null_layout_data()) return 0;
  if (w != ldata->dim.x) {
    ldata->dim.x = w;
    const gool::geom::rect_t<int> c = client_rect(v);
    ldata->layout_dim.x = c.p2.x - c.p1.x;
    ldata->dim_min.y = 0;
  }
  // The answer to a width is a height, taken from the SVG's own size and not from w.
  return svg_layout_side(svg_record.size.y);
}

int svg_document::layout_height(html::view* v, int h) {
  if (!ldata || ldata.ptr() == null_layout_data()) return 0;
  if (h != ldata->dim.y) {
    ldata->dim.y = h;
    const gool::geom::rect_t<int> c = client_rect(v);
    ldata->layout_dim.y = c.p2.y - c.p1.y;
  }
  return ldata->dim.x;
}

bool svg_document::on_attr_changed(html::view* v, symbol_v name) {
  svg_record.dirty = 1;
  return document::on_attr_changed(v, name);
}

bool svg_document::on_attr_removed(html::view* v, symbol_v name) {
  svg_record.dirty = 1;
  return document::on_attr_removed(v, name);
}

namespace {

bool store_host_colors(style_prop_map* map, void* param) {
  const tool::ustring& text = *static_cast<const tool::ustring*>(param);
  parse_inline_style(nullptr, map, text.chars());
  return true;
}

}  // namespace

void svg_document::set_host_colors(html::view* v, gool::argb fill, gool::argb stroke) {
  auto same = [](gool::argb a, gool::argb b) { return a.to_color() == b.to_color(); };
  // An unchanged pair stops here, which spares the style parse and the deep reset below.
  if (has_host_colors && same(host_colors[0], fill) && same(host_colors[1], stroke)) return;
  has_host_colors = true;
  host_colors[0] = fill;
  host_colors[1] = stroke;
  char text[96];
  // Alpha is scaled from 0..255 to 0..1, so 51 is written as 0.2.
  snprintf(text, sizeof text, "fill:rgba(%d,%d,%d,%g);stroke:rgba(%d,%d,%d,%g)", fill.r, fill.g, fill.b, fill.a / 255.0,
           stroke.r, stroke.g, stroke.b, stroke.a / 255.0);
  tool::ustring decl{tool::string(text)};
  // No view: an image's document is no part of the view's update queue;
  // the styles are resolved again when it is next rendered.
  modify_inline_style(nullptr, &store_host_colors, &decl, false);
  reset_styles_deep();
}

}  // namespace html

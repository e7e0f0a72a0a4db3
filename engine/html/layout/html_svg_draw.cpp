// Drawing and hit testing of SVG trees: the root maps its viewbox onto its
// box and draws its elements, each with its transform, opacity, fill and
// stroke; HTML boxes inside (a TEXT) stand alone at their max-content
// width and are drawn at their x and y, the text anchor applied; a
// collapsed one hides what it holds. A point hits an element
// when its filled area holds it (a stroke alone does not hit); a group with
// a shape that clips (overflow above visible) stops points outside it.
//
// Bounds, drawing and hit testing go down nested groups one level per
// call: past the tree builder's nesting limit they stop, so markup built
// deeper by script cannot exhaust the stack.
#include <cmath>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_depth.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;

bool is_svg_element(const element* e) { return e && e->is_of_type(block_svg_element::class_id()); }

int larger_overflow(const style& s) {
  const int x = s.overflow_x.is_defined() ? s.overflow_x.val() : 0;
  const int y = s.overflow_y.is_defined() ? s.overflow_y.val() : 0;
  return x > y ? x : y;
}

int opacity_of(const style& s) { return s.opacity.is_defined() ? s.opacity.val() : 255; }

// "start" 0, "middle" 1, "end" 2; -1 for anything else.
int text_anchor(const element* e) {
  const tool::ustring t = e->attributes.get(symbol_v(ATTR_TEXT_ANCHOR));
  static const char16_t* words[] = {u"start", u"middle", u"end"};
  for (int k = 0; k < 3; ++k) {
    const char16_t* w = words[k];
    const tool::slice<char16_t> s = t.chars();
    size_t i = 0;
    for (; i < s.length && w[i]; ++i) {
      char16_t c = s[i];
      if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
      if (c != w[i]) break;
    }
    if (i == s.length && !w[i]) return k;
  }
  return -1;
}

int attr_pixels(view* v, element* e, int attr, bool horizontal) {
  const tool::ustring* t = e->attributes.value_of(symbol_v(attr));
  if (!t) return 0;
  length_v l;
  l.parse(t->chars(), 0);
  if (!l.is_defined() || l.unit == unit_type::keyword) return 0;
  pixels px(v, e, l);
  return horizontal ? px.width() : px.height();
}

void draw_html_child(view* v, gool::graphics* gx, element* c) {
  int x = attr_pixels(v, c, ATTR_X, true);
  int y = attr_pixels(v, c, ATTR_Y, false);
  if (!c->has_valid_layout()) {
    // The box is in no flow: it stands alone on one line at its own
    // max-content width (as wide as its text, however long), its edges
    // measured against the root's box, without the width rules (and their
    // plausibility checks) of a flow's child.
    c->ensure_layout(v);
    if (c->ldata.ptr() == element::null_layout_data()) return;
    if (element* p = c->layout_parent()) {
      c->measure_horizontal_edges(v, p->dim());
      c->measure_vertical_edges(v, p->dim());
    }
    const int h = c->set_width(v, c->max_content_width(v));
    c->set_height(v, h);
  }
  const style& s = used_style_of(v, c);
  const gool::graphics::state_guard guard(gx);
  if (c->tag.val() == tag::T_TEXT) {
    const int w = c->ldata->dim.x;
    const int anchor = text_anchor(c);
    const bool rtl = svg_is_rtl(v, c);
    if ((anchor == 0 || anchor < 0) && rtl)
      x -= w;
    else if (anchor == 1)
      x -= w / 2;
    else if (anchor == 2 && !rtl)
      x -= w;
    y -= svg_baseline_offset(v, c);
  }
  c->set_position(x, y);
  if (s.transforms) gx->apply_transform(svg_style_transform(v, c));
  const int op = opacity_of(s);
  const bool layered =
      op < 255 &&
      gx->push_counted_layer(gool::rectf(0, 0, float(c->ldata->dim.x), float(c->ldata->dim.y)), uint8_t(op), nullptr);
  c->paint_layers(v, gx, point(x, y), draw_flag(0));
  if (layered) gx->pop_counted_layer();
}

bool near_identity(const gool::affine_mtx& m) { return gool::affine_mtx::near_equal(m, gool::affine_mtx(), 1e-7f); }

// The graphics' element being painted is the shape while it draws, so that
// what painting leaves out for a bound names the shape; put back after.
class drawn_shape {
 public:
  drawn_shape(gool::graphics* gx, element* e) : _gx(gx), _was(gx->current_element) { gx->current_element = e; }
  ~drawn_shape() { _gx->current_element = _was; }
  drawn_shape(const drawn_shape&) = delete;
  drawn_shape& operator=(const drawn_shape&) = delete;

 private:
  gool::graphics* _gx;
  element* _was;
};

}  // namespace

bool svg_is_rtl(view* v, element* e) {
  const style& s = used_style_of(v, e);
  return s.direction.is_defined() && s.direction.val() == 1;
}

int svg_baseline_offset(view* v, element* e) {
  const style& s = used_style_of(v, e);
  const int code = s.vertical_align.is_defined() ? s.vertical_align.val() : 6;
  const layout_data& d = *e->ldata;
  const int top_edges = d.margin.top + d.outer_border.top + d.outer_padding.top;
  const int vertical_extent = d.outer_top() + d.outer_bottom();
  const int used_height = d.dim.y;
  switch (code) {
    case 1:
    case 7: return top_edges;
    case 2: return (vertical_extent + used_height) / 2;
    case 3:
    case 8: return vertical_extent + used_height;
    default:
      if (code > 8) return 0;
      int top = 0, height = 0, baseline = 0;
      if (e->last_line_metrics(v, top, height, baseline)) return top + baseline + top_edges;
      return d.margin.top + d.outer_border.top + d.outer_border.bottom + d.outer_padding.top + d.outer_padding.bottom +
             used_height;
  }
}

void svg_draw_children(view* v, gool::graphics* gx, element* e, bool flag) {
  svg_depth_scope depth;
  if (depth.too_deep()) return;
  if (e->tag.val() == tag::T_SWITCH) {
    for (element* c = e->first_element_child(); c; c = c->next_element_sibling())
      if (c->tag.val() == tag::T_G) {
        if (is_svg_element(c)) static_cast<block_svg_element*>(c)->draw_svg(v, gx, true);
        break;
      }
    return;
  }
  // The children in document order, each drawing (or hiding) its own
  // subtree. A collapsed HTML element (a STYLE, a TITLE, display: none)
  // hides everything below it, as in a flow: what it holds was never laid
  // out.
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    if (c->tag.val() == tag::T_DEFS) continue;
    if (is_svg_element(c))
      static_cast<block_svg_element*>(c)->draw_svg(v, gx, true);
    else if (c->is_displayed(v))
      draw_html_child(v, gx, c);
  }
}

void block_svg_element::draw_svg(view* v, gool::graphics* gx, bool flag) {
  if (!is_visible_in(v)) return;
  build_geometry(v);
  layout_data& d = svg_data();
  if (&d != ldata.ptr()) return;
  const style& s = used_style_of(v, this);
  const gool::graphics::state_guard guard(gx);
  const drawn_shape drawn(gx, this);
  if (!near_identity(d.transform)) gx->apply_transform(d.transform);
  const int op = opacity_of(s);
  const bool layered = op < 255 && gx->push_counted_layer(d.bounds, uint8_t(op < 0 ? 0 : op), nullptr);
  if (d.path) {
    gx->set_fill(d.fill.ptr());
    if (d.stroke)
      gx->set_stroke(d.stroke.ptr(), d.stroke_width, gool::line_cap(d.line_cap), gool::line_join(d.line_join),
                     d.miter_limit);
    else
      gx->set_stroke(nullptr, 0, gool::CAP_BUTT, gool::JOIN_MITER, 4);
    if (d.stroke && d.dashes.size()) gx->set_dash_pattern(tool::slice<float>(d.dashes), d.dash_offset);
    // A missing brush paints nothing: its pass is not asked of the back end.
    if (d.fill || d.stroke) gx->draw_path(d.path.ptr(), bool(d.stroke), bool(d.fill));
  }
  svg_draw_children(v, gx, this, flag);
  if (layered) gx->pop_counted_layer();
}

void svg_draw_root(view* v, gool::graphics* gx, element* root, const svg_root_data& d, gool::geom::size_t<int> dim,
                   point at) {
  const gool::graphics::state_guard guard(gx);
  const gool::graphics::layer_guard clip(gx, gool::recti(at.x, at.y, at.x + dim.x, at.y + dim.y));
  gool::affine_mtx m = d.aspect.viewport_transform(d.viewbox_rect(), gool::rectf(0, 0, float(dim.x), float(dim.y)));
  m.multiply(gool::affine_mtx::translation(float(at.x), float(at.y)));
  gx->apply_transform(m);
  const bool was = gx->set_antialias(true);
  svg_draw_children(v, gx, root, true);
  gx->set_antialias(was);
}

void block_svg::draw_content(view* v, gool::graphics* gx, point at, draw_flag flag) {
  measure(v);
  layout_data& d = svg_data();
  if (&d != ldata.ptr()) return;
  svg_draw_root(v, gx, this, d, d.dim, at);
}

element* svg_find_child_at(view* v, element* e, gool::pointf at, hit_mode mode, hit_flag flag) {
  svg_depth_scope depth;
  if (depth.too_deep()) return nullptr;
  for (element* c = e->last_element_child(); c; c = c->prev_element_sibling()) {
    element* hit = nullptr;
    if (is_svg_element(c)) {
      hit = c->find_element_at(v, point(int(at.x), int(at.y)), mode, flag);
    } else if (c->ldata) {
      const point p = c->ldata->pos;
      hit = c->find_element_at(v, point(int(at.x) - p.x, int(at.y) - p.y), mode, flag);
    }
    if (hit) return hit;
  }
  return nullptr;
}

element* block_svg_element::find_element_at(view* v, point at, hit_mode mode, hit_flag flag) {
  if (!is_hit_testable(v, mode)) return nullptr;
  build_geometry(v);
  layout_data& d = svg_data();
  if (&d != ldata.ptr()) return nullptr;
  const gool::pointf p = from_parent(gool::pointf(float(at.x), float(at.y)));
  const style& s = used_style_of(v, this);
  int inside = -1;
  if (d.path && larger_overflow(s) > 0) {
    inside = d.path->is_inside(p) ? 1 : 0;
    if (!inside) return nullptr;
  }
  if (element* hit = svg_find_child_at(v, this, p, mode, flag)) return hit;
  if (!d.path) return nullptr;
  if (inside < 0) inside = d.path->is_inside(p) ? 1 : 0;
  return inside ? this : nullptr;
}

element* block_svg::find_element_at(view* v, point at, hit_mode mode, hit_flag flag) {
  if (!is_hit_testable(v, mode) || !ldata) return nullptr;
  measure(v);
  const layout_data& d = svg_data();
  if (&d != ldata.ptr()) return block::find_element_at(v, at, mode, flag);
  const point local = untransform_point(v, at);
  if (local.x < 0 || local.y < 0 || local.x >= d.dim.x || local.y >= d.dim.y) return nullptr;
  if (!v || !v->accepts_hit(this, local)) return nullptr;
  const gool::pointf q = content_transform().inverse_apply(gool::pointf(float(local.x), float(local.y)));
  if (element* hit = svg_find_child_at(v, this, q, mode, flag)) return hit;
  return this;
}

}  // namespace html

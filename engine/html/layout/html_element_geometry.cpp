// Where an element's boxes lie in each coordinate space: the dimension,
// padding, border and margin boxes grown from the layout record, the
// element's origin in its layout parent, its document, the view, the
// screen and the window that shows it, the matrix that maps its
// coordinates into the view through the transforms of its containers, and
// the small structural questions that go with them.
#include <cmath>

#include "engine/html/base/html_mul_div.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

enum : int { POSITION_STATIC = 0, POSITION_RELATIVE = 1, POSITION_ABSOLUTE = 2, POSITION_FIXED = 3 };

int position_code(view* v, const element* e) { return style_code(used_style_of(v, e).position); }

// Placed apart from the flow with a place of its own: absolute or fixed.
bool is_out_of_flow_placed(view* v, const element* e) {
  const int p = position_code(v, e);
  return p == POSITION_ABSOLUTE || p == POSITION_FIXED;
}

// Shown as a popup: the popup state, or a popup the view keeps open.
bool is_shown_as_popup(view* v, const element* e) {
  return e->state.is_popup() || (v && v->popup_owner_of(const_cast<element*>(e)) != nullptr);
}

// Sets given in the record's frame widths, as a rectangle to grow by.
template <class T> rect widths(const frame4<T>& f) { return rect(f.left, f.top, f.right, f.bottom); }

const layout_data* record_of(const element* e) {
  const layout_data* d = e->ldata.ptr();
  if (!d) TOOL_REPORT("ldata");
  return d;
}

// The dimension box grown by the first `sets` of the outside paddings,
// the outside borders and the margins.
rect grown_box(const element* e, view* v, int space, int sets) {
  const layout_data* d = record_of(e);
  if (!d) return rect();
  rect r = e->origin_in(v, space);
  if (sets > 0) r.inflate(widths(d->outer_padding));
  if (sets > 1) r.inflate(widths(d->outer_border));
  if (sets > 2) r.inflate(widths(d->margin));
  return r;
}

// The nearest SVG root above the element's parent chain, while the parent
// is an SVG root or an SVG child element; null otherwise.
element* enclosing_svg_root(const element* e) {
  element* p = e->parent_element();
  if (!p || !(p->is_svg_root() || p->is_svg_child())) return nullptr;
  while (p && !p->is_svg_root()) p = p->parent_element();
  return p;
}

// Registers an out-of-flow element with the stacking context it belongs to
// and answers the owner of that context with the element's offset in it.
element* stacking_place(view* v, element* e, point& offset) {
  element* p = e->register_positioned(v);
  if (!p || p == e || !p->ldata || p->ldata.ptr() == element::null_layout_data()) return nullptr;
  offset = p->positioned_child_offset(v, e);
  return p;
}

}  // namespace

// --- boxes ------------------------------------------------------------------------------------

rect element::origin_in(view* v, int space) const {
  const layout_data* d = ldata.ptr();
  const gool::geom::size_t<int> dim = d ? d->dim : gool::geom::size_t<int>();
  if (is_block_container() || is_table_row()) return rect(origin_of_space(v, space), dim);
  if (v && is_connected() && is_displayed(v)) {
    element* block = text_block_container();
    if (!block) block = find_block_container(true);
    if (block && block != this && block->parent_element() && block->has_layout()) {
      rect r = node::box_rect(v);
      if (r.empty()) r = rect();
      r += block->origin_in(v, space).p1;
      return r;
    }
  }
  return rect(dim);
}

rect element::pos_in(view* v, int space) const { return grown_box(this, v, space, 1); }

rect element::box_pos_in(view* v, int space) const { return grown_box(this, v, space, 2); }

rect element::content_pos_in(view* v, int space) const { return grown_box(this, v, space, 3); }

rect element::box_origin_in(view* v, int space) const {
  switch (style_code(used_style_of(v, this).background.clip)) {
    case BOX_PADDING: return pos_in(v, space);
    case BOX_MARGIN: return content_pos_in(v, space);
    case BOX_CONTENT: {
      rect r = const_cast<element*>(this)->client_rect(v);
      r += origin_in(v, space).p1;
      return r;
    }
    default: return box_pos_in(v, space);
  }
}

rect element::rect_in() const {
  const layout_data* d = ldata.ptr();
  if (!d) return rect();
  rect r = widths(d->outer_border);
  for (const rect& w : {widths(d->inner_border), widths(d->outer_padding), widths(d->inner_padding)}) {
    r.p1 += w.p1;
    r.p2 += w.p2;
  }
  return r;
}

gool::geom::size_t<int> element::content_box() const {
  const layout_data* d = record_of(this);
  if (!d) return gool::geom::size_t<int>();
  return gool::geom::size_t<int>(d->dim_min.x.is_defined() ? d->dim_min.x.val() : 0,
                                 d->dim_min.y.is_defined() ? d->dim_min.y.val() : 0);
}

// --- origins in the spaces ---------------------------------------------------------------------

point element::split_inline_shift(view* v) const {
  point d;
  const element* up = layout_parent();
  const element* p = parent_element();
  if (!up || p == up) return d;
  // Only a block or a float is laid out apart from the inline it stands
  // in; what the inline's lines hold moves with the lines.
  const auto display = kw::display(used_style_of(v, this).layout().display);
  if (float_side(v) == 0 &&
      (display == kw::display::inline_ || display == kw::display::inline_block || display == kw::display::inline_table))
    return d;
  for (; p && p != up; p = p->parent_element())
    if (p->splits_around_block(v) && style_code(used_style_of(v, p).position) == POSITION_RELATIVE)
      d += p->relative_shift(v);
  return d;
}

point element::relative_shift(view* v) const {
  const style& s = used_style_of(v, this);
  if (style_code(s.position) != POSITION_RELATIVE) return split_inline_shift(v);
  element* self = const_cast<element*>(this);
  // An offset of auto is as open as one never set: the opposite side moves
  // the box instead.
  const auto open = [](const length_v& l) { return l.is_undefined() || l.is_keyword(LK_AUTO); };
  point d;
  // With both sides set, the start side of the containing block wins: the
  // right one in a right-to-left block.
  const bool left_set = !open(s.left);
  const bool right_set = !open(s.right);
  if (left_set && (!right_set || !relative_offsets_from_right(v)))
    d.x = pixels(v, self, s.left).width();
  else if (right_set)
    d.x = -pixels(v, self, s.right).width();
  if (!open(s.top))
    d.y = pixels(v, self, s.top).height();
  else if (!open(s.bottom))
    d.y = -pixels(v, self, s.bottom).height();
  return d + split_inline_shift(v);
}

bool element::relative_offsets_from_right(view* v) const {
  // The containing block: the nearest ancestor that does not flow as
  // inline content (a span's direction is not its block's).
  const element* block = parent_element();
  while (block && block->parent_element() && block->flows_inline(v) && !block->is_atomic_inline(v))
    block = block->parent_element();
  return block && style_code(used_style_of(v, block).direction) == 1;
}

point element::parent_pos(view* v) const {
  const layout_data* d = ldata.ptr();
  return (d ? d->pos : point()) + relative_shift(v);
}

point element::document_pos(view* v) const {
  element* self = const_cast<element*>(this);
  document* doc = get_document();
  if (airborn()) {
    if (!doc || !v) return point();
    return v->airborn_position(self) - doc->view_pos(v);
  }
  if (is_shown_as_popup(v, this)) return doc ? parent_pos(v) - doc->view_pos(v) : point();
  const int position = position_code(v, this);
  if (position == POSITION_FIXED && !doc) return parent_pos(v);
  if ((position == POSITION_FIXED || position == POSITION_ABSOLUTE) && doc) {
    point offset;
    if (element* p = stacking_place(v, self, offset)) return p->unscroll_point(offset) + p->document_pos(v);
  }
  if (element* svg = enclosing_svg_root(this)) return svg->document_pos(v) + parent_pos(v);
  if (element* c = layout_container(v))
    return c->document_pos(v) + c->client_rect(v).p1 + c->unscroll_point(parent_pos(v));
  return point();
}

point element::view_pos(view* v) const {
  const document* doc = get_document();
  if (!doc || doc == this) return document_pos(v);
  return document_pos(v) + doc->view_pos(v);
}

point element::screen_pos(view* v) const {
  if (!v) return view_pos(v);
  return view_pos(v) + v->get_client_position();
}

point element::window_pos(view* v) const {
  if (!v) return view_pos(v);
  if (const element* root = v->popup_window_root_of(const_cast<element*>(this))) return view_pos(v) - root->view_pos(v);
  return view_pos(v);
}

point element::origin_of_space(view* v, int space) const {
  switch (space) {
    case SPACE_PARENT: return parent_pos(v);
    case SPACE_PARENT_2: return parent_pos_2(v);
    case SPACE_DOCUMENT: return document_pos(v);
    case SPACE_VIEW: return view_pos(v);
    case SPACE_SCREEN: return screen_pos(v);
    case SPACE_WINDOW: return window_pos(v);
    default: return point();
  }
}

point element::position_relative_to(view* v, const element* other) const {
  if (other == this) return point();
  return view_pos(v) - (other ? other->view_pos(v) : point());
}

point element::relative_shift_to(view* v, const element* other) const {
  point sum;
  for (const element* e = this; e && e != other; e = e->parent_element()) {
    if (position_code(v, e) != POSITION_RELATIVE) break;
    sum += e->relative_shift(v);
  }
  return sum;
}

element* element::layout_container(view* v) const {
  for (element* c = layout_parent(); c; c = c->layout_parent()) {
    if (c->is_document()) return c;
    if (!c->has_layout() || !c->ldata || c->ldata.ptr() == null_layout_data()) continue;
    if (c->is_text_block() && c->layout_parent() && c->layout_parent()->is_svg()) continue;
    if (!c->is_block_container() && !c->is_table_row() && c->flows_inline(v) && !c->is_atomic_inline(v)) continue;
    return c;
  }
  return nullptr;
}

// --- the matrix into the view ------------------------------------------------------------------

namespace {

// The container's transform about its own origin, appended.
void apply_container_transform(view* v, element* c, gool::affine_mtx& m) {
  const style& s = used_style_of(v, c);
  if (!s.transforms || s.transforms->items.size() == 0) return;
  gool::affine_mtx t;
  if (c->get_transform(v, t, point())) m.multiply(t);
}

void translate(gool::affine_mtx& m, point p) { m.multiply(gool::affine_mtx::translation(float(p.x), float(p.y))); }

point truncated(gool::geom::point_t<float> p) { return point(trunc_to_int(p.x), trunc_to_int(p.y)); }

}  // namespace

void element::view_transform(view* v, gool::affine_mtx& m) const {
  element* self = const_cast<element*>(this);
  if (airborn()) {
    if (v) translate(m, v->airborn_position(self));
    return;
  }
  if (is_shown_as_popup(v, this)) {
    translate(m, parent_pos(v));
    return;
  }
  if (is_out_of_flow_placed(v, this) && get_document()) {
    point offset;
    element* c = stacking_place(v, self, offset);
    if (!c) return;
    translate(m, c->unscroll_point(offset) + c->client_rect(v).p1);
    apply_container_transform(v, c, m);
    c->view_transform(v, m);
    return;
  }
  element* c = layout_container(v);
  if (!c) return;
  translate(m, c->unscroll_point(parent_pos(v)) + c->client_rect(v).p1);
  apply_container_transform(v, c, m);
  c->view_transform(v, m);
}

point element::local_to_view(view* v, point p) const {
  gool::affine_mtx m;
  view_transform(v, m);
  return truncated(m.apply(gool::geom::point_t<float>(float(p.x), float(p.y))));
}

point element::view_to_local(view* v, point p) const {
  gool::affine_mtx m;
  view_transform(v, m);
  const float det = m.determinant();
  if (!(det != 0) || !std::isfinite(det)) return p;
  return truncated(m.inverse_apply(gool::geom::point_t<float>(float(p.x), float(p.y))));
}

namespace {

// The element's own transform for the view, when it has layout data and a
// "transform" list.
bool own_transform(view* v, element* e, gool::affine_mtx& m) {
  if (!e->ldata) return false;
  const style& s = used_style_of(v, e);
  return s.transforms && s.transforms->items.size() && e->get_transform(v, m, point());
}

}  // namespace

point element::transform_point(view* v, point p) {
  gool::affine_mtx m;
  if (!own_transform(v, this, m)) return p;
  return truncated(m.apply(gool::geom::point_t<float>(float(p.x), float(p.y))));
}

point element::untransform_point(view* v, point p) {
  gool::affine_mtx m;
  if (!own_transform(v, this, m)) return p;
  // A transform that flattens the box has no inverse: the point stays.
  const float det = m.determinant();
  if (!(det != 0) || !std::isfinite(det)) return p;
  return truncated(m.inverse_apply(gool::geom::point_t<float>(float(p.x), float(p.y))));
}

gool::graphics* element::window_graphics(view* v, point& offset) {
  element* root = popup_root_element(v, true);
  if (!root) return nullptr;
  iwindow* w = root->popup_window_record(v, true);
  gool::graphics* gx = w ? w->get_graphics() : nullptr;
  if (!gx) return nullptr;
  offset = view_pos(v) - root->view_pos(v);
  return gx;
}

// --- the document's own answers ------------------------------------------------------------------

gool::geom::point_t<int> document::document_pos(html::view* v) const { return point(); }

gool::geom::point_t<int> document::view_pos(html::view* v) const { return view_position(v); }

void document::view_transform(html::view* v, gool::affine_mtx& m) const { translate(m, view_pos(v)); }

// --- small queries -------------------------------------------------------------------------------

tool::string element::document_url() const {
  const document* d = get_document();
  return d ? d->get_url().src : tool::string();
}

element* element::attached_parent() const { return is_connected() ? parent_element() : nullptr; }

bool element::is_flow_visible(view* v) const {
  const style& s = used_style_of(v, this);
  if (s.is_collapsed() || style_code(s.visibility) == 2) return false;
  return !is_out_of_flow(v) && !(v && v->popup_owner_of(const_cast<element*>(this)));
}

bool element::is_block_like_tag() const {
  switch (tag.val()) {
    case tag::T_PRE:
    case tag::T_DIV:
    case tag::T_DD:
    case tag::T_DT:
    case tag::T_LI:
    case tag::T_BODY:
    case tag::T_TD:
    case tag::T_TH: return true;
    default: return tag::type_of(tag.val()) == 1;
  }
}

}  // namespace html

// The element's layout record and layout object: creating, resetting and
// testing the layout, and the accessors through which layout stores sizes
// and positions.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

namespace {

// The state bit that says the inherited state (disabled, read-only) of the
// parent chain was taken over; a dropped layout takes it again.
constexpr uint32_t inherited_state_valid = 0x4;

// The record the accessors read; an element without one is the caller's
// fault.
const layout_data* record_of(const element* e) {
  const layout_data* d = e->ldata.ptr();
  TOOL_ASSERT(d && "ldata");
  return d;
}

// The record the setters write. Elements never laid out share one empty
// record: a write there would move every such element at once, so it is
// refused like a missing record.
layout_data* own_record_of(element* e) {
  layout_data* d = e->ldata.ptr();
  if (!TOOL_ASSERT(d && d != element::null_layout_data() && "ldata")) return nullptr;
  return d;
}

bool is_length_content_keyword(const length_v& l) {
  return l.is_keyword(LK_MIN_CONTENT) || l.is_keyword(LK_MAX_CONTENT);
}

}  // namespace

// --- the record ------------------------------------------------------------------------------
void layout_data::reset() {
  valid = 0;
  top_fraction = 0;
  reset_intrinsics();
  // A cached content layer is rendered again for the new layout, and the
  // marker's text is laid out again in the item's new style.
  if (parts) parts->layer = parts->marker = nullptr;
}

const scroll_ctx& layout_data::unscrolled() {
  static const scroll_ctx none;
  return none;
}

void layout_data::reset_intrinsics() {
  dim_min = int_v_pair();
  dim_max = int_v_pair();
  height_fraction = 0;
}

bool layout_data::is_valid() const {
  return dim_min.x.is_defined() && dim_min.y.is_defined() && dim_max.x.is_defined() && dim_max.y.is_defined() &&
         layout_dim == notified_dim;
}

void layout_data::add_child(view* v, element* parent, element* child) {
  if (parent) parent->debug_line("unknown layout_data on");
  TOOL_REPORT("false");
}

element* layout_data::next_child(element* child) const { return child ? child->next_element_sibling() : nullptr; }
element* layout_data::prev_child(element* child) const { return child ? child->prev_element_sibling() : nullptr; }

// --- the layout object -----------------------------------------------------------------------
bool element::is_styled() const { return c_style.ptr() && c_style.ptr() != null_style(); }

void element::drop_layout(view* v) {
  if (!has_layout()) return;
  note_layout_stale();
  ldata->reset();
  flags.bits &= ~(EF_HAS_LAYOUT | inherited_state_valid);
  flags.layout_bits &= ~(LF_MARKER_PLACED | LF_SHADE_PLACED);
}

void element::drop_layout_tree(view* v, bool restyle) {
  // Parents before their children, in child order, with a stack of the
  // elements still to do, so that a chain of any depth is walked.
  tool::array<tool::handle<element>> pending;
  pending.push(this);
  while (pending.size()) {
    const tool::handle<element> e = pending.pop();
    if (restyle)
      e->on_restyle(v);
    else if (!e->has_layout() && !e->is_styled())
      continue;
    if (e->is_styled() && e->c_style->is_collapsed() && !restyle) continue;
    if (e->ldata->floats() && !e->ldata->floats()->is_empty() && v) e->ldata->floats()->reset(v);
    if (!e->ldata->zctx_empty()) e->ldata->zctx_clear();
    e->lang_cache = tool::ustring();
    e->theme_cache = tool::ustring();
    e->drop_layout(v);
    e->reset_style();
    for (int i = e->children.size() - 1; i >= 0; --i)
      if (e->children[i]->is_element()) pending.push(static_cast<element*>(e->children[i].ptr()));
  }
}

int element::reset_intrinsics() {
  if (!ldata || ldata.ptr() == null_layout_data()) return 0;
  note_layout_stale();
  ldata->reset_intrinsics();
  return 0;
}

void element::invalidate_intrinsics(view* v) {
  if (!is_styled() || !ldata || ldata.ptr() == null_layout_data()) return;
  if (!ldata->is_valid()) {
    reset_intrinsics();
    return;
  }
  reset_intrinsics();
  if (ldata->floats() && !ldata->floats()->is_empty() && v) {
    // Floats placed against the old sizes: every record below is laid out
    // again.
    each_element walk(this);
    element* e;
    while (walk(e))
      if (e->ldata && e->ldata.ptr() != null_layout_data()) e->ldata->layout_dim.x = 0;
    ldata->floats()->reset(v);
  }
}

void element::invalidate_measure(view* v) { invalidate_intrinsics(v); }

void element::request_relayout(view* v) {
  if (!v) {
    reset_style();
    return;
  }
  v->refresh_area(this, gool::geom::rect_t<int>());
  v->request_update(this, UPDATE_RESTYLE);
}

void element::refresh_layers(view* v) {
  if (ldata) ldata->zctx_invalidate();
  if (v) v->refresh_area(this, gool::geom::rect_t<int>());
}

bool element::has_valid_layout() const { return is_styled() && ldata && ldata->is_valid(); }
bool element::has_width_intrinsics() const {
  return is_styled() && ldata && ldata->dim_min.x.is_defined() && ldata->dim_max.x.is_defined();
}
bool element::has_height_intrinsics() const {
  return is_styled() && ldata && ldata->dim_min.y.is_defined() && ldata->dim_max.y.is_defined();
}

bool element::register_floats(view* v, element* owner) {
  if (!owner) return false;
  if (ldata.ptr() == null_layout_data()) get_style(v);
  const gool::geom::size_t<int> available = ldata->layout_dim;
  int count = 0;
  for (int i = 0; i < children.size(); ++i) {
    if (!children[i]->is_element()) continue;
    element* c = static_cast<element*>(children[i].ptr());
    const int kind = c->float_side(v);
    if (kind == 0) {
      if (c->register_floats(v, owner)) ++count;
      continue;
    }
    const int y = position_in(owner).y;
    c->ensure_layout(v);
    const int w = c->shrink_to_fit_width(v, available.x);
    c->set_width(v, w);
    c->set_height(v, c->shrink_to_fit_height(v, w));
    floats_ctx* f = owner->get_floats(v, true);
    if (kind == 1)
      f->place_left(v, y, c);
    else
      f->place_right(v, y, c);
    ++count;
  }
  return count > 0;
}

bool element::is_layout_boundary(view* v) const {
  if (state.is_popup()) return true;
  if (!is_styled()) return false;
  const style& s = *c_style;
  if (tool::max(style_code(s.overflow_x), style_code(s.overflow_y)) < 1) return false;
  const int position = style_code(s.position);
  const auto set_not_auto = [](const length_v& l) { return l.is_defined() && !l.is_keyword(LK_AUTO); };
  if (position > 1 && set_not_auto(s.left) && set_not_auto(s.top)) return true;
  if (style_code(s.display) == 1) return false;
  if (is_length_content_keyword(s.width) || is_length_content_keyword(s.min_width) ||
      is_length_content_keyword(s.max_width))
    return false;
  if (!set_not_auto(s.height) || is_length_content_keyword(s.height)) return false;
  return !is_length_content_keyword(s.min_height) && !is_length_content_keyword(s.max_height);
}

// --- sizes and positions ---------------------------------------------------------------------
gool::geom::size_t<int> element::dim() const {
  const layout_data* d = record_of(this);
  return d ? d->dim : gool::geom::size_t<int>();
}

// Every write of a position goes through these setters: a box that carries
// a float moves the float, and the floats contexts must hear of it.
void element::note_moved() {
  if (flags.layout_bits & LF_FLOAT_CHAIN) note_float_geometry_change();
}

void element::set_pos(gool::geom::point_t<int> p) {
  layout_data* d = own_record_of(this);
  if (!d) {
    note_moved();
    return;
  }
  if (d->pos != p) note_moved();
  d->pos = p;
}
void element::set_pos_x(int x) {
  layout_data* d = own_record_of(this);
  set_pos(gool::geom::point_t<int>(x, d ? d->pos.y : 0));
}
void element::set_pos_y(int y) {
  layout_data* d = own_record_of(this);
  set_pos(gool::geom::point_t<int>(d ? d->pos.x : 0, y));
}
void element::set_border_box_pos(gool::geom::point_t<int> p) {
  layout_data* d = own_record_of(this);
  set_pos(d ? gool::geom::point_t<int>(p.x + d->offset_x(), p.y + d->offset_y()) : p);
}
void element::set_border_box_x(int x) {
  layout_data* d = own_record_of(this);
  set_pos_x(d ? x + d->offset_x() : x);
}
void element::set_border_box_y(int y) {
  layout_data* d = own_record_of(this);
  set_pos_y(d ? y + d->offset_y() : y);
}

void element::set_cell_pos(view* v, gool::geom::point_t<int> p, bool collapsed_borders) {
  layout_data* d = own_record_of(this);
  if (!d) return;
  note_moved();
  if (style_code(used_style_of(v, this).display) != 10) {
    d->pos += p;
    return;
  }
  if (collapsed_borders)
    d->pos = gool::geom::point_t<int>(p.x + d->outer_padding.left + d->outer_border.left / 2,
                                      p.y + d->outer_padding.top + d->outer_border.top / 2);
  else
    d->pos = gool::geom::point_t<int>(p.x + d->offset_x(), p.y + d->offset_y());
}

void element::set_margin_box_pos(gool::geom::point_t<int> p) {
  note_moved();
  if (layout_data* d = own_record_of(this))
    d->pos = gool::geom::point_t<int>(p.x + d->offset_x() + d->margin.left, p.y + d->offset_y() + d->margin.top);
}

void element::set_dim(gool::geom::size_t<int> s) {
  const float_box_watch watch(this);
  if (layout_data* d = own_record_of(this)) d->dim = s;
}

void element::set_border_box_dim(gool::geom::size_t<int> s) {
  const float_box_watch watch(this);
  if (layout_data* d = own_record_of(this))
    d->dim = gool::geom::size_t<int>(s.x - d->offset_x() - d->outer_right_inset(),
                                     s.y - d->offset_y() - d->outer_bottom_inset());
}

// --- scrolling -------------------------------------------------------------------------------
gool::geom::point_t<int> element::scroll_pos() const {
  const layout_data* d = record_of(this);
  if (!d) return gool::geom::point_t<int>();
  return d->sb().scroll_position(this);
}

gool::geom::point_t<int> element::stored_scroll_pos() const {
  const layout_data* d = record_of(this);
  return d ? gool::geom::point_t<int>(d->sb().requested_x, d->sb().requested_y) : gool::geom::point_t<int>();
}

gool::geom::point_t<int> element::content_scroll_offset() const {
  gool::geom::point_t<int> p = scroll_pos();
  if (const layout_data* d = record_of(this)) p += d->scroll_pos;
  return p;
}

// The requested position is kept as it is; the effective one is held
// within the scroll range unless overscroll is allowed.
bool element::set_scroll_x(view* v, int pos, bool flag) {
  layout_data* d = own_record_of(this);
  if (!d) return false;
  return flag ? d->kept_sb().set_scroll_unclamped(v, this, false, pos) : d->kept_sb().set_scroll_x(v, this, pos, false);
}

bool element::set_scroll_y(view* v, int pos, bool flag) {
  layout_data* d = own_record_of(this);
  if (!d) return false;
  // Children of a long list that wait come into the layout as the
  // position nears them, every one at the end of the range
  // (html_block_deferred.h).
  if (v && deferral::held_children(v, this)) {
    scroll_geometry g;
    get_scroll_geometry(v, g);
    deferral::lay_out_for_scroll(v, this, pos, pos + g.client.y >= g.extent.p2.y);
  }
  return flag ? d->kept_sb().set_scroll_unclamped(v, this, true, pos) : d->kept_sb().set_scroll_y(v, this, pos, false);
}

gool::geom::point_t<int> element::position_in(const element* other) const {
  gool::geom::point_t<int> p;
  for (const element* c = this; c && c != other; c = c->layout_parent())
    if (c->ldata) p += c->ldata->pos;
  return p;
}

element* element::find_bfc_root(view* v) { return is_formatting_root(v) ? this : formatting_root(v); }

floats_ctx* element::get_floats(view* v, bool create) {
  layout_data* d = own_record_of(this);
  if (!d) return nullptr;
  if (!d->floats() && create) d->set_floats(new floats_ctx(v, this));
  return d->floats();
}

}  // namespace html

// Where painting puts an element's box, and the walks up its layout
// ancestors that scrolling and clipping need: the nearest ancestor that
// clips or scrolls, the first ancestor
// a visitor accepts, scrolling a target into sight, and bringing a chain
// of layouts up to date from the top down before positions are read.
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {

box_insets element::box_edges(view* v) const {
  box_insets r;
  if (const layout_data* d = ldata.ptr()) {
    r.left = d->outer_left();
    r.top = d->outer_top();
    r.right = d->outer_right();
    r.bottom = d->outer_bottom();
  }
  return r;
}

gool::geom::rect_t<int> element::margin_box(view* v) const {
  const layout_data* d = ldata.ptr();
  if (!d) return gool::geom::rect_t<int>();
  const box_insets e = box_edges(v);
  return gool::geom::rect_t<int>(-e.left, -e.top, d->dim.x + e.right, d->dim.y + e.bottom);
}

gool::geom::point_t<int> element::placed_pos(view* v) const {
  const layout_data* d = ldata.ptr();
  return d ? d->pos : gool::geom::point_t<int>();
}

namespace {

// The shift of a resolved style: asking for a position resolves none.
gool::geom::point_t<int> styled_shift(view* v, const element* e) {
  return e->is_styled() ? e->relative_shift(v) : gool::geom::point_t<int>();
}

}  // namespace

gool::geom::point_t<int> element::view_position(view* v) const {
  gool::geom::point_t<int> p = placed_pos(v) + styled_shift(v, this);
  // an element shown as a popup is placed in view coordinates already
  if (state.is_popup()) return p;
  for (const element* a = layout_parent(); a; a = a->layout_parent()) {
    p += a->placed_pos(v) + styled_shift(v, a) - a->content_scroll_offset();
    if (a->state.is_popup()) break;
  }
  return p;
}

gool::geom::point_t<int> element::painted_position(view* v) const {
  gool::geom::point_t<int> p;
  const element* c = this;
  while (c) {
    // A box its stacking context places apart from the flow stands where
    // that context put it, in the owner's scrolled content.
    element* owner = c->stacking_owner();
    if (owner && owner != c && !c->state.is_popup() && c->ldata && owner->ldata &&
        owner->ldata.ptr() != null_layout_data() && owner->ldata->zctx_contains(c) && c->is_out_of_flow(v)) {
      p += owner->ldata->zctx().offset_of(c) - owner->content_scroll_offset();
      c = owner;
      continue;
    }
    p += c->placed_pos(v) + styled_shift(v, c);
    // an element shown as a popup is placed in view coordinates already
    if (c->state.is_popup()) break;
    const element* up = c->layout_parent();
    if (up) p -= up->content_scroll_offset();
    c = up;
  }
  return p;
}

element* element::overflow_ancestor(view* v, bool include_self) {
  if (include_self) return this;
  for (element* a = layout_parent(); a; a = a->layout_parent()) {
    const style& s = used_style_of(v, a);
    if (tool::max(style_code(s.overflow_x), style_code(s.overflow_y)) > 0 || a->is_in_popup(v)) return a;
  }
  return get_document();
}

namespace {

// The element (with include_self) or the nearest layout ancestor the test
// takes, else the topmost layout ancestor.
template <typename Takes> element* first_taken_ancestor(element* e, bool include_self, Takes takes) {
  if (include_self && takes(e)) return e;
  element* top = e;
  for (element* a = e->layout_parent(); a; a = a->layout_parent()) {
    if (takes(a)) return a;
    top = a;
  }
  return top;
}

}  // namespace

element* element::find_layout_ancestor(layout_visitor& vis, bool include_self) {
  return first_taken_ancestor(this, include_self, [&](element* a) { return a->accept(vis); });
}

element* element::popup_root_element(view* v, bool include_self) {
  return first_taken_ancestor(this, include_self, [&](element* a) { return a->accept(v) != nullptr; });
}

iwindow* element::popup_window_record(view* v, bool include_self) {
  element* root = popup_root_element(v, include_self);
  iwindow* w = root ? root->accept(v) : nullptr;
  return w ? w : v;
}

uintptr_t element::visit_layout_ancestors(layout_visitor& vis, bool include_self) {
  if (include_self)
    if (uintptr_t r = vis.visit(this)) return r;
  element* top = this;
  for (element* a = layout_parent(); a; a = a->layout_parent()) {
    if (uintptr_t r = vis.visit(a)) return r;
    top = a;
  }
  return reinterpret_cast<uintptr_t>(top->get_view());
}

bool element::scroll_to_view(view* v, element* target, int mode, int alignment, bool flag) {
  if (!v || !target) return false;
  ensure_layout_chain(v, target);
  if (!target->ldata || target->ldata.ptr() == null_layout_data()) return false;
  return v->ensure_visible(this, target->margin_box(v) + target->view_position(v), mode, alignment, flag);
}

namespace {

// The layout ancestor `steps` levels above e (e itself for 0); null above
// the top.
element* layout_ancestor(element* e, int steps) {
  for (; e && steps > 0; --steps) e = e->layout_parent();
  return e;
}

}  // namespace

void element::ensure_layout_chain(view* v, element* e) {
  if (!e) return;
  const tool::handle<element> hold(e);
  if (v) v->flush_updates();
  int depth = 0;
  for (element* a = e->layout_parent(); a; a = a->layout_parent()) ++depth;
  // From the top down. Laying an ancestor out may free the anonymous
  // blocks between it and e (their owner builds them anew), so each level
  // is found again from e, which the caller holds, and nothing found
  // before a relayout is used after it.
  for (int level = depth; level >= 0; --level) {
    element* a = layout_ancestor(e, level);
    if (!a) continue;
    element* p = a->layout_parent();
    if (p && p->has_valid_layout()) continue;
    if (!a->has_valid_layout()) {
      const tool::handle<element> hold_level(a);
      a->ensure_layout(v);
      a->update_measurement(v);
    }
  }
}

bool element::update_measurement(view* v) {
  if (flags.bits & EF_CREATING_LAYOUT) return true;
  if (!layout_parent()) {
    ensure_measured(v);
    return true;
  }
  remeasure(v, false);
  return true;
}

bool element::probe_layout(tool::type_id_t id) const {
  const layout_data* d = ldata.ptr();
  return d && d != null_layout_data() && d->is_of_type(id);
}

}  // namespace html

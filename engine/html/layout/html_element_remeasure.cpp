// Measuring an element again where it stands: after a change of content or
// style its layout is rebuilt at its current size, and its parent hears of
// it only when its outer size may have changed.
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool same(const int_v_pair& a, const int_v_pair& b) { return a.x._v == b.x._v && a.y._v == b.y._v; }

bool is_content_size(const length_v& l) { return l.is_keyword(LK_MIN_CONTENT) || l.is_keyword(LK_MAX_CONTENT); }

// The sum of the flexible weights of the vertical lengths: a share in any
// of them lets the parent's distribution move the element.
int vertical_flex_weight(const style& s) {
  auto w = [](const length_v& l) { return l.unit == unit_type::sp ? tool::max(0, int(l.value)) : 0; };
  return w(s.height) + w(s.margin[1]) + w(s.margin[3]) + w(s.padding[1]) + w(s.padding[3]);
}

void flush_view(view* v) {
  if (update_queue* q = v ? v->get_update_queue() : nullptr) q->flush(v);
}

// An element without a size yet: its edges set in its layout parent's box
// as the parent's width pass sets them ("*" margins, borders and paddings
// take their share of the parent's width), then its used size from scratch.
void size_from_scratch(view* v, element* e) {
  if (element* p = e->layout_parent()) block::calc_used_width(v, e, used_style_of(v, e), p->dim(), tool::int_v());
  e->set_width(v, e->used_width(v, gool::geom::size_t<int>()));
  e->set_height(v, e->used_height(v, gool::geom::size_t<int>()));
}

}  // namespace

bool element::remeasure(view* v, bool flush_first) {
  if (flush_first) flush_view(v);
  used_style_of(v, this);
  element* parent = layout_parent();
  if (!parent || !parent->ldata || parent->ldata.ptr() == null_layout_data() || !ldata ||
      ldata.ptr() == null_layout_data())
    return false;
  const gool::geom::size_t<int> was = ldata->dim;
  const int_v_pair min_was = ldata->dim_min, max_was = ldata->dim_max;
  if (was.x != 0 && was.y == 0) {
    set_width(v, was.x);
    set_height(v, used_height(v, gool::geom::size_t<int>()));
  } else if (was.x != 0 || was.y != 0) {
    set_width(v, was.x);
    set_height(v, was.y);
  } else {
    size_from_scratch(v, this);
  }
  return !same(ldata->dim_min, min_was) || !same(ldata->dim_max, max_was);
}

bool element::relayout_in_place(view* v) {
  const style& s = used_style_of(v, this);
  if (is_content_size(s.width) || is_content_size(s.min_width) || is_content_size(s.max_width))
    return remeasure(v, false);
  element* parent = layout_parent();
  const bool placed = parent && parent->ldata && parent->ldata.ptr() != null_layout_data();
  gool::geom::size_t<int> was;
  if (placed) {
    was = dim();
    drop_layout(v);
    ensure_layout(v);
    if (was.x == 0 && was.y == 0) {
      size_from_scratch(v, this);
    } else {
      set_width(v, was.x);
      set_height(v, was.y);
    }
  }
  const layout_data* d = ldata.ptr();
  // The rebuilt layout forgot its intrinsic widths: measure them to compare.
  if (d && d != null_layout_data() && !d->dim_min.x.is_defined()) calc_intrinsic_widths(v);
  if (d && was.x >= d->dim_min.x.val()) {
    const bool height_follows_content = !s.height.is_defined() || is_content_size(s.height) ||
                                        s.height.is_keyword(LK_AUTO) || is_content_size(s.min_height) ||
                                        is_content_size(s.max_height);
    const bool content_height_moved = height_follows_content && d->dim_min.y.val() != was.y;
    if (!content_height_moved && vertical_flex_weight(s) == 0) return false;
  }
  request_update(v, UPDATE_RESIZE);
  return false;
}

bool element::ensure_valid_layout(view* v) {
  // A reader of geometry sees every change made before it: what the view
  // still has to carry out (queued updates, a document not laid out since)
  // moves and sizes this element too, even where its own layout stands.
  // Inside a layout pass or a flush the values are that work in progress.
  update_queue* q = v ? v->get_update_queue() : nullptr;
  if (!v || v->layout_passes || (q && q->in_flush)) return has_valid_layout();
  // A document its load in slices holds has no layout yet to bring about
  // (html_sliced_load.h): what was read so far is laid out when released.
  if (const document* d = get_document(); d && d->held_in_slices) return has_valid_layout();
  // A child that waits out of a long list's layout, or anything inside
  // one, is laid out with every child before it (html_block_deferred.h).
  deferral::lay_out_for_geometry(v, this);
  document* d = v->doc();
  if ((q && !q->is_idle()) || (d && !d->has_valid_layout()) || !has_valid_layout()) v->commit_updates(false);
  return has_valid_layout();
}

bool element::fits_in_ancestors(view* v) {
  const layout_data* d = ldata.ptr();
  if (!d) return true;
  const int w = d->dim.x + d->offset_x() + d->outer_right_inset() + d->margin.left + d->margin.right;
  const int h = d->dim.y + d->offset_y() + d->outer_bottom_inset() + d->margin.top + d->margin.bottom;
  for (element* a = layout_parent(); a; a = a->layout_parent()) {
    const gool::geom::rect_t<int> c = a->client_rect(v);
    if (w > c.width() || h > c.height()) return false;
    if (a->state.is_popup()) break;
  }
  return true;
}

}  // namespace html

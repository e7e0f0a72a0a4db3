#include "engine/html/layout/html_flow_relayout.h"

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The vertical "*" weights of a box: its height, top and bottom outer
// paddings, margins and borders.
int vertical_weights(const layout_values& s) {
  int w = s.length(layout_values::HEIGHT).flex_weight();
  for (int side : {1, 3})
    w += s.outer_padding(side).flex_weight() + s.margin(side).flex_weight() +
         s.length(layout_values::BORDER + side).flex_weight();
  return w;
}

// The record of a container whose layout this carries a change into: a
// vertical block laid out, without floats or shared heights.
block::layout_data* plain_container(view* v, element* a) {
  if (!a || !a->has_valid_layout() || a->flags.bits & EF_DELAYED_MEASUREMENT) return nullptr;
  const int flow = a->layout_type();
  if (flow != flow_default && flow != flow_vertical) return nullptr;
  block::layout_data& d = static_cast<block*>(a)->block_data();
  if (&d != a->ldata.ptr() || d.vertical_distribution) return nullptr;
  if (d.floats() && !d.floats()->is_empty()) return nullptr;
  // Children laid out wider than the content box (a scrolling block's
  // least width) stand at a width this does not know.
  if (d.dim_min.x.val() > d.layout_dim.x) return nullptr;
  return &d;
}

// A box in its container's flow that takes the height its layout gives.
bool plain_box(view* v, element* c) {
  if (!c->ldata || c->ldata.ptr() == element::null_layout_data()) return false;
  const style& cs = used_style_of(v, c);
  const layout_values& cv = cs.layout();
  if (cv.is_collapsed() || cv.position >= 2 || c->float_side(v) || c->is_in_popup()) return false;
  if (kw::visibility(cv.visibility) == kw::visibility::collapse) return false;
  if (vertical_weights(cv) != 0) return false;
  return !c->max_height_limit(v, gool::geom::size_t<int>()).is_defined();
}

// What a box asks of its container's intrinsic widths.
void contribution(view* v, element* c, int& mn, int& mx) {
  const int extra = c->ldata->outer_left() + c->ldata->outer_right();
  mn = min_width_bound(v, c) + extra;
  mx = max_width_bound(v, c) + extra;
}

bool same_margins(const frame4<int32_t>& a, const frame4<int32_t>& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A container whose size does not follow its content: the change stops
// there, in its scroll range.
bool stops_change(view* v, element* a) {
  return a->is_document() || a->state.is_popup() || a->is_layout_boundary(v) || !a->layout_parent();
}

// The container's intrinsic widths after one child's went from (m0, x0)
// to (m1, x1); false when the child was the widest and narrowed.
bool carry_widths(view* v, element* a, block::layout_data& d, int m0, int x0, int m1, int x1) {
  if (m0 == m1 && x0 == x1) return true;
  const layout_values& s = used_style_of(v, a).layout();
  const int extra = s.sizing(true) != 0 || s.sizing(false) != 0 ? d.inner_width_extra() : 0;
  const int mn = d.dim_min.x.val() - extra, mx = d.dim_max.x.val() - extra;
  int mn1 = mn;
  if (m1 >= m0)
    mn1 = tool::max(mn, m1);
  else if (m0 >= mn)
    return false;
  int mx1;
  if (x1 >= x0)
    mx1 = tool::max(tool::max(mx, x1), mn1);
  else if (x0 < mx)
    mx1 = tool::max(mx, mn1);
  else
    return false;
  if (mn1 > d.layout_dim.x) return false;
  d.dim_min.x = mn1 + extra;
  d.dim_max.x = mx1 + extra;
  d.extent.x = tool::max(d.extent.x.val(), d.dim_min.x.val());
  return true;
}

}  // namespace

bool flow_relayout::begin(view* v, element* e) {
  block_ = nullptr;
  if (!v || !e || !e->is_connected()) return false;
  layout_data* d = e->ldata.ptr();
  if (!d || d == element::null_layout_data() || !d->sized || !e->has_width_intrinsics()) return false;
  if (d->dim.x <= 0 || d->dim.y <= 0 || d->height_fraction != 0) return false;
  if (!plain_container(v, e->layout_parent()) || !plain_box(v, e)) return false;
  dim_ = d->dim;
  margin_ = d->margin;
  inset_left_ = d->offset_x();
  inset_top_ = d->offset_y();
  inset_right_ = d->outer_right_inset();
  inset_bottom_ = d->outer_bottom_inset();
  top_fraction_ = d->top_fraction;
  contribution(v, e, min_width_, max_width_);
  block_ = e;
  return true;
}

bool flow_relayout::finish(view* v) {
  const tool::handle<element> e = block_;
  block_ = nullptr;
  if (!e || !e->is_connected()) return false;
  element* p = e->layout_parent();
  block::layout_data* pd = plain_container(v, p);
  if (!pd) return false;
  e->ensure_layout(v);
  if (!plain_box(v, e)) return false;
  layout_data& d = *e->ldata;
  const int cw = pd->layout_dim.x;
  const int ch = p->client_rect(v).height() - pd->inner_height();
  const style& cs = used_style_of(v, e);
  const int w = block::calc_used_width(v, e, cs, gool::geom::size_t<int>(cw, ch), tool::int_v());
  if (w != dim_.x || !same_margins(d.margin, margin_) || d.offset_x() != inset_left_ || d.offset_y() != inset_top_ ||
      d.outer_right_inset() != inset_right_ || d.outer_bottom_inset() != inset_bottom_)
    return false;
  // The exact top the container's pass gave the box: its content rounds
  // from it.
  d.top_fraction = top_fraction_;
  e->set_width(v, w);
  const int h = e->used_height_in_flow(v, cw);
  e->set_height(v, h);
  v->refresh_area(e, gool::geom::rect_t<int>());
  if (h <= 0 || d.height_fraction != 0) return false;
  int dy = h - dim_.y;
  int m0 = min_width_, x0 = max_width_, m1 = 0, x1 = 0;
  contribution(v, e, m1, x1);

  element* c = e;
  element* a = p;
  for (;;) {
    block::layout_data* ad = plain_container(v, a);
    if (!ad) return false;
    if (dy == 0 && m0 == m1 && x0 == x1) return true;
    int am0 = 0, ax0 = 0;
    const bool stop = stops_change(v, a);
    if (!stop) {
      if (!plain_box(v, a)) return false;
      contribution(v, a, am0, ax0);
    }
    if (!carry_widths(v, a, *ad, m0, x0, m1, x1)) return false;
    if (dy != 0) {
      const int n = ad->children.size();
      for (int i = c->flags.layout_index + 1; i < n; ++i) {
        element* s = ad->children[i].ptr();
        if (!s->ldata || s->ldata.ptr() == element::null_layout_data()) continue;
        const layout_values& sv = used_style_of(v, s).layout();
        if (sv.is_collapsed()) continue;
        if (sv.position >= 2 || s->float_side(v) || s->is_in_popup()) return false;
        s->set_pos_y(s->ldata->pos.y + dy);
      }
      ad->dim_min.y = ad->dim_min.y.val() + dy;
      ad->dim_max.y = ad->dim_max.y.val() + dy;
      ad->extent.y = ad->dim_min.y;
    }
    v->refresh_area(a, gool::geom::rect_t<int>());
    if (stop) {
      if (dy != 0) {
        a->set_height(v, a->dim().y);
        a->update_scrollbars(v);
      }
      return true;
    }
    // The container, a box of its own container, follows its content.
    element* up = a->layout_parent();
    block::layout_data* ud = plain_container(v, up);
    if (!ud) return false;
    const int was = a->dim().y;
    if (dy != 0) {
      const int ah = a->used_height_in_flow(v, ud->layout_dim.x);
      if (ah <= 0 || was <= 0) return false;
      a->set_height(v, ah);
      dy = ah - was;
    }
    m0 = am0;
    x0 = ax0;
    contribution(v, a, m1, x1);
    c = a;
    a = up;
  }
}

}  // namespace html

// Keeping an element's scrollbars in step with its content: which modes
// its overflow asks for, the client box they leave, and the passes that
// add or remove them - a vertical scrollbar narrows the client box, the
// content is laid out again at the new width, and that may call for the
// horizontal one.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

int scrollbar_mode(const tool::int_v& overflow) { return scroll_bar_mode_of(style_code(overflow)); }

// Brings one axis's bar to the content: a mode of none removes it, any
// other updates it to the content's range (its start and end, the client
// length as the page); true when the room bars take may have changed.
bool update_axis(view* v, element* e, scroll_ctx& sc, bool vertical, const scroll_geometry& g, int mode) {
  const gool::geom::range_t<int> r = vertical ? g.extent.y_range() : g.extent.x_range();
  const int page = vertical ? g.client.y : g.client.x;
  if (mode == BAR_NONE) return vertical ? sc.remove_v_bar(v, e) : sc.remove_h_bar(v, e);
  return vertical ? sc.update_v_bar(v, e, r.start, r.end, page, mode)
                  : sc.update_h_bar(v, e, r.start, r.end, page, mode);
}

}  // namespace

gool::geom::rect_t<int> element::client_rect(view* v) {
  const layout_data* d = ldata.ptr();
  if (!d) return gool::geom::rect_t<int>();
  const gool::geom::rect_t<int> box(d->dim);
  if (!v || !d->sb().internals) return box;
  return const_cast<layout_data*>(d)->kept_sb().client_box(v, this, box, is_rtl(v));
}

void element::reset_scrollbars() {
  if (!ldata) return;
  const scroll_ctx& s = ldata->sb();
  if (scrollbar* b = s.vsb()) b->release_parts();
  if (scrollbar* b = s.hsb()) b->release_parts();
}

void element::place_scrollbars(view* v) {
  layout_data* d = ldata.ptr();
  if (!d || d == null_layout_data() || !d->sb().internals) return;
  d->kept_sb().place_bars(v, this, d->padding_box(), is_rtl(v));
}

void element::paint_scrollbars(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  layout_data* d = ldata.ptr();
  if (!d || d == null_layout_data() || !d->sb().internals) return;
  if (!d->sb().internals->bars_placed) place_scrollbars(v);
  d->kept_sb().paint_bars(v, gx, this, at);
}

bool element::forward_timer_to_scrollbars(view* v, uint32_t id) {
  layout_data* d = ldata.ptr();
  // Without scrollbars no bar takes the timer.
  if (!d || d == null_layout_data() || !d->sb().internals) return false;
  return d->kept_sb().forward_timer(v, this, id);
}

bool element::scroll_to(view* v, gool::geom::point_t<int> pos, uint32_t options, uint8_t smooth) {
  if (!v) return false;
  update_queue* q = v->get_update_queue();
  if (q && !(has_width_intrinsics() && has_height_intrinsics() && !q->covers(this))) {
    q->request_scroll_to(this, pos, options, smooth);
    v->request_idle();
    return true;
  }
  scroll_to_now(v, pos, options, smooth != 0);
  return true;
}

void element::scroll_to_now(view* v, gool::geom::point_t<int> pos, uint32_t options, bool smooth) {
  if (!v) return;
  const tool::handle<element> hold(this);
  for (tool::handle<ctl> b = behaviors; b; b = b->next)
    if (b->handle_scroll_to(*v, this, pos, int(options))) return;
  v->scroll_element_to(this, pos, options, true, smooth);
}

void element::get_scroll_geometry(view* v, scroll_geometry& g) {
  if (v) {
    ensure_layout(v);
    // A least size left unknown since the last layout (the content
    // changed) is measured again at the size that layout gave. Inside a
    // pass it is the pass's work in progress. An element that no layout
    // has sized yet (added since its parent's pass) has no size to measure
    // at: without one it is sized in its laid-out parent's box as that
    // parent's pass will size it; a size set by hand stays.
    layout_data* own = ldata.ptr();
    if (!in_layout_pass(v) && own && own != null_layout_data() &&
        (own->dim_min.x.is_undefined() || own->dim_min.y.is_undefined())) {
      if (own->sized) {
        const layout_pass pass(v);
        const gool::geom::size_t<int> at = own->dim;
        layout_width(v, at.x);
        layout_height(v, at.y);
      } else if (const element* p = layout_parent();
                 p && p->ldata && p->ldata->sized && own->dim == gool::geom::size_t<int>()) {
        remeasure(v, false);
      }
    }
  }
  const layout_data* d = ldata.ptr();
  g.pos = scroll_pos();
  g.client = client_rect(v).size();
  if (!d) {
    g.extent = gool::geom::rect_t<int>();
    return;
  }
  // The content reaches as far as the layout's own extent or the content
  // size, and never ends short of the client box.
  const int w = tool::max(tool::max(d->extent.x.val(), d->dim_min.x.val()), g.client.x);
  const int h = tool::max(tool::max(d->extent.y.val(), d->dim_min.y.val()), g.client.y);
  g.extent = gool::geom::rect_t<int>(0, 0, w, h);
  if (!v) return;
  // An axis that need not scroll stands at the content's start.
  if (!needs_h_scroll(v, g)) g.pos.x = g.extent.p1.x;
  if (!needs_v_scroll(v, g)) g.pos.y = g.extent.p1.y;
  const tool::handle<element> hold(this);
  for (tool::handle<ctl> b = behaviors; b; b = b->next)
    if (b->get_scroll_geometry(*v, this, g)) return;
}

void element::update_scrollbars(view* v) {
  if (flags.bits & (EF_DELAYED_MEASUREMENT | EF_IS_SYNTHETIC)) return;
  layout_data* d = ldata.ptr();
  if (!v || !d || d == null_layout_data()) return;
  const style& s = used_style_of(v, this);
  const int hm = scrollbar_mode(s.overflow_x), vm = scrollbar_mode(s.overflow_y);
  if (!v->shows_scrollbars() || (!d->sb().hsb() && !d->sb().vsb() && hm == 0 && vm == 0)) return;
  // a vertical bar that a behavior keeps stays as the behavior set it
  const bool own_vertical = !behavior_owns_vertical_bar(this);
  const int width = d->dim.x;
  scroll_geometry g;
  get_scroll_geometry(v, g);
  bool changed = false;
  for (int pass = 0; pass < 2; ++pass) {
    const gool::geom::range_t<int> start = g.extent.x_range();
    if (update_axis(v, this, d->kept_sb(), false, g, hm)) {
      changed = true;
      get_scroll_geometry(v, g);
    }
    if (own_vertical && update_axis(v, this, d->kept_sb(), true, g, vm)) {
      changed = true;
      // The client width changed: the content is laid out again in it.
      layout_width(v, width);
      get_scroll_geometry(v, g);
      after_vertical_scrollbar(v);
    } else if (g.extent.x_range().start == start.start && g.extent.x_range().end == start.end) {
      break;
    }
  }
  d->layout_dim = client_rect(v).size();
  place_scrollbars(v);
  if (changed) v->refresh_area(this, gool::geom::rect_t<int>());
  for (ctl* b = behaviors.ptr(); b; b = b->next.ptr())
    if (b->on_scrollbars_changed(*v, this)) break;
}

}  // namespace html

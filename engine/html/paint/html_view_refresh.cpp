// Refreshing an element's area: the element's rectangle moved into the
// view, clipped by the ancestors that clip their content, widened for their
// outlines, and handed to the window that shows it (the view itself, or the
// popup window of an ancestor) for its next paint. A transformed ancestor,
// or a back end that always redraws everything, makes it the whole window.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool has_record(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// The border box around a box origin at (0, 0).
recti border_box(const layout_data& d) {
  return recti(-d.offset_x(), -d.offset_y(), d.dim.x + d.outer_right_inset(), d.dim.y + d.outer_bottom_inset());
}

recti moved(const recti& r, pointi by) { return recti(r.p1.x + by.x, r.p1.y + by.y, r.p2.x + by.x, r.p2.y + by.y); }

recti united(const recti& a, const recti& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a | b;
}

bool has_outline(view* v, element* e) {
  const style& s = used_style_of(v, e);
  return style_code(s.outline_style) != 0 && s.outline_width.is_defined();
}

bool has_transform(view* v, element* e) {
  const style& s = used_style_of(v, e);
  return s.transforms && s.transforms->items.size() > 0;
}

}  // namespace

iwindow* view::popup_window_of(element* e) { return e && e == doc() ? static_cast<iwindow*>(this) : nullptr; }

void view::refresh_area(element* e, const recti& area) {
  if ((closing.is_defined() && closing.val() != 0) || !e) return;
  // A positioned box that is to look otherwise: its stacking context looks
  // at what it reaches again before it draws.
  z_ctx::note_item_change(e);
  // A cached layer of the element, or of anything that draws it as part of
  // its content, no longer shows what is there.
  for (element* c = e; c; c = c->layout_parent()) c->drop_cached_drawing();
  if (!e->is_displayed_to(this, nullptr)) return;
  tool::handle<element> target(e);
  recti r = area;
  if (r.empty()) {
    if (element* b = target->enclosing_block()) target = b;
    if (has_record(target)) r = united(border_box(*target->ldata), target->outline_rect(this));
  }
  if (r.empty()) return;
  // Where painting put the box: an absolute one at its containing block's
  // place for it, not at its static place.
  r = moved(r, target->painted_position(this));

  bool whole_window = redraws_whole_window();
  for (element* c = target; c; c = c->layout_parent()) {
    const bool own_window = popup_window_of(c) != nullptr;
    if (!own_window && !c->is_displayed(this)) return;
    if (!own_window && c != target && used_style_of(this, c).larger_overflow() > 0 && has_record(c))
      r &= moved(border_box(*c->ldata), c->painted_position(this));
    if (!own_window && has_outline(this, c)) r = united(r, moved(c->outline_rect(this), c->painted_position(this)));
    if (!own_window && has_transform(this, c)) whole_window = true;
    if (own_window) break;
  }
  if (r.empty() && !whole_window) return;

  for (element* c = target; c; c = c->layout_parent()) {
    if (iwindow* w = popup_window_of(c)) {
      if (w != this)
        r = moved(r, pointi() - c->view_position(this));
      else if (!update_visibility(tool::int_v()))
        return;
      w->invalidate_area(whole_window ? recti() : r);
      return;
    }
    if (!c->is_displayed(this)) return;
  }
  if (update_visibility(tool::int_v())) invalidate_area(r);
}

}  // namespace html

// What the update queue asks of an element, as an element without a layout
// class answers.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"

namespace html {

void element::restyle(view* v) {
  if (v) v->restyle_now(this);
}

void element::refresh(view* v) {
  if (!v) {
    reset_style();
    return;
  }
  v->refresh_area(this, gool::geom::rect_t<int>());
  restyle(v);
}

void element::re_resolve_style(view* v) { reset_style(); }

bool element::ensure_measured(view* v) {
  const layout_data* d = ldata.ptr();
  const bool unmeasured = !d || d == null_layout_data() || d->dim.x == 0 || d->dim.y == 0;
  if (unmeasured) {
    if (state.is_popup()) {
      invalidate_measure(v);
      relayout_in_place(v);
      return true;
    }
    if (!get_view() || !get_document()) return true;
    invalidate_measure(v);
    if (element* p = positioned_parent ? positioned_parent.ptr() : layout_parent()) {
      p->invalidate_measure(v);
      p->ensure_measured(v);
      if (get_document() && !has_valid_layout()) {
        const int w = preferred_width(v), h = preferred_height(v);
        set_width(v, w);
        set_height(v, h);
        return true;
      }
    }
  } else if (has_valid_layout()) {
    return false;
  }
  // The document is laid out again where it stands: by its view, which
  // lays it out at its client size, when there is one.
  get_style(v);
  if (document* doc = get_document()) {
    if (v)
      v->update(false);
    else if (doc != this)
      doc->relayout_in_place(v);
    if (has_valid_layout()) return false;
  }
  if (!has_valid_layout()) relayout_in_place(v);
  return true;
}

void element::reset_measurement(view* v, bool full) {
  if (!full && !has_layout() && c_style.ptr() == null_style()) return;
  drop_layout(v);
  reset_style();
}

void element::reset_layout_cache(view* v) {
  if (v) v->refresh_area(this, gool::geom::rect_t<int>());
}

element* element::containing_layout(view* v) { return get_document(); }

element* element::enclosing_block() const {
  for (element* e = const_cast<element*>(this); e; e = e->parent_element()) {
    const bool laid_out = e->has_valid_layout() && !e->ldata->dim.empty();
    if ((e->is_block_container() && laid_out) || e->state.is_popup() || !e->parent_element()) return e;
  }
  return nullptr;
}

bool element::in_text_block() const {
  element* p = parent_element();
  return p && p->is_text_block();
}

}  // namespace html

// The element under a point of the view, by precedence: the popups, newest
// first (one that finds nothing at the point lets the older ones answer);
// the layers, the lifted elements shown in the view (AIRBORN_IN_VIEW),
// newest first, each hiding what lies below it where it covers the point,
// even where none of its content is; an element holding the mouse capture,
// asked alone and answering for the whole view (itself where none of its
// content is hit); otherwise the document. Each tree is asked at the point
// moved into its own coordinates.
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool contains(const recti& r, pointi p) {
  return p.x >= r.left() && p.y >= r.top() && p.x < r.right() && p.y < r.bottom();
}

// The element's border box in the coordinates its hit test takes (its
// content's origin at (0, 0)); empty without a layout.
recti local_border_box(view* v, element* e) {
  if (!e->ldata || e->ldata.ptr() == element::null_layout_data()) return recti();
  const layout_data& d = *e->ldata;
  return recti(pointi(-d.offset_x(), -d.offset_y()), e->box_pos_in(v, SPACE_OWN).size());
}

}  // namespace

element* view::find_element_at(pointi at, bool with_popups) {
  tool::handle<document> d = doc();
  if (!d) return nullptr;
  constexpr hit_mode mode = HIT_POINTER;
  for (int i = with_popups ? popups.size() - 1 : -1; i >= 0; --i) {
    if (i >= popups.size()) continue;
    const tool::handle<iwindow> w = popups[i];
    element* root = w ? w->root_element() : nullptr;
    if (!root) {
      // A record whose element has gone is dropped on the spot.
      popups.remove(i);
      continue;
    }
    if (!root->state.is_popup() || root->get_view() != this || !root->is_hit_testable(this, mode)) continue;
    const pointi local = at - root->view_position(this);
    if (!contains(local_border_box(this, root), local)) continue;
    if (element* hit = root->find_element_at(this, local, mode, HIT_EXACT)) return hit;
  }
  for (int i = airborn_elements.size() - 1; i >= 0; --i) {
    element* e = airborn_elements[i].ptr();
    if (!e || e->get_view() != this || !e->airborn() || e->airborn()->kind != AIRBORN_IN_VIEW) continue;
    if (!e->is_hit_testable(this, mode)) continue;
    const pointi local = at - airborn_position(e, tool::int_v(i));
    if (!contains(local_border_box(this, e), local)) continue;
    return e->find_element_at(this, local, mode, HIT_EXACT);
  }
  if (tool::handle<element> c = capture_element.ptr()) {
    if (c->get_view() == this) {
      element* hit = c->find_element_at(this, at - c->view_position(this), mode, HIT_EXACT);
      return hit ? hit : c.ptr();
    }
  }
  return d->find_element_at(this, at - d->view_position(this), mode, HIT_EXACT);
}

}  // namespace html

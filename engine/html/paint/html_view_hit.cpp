// The element under a point of the view: the lifted elements shown in the
// view (AIRBORN_IN_VIEW, newest first) lie above the document; an element holding
// the mouse capture is asked alone and answers for the whole view (itself
// where none of its content is hit); otherwise the document's layout finds
// the element, asked at the point moved into each tree's own coordinates.
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_view.h"

namespace html {

element* view::find_element_at(pointi at, bool popups) {
  tool::handle<document> d = doc();
  if (!d) return nullptr;
  constexpr hit_mode mode = HIT_POINTER;
  // The elements shown in popup windows lie above everything, the newest
  // first; they are placed in view coordinates like the rest.
  for (int i = popups ? popup_window_count() - 1 : -1; i >= 0; --i) {
    iwindow* w = popup_window_at(i);
    element* root = w ? w->root_element() : nullptr;
    if (!root || !root->state.is_popup() || root->get_view() != this) continue;
    if (element* hit = root->find_element_at(this, at - root->view_position(this), mode, HIT_EXACT)) return hit;
  }
  for (int i = airborn_elements.size() - 1; i >= 0; --i) {
    element* e = airborn_elements[i].ptr();
    if (!e || e->get_view() != this || !e->airborn() || e->airborn()->kind != AIRBORN_IN_VIEW) continue;
    if (element* hit = e->find_element_at(this, at - airborn_position(e, tool::int_v(i)), mode, HIT_EXACT)) return hit;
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

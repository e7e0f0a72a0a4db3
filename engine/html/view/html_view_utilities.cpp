// Small view services other parts of the engine ask for: the popup that
// belongs to an anchor and the view's document as a free function.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html {

element* view::popup_anchored_at(element* e) {
  if (!e) return nullptr;
  // Newest first: a later popup for the same anchor stands in front.
  for (int i = popups.size() - 1; i >= 0; --i) {
    iwindow* w = popups[i].ptr();
    if (!w || !(w->is_popup_window() || w->is_transient_popup())) continue;
    element* shown = w->root_element();
    if (shown && shown->popup_owner() == e) return shown;
  }
  return nullptr;
}

document* root_document(view* v) { return v ? v->doc() : nullptr; }

}  // namespace html

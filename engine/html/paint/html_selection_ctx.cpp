/*
 * Walks from the element up through its ancestors, asking each one's behaviors in chain order, and
 * returns the first selection offered.
 */
#include "engine/html/paint/html_selection_ctx.h"

#include "engine/html/behaviors/html_behavior.h"
#include "engine/html/dom/html_element.h"

namespace html {

selection_ctx* element::get_selection() {
  for (element* e = this; e; e = e->parent_element())
    for (ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
      if (selection_ctx* s = b->get_selection_ctx(e)) return s;
  return nullptr;
}

}  // namespace html

/*
 * Thin forwarders to the view's own highlighter that tolerate a null view: reading gives null,
 * setting does nothing.
 */
#include "engine/api/api_highlight.h"
#include "engine/html/view/html_view.h"

namespace dravin::api {

html::element* highlighted_element(html::view* v) { return v ? v->highlighted_element() : nullptr; }

void set_highlighted_element(html::view* v, html::element* e) {
  if (v) v->highlight_element(e);
}

}  // namespace dravin::api

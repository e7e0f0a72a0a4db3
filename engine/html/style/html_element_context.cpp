#include "engine/html/style/html_element_context.h"

#include "engine/html/base/html_script.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_color_functions.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_async_io.h"

namespace html {

namespace {
document* document_of(const node* n) { return n ? n->get_document() : nullptr; }
view* view_of(const document* d) { return d ? d->get_view() : nullptr; }
}  // namespace

tool::async::dispatch* context::get_dispatch() const {
  view* v = get_view();
  return v ? v->get_async_dispatch() : nullptr;
}

document_context::document_context(const node* n) : doc(document_of(n)), v(view_of(doc)) {}

element_context::element_context(view* v, element* e, style* s)
    : document_context(v, document_of(e)), el(e), computing(s) {}

element_context::element_context(view* v, document* d, element* e, style* s)
    : document_context(v, d), el(e), computing(s) {}

element_context::element_context(element* e) : document_context(e), el(e), computing(nullptr) {}

element_context::element_context(script_context* sc, element* e)
    : document_context(view_of(sc ? sc->get_document() : nullptr), sc ? sc->get_document() : nullptr),
      el(e),
      computing(nullptr) {}

element_context::~element_context() = default;

gool::argb element_context::get_color(const tool::value& v) {
  gool::color_v c;
  if (v.is_variable_color())
    c.from_value(eval_color_function(*this, v));
  else
    c.from_value(v);
  return c.to_argb();
}

}  // namespace html

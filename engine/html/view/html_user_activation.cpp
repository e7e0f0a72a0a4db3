#include "engine/html/view/html_user_activation.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"

namespace html {

bool user_activation::held_by(const document* d, uint64_t now) const {
  if (!d || !_ever) return false;
  if (_dispatching == 0 && (now < _ended_at || now - _ended_at > user_activation_ms)) return false;
  // the input's document and the documents around it, out to the root
  for (const document* at = _document.ptr(); at; at = at->containing_document())
    if (at == d) return true;
  return false;
}

void user_activation::begin(element* target) {
  ++_dispatching;
  _ever = true;
  _document = target ? target->get_document() : nullptr;
}

void user_activation::end(uint64_t now) {
  if (_dispatching > 0) --_dispatching;
  _ended_at = now;
}

user_activation_scope::user_activation_scope(view* v, element* target) : _view(v) {
  if (_view) _view->activation.begin(target);
}

user_activation_scope::~user_activation_scope() {
  if (_view) _view->activation.end(_view->get_ticks());
}

bool has_user_activation(const document* d) {
  // a frame's document answers through the view of the page around it
  const document* root = d;
  while (root && root->containing_document()) root = root->containing_document();
  view* v = root ? root->get_view() : nullptr;
  return v && v->activation.held_by(d, v->get_ticks());
}

}  // namespace html

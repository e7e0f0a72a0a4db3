#include "engine/html/view/html_animation.h"

#include "engine/html/dom/html_element.h"

namespace html {

void animation::stop(view* v, element* e) {
  // A copy: a callback may add or drop callbacks of its own animation.
  const tool::array<end_callback> callbacks = end_callbacks;
  for (const end_callback& f : callbacks)
    if (f) f(v, e, this);
}

bool animation::apply_style(view* v, element* e, style* s) { return next ? next->apply_style(v, e, s) : false; }

animation* find_animation(const element* e, tool::type_id_t type) {
  for (animation* a = e ? e->animations() : nullptr; a; a = a->next.ptr())
    if (a->is_of_type(type)) return a;
  return nullptr;
}

}  // namespace html

#include "engine/html/dom/html_attribute_change.h"

#include "engine/html/behaviors/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

void attribute_changed(view* v, element* e, symbol_v name) {
  if (!v) v = e->get_view();
  bool deep = false;
  if (e->get_document() && e->classify_attribute_change(name, deep)) {
    if (deep) e->reset_styles_deep();
    else e->reset_style();
    if (v) v->add_to_update(e, UPDATE_RESTYLE);
  }
  if (!v) return;
  const gool::symbol s(name.val());
  for (tool::handle<ctl> b = e->behaviors; b; b = tool::handle<ctl>(b->next)) b->on_attribute_change(*v, e, s);
}

} // namespace

bool set_attribute(view* v, element* e, symbol_v name, const tool::ustring& value) {
  if (!e || !e->attributes.set(name, value)) return false;
  e->on_attr_changed(v, name);
  attribute_changed(v, e, name);
  return true;
}

bool remove_attribute(view* v, element* e, symbol_v name) {
  if (!e || !e->attributes.remove(name)) return false;
  e->on_attr_removed(v, name);
  attribute_changed(v, e, name);
  return true;
}

} // namespace html

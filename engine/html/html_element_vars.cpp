// Style variables as an element sees them.
#include "engine/html/html_behavior.h"
#include "engine/html/html_element.h"
#include "engine/html/html_element_context.h"
#include "engine/html/html_element_extras.h"

namespace html {

namespace {
// The behaviors in chain order, then the element's own variables.
bool own_var(element_context& ctx, element* e, gool::symbol name, tool::value& out) {
  for (ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (b->get_var(ctx.get_view(), e, name, out)) return true;
  const named_value_map* own = own_style_vars(e, false);
  return own && own->find(name, out);
}
} // namespace

named_value_map* own_style_vars(element* e, bool create) {
  style_vars_holder* found = nullptr;
  each_holder<style_vars_holder>(e, [&found](style_vars_holder* h) {
    found = h;
    return true;
  });
  if (!found && create) {
    found = new style_vars_holder;
    e->extras.push(tool::handle<tool::resource>(found));
  }
  return found ? &found->vars : nullptr;
}

bool element::get_var(element_context& ctx, gool::symbol name, tool::value& out, const style* s) {
  if (own_var(ctx, this, name, out)) return true;
  if (s && s->variables.find(name, out)) return true;
  if (c_style && c_style->variables.find(name, out)) return true;
  element* up = layout_parent();
  return up && get_inherited_var(ctx, up, name, out);
}

bool element::get_inherited_var(element_context& ctx, element* e, gool::symbol name, tool::value& out) {
  // A loop up the chain rather than a call per level.
  for (; e; e = e->layout_parent()) {
    if (own_var(ctx, e, name, out)) return true;
    const style* s = e->get_style(ctx.get_view(), ctx.get_document());
    if (s && s->variables.find(name, out)) return true;
  }
  return false;
}

} // namespace html

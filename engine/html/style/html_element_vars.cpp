// Style variables as an element sees them.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {
// The behaviors in chain order, then the element's own variables.
bool own_var(element_context& ctx, element* e, gool::symbol name, tool::value& out) {
  // The first behavior that answers ends the search, so a behavior's value hides a variable of the
  // same name in the element's own map.
  for (ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (b->get_style_variable(ctx.get_view(), e, name, out)) return true;
  // Passing false keeps a mere lookup from adding a holder to an element that has no variables.
  const named_value_map* own = own_style_vars(e, false);
  return own && own->find(name, out);
}
}  // namespace

// Answers null only when the element has no holder and `create` is false. The pointer leads into
// the holder, so it must not outlive it.
named_value_map* own_style_vars(element* e, bool create) {
  style_vars_holder* found = nullptr;
  each_holder<style_vars_holder>(e, [&found](style_vars_holder* h) {
    found = h;
    return true;
  });
  if (!found && create) {
    found = new style_vars_holder;
    // The handle stored among the element's extras keeps the new holder alive after this returns.
    e->kept_extras().push(tool::handle<tool::resource>(found));
  }
  return found ? &found->vars : nullptr;
}

// The nearest source wins: the element's own variables, then the caller's `s`, then the current
// record, and only then the layout ancestors.
bool element::get_var(element_context& ctx, gool::symbol name, tool::value& out, const style* s) {
  if (own_var(ctx, this, name, out)) return true;
  if (s && s->variables.find(name, out)) return true;
  if (c_style && c_style->variables.find(name, out)) return true;
  element* up = layout_parent();
  return up && get_inherited_var(ctx, up, name, out);
}

// The search includes `e` itself, so callers pass the parent; a null `e` finds nothing.
bool element::get_inherited_var(element_context& ctx, element* e, gool::symbol name, tool::value& out) {
  // A loop up the chain rather than a call per level.
  for (; e; e = e->layout_parent()) {
    if (own_var(ctx, e, name, out)) return true;
    const style* s = e->get_style(ctx.get_view(), ctx.get_document());
    if (s && s->variables.find(name, out)) return true;
  }
  return false;
}

namespace {
// Sets a variable unless it already holds the value; true when it changed.
bool set_own_var(element* e, gool::symbol name, const tool::value& value) {
  named_value_map* own = own_style_vars(e, true);
  tool::value old;
  // A name not yet in the map counts as changed, whatever its value.
  if (own->find(name, old) && old == value) return false;
  own->set(name, value);
  return true;
}
}  // namespace

bool element::set_style_variable(view* v, gool::symbol name, const tool::value& value, bool restyle_only) {
  if (!set_own_var(this, name, value)) return false;
  if (v) v->refresh(this, false);
  // A colour cannot alter sizes, so it needs no new layout; `restyle_only` takes that lighter path
  // for any value.
  if (!restyle_only && !value.is_color()) {
    drop_layout_tree(v, false);
    request_update(v, UPDATE_RELAYOUT);
  } else {
    restyle(v);
    if (v) v->refresh(this, false);
  }
  return true;
}

bool element::set_style_variables(view* v, const named_value_map& values) {
  int changed = 0, colours = 0;
  for (const named_value_map::entry& en : values.entries) {
    if (!set_own_var(this, en.name, en.value)) continue;
    ++changed;
    if (en.value.is_color()) ++colours;
  }
  if (changed && v) v->refresh(this, false);
  // One changed value that is no colour forces layout for the whole batch: 3 changed with 2
  // colours relayouts, 3 with 3 only restyles and repaints.
  if (changed == colours) {
    if (v) v->restyle_now(this);
    request_update(v, UPDATE_REPAINT);
  } else {
    drop_layout_tree(v, false);
    request_update(v, UPDATE_RELAYOUT);
  }
  return changed > 0;
}

}  // namespace html

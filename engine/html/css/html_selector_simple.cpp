// The simple form of a selector: the rule's compounds copied into a flat
// list, then matched with the tests they need and nothing else.
#include "engine/html/css/html_selector_simple.h"

#include "engine/html/css/html_compound_tests.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_walk.h"

namespace html {

namespace {

// Nothing but a type, an id and classes, and no sibling combinator.
bool is_simple_compound(const style_def* d) {
  if (d->pseudo_element.is_defined() || d->needs_bound_attributes || d->negation || d->condition) return false;
  if (d->nth_child_step || d->nth_child_offset || d->nth_last_child_step || d->nth_last_child_offset) return false;
  if (d->child_of_type_tag || d->children_of_type_tag) return false;
  if (d->only_child || d->first_of_type || d->last_of_type || d->only_of_type) return false;
  if (d->lang.length() || d->theme.length() || d->required_state || !d->marks.is_empty()) return false;
  for (const attribute_condition& c : d->conditions)
    if (c.op != '~' || c.attribute != ATTR_CLASS || !c.value.length()) return false;
  return true;
}

}  // namespace

bool simple_selector::compile(const style_def* rule) {
  parts.clear();
  classes.clear();
  for (const style_def* d = rule; d; d = d->previous.ptr()) {
    // the rule's own combinator fields face nothing; a left part's face
    // the part to its right
    if (!is_simple_compound(d) || (d != rule && d->sibling_combinator)) {
      parts.clear();
      classes.clear();
      return false;
    }
    part p{d->tag,
           d->id,
           classes.size(),
           d->conditions.size(),
           d != rule && d->child_combinators != 0,
           d->tag != 0 || d->id.length() != 0};
    for (const attribute_condition& c : d->conditions) {
      classes.push(class_name{c.value, {}});
      class_name& held = classes[classes.size() - 1];
      held.name = class_words::name_of(held.text.chars());
    }
    parts.push(p);
  }
  return is_usable();
}

// In line in every caller: the walk asks it of every element, and a call's
// saving of registers costs more than the tests of most elements.
[[gnu::always_inline]] inline bool simple_selector::part_holds(const part& p, element* e) const {
  if (p.type_or_id && !type_and_id_hold(e, p.tag, p.id)) return false;
  if (!p.class_count) return true;
  const class_words* words = current_class_words(e);
  if (!words) return false;
  const class_name* names = classes.head() + p.first_class;
  for (int i = 0; i < p.class_count; ++i)
    if (!words->contains(names[i].name)) return false;
  return true;
}

// The parts to the left of `at`, which matched `e`.
bool simple_selector::left_holds(int at, element* e, node* scope, element* parent) const {
  if (at + 1 >= parts.size()) return true;
  const part& left = parts.head()[at + 1];
  if (e == scope) return false;  // the ancestors lie outside the scope
  // the parent the caller knows is the selector parent but for an open popup
  element* a = parent && !e->has_state(STATE_POPUP) ? parent : selector_parent(e);
  if (left.child) return a && part_holds(left, a) && left_holds(at + 1, a, scope, nullptr);
  for (; a; a = a == scope ? nullptr : selector_parent(a))
    if (part_holds(left, a) && left_holds(at + 1, a, scope, nullptr)) return true;
  return false;
}

bool simple_selector::matches(element* e, node* scope) const {
  return e && is_usable() && part_holds(parts[0], e) && left_holds(0, e, scope, nullptr);
}

void simple_selector::find_all(element* root, node* scope, tool::array<element*>& out, bool into_documents) const {
  if (!root || !is_usable()) return;
  const part& right = parts.head()[0];
  each_element_below(root, into_documents, [&](element* e, element* parent) {
    if (part_holds(right, e) && left_holds(0, e, scope, parent)) out.push(e);
  });
}

}  // namespace html

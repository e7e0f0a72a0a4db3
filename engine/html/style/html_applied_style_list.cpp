/*
 * Collects the property bags of one element in order and later replays them onto a style record.
 * Adding a bag stores it and updates the gathered names, counts and flags; merging folds in
 * another list's entries and gathered state. The apply calls write to the target and leave the
 * list's own fields alone, so one list can serve both the normal and the important pass.
 */
#include "engine/html/style/html_applied_style_list.h"

#include "engine/html/style/html_style_record.h"

namespace html {

void applied_style_list::add(style_prop_bag* bag, uint32_t parts, bool outer) {
  if (!bag) return;
  entries.push(entry{bag, parts, outer, 0});
  bag->style_set_name(style_set);
  bag->style_set_base_name(style_set_base);
  bag->content_isolate(content_isolate);
  bag->appearance(appearance);
  if (bag->has_important()) ++important_count;
  if (bag->is_style() && static_cast<style*>(bag)->unshared) has_unshared = true;
}

void applied_style_list::add_parent(style* parent, uint32_t parts, bool outer) {
  if (!parent) return;
  add(parent, parts, outer);
  has_unshared = has_unshared || parent->unshared;
}

void applied_style_list::add_state_entry(style_prop_bag* bag, uint32_t parts) {
  if (bag) state_entries.push(entry{bag, parts, false, 0});
}

void applied_style_list::merge(const applied_style_list& other) {
  // Merging a list into itself would push onto the arrays while they are being walked, and would
  // double the important count.
  if (&other == this) return;
  for (const entry& e : other.entries) entries.push(e);
  for (const entry& e : other.state_entries) state_entries.push(e);
  if (other.style_set.length()) style_set = other.style_set;
  if (other.style_set_base.length()) style_set_base = other.style_set_base;
  if (other.content_isolate.is_defined()) content_isolate = other.content_isolate;
  if (other.appearance) appearance = other.appearance;
  important_count += other.important_count;
  pseudo_elements |= other.pseudo_elements;
  has_unshared = has_unshared || other.has_unshared;
}

bool applied_style_list::apply_all(element_context* ctx, style* target, bool important) {
  return apply_from(ctx, target, important, 0);
}

// A negative start, such as author_from's -1 for none, counts as 0, so the whole list applies; a
// start at or past the end applies nothing.
bool applied_style_list::apply_from(element_context* ctx, style* target, bool important, int from) {
  bool any = false;
  for (int i = from < 0 ? 0 : from; i < entries.size(); ++i) {
    const entry& e = entries[i];
    if (e.outer && !important) continue;
    if (e.bag->apply(ctx, target, reinterpret_cast<void*>(uintptr_t(e.parts)), important)) any = true;
  }
  // The mask is assigned, not or-ed, and this happens even when no entry was applied.
  if (target) target->pseudo_elements = pseudo_elements;
  return any;
}

void applied_style_list::apply_variables(style* target) {
  for (const entry& e : entries) e.bag->apply_variables(target);
}

void applied_style_list::apply_for_states(element_context* ctx, style* target, uint32_t parts, const mark_set& marks) {
  for (const entry& e : state_entries) e.bag->apply_marked(ctx, target, marks);
}

}  // namespace html

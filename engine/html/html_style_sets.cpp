/*
 * Matches a bag's rules against an element and finds the style sets that apply to it. A holder's
 * set is looked up by name, loaded from its URL if need be, and then kept in the holder. The
 * collecting function climbs the ancestors, resolves holders before comparing them, and applies
 * each set within its own scope root.
 */
#include "engine/html/html_style_sets.h"

#include "engine/html/html_debug.h"
#include "engine/html/html_document.h"
#include "engine/html/html_media_condition.h"

namespace html {

namespace {
// The element an element's style set encloses it in: its parent.
element* set_parent(const element* e) { return e->parent_element(); }
} // namespace

// --- the bag's matching ----------------------------------------------------------------------------
int style_bag::apply_rules(element* e, node* scope, applied_style_list& list, bool outer) {
  int matched = 0;
  for (const tool::handle<style_def>& r : rules) {
    if (!r->matches(e, scope)) continue;
    ++matched;
    ++r->hits;
    // On an ordinary element such a rule only records which pseudo-element it styles; its
    // declarations are not added to the element's own list.
    if (r->pseudo_element.is_defined() && !e->is_pseudo_element()) {
      list.pseudo_elements |= uint32_t(r->pseudo_element._v);
    } else if (!r->marks.is_empty()) {
      list.add_state_entry(r, STYLE_ALL_PARTS);
    } else {
      list.add(r, STYLE_ALL_PARTS, outer);
    }
  }
  return matched;
}

bool style_bag::update_media(document* d) {
  for (const tool::handle<style_def>& r : rules) {
    if (!r->condition) continue;
    // Read before the call, so the comparison holds even if the evaluation writes its answer back
    // into the condition.
    const bool before = r->condition->result;
    if (evaluate_media_condition(r->condition, d) != before) return true;
  }
  for (const tool::handle<style_bag>& set : sets.values())
    if (set && set->update_media(d)) return true;
  return false;
}

// --- sets ----------------------------------------------------------------------------------------------
style_bag* resolve_style_set(document* d, style_set_holder* h) {
  if (!h) return nullptr;
  if (h->set) return h->set;
  if (!d) return nullptr;
  tool::handle<style_bag> found = d->find_style_set(h->name);
  if (!found && d->get_view()) {
    if (!h->url.length()) {
      debug_printf(2, 2, "KVT: local @set %s not found\n", h->name.c_str());
    } else if (d->load_style_sheet(h->url)) {
      found = d->find_style_set(h->name);
      if (!found && h->name.length()) {
        debug_printf(2, 2, "KVT: @set %s not found in %s\n", h->name.c_str(), h->url.c_str());
        // Later lookups find an empty set; this one still finds nothing.
        d->styles.add_set(h->name, tool::handle<style_bag>(new style_bag(&d->styles, 1)));
      }
    } else {
      debug_printf(2, 2, "KVT: failed to load set %s from %s\n", h->name.c_str(), h->url.c_str());
    }
  }
  // The holder's reference spares the next lookup and keeps the set alive once the local handle,
  // whose pointer is returned, is gone.
  if (found) h->set = found;
  return found;
}

bool same_style_set(const style_set_holder* a, const style_set_holder* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->set.ptr() == b->set.ptr();
}

// Applies the element's set first, then those of enclosing scopes, marked outer; answers the
// number of sets applied, not of rules. Say `e`, its parent P and grandparent G use set A, and G's
// parent B uses another: the first round climbs to G and applies A with G as scope, the second
// applies B's set with B as scope, and the count is 2 if B's parent has no set. The first parent
// without a holder above a scope ends the climb.
int collect_style_set_rules(element* e, document* d, style_set_holder* h, applied_style_list& list) {
  int count = 0;
  bool outer = false;
  element* start = e;
  while (h && start) {
    // Holders are compared once resolved: two sets not yet looked up would
    // otherwise count as one and merge their scopes.
    resolve_style_set(d, h);
    element* root = start;
    for (element* a = set_parent(root); a; a = set_parent(a)) {
      if (a->style_set && a->style_set != h) resolve_style_set(d, a->style_set);
      if (!same_style_set(a->style_set, h)) break;
      root = a;
    }
    if (style_bag* set = h->set) {
      set->apply_rules(e, root, list, outer);
      ++count;
    }
    start = set_parent(root);
    if (!start) break;
    h = start->style_set;
    outer = true;
  }
  return count;
}

} // namespace html

#include "engine/html/style/html_style_sets.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_media_condition.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {
// The element an element's style set encloses it in: its parent.
element* set_parent(const element* e) { return e->parent_element(); }
}  // namespace

// --- the bag's matching ----------------------------------------------------------------------------
namespace {
// The thread's list of candidate positions, reused by every matching so
// that a resolution allocates none; a matching begun within another (none
// is known to happen) gets a list of its own.
class candidate_list {
 public:
  candidate_list() : reused_(!busy()) {
    if (reused_) busy() = true;
  }
  ~candidate_list() {
    if (reused_) busy() = false;
  }
  tool::array<int>& get() { return reused_ ? spare() : own_; }

 private:
  static tool::array<int>& spare() {
    thread_local tool::array<int> list;
    return list;
  }
  static bool& busy() {
    thread_local bool in_use = false;
    return in_use;
  }
  const bool reused_;
  tool::array<int> own_;
};
}  // namespace

int style_bag::apply_rules(element* e, node* scope, applied_style_list& list, bool outer) {
  int matched = 0;
  candidate_list candidates;
  tool::array<int>& picked = candidates.get();
  rules_index().candidates(e, picked);
  match_context ctx;
  ctx.scope = scope;
  for (const int at : picked) {
    const tool::handle<style_def>& r = rules[at];
    if (!r->matches(e, ctx)) continue;
    ++matched;
    ++r->hits;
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

namespace {
// The set an element's computed record names: its own set, or its base set
// when the bag has no set of the first name. The record is resolved first:
// a block inside an inline element takes its style from the block it is
// laid out in, before anything asks for the inline's, and an ancestor not
// yet resolved would end the run of its set there, so that the block
// matched the set's ":root" rules as if it were the set's owner.
tool::string set_name_of(const style_bag* bag, element* e, view* v) {
  const style* s = e ? e->used_style(v) : nullptr;
  if (!s) return tool::string();
  if (s->style_set.length() && (!bag || bag->find_set(s->style_set) || !s->style_set_base.length()))
    return s->style_set;
  return s->style_set_base;
}

bool isolates(const element* e) {
  const style* s = e ? e->c_style.ptr() : nullptr;
  return s && s->para_style::content_isolate.is_defined() && s->para_style::content_isolate._v == 1;
}
}  // namespace

bool style_bag::apply_named_sets(element* e, view* v, applied_style_list& list, const tool::string& set_name) {
  if (!e) return false;
  bool applied = false;
  bool outer = false;
  tool::string name = set_name;
  element* start = e;
  while (start) {
    // The set's root: the topmost of the unbroken run of ancestors that
    // name the same set.
    element* root = start;
    for (element* a = root->parent_element(); a && name.length() && set_name_of(this, a, v) == name;
         a = a->parent_element())
      root = a;
    if (name.length()) {
      if (tool::handle<style_bag> set = find_set(name)) {
        set->apply_rules(e, root, list, outer);
        applied = true;
      }
    }
    element* next = root->parent_element();
    if (!next) break;
    if (isolates(root)) outer = true;
    start = next;
    name = set_name_of(this, start, v);
  }
  return applied;
}

tool::handle<style> style_bag::part_style(ui_state state, const tool::string& part, element* root) {
  tool::array<style_def*> picked;
  const tool::ustring part_name(part);
  for (const tool::handle<style_def>& r : rules) {
    if (!r || !r->conditions.size()) continue;
    const attribute_condition& c = r->conditions[0];
    if (c.op != '~' || c.value != part_name) continue;
    if ((r->required_state & state) != r->required_state) continue;
    picked.push(r.ptr());
  }
  if (!picked.size()) return tool::handle<style>();
  element* const root_element = root;
  if (!TOOL_ASSERT(root_element)) return tool::handle<style>();
  tool::handle<style> s = new style;
  element_context ctx(root_element);
  ctx.computing = s;
  bool important = false;
  for (style_def* r : picked) {
    r->apply(&ctx, s, reinterpret_cast<void*>(uintptr_t(STYLE_ALL_PARTS)), false);
    important = important || r->has_important();
  }
  if (important)
    for (style_def* r : picked) r->apply(&ctx, s, reinterpret_cast<void*>(uintptr_t(STYLE_ALL_PARTS)), true);
  return shared_style(s, true);
}

bool style_bag::update_media(document* d) {
  for (const tool::handle<style_def>& r : rules) {
    if (!r->condition) continue;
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
  // A holder with neither a name nor a URL names no set (the empty one
  // that marks an element without a set, or a script's set not yet given):
  // there is nothing to look up and nothing to report.
  if (!d || (!h->name.length() && !h->url.length())) return nullptr;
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
  if (found) h->set = found;
  return found;
}

bool same_style_set(const style_set_holder* a, const style_set_holder* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->set.ptr() == b->set.ptr();
}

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

}  // namespace html

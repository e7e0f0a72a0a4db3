// Which elements a change of a class word, id or attribute can restyle
// (see the header).
#include "engine/html/css/html_change_reach.h"

#include "engine/html/base/html_names.h"

namespace html {

namespace {

// The reach of a compound joined by `sibling` (0 a child or descendant
// combinator, 1 "+", 2 "~") to a compound that reaches `right`.
uint8_t step_left(uint8_t right, int sibling) {
  if (!sibling) return REACH_DESCENDANTS;
  switch (right) {
    case REACH_SELF: return sibling == 1 ? REACH_NEXT_SIBLING : REACH_LATER_SIBLINGS;
    case REACH_NEXT_SIBLING:
    case REACH_LATER_SIBLINGS: return REACH_LATER_SIBLINGS;
    default: return REACH_SIBLING_SUBTREES;
  }
}

// Chains of compounds are short; the bound only keeps a malformed chain
// from looping.
constexpr int max_chain = 1000;

}  // namespace

void change_reach::clear() {
  classes.clear();
  ids.clear();
  attributes.clear();
}

void change_reach::build(const tool::array<tool::handle<style_def>>& rules) {
  clear();
  add(rules);
}

void change_reach::add(const tool::array<tool::handle<style_def>>& rules) {
  for (const tool::handle<style_def>& r : rules)
    if (r) add_rule(r.ptr());
}

void change_reach::note(reach_entry& entry, style_def* rule, uint8_t reach) {
  entry.reach |= reach;
  if (reach == REACH_SELF) return;
  for (const tool::handle<style_def>& s : entry.subjects)
    if (s.ptr() == rule) return;
  entry.subjects.push(rule);
}

void change_reach::add_compound(style_def* rule, const style_def* d, uint8_t reach, int depth) {
  if (d->id.length()) note(ids[d->id], rule, reach);
  for (const attribute_condition& c : d->conditions) {
    if (c.attribute == ATTR_CLASS && c.op == '~')
      note(classes[c.value], rule, reach);
    else
      note(attributes[c.attribute], rule, reach);
  }
  // The compounds of a negation list (linked through `previous`) are all
  // matched on the compound's own element.
  if (depth >= max_chain) return;
  int guard = 0;
  for (const style_def* n = d->negation.ptr(); n && guard < max_chain; n = n->previous.ptr(), ++guard)
    add_compound(rule, n, reach, depth + 1);
}

void change_reach::add_rule(style_def* rule) {
  uint8_t reach = REACH_SELF;
  int guard = 0;
  for (const style_def* d = rule; d && guard < max_chain; ++guard) {
    add_compound(rule, d, reach, 0);
    const style_def* left = d->previous.ptr();
    if (left) reach = step_left(reach, left->sibling_combinator);
    d = left;
  }
}

const reach_entry* change_reach::of_class(tool::slice<char16_t> word) const {
  return classes.get(tool::ustring(word), false);
}

const reach_entry* change_reach::of_id(tool::slice<char16_t> id) const { return ids.get(tool::ustring(id), false); }

const reach_entry* change_reach::of_attribute(int symbol) const { return attributes.get(symbol, false); }

}  // namespace html

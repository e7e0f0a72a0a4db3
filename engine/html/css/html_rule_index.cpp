/*
 * Files style rules under one feature each requires, so that an element is compared with a short
 * list of candidates rather than with every rule. Building puts the position of each rule into
 * exactly one list; a lookup gathers the lists that fit the element and returns the positions in
 * ascending order without repeats. The positions refer to the slice given to the build, so a
 * changed slice needs a new build. A candidate has only met its filing key, and the rest of its
 * selector is still to be tested.
 */
#include "engine/html/css/html_rule_index.h"

#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_sort.h"

namespace html {

namespace {

// The class a rule's rightmost compound asks for, or null.
const attribute_condition* class_condition(const style_def& r) {
  for (const attribute_condition& c : r.conditions)
    if (c.attribute == ATTR_CLASS && c.op == '~' && c.value.length()) return &c;
  return nullptr;
}

}  // namespace

// The table holds a bucket's number, not its address, so entries stay valid while the array of
// buckets grows.
template <class K> void rule_index::file(tool::hash_table<K, int>& table, const K& key, int i) {
  int bucket = -1;
  if (!table.find(key, bucket)) {
    bucket = buckets.size();
    buckets.push(tool::array<int>());
    table[key] = bucket;
  }
  buckets[bucket].push(i);
}

void rule_index::build(tool::slice<tool::handle<style_def>> rules) {
  by_tag.clear();
  by_id.clear();
  by_class.clear();
  by_attribute.clear();
  pseudo_by_tag.clear();
  buckets.clear();
  for_all.clear();
  for (uint32_t i = 0; i < rules.length; ++i) {
    const style_def* r = rules[i].ptr();
    if (!r) {
      // A null entry is filed too, so its position can turn up among any element's candidates.
      for_all.push(int(i));
    } else if (r->pseudo_element.is_defined()) {
      // The tag of such a rule names the owner of the pseudo-element, hence a table apart from
      // by_tag.
      if (r->tag > 0)
        file(pseudo_by_tag, r->tag, int(i));
      else
        for_all.push(int(i));
    } else if (r->tag > 0) {
      // One key is enough: "p.note" is filed under its tag only, ".note" under its class.
      file(by_tag, r->tag, int(i));
    } else if (r->id.length()) {
      file(by_id, r->id, int(i));
    } else if (const attribute_condition* c = class_condition(*r)) {
      // Two classes with the same hash share a bucket, which can only add candidates, not lose
      // one.
      file(by_class, class_words::hash_of(c->value.chars()), int(i));
    } else if (r->conditions.size()) {
      file(by_attribute, r->conditions[0].attribute, int(i));
    } else {
      for_all.push(int(i));
    }
  }
}

bool rule_index::add_bucket(int bucket, tool::array<int>& out) const {
  if (bucket < 0 || bucket >= buckets.size()) return false;
  out.push(tool::slice<int>(buckets[bucket]));
  return true;
}

void rule_index::candidates(const element* e, tool::array<int>& out) const {
  out.clear();
  out.push(tool::slice<int>(for_all));
  int added = 0;
  int bucket = -1;
  if (by_tag.size() && by_tag.find(e->tag.val(), bucket)) added += add_bucket(bucket, out);
  if (by_id.size()) {
    const int at = e->attributes.find(ATTR_ID);
    if (at >= 0 && by_id.find(e->attributes.items[at].value, bucket)) added += add_bucket(bucket, out);
  }
  if (by_class.size())
    each_class_hash(e, [&](uint32_t hash) {
      if (by_class.find(hash, bucket)) added += add_bucket(bucket, out);
    });
  if (by_attribute.size())
    for (const attribute_bag::item& a : e->attributes.items)
      if (by_attribute.find(a.name._v, bucket)) added += add_bucket(bucket, out);
  if (pseudo_by_tag.size()) {
    // A pseudo-element looks up its owner's tag, any other element its own; a pseudo-element
    // without a layout parent gets nothing from this table.
    const element* owner = e->is_pseudo_element() ? e->layout_parent() : e;
    if (owner && pseudo_by_tag.find(owner->tag.val(), bucket)) added += add_bucket(bucket, out);
  }
  // The rules for every element alone, or one bucket alone, are already
  // in order and without repeats.
  if (!added || (added == 1 && !for_all.size())) return;
  // Each list is ascending by itself, but joined they are not: 2 from the general list and 0, 5
  // from a class give 2, 0, 5, which has to become 0, 2, 5.
  tool::quick_sort(out.head(), out.size(), [](int a, int b) { return a < b; });
  // A class named twice ("a a"), or two words of one hash, bring their
  // rules twice.
  int kept = 0;
  // Sorting has put equal positions side by side, so comparing with the last one kept is enough:
  // 0, 0, 5, 5 shrinks to 0, 5 in place.
  for (int i = 0; i < out.size(); ++i)
    if (!kept || out[kept - 1] != out[i]) out[kept++] = out[i];
  out.size(kept);
}

}  // namespace html

// html::change_reach: for the class words, ids and attribute names the
// selectors of a list of rules test, which elements a change of one of
// them on an element can restyle.
//
// Every compound of a rule is placed by the path from it to the rule's
// subject (the rightmost compound): the subject itself and its negations
// reach the element alone; a compound joined to the right by a child or
// descendant combinator reaches the element's descendants; one joined by
// "+" alone its next sibling; by "~" or a longer sibling path its later
// siblings; a sibling path followed by a descendant one the later
// siblings' subtrees. A name keeps the union of the reaches of every
// compound that tests it and, for the reaches beyond the element, the
// rules themselves: an element those reach is restyled only when the
// subject compound of one of them matches it (a test of the element's own
// attributes and states, which the change leaves as they were).
//
// Class words and ids are kept by their exact text (the matcher compares
// them exactly); any other test of "class" or "id" ([class^=a]) is kept
// under the attribute, which every change of that attribute consults.
//
// Cost: building is linear in the compounds of the rules; a lookup is one
// hash probe. The rules are held, so a table outlives no rule it names.
// Misuse: a table built from other rules than the bag's answers for those.
#pragma once

#include <cstdint>

#include "engine/html/css/html_style_def.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"

namespace html {

enum change_reach_bits : uint8_t {
  REACH_SELF = 1,
  REACH_DESCENDANTS = 2,
  REACH_NEXT_SIBLING = 4,
  REACH_LATER_SIBLINGS = 8,
  REACH_SIBLING_SUBTREES = 16,
};

// What a change of one name reaches.
struct reach_entry {
  uint8_t reach = 0;
  // The rules that test the name beyond their subject compound, once each.
  tool::array<tool::handle<style_def>> subjects;
};

class change_reach {
 public:
  // Forgets what it held and takes in every rule of the list.
  void build(const tool::array<tool::handle<style_def>>& rules);
  // Takes in every rule of the list beside those it holds.
  void add(const tool::array<tool::handle<style_def>>& rules);
  void clear();
  // The entry of the name, or null when no selector tests it.
  const reach_entry* of_class(tool::slice<char16_t> word) const;
  const reach_entry* of_id(tool::slice<char16_t> id) const;
  const reach_entry* of_attribute(int symbol) const;

 private:
  void add_rule(style_def* rule);
  void add_compound(style_def* rule, const style_def* d, uint8_t reach, int depth);
  void note(reach_entry& entry, style_def* rule, uint8_t reach);

  mutable tool::hash_table<tool::ustring, reach_entry> classes{64};
  mutable tool::hash_table<tool::ustring, reach_entry> ids{64};
  mutable tool::hash_table<int, reach_entry> attributes{32};
};

}  // namespace html

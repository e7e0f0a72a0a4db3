// html::rule_index: a style bag's rules sorted by what the element they
// style must carry, so that the cascade tries only the rules that can
// match an element.
//
// Each rule goes under one key, the first its rightmost compound names of
// a tag, an id, a class ("~" condition on "class") and an attribute (the
// first attribute condition, whatever its test: every test needs the
// attribute present). A rule that styles a pseudo-element is matched
// against the element it belongs to: it goes under the tag it names, as
// the tag of that owner, or when it names none is kept for every element,
// as is a rule that names none of the keys. The key is what
// style_def::match_compound tests first, before anything that leaves a
// mark on the element, so skipping a rule whose key the element lacks
// changes no result and no mark.
//
// The candidates of an element are the positions of the rules in the bag
// under its tag, its id, each of its class words, each of its attributes
// and its owner's tag (itself when it is no pseudo-element) for the
// pseudo-element rules, and the rules for every element, in the bag's
// order. The bag rebuilds its index when its rules changed
// (html_style_bag.h).
#pragma once

#include <cstdint>

#include "engine/html/css/html_style_def.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;

class rule_index {
 public:
  // Files the rules (their positions in `rules`).
  void build(tool::slice<tool::handle<style_def>> rules);
  // The positions of the rules that can match `e`, ascending.
  void candidates(const element* e, tool::array<int>& out) const;

 private:
  // Files rule `i` under the bucket of `key` in `table`.
  template <class K> void file(tool::hash_table<K, int>& table, const K& key, int i);
  // Appends the bucket's rules; true when there were any.
  bool add_bucket(int bucket, tool::array<int>& out) const;

  // Each key names a bucket: the rules under it, ascending.
  tool::hash_table<int, int> by_tag{64};
  tool::hash_table<tool::ustring, int> by_id{16};
  // Classes by the hash of the word (class_words::hash_of): a rule of
  // another class with the same hash is one more candidate, which its
  // match then refuses.
  tool::hash_table<uint32_t, int> by_class{64};
  // By attribute symbol.
  tool::hash_table<int, int> by_attribute{16};
  // Pseudo-element rules by the tag of the element they belong to.
  tool::hash_table<int, int> pseudo_by_tag{16};
  tool::array<tool::array<int>> buckets;
  tool::array<int> for_all;
};

}  // namespace html

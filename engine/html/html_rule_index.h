// html::rule_index: a style bag's rules sorted by what the element they
// style must carry, so that the cascade tries only the rules that can
// match an element.
//
// Each rule goes under one key, the first its rightmost compound names of
// a tag, an id and a class ("~" condition on "class"); a rule that names
// none of them, or that styles a pseudo-element (matched against the
// element it belongs to), is kept for every element. The key is what
// style_def::match_compound tests first, before anything that leaves a
// mark on the element, so skipping a rule whose key the element lacks
// changes no result and no mark.
//
// The candidates of an element are the positions of the rules in the bag
// under its tag, its id and each of its class words, and the rules for
// every element, in the bag's order. The bag rebuilds its index when its
// rules changed (html_style_bag.h).
#pragma once

#include <cstdint>

#include "engine/html/html_style_def.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_handle.h"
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
  void add_bucket(int bucket, tool::array<int>& out) const;

  // Each key names a bucket: the rules under it, ascending.
  tool::hash_table<int, int> by_tag{64};
  tool::hash_table<tool::ustring, int> by_id{16};
  // Classes by the hash of the word (class_words::hash_of): a rule of
  // another class with the same hash is one more candidate, which its
  // match then refuses.
  tool::hash_table<uint32_t, int> by_class{64};
  tool::array<tool::array<int>> buckets;
  tool::array<int> for_all;
};

} // namespace html

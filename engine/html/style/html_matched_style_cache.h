// html::matched_style_cache: the computed records of recent cascades, found
// again by what the cascade gathered. Two elements of one document whose
// rule matching gathered the same bags, in the same order and with the same
// part flags, under the same parent record, and which are of one tag and one
// layout class, get the same computed record, provided that computing it
// never asked about the element itself (variables, colour functions and
// pixel conversions do) and that neither element carries anything of its own
// (a run-time style map, own variables, animations, a private parent or
// result record). A found record skips applying the declarations,
// inheriting, hashing and pooling.
//
// What a key holds: every bag of the list by identity (and, for rules and
// property lists, their declaration list and its sizes, which only grow),
// each entry's parts and outer flag, the list's flags and pseudo-element
// mask, the tag, the layout class, the view, and the document's own record
// (rem lengths read its font size). Slots hold the bags and records of their
// key, so no pointer of a key is reused while its slot lives. Every slot is
// dropped when any style bag changed (the bag generation).
//
// Not synchronised: a cache belongs to its bag's thread.
#pragma once

#include <cstdint>

#include "engine/html/style/html_applied_style_list.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class style;
class view;

class matched_style_cache {
 public:
  // The most words a key has; a longer list is not cached.
  static constexpr int max_words = 96;

  struct key {
    uintptr_t words[max_words];
    int count = 0;
    uint32_t hash = 0;
  };

  // The key of a list gathered for `e`; false when the list cannot be
  // cached (state entries, a private record among its bags, a bag kind
  // that may change in place, too many entries).
  static bool make_key(const applied_style_list& list, const element* e, view* v, const style* doc_style, key& out);

  // The record kept under the key, or null; `takes_parent_values` gets
  // what style::inherit_from answered when it was computed.
  style* find(const key& k, bool* takes_parent_values);
  // Keeps `result` under the key, holding the list's bags and the
  // document's record with it.
  void keep(const key& k, const applied_style_list& list, style* doc_style, style* result, bool takes_parent_values);
  void clear();

 private:
  static constexpr int slot_count = 64;
  struct slot {
    tool::array<uintptr_t> words;
    uint32_t hash = 0;
    tool::array<tool::handle<style_prop_bag>> held;
    tool::handle<style> doc_style;
    tool::handle<style> result;
    bool takes_parent_values = false;
  };
  void drop_if_stale();

  // Made on first use: most bags (named sets) never compute a record.
  tool::array<slot> slots_;
  uint32_t generation_ = 0;
};

}  // namespace html

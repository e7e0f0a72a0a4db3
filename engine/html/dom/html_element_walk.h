// html::each_element_below: the elements of a subtree in document order,
// for the searches that visit every one of them (selector queries).
//
// The walk reads the child lists in place, through pointers into their
// blocks, and keeps one entry per level it went down: it asks no parent
// or sibling for the way on. `take` must therefore leave the child lists
// of the subtree as they are (testing the elements only). A list without
// element children (an element holding only text) is not entered, and the
// nodes of a list of elements only are not asked their kind: the list's
// counts (html_child_list.h) tell.
#pragma once

#include <cstddef>

#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

namespace walk_detail {

inline void prefetch_lines(const void* p, int lines) {
  const char* at = static_cast<const char*>(p);
  for (int i = 0; i < lines; ++i) __builtin_prefetch(at + 64 * i);
}

// Asks memory for the lines over `bytes` bytes from p.
inline void prefetch_range(const void* p, size_t bytes) {
  const char* at = static_cast<const char*>(p);
  for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(at + i);
  __builtin_prefetch(at + bytes - 1);
}

// The bytes of an element that the walk and a compound's test read: from
// the tag to the end of the state, over the attributes, the kept class
// split and the child list. The node's fields before them (the parent, the
// script object) are read only for the elements that pass the test, and
// the rest (styles, layout) not at all: asking memory for those lines
// would take room the walk needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline constexpr size_t element_hot_start = offsetof(element, tag);
inline constexpr size_t element_hot_bytes = offsetof(element, state) + sizeof(ui_state) - element_hot_start;
static_assert(offsetof(element, attributes) > element_hot_start && offsetof(element, class_cache) > element_hot_start &&
                  offsetof(element, children) > element_hot_start &&
                  offsetof(element, children) < offsetof(element, state),
              "the fields the walk reads lie between the tag and the state");
#pragma GCC diagnostic pop

// The element's lines that the walk reads, asked from memory.
inline void prefetch_element(const node* e) {
  prefetch_range(reinterpret_cast<const char*>(e) + element_hot_start, element_hot_bytes);
}

inline const element* as_element(const node* n) {
  return n && n->is_element() ? static_cast<const element*>(n) : nullptr;
}

// The node as an element, asked its kind only when its list holds other
// nodes (`pure`: elements only, which the list's counts tell).
inline const element* element_in(const node* n, bool pure) {
  return pure ? static_cast<const element*>(n) : as_element(n);
}

// The first child of a list the walk enters (one with element children).
inline const node* first_child_of(const element* e) {
  return e && e->children.element_size() ? e->children.head()->ptr() : nullptr;
}

// The blocks an element's tests read: the child list (only one the walk
// enters), the attributes and the kept class split.
inline void prefetch_blocks(const element* e) {
  // the header and, in the line after it where the list starts mid-line,
  // the first handles
  if (e->children.element_size()) prefetch_lines(e->children.block_address(), 2);
  __builtin_prefetch(e->attributes.items.head());
  __builtin_prefetch(e->class_cache.ptr());
}

// The siblings a few places before the walk reaches them, in stages: far
// ahead a node's lines are asked from memory; nearer, the blocks it points
// to; nearer still, its first child's lines and its class words. Each
// stage reads only what an earlier one brought in, so the walk waits on
// fewer loads one after the other. Stages nearer than that (the first
// child's blocks, a grandchild's lines) came too late to pay for the loads
// they wait on themselves.
inline void prefetch_ahead(const tool::handle<node>* at, const tool::handle<node>* end, bool pure) {
  const auto left = end - at;
  if (left > 12) prefetch_element(at[12].ptr());
  if (left > 8)
    if (const element* e = element_in(at[8].ptr(), pure)) prefetch_blocks(e);
  if (left > 4)
    if (const element* e = element_in(at[4].ptr(), pure)) {
      if (const node* c = first_child_of(e)) prefetch_element(c);
      if (const class_words* words = e->class_cache.ptr()) __builtin_prefetch(words->first_word());
    }
}

}  // namespace walk_detail

// Hands every element below `root` (never root itself) to `take`, parents
// before their children, with the element whose list holds it:
// take(element*, element* parent). Without `into_documents` a document
// below the root (a frame's content) is passed over with its subtree.
template <class F> void each_element_below(element* root, bool into_documents, F&& take) {
  struct level {
    const tool::handle<node>* at;
    const tool::handle<node>* end;
    element* parent;
    bool sort;
    bool pure;
  };
  // Whether the nodes of a list must be asked their kind: it holds other
  // nodes than elements, or documents to pass over.
  auto must_sort = [into_documents](const child_list& l) {
    return l.element_size() != l.size() || (!into_documents && l.document_size());
  };
  // The levels above the current list; entries stay when the walk goes up,
  // and their fields are written one by one on the way down (a level
  // copied in as a whole would be read back before its stores land).
  tool::array<level> path;
  int depth = 0;
  element* parent = root;
  const tool::handle<node>* at = root->children.element_size() ? root->children.begin() : nullptr;
  const tool::handle<node>* end = at ? root->children.end() : nullptr;
  bool sort = at && must_sort(root->children);
  bool pure = root->children.element_size() == root->children.size();
  for (;;) {
    while (at == end) {
      if (!depth) return;
      const level& up = path.head()[--depth];
      at = up.at;
      end = up.end;
      parent = up.parent;
      sort = up.sort;
      pure = up.pure;
    }
    walk_detail::prefetch_ahead(at, end, pure);
    node* n = (at++)->ptr();
    if (sort && (!n->is_element() || (!into_documents && n->is_document()))) continue;
    element* e = static_cast<element*>(n);
    take(e, parent);
    if (e->children.element_size()) {
      if (depth == path.size()) path.push(level{});
      level& down = path.head()[depth++];
      down.at = at;
      down.end = end;
      down.parent = parent;
      down.sort = sort;
      down.pure = pure;
      parent = e;
      at = e->children.begin();
      end = e->children.end();
      sort = must_sort(e->children);
      pure = e->children.element_size() == e->children.size();
    }
  }
}

}  // namespace html

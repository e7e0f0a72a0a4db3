// Walkers over element trees: small resumable generators that keep their
// place between calls and hand out one element per call.
//
//   html::each_element walk(root);
//   html::element* e;
//   while (walk(e)) { ... }
//
// Each call answers true with the next element in `out`, or false at the
// end; after the end the walker starts over. The tree may change between
// calls only at or below the element last handed out: the walker goes on
// from it. Walkers hold their root and their current element.
//
// The stepping helpers walk in document order (a parent before its
// children) and never leave, or return, the root they are given.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_element.h"

namespace html {

// A filter of the filtered walkers: (context, element) -> bool. A null
// filter counts as absent.
using element_filter = bool (*)(void* ctx, element* e);

// --- stepping helpers --------------------------------------------------------------------------
// e's first element child, else next_element_after.
element* next_element(const element* root, const element* e);
// e's next element sibling, else that of the nearest ancestor that has one,
// below root; null at root or without a parent.
element* next_element_after(const element* root, const element* e);
// e's last element child, else prev_element_before.
element* prev_element(const element* root, const element* e);
// e's previous element sibling, else that of the nearest ancestor that has
// one, below root; null at root or without a parent.
element* prev_element_before(const element* root, const element* e);
// The same climbs over nodes of every kind.
node* next_node_after(const element* root, const node* n);
node* prev_node_before(const element* root, const node* n);

// The resume point of a walker: 0 before the first call (and again after
// the end), else where the previous call stopped.
class generator_state {
 public:
  int32_t resume = 0;
};

// The element children of one parent.
class each_child : public generator_state {
 public:
  explicit each_child(element* p) : parent(p) {}
  bool operator()(element*& out);

  tool::handle<element> parent;
  // Set before the first call, it is handed out first.
  tool::handle<element> current;
};

// Every element below a root, in document order (the root excluded).
class each_element : public generator_state {
 public:
  explicit each_element(element* r) : root(r) {}
  bool operator()(element*& out);

  tool::handle<element> root;
  // Set before the first call, the walk starts after it.
  tool::handle<element> current;
  // Set between two calls: the children of the element just handed out
  // are passed over.
  bool skip = false;
};

// The element children of one parent that `accept` takes and `exclude`
// does not.
class each_filtered_child : public generator_state {
 public:
  each_filtered_child(void* context, element* p, element_filter accept, element_filter exclude)
      : ctx(context), parent(p), accept(accept), exclude(exclude) {}
  bool operator()(element*& out);

  void* ctx;
  tool::handle<element> parent;
  tool::handle<element> current;
  element_filter accept;
  element_filter exclude;
};

// The elements below a root that `accept` takes, in document order or in
// its mirror image (a parent still before its children, children from the
// last to the first). `prune` passes over an element with its subtree;
// with `skip_matched_children` the descendants of a handed-out element
// are passed over.
class each_filtered_element : public generator_state {
 public:
  each_filtered_element(void* context, element* r, element_filter accept, element_filter prune,
                        bool skip_matched_children)
      : ctx(context),
        forward(true),
        root(r),
        accept(accept),
        prune(prune),
        skip_matched_children(skip_matched_children) {}
  bool operator()(element*& out);

  void* ctx;
  bool forward;
  tool::handle<element> root;
  tool::handle<element> current;
  element_filter accept;
  element_filter prune;
  bool skip_matched_children;
};

}  // namespace html

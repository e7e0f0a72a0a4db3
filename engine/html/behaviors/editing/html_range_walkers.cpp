/*
 * Both public walks put the ends in order, find the element of each end and hand over to one
 * shared walk. They differ in how the end elements are found and in which elements met between
 * them are offered.
 */
#include "engine/html/behaviors/editing/html_range_walkers.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_range_walk.h"

namespace html::behavior {

namespace {

// Owner links are followed only on request, and then win over the parent.
element* up_from(node* n, bool through_owners) {
  if (through_owners && n->owner) return n->owner.ptr();
  return n->parent_element();
}

bool is_bound(const range_bounds& b, const element* e) { return e == b.control || e == b.root; }

element* element_of(const range_bounds& bounds, node* n) {
  element* e = n->is_element() ? static_cast<element*>(n) : n->parent_element();
  return e && !is_bound(bounds, e) ? e : nullptr;
}

// The shared walk: `first` and `last` are the elements of the two ends
// (null: none), `offered` decides which elements met inside are offered.
bool walk(bookmark s, bookmark e, element* first, element* last, const range_visitor& f,
          const std::function<bool(element*)>& offered) {
  bool skip = false;
  if (first) {
    if (f(first, skip)) return true;
    // Moves the start past the element; if the range ends inside it, the next test finishes the
    // walk.
    if (skip) s = first->last_position();
  }
  // A collapsed range therefore offers the first element and nothing more.
  if (!(s < e)) return false;
  element* last_visited = first;
  each_in_range positions(s, e, true);
  bookmark p;
  while (positions(p)) {
    // The walk yields its start too, whose element was offered already.
    element* x = nullptr;
    if (p == positions.start || !element_at_start(p, x) || !offered(x)) continue;
    skip = false;
    if (f(x, skip)) return true;
    last_visited = x;
    if (skip) {
      // The walk goes on after the element's end.
      positions.current = x->last_position();
    }
  }
  // With both ends in one P and no block starting between them, the P is both `first` and
  // `last_visited`, so it is not offered again.
  if (last && last != last_visited) {
    skip = false;
    if (f(last, skip)) return true;
  }
  return false;
}

bool ordered(bookmark& s, bookmark& e) {
  if (!s.valid() || !e.valid()) return false;
  if (e < s) swap(s, e);
  return true;
}

}  // namespace

bool element_at_start(const bookmark& bm, element*& out) {
  if (!bm.valid() || !bm.node->is_element() || bm.after || bm.pos.val() != 0) return false;
  out = static_cast<element*>(bm.node.ptr());
  return true;
}

element* block_of_node(view* v, const range_bounds& bounds, node* n, bool through_owners) {
  if (!n) return nullptr;
  element* e = n->is_element() ? static_cast<element*>(n) : up_from(n, through_owners);
  // Reaching a bound ends the search with null, even if blocks lie further up.
  for (; e && !is_bound(bounds, e); e = up_from(e, through_owners))
    if (e->is_block_level(v)) return e;
  return nullptr;
}

bool each_block_in_range(view* v, const range_bounds& bounds, bookmark s, bookmark e, const range_visitor& f,
                         bool through_owners) {
  if (!f || !ordered(s, e)) return false;
  element* b0 = block_of_node(v, bounds, s.node, through_owners);
  element* b1 = block_of_node(v, bounds, e.node, through_owners);
  // `through_owners` affects only the blocks of the two ends; those between are met by their start
  // position.
  return walk(s, e, b0, b1, f, [&](element* x) { return !is_bound(bounds, x) && x->is_block_level(v); });
}

bool each_element_in_range(view* v, const range_bounds& bounds, bookmark s, bookmark e, const range_visitor& f) {
  if (!f || !ordered(s, e)) return false;
  // A start in text offers the text's parent, so for text in a B inside a P the B comes first, and
  // the P is not offered for that end.
  return walk(s, e, element_of(bounds, s.node), element_of(bounds, e.node), f,
              [&](element* x) { return !is_bound(bounds, x); });
}

}  // namespace html::behavior

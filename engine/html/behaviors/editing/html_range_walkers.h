// The editors' walks over a range of their content: the block-level
// elements a range touches (each_block_in_range) and every element it
// touches (each_element_in_range), in document order, each offered to a
// visitor that may end the walk (answer true) or pass over the element's
// content (set `skip`).
//
// Both take a start and an end, swapped when the start comes after the
// end; an invalid one ends the walk at once (false). The element holding
// the start is offered first (for blocks: the block of the start's node,
// found upwards from it), then each element whose start position the walk
// meets between the two, then the element holding the end unless it was
// the last one offered. The walk never offers the editor's element or the
// editing root and never looks above them. The answer is true exactly when
// a visitor answered true.
//
// Cost: one step per position between the two ends, less the content of
// skipped elements. UI thread only; the visitor must not change the tree.
#pragma once

#include <functional>

#include "engine/html/dom/html_bookmark.h"

namespace html {
class element;
class node;
class view;
}  // namespace html

namespace html::behavior {

using range_visitor = std::function<bool(element* e, bool& skip)>;

// The limits of a walk: the editor's element and its editing root (either
// may be null), which are never offered and which the upward searches do
// not pass.
struct range_bounds {
  element* control = nullptr;
  element* root = nullptr;
};

bool each_block_in_range(view* v, const range_bounds& bounds, bookmark s, bookmark e, const range_visitor& f,
                         bool through_owners);
bool each_element_in_range(view* v, const range_bounds& bounds, bookmark s, bookmark e, const range_visitor& f);

// The element whose start the bookmark stands at (position 0, not after),
// when the bookmark is valid and its node is an element.
bool element_at_start(const bookmark& bm, element*& out);

// The block of a node for the walk: upwards from the node itself when it
// is an element, else from its parent (with `through_owners`, the owner
// first), the first block-level element below the bounds; null when none.
element* block_of_node(view* v, const range_bounds& bounds, node* n, bool through_owners);

}  // namespace html::behavior

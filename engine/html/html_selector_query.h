// Finding elements by a selector text: the first in document order below a
// root, and the nearest from an element up to a root. A text that does not
// compile matches nothing.
#pragma once

#include "engine/tool/tl_slice.h"

namespace html {

class element;
class view;

// The first element of the root's subtree (the root included) that matches.
element* find_first(element* root, tool::slice<char16_t> selector);
// The same, among the elements `accept` takes (for the view): a rejected
// element's subtree is not looked into.
element* find_first(element* root, tool::slice<char16_t> selector, bool (*accept)(view*, element*), view* v);
// The first of `from` and its ancestors, up to and including `root`, that
// matches; null without one.
element* find_closest_matching(element* from, element* root, tool::slice<char16_t> selector);

} // namespace html

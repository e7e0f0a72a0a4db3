// html::each_element_below: the elements of a subtree in document order,
// for the searches that visit every one of them (selector queries).
//
// The walk reads the child lists in place, through pointers into their
// blocks, and keeps one entry per level it went down: it asks no parent
// or sibling for the way on. `take` must therefore leave the child lists
// of the subtree as they are (testing the elements only).
#pragma once

#include "engine/html/html_element.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

// Hands every element below `root` (never root itself) to `take`, parents
// before their children.
template <class F> void each_element_below(element* root, F&& take) {
  struct level {
    const tool::handle<node>* at;
    const tool::handle<node>* end;
  };
  tool::array<level> path;
  const tool::handle<node>* at = root->children.begin();
  const tool::handle<node>* end = root->children.end();
  for (;;) {
    while (at == end) {
      if (!path.size()) return;
      const level up = path.pop();
      at = up.at;
      end = up.end;
    }
    node* n = (at++)->ptr();
    if (!n->is_element()) continue;
    element* e = static_cast<element*>(n);
    take(e);
    if (e->children.size()) {
      path.push(level{at, end});
      at = e->children.begin();
      end = e->children.end();
    }
  }
}

} // namespace html

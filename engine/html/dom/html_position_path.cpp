/*
 * Turns a bookmark into child indexes and back, with set and resolve sharing one encoding: the low
 * bit is a flag, the rest the number.
 */
#include "engine/html/dom/html_position_path.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_node.h"

namespace html {

void position_path::set(const bookmark& bm, const node* root) {
  entries.clear();
  if (!bm.valid()) return;
  // The indexes are gathered from the node upwards, then reversed.
  tool::array<int> up;
  for (const node* n = bm.node.ptr(); n && n != root; n = n->parent_element()) {
    // The topmost node has no parent to be indexed in, so it adds no entry.
    if (!n->parent_element()) break;
    up.push(n->index() << 1);
  }
  for (int i = up.size() - 1; i >= 0; --i) entries.push(up[i]);
  // Position 3 with the after-flag is stored as 7; resolve reads back 7 >> 1 = 3 and bit 1.
  entries.push((bm.pos.val() << 1) | (bm.after ? 1 : 0));
}

bookmark position_path::resolve(element* root) const {
  const int n = entries.size();
  if (n == 0 || !root) return bookmark();
  node* at = root;
  for (int i = 0; i + 1 < n; ++i) {
    if (!at->is_element()) return bookmark();
    element* e = static_cast<element*>(at);
    const int child = entries[i] >> 1;
    if (child < 0 || child >= e->children.size()) return e->this_position(false);
    at = e->children[child].ptr();
  }
  const int last = entries[n - 1];
  return bookmark(at, last >> 1, (last & 1) != 0);
}

}  // namespace html

// A stored bookmark path followed back down from its root.
#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_element.h"

namespace html {

bookmark resolve_bookmark_path(const tool::array<int>& path, html::node* root) {
  const int n = path.size();
  if (!n) return bookmark();
  html::node* at = root;
  // With path {4, 3} the loop steps once, to child 2 of the root; the last code, 3, then gives
  // slot 1 with the after-flag set.
  for (int i = 0; i + 1 < n; ++i) {
    // Also catches a null root or a null child handle taken by the previous step.
    if (!at || !at->is_element()) return bookmark();
    const int code = path[i];
    element* e = static_cast<element*>(at);
    if (code < 0 || code / 2 >= e->children.size()) return at->this_position(false);
    at = e->children[code / 2].ptr();
  }
  const int last = path[n - 1];
  return bookmark(at, last / 2, last % 2 != 0);
}

}  // namespace html

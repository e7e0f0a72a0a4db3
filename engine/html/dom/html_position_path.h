// html::position_path: a position kept as child indexes below a root, so
// that it survives the replacement of the nodes it passed (an undo puts
// other node objects, or the same ones in other places, where the position
// was).
//
// For a bookmark (node, pos, after) under `root` the path holds, from just
// below the root down to the bookmark's node, each node's index in its
// parent shifted left by one bit, and last pos shifted left by one bit with
// the after-flag in bit 0. The root contributes nothing; an invalid bookmark
// gives an empty path; a root that is not an ancestor gives the path from
// the topmost ancestor. Costs: set and resolve walk the depth once.
#pragma once

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_array.h"

namespace html {

class element;
class node;

class position_path {
 public:
  // Empties the path, then fills it from a valid bookmark.
  void set(const bookmark& bm, const node* root);
  // The bookmark the path names below `root`: invalid for an empty path or
  // when the walk meets a node that is no element; a child index that no
  // longer exists stops the walk at the element reached, answering that
  // element's own position in its parent.
  bookmark resolve(element* root) const;
  bool is_empty() const { return entries.size() == 0; }
  void clear() { entries.clear(); }
  bool operator==(const position_path& o) const { return entries == o.entries; }

  tool::array<int> entries;
};

}  // namespace html

// How deep the SVG walks (bounds, drawing, hit testing) have gone down
// nested elements on this thread. Each level holds one scope; past the tree
// builder's nesting limit a walk stops descending, so a tree made deeper by
// script than markup can be costs no more stack than the deepest markup.
#pragma once

#include "engine/html/markup/html_tree_builder.h"

namespace html {

class svg_depth_scope {
 public:
  svg_depth_scope() { ++level(); }
  ~svg_depth_scope() { --level(); }
  svg_depth_scope(const svg_depth_scope&) = delete;
  svg_depth_scope& operator=(const svg_depth_scope&) = delete;
  bool too_deep() const { return level() > max_nesting_depth; }

 private:
  static int& level() {
    static thread_local int n = 0;
    return n;
  }
};

}  // namespace html

// html::bookmark: a position in the document tree: a node, a slot in it (a
// child index of an element, a UTF-16 unit of a text) and whether the
// position stands after that slot rather than before it.
#pragma once

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class node;

struct bookmark {
  tool::handle<html::node> node;
  tool::int_v pos;
  bool after = false;

  bookmark() = default;
  bookmark(html::node* n, int p, bool a) : node(n), pos(p), after(a) {}
  bool operator==(const bookmark& b) const {
    return node.ptr() == b.node.ptr() && pos._v == b.pos._v && after == b.after;
  }
};

} // namespace html

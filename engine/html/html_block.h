// The block layout classes as far as the tree knows them: html::block, the
// root of the layout classes, and html::block_vertical, the vertical block
// that html::document derives from.
//
// A layout class has exactly the size of html::element and adds no fields:
// it is constructed over an existing element's storage (reclass_as) and its
// layout state lives in the element's layout record.
#pragma once

#include <new>

#include "engine/html/html_element.h"
#include "engine/html/html_layout_data.h"

namespace html {

class block : public element {
  TOOL_CLASS_ID("html::block", element)

 public:
  explicit block(tag_id t) : element(t) {}
  block(tool::reclass_t, tag_id t) : element(tool::reclass, t) {}

  // The layout record of a block.
  class layout_data : public html::layout_data {
   public:
    layout_data() = default;
    ~layout_data() override = default;
  };
};

class block_vertical : public block {
  TOOL_CLASS_ID("html::block_vertical", block)

 public:
  explicit block_vertical(tag_id t) : block(t) {}
  block_vertical(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}
};

static_assert(sizeof(block) == sizeof(element), "a layout class adds no fields to the element");
static_assert(sizeof(block_vertical) == sizeof(element), "a layout class adds no fields to the element");

// Re-stamps an element in place as layout class L (of the element's size):
// the element keeps its address, references, links, attributes, children
// and state, and answers as an L from now on.
template <class L> L* reclass_as(element* e) {
  static_assert(sizeof(L) == sizeof(element), "a layout class adds no fields to the element");
  const tag_id t = e->tag;
  return ::new (static_cast<void*>(e)) L(tool::reclass, t);
}

} // namespace html

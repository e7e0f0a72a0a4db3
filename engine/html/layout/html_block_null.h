// The flow "null" (flow 14): an element whose content is placed or drawn
// by other means. It keeps a block's layout children (its content is
// collected and every child gets its layout object as in a block) but lays
// none of them out: the width pass records the width it is given and the
// measurements of an empty box (so its layout is complete, whichever pass
// made it) and answers a content height of 0, the height pass records the
// height. Hit
// testing walks the children one by one, since nothing keeps them stacked.
#pragma once

#include "engine/html/layout/html_block.h"

namespace html {

class null_layout : public block {
  TOOL_CLASS_ID("null_layout", block)

 public:
  explicit null_layout(tag_id t) : block(t) {}
  null_layout(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  // The setup routine of flow 14.
  static element* setup(element* e);

  int layout_type() const override { return flow_null; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }

  // Stores the width as the dimension, the client width as the laid-out
  // size (height 0), and min-content and max-content widths and content
  // heights of 0; answers 0. No child is measured or moved.
  int layout_width(view* v, int w) override;
  // Stores the height; the laid-out height follows the client height only
  // when that changed. Answers the width.
  int layout_height(view* v, int h) override;
  // The linear walk (block::find_child_at).
  element* find_child_element_at(view* v, gool::geom::point_t<int> inner, hit_mode mode, hit_flag flag) override {
    return find_child_at(v, inner, mode, flag);
  }
};

static_assert(sizeof(null_layout) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html

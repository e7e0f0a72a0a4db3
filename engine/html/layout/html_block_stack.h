// The flow "stack" (flow 9): every layout child shares the element's
// content box, on top of the others. A child with a fixed "x" ("y")
// attribute is placed there (its border box's corner, from the content
// box's corner) and sized by its "width" ("height") attribute or its
// automatic size; any other child is fitted into the content box along
// that axis by the stack's content alignment (html_box_placement.h). The
// content height is the tallest child's outer height and the intrinsic
// widths the widest child's.
//
// Painting and hit testing follow the children's z-index: the stack sorts
// its layout child list by z-order key before it draws, hit-tests or runs
// its height pass. The key is the z-index held within -32768..32767 (a
// larger one counts as the end of the range, so 70000 still lies above
// 5000) times 65536, plus the low 16 bits of the child's layout index: a
// higher z-index lies later (drawn later, hit first) and equal z-indexes
// keep the order the children were added in.
#pragma once

#include "engine/html/layout/html_block.h"

namespace html {

class block_stack : public block {
  TOOL_CLASS_ID("block_stack", block)

 public:
  explicit block_stack(tag_id t) : block(t) {}
  block_stack(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  // The setup routine of flow 9.
  static element* setup(element* e);

  int layout_type() const override { return flow_stack; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }

  int layout_width(view* v, int w) override;
  int layout_height(view* v, int h) override;
  // Always measured anew: the widest child, with the inner edges.
  void calc_intrinsic_widths(view* v) override;
  // The children in z order.
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  // The topmost child in z order under the point.
  element* find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) override;

  // Resolves every layout child's style and sorts the list by z-order key.
  void sort_children_by_z(view* v);
  // The z-order key of a child.
  static int32_t z_order_key(view* v, element* c);
};

static_assert(sizeof(block_stack) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html

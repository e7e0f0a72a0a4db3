// html::flow_relayout: a block whose content changed (a paragraph typed
// into) laid out again where it stands, and the change of its height and
// intrinsic widths carried into the boxes around it, without laying its
// containers out again.
//
// The block keeps its place and width; when its height moves by dy, the
// in-flow boxes after it in its container move by dy, the container's
// content height grows by dy, and so on up the containers whose height
// follows their content, to the first one whose size does not (a layout
// boundary, a popup or the document), whose scroll range is brought to
// the new content. Its intrinsic widths go up the same containers: a
// larger one raises each container's, a smaller one that was not the
// container's widest leaves it as it was.
//
// It applies only where that gives what a full layout of the containers
// would: every container up the chain is a vertical block (flows 0 and 1)
// with a valid layout, no floats and no vertical "*" shares; every box on
// the chain is in flow, not floated, keeps its edges, has a height on both
// sides of the change (so no margins collapse through it) in whole
// pixels, and has no vertical "*" shares; the boxes after it in its
// container are in flow; no container's min-content width comes to exceed
// the width its content is laid out at; a box whose intrinsic widths
// shrink was not the widest of its container. Otherwise begin() or
// finish() answers false and the caller measures the containers as usual
// (update_queue::relayout): that pass rebuilds everything finish() may
// have touched.
//
// Costs: the block's own layout, plus one step per box after it in each
// container on the chain when its height changed (a position moved); no
// other box is laid out or measured (view::boxes_sized counts the boxes
// given a width).
#pragma once

#include "engine/html/layout/html_layout_data.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

class flow_relayout {
 public:
  // Records what the block's layout gives its container now: call before
  // the block's layout is dropped. False when the block cannot be laid
  // out in place (its record holds no measured, placed box, or its
  // container is not a plain vertical block).
  bool begin(view* v, element* block);
  // Lays the block out again at its width, in place, and carries the
  // change up the containers. False when the change reaches what only a
  // full layout of the containers gives.
  bool finish(view* v);

 private:
  tool::handle<element> block_;
  gool::geom::size_t<int> dim_;
  frame4<int32_t> margin_;
  int inset_left_ = 0, inset_right_ = 0, inset_top_ = 0, inset_bottom_ = 0;
  int min_width_ = 0, max_width_ = 0;
  int8_t top_fraction_ = 0;
};

}  // namespace html

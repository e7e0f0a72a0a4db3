// html::airborn_ctx: where an element lifted out of the document flow is
// shown. The element holds its record through a strong handle; the view
// lists the lifted elements in html::view::airborn_elements, in painting
// order (the last is drawn last, on top).
//
// Only a record of kind AIRBORN_IN_VIEW is drawn (and hit) by the view
// itself; the view's paint skips the other kinds, which are shown by other
// means (a window of their own). A new record is all zero: AIRBORN_IN_VIEW
// at (0, 0), no declared size.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

// How a lifted element is shown, and what `pos` is measured in.
enum airborn_kind : int32_t {
  // Drawn by the view's own paint over the document; `pos` is a position
  // in the view.
  AIRBORN_IN_VIEW = 0,
  // In a window of its own; `pos` is a position in the view.
  AIRBORN_VIEW_WINDOW = 1,
  // In a window of its own; `pos` is in screen coordinates, which the view
  // turns into its own by subtracting its client area's screen origin.
  AIRBORN_SCREEN = 2,
  // Shown by other means while the document flow keeps its place: the
  // only kind whose element still counts as in flow (is_out_of_flow).
  AIRBORN_IN_FLOW = 3,
};

class airborn_ctx : public tool::resource {
 public:
  airborn_kind kind = AIRBORN_IN_VIEW;
  gool::geom::point_t<int> pos;
  // The size declared for the element (width, height); both undefined when
  // none was declared.
  tool::int_v dim_x, dim_y;
};

}  // namespace html

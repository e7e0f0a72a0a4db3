// html::airborn_ctx: where an element lifted out of the document flow is
// shown. The element holds its record through a strong handle; the view
// lists the lifted elements in html::view::airborn_elements, in painting
// order (the last is drawn last, on top).
//
// kind 0: `pos` is a position in the view and the view's paint draws the
// element there; kind 2: `pos` is in screen coordinates; kinds 1 and 3: the
// element is shown by other means (a window of its own), so the view's
// paint skips it. A new record is all zero: kind 0 at (0, 0), no declared
// size.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class airborn_ctx : public tool::resource {
 public:
  int32_t kind = 0;
  gool::geom::point_t<int> pos;
  // The size declared for the element (width, height); both undefined when
  // none was declared.
  tool::int_v dim_x, dim_y;
};

} // namespace html

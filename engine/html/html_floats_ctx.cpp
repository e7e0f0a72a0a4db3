#include "engine/html/html_floats_ctx.h"

#include "engine/html/html_element.h"
#include "engine/html/html_layout_data.h"

namespace html {

floats_ctx::floats_ctx(view* v, element* o) : owner(o) { reset(v); }
floats_ctx::~floats_ctx() = default;

void floats_ctx::reset(view* v) {
  left_floats.clear();
  right_floats.clear();
  x_range = gool::geom::range_t<int>(0, owner && owner->ldata ? owner->ldata->dim.x : 0);
}

// Until floats are positioned by their context, placing only records them.
void floats_ctx::place_left(view* v, int y, element* e) { left_floats.push(e); }
void floats_ctx::place_right(view* v, int y, element* e) { right_floats.push(e); }

} // namespace html

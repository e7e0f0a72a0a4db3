#include "engine/html/html_floats_ctx.h"

#include "engine/html/html_element.h"
#include "engine/html/html_layout_data.h"

namespace html {

floats_ctx::floats_ctx(view* v, element* o) : owner(o) { clear(v); }
floats_ctx::~floats_ctx() = default;

void floats_ctx::clear(view* v) {
  left.clear();
  right.clear();
  element* o = owner.ptr();
  left_edge = 0;
  right_edge = o && o->ldata ? o->ldata->dim.x : 0;
}

void floats_ctx::add_left(view* v, int y, element* e) { left.push(placed{y, e}); }
void floats_ctx::add_right(view* v, int y, element* e) { right.push(placed{y, e}); }

} // namespace html

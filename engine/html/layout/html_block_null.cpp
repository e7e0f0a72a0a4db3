#include "engine/html/layout/html_block_null.h"

#include "engine/html/layout/html_layout_data.h"

namespace html {

element* null_layout::setup(element* e) {
  // An element without a layout class answers flow 14 as well, so the
  // class itself decides whether the element is re-classed.
  const bool classed = e->is_of_type(class_id());
  if (classed && e->ldata && e->ldata->is_of_type(block::layout_data::class_id())) return e;
  e->flags.bits |= EF_HAS_LAYOUT;
  const bool carried = e->flags.layout_bits & LF_FLOAT_CHAIN;
  element* r = classed ? e : reclass_as<null_layout>(e);
  // A fresh record starts at position 0: a float it carried has moved.
  if (carried) note_float_geometry_change();
  r->ldata = new block::layout_data;
  return r;
}

int null_layout::layout_width(view* v, int w) {
  get_style(v);
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return 0;
  d.dim.x = w;
  const gool::geom::size_t<int> client = client_rect(v).size();
  // Its content takes no room of its own: its measurements are those of
  // an empty box, all of them recorded, so that a layout made by these
  // passes alone (a child relaid where it stands) is as complete as one
  // of a whole pass and is drawn as such.
  d.dim_min.x = 0;
  d.dim_min.y = 0;
  d.dim_max.x = 0;
  d.dim_max.y = 0;
  d.layout_dim = gool::geom::size_t<int>(client.x, 0);
  return 0;
}

int null_layout::layout_height(view* v, int h) {
  get_style(v);
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return 0;
  d.dim.y = h;
  const int ch = client_rect(v).size().y;
  if (ch != d.layout_dim.y) d.layout_dim.y = ch;
  return d.dim.x;
}

}  // namespace html

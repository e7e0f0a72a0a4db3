// Measuring an element shown as a popup: against the box of the block that
// holds its anchor and against the screen, keeping the place the popup was
// given.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool has_record(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

gool::geom::size_t<int> border_box_size(const element* e) {
  if (!has_record(e)) return gool::geom::size_t<int>();
  const layout_data& d = *e->ldata;
  return gool::geom::size_t<int>(d.offset_x() + d.dim.x + d.outer_right_inset(),
                                 d.offset_y() + d.dim.y + d.outer_bottom_inset());
}

}  // namespace

void measure_popup(view* v, element* e) {
  if (!v || !e) return;
  if (!e->is_out_of_flow(v) && !e->is_popup_element(v)) {
    v->update(false);
    return;
  }
  const tool::handle<element> hold(e);
  const gool::geom::point_t<int> at = has_record(e) ? e->ldata->pos : gool::geom::point_t<int>();
  e->drop_layout(v);

  // Before its window exists, the popup knows its anchor as its owner: a
  // drop-down's list measured against the whole document would be as wide
  // as the page, and placed by that width.
  element* anchor = v->popup_anchor_of(e);
  if (!anchor) anchor = e->popup_owner();
  if (!anchor) anchor = v->doc();
  element* container = anchor;
  while (container && !container->is_block_box(v)) container = container->layout_parent();
  gool::geom::size_t<int> room = border_box_size(container ? container : anchor);
  const gool::geom::rect_t<int> screen = v->get_screen_box();
  const gool::geom::size_t<int> limit(screen.width(), screen.height());

  // The popup takes the size it asks for in that room ("*" lengths share
  // it), never more than the screen holds.
  e->measure_to_fit(v, room, limit);
  if (!has_record(e)) return;
  e->set_pos(at);
}

void view::measure_popup(element* e) { html::measure_popup(this, e); }

}  // namespace html

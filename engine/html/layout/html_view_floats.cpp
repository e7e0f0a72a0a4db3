// The view's side of floats: the formatting-context root it keeps while
// the layout runs, and the questions nested layout code asks of that
// root's floats, moved into and out of the asking element's coordinates.
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using span = gool::geom::range_t<int>;

span shifted(span s, int dx) { return span(s.start - dx, s.end - dx); }

}  // namespace

// Places the float in the root's context (made on first use) at e's y.
void view::place_float(element* fl, int y, element* e, bool right, int8_t fraction) {
  element* root = get_bfc_root(e);
  floats_ctx* f = root && e ? root->get_floats(this, true) : nullptr;
  if (!f) return;
  const int at = y + e->position_in(root).y;
  right ? f->place_right(this, at, fl, fraction) : f->place_left(this, at, fl, fraction);
}

element* view::get_bfc_root(element* e) {
  if (!bfc_root && e) bfc_root = e->find_bfc_root(this);
  TOOL_ASSERT(bfc_root && "bfc");
  return bfc_root;
}

floats_ctx* view::get_bfc_floats() { return bfc_root ? bfc_root->get_floats(this, false) : nullptr; }

span view::get_line_span(int y, element* e, int rows) {
  element* root = get_bfc_root(e);
  floats_ctx* f = root ? root->get_floats(this, false) : nullptr;
  if (f && e) {
    const gool::geom::point_t<int> at = e->position_in(root);
    return shifted(f->available_range(this, y + at.y, y + at.y + tool::max(0, rows - 1), e), at.x);
  }
  const layout_data* d = e ? e->ldata.ptr() : nullptr;
  if (!d) return span();
  return span(d->inner_border.left + d->inner_padding.left, d->dim.x - d->inner_border.right - d->inner_padding.right);
}

int view::next_fit_y(element* e, int y, int width) {
  element* root = get_bfc_root(e);
  floats_ctx* f = root ? root->get_floats(this, false) : nullptr;
  if (!f || !e) return y;
  const int off = e->position_in(root).y;
  return f->next_fit_y(this, y + off, y + off, width, e) - off;
}

span view::push_left_float(element* fl, int y, element* e) {
  place_float(fl, y, e, false);
  return get_line_span(y, e);
}
span view::push_right_float(element* fl, int y, element* e) {
  place_float(fl, y, e, true);
  return get_line_span(y, e);
}

}  // namespace html

// The anchors that keep what is in sight where it was across a new
// layout at another width.
#include "engine/html/view/html_scroll_anchor.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// How deep the search for an anchor goes inside the box.
constexpr int anchor_depth_limit = 32;

bool anchor_laid_out(const element* e) { return e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// The top of the box's client area, view coordinates.
int anchor_client_top(view* v, element* box) { return box->client_rect(v).p1.y + box->view_position(v).y; }

bool scrolled_down(view* v, element* e) {
  if (!anchor_laid_out(e) || e->scroll_pos().y <= 0) return false;
  if (e->is_document()) return true;
  return style_code(used_style_of(v, e).overflow_y) > 1;
}

// The element of the box's content that is first in sight below `top`
// (view coordinates), with its view top; null when none is.
element* first_in_sight_below(view* v, element* box, int top, int& at) {
  element* found = nullptr;
  element* container = box;
  for (int depth = 0; depth < anchor_depth_limit; ++depth) {
    element* pick = nullptr;
    gool::geom::rect_t<int> r;
    for (element* c = container->first_element_child(); c; c = c->next_element_sibling()) {
      if (!anchor_laid_out(c) || deferral::waits_in_parent(c) || !c->is_displayed(v) || c->is_out_of_flow(v) ||
          c->is_popup_element(v))
        continue;
      r = c->box_pos_in(v, SPACE_VIEW);
      if (r.p2.y > top && r.height() > 0) {
        pick = c;
        break;
      }
    }
    if (!pick) break;
    found = pick;
    at = r.p1.y;
    // one that starts in sight is the anchor; one that reaches across the
    // top may hold a child nearer to it
    if (r.p1.y >= top) break;
    container = pick;
  }
  return found;
}

void collect_anchors(view* v, element* e, tool::array<scroll_anchor>& out) {
  if (scrolled_down(v, e)) {
    const int top = anchor_client_top(v, e);
    int at = 0;
    if (element* a = first_in_sight_below(v, e, top, at)) {
      scroll_anchor sa;
      sa.box = e;
      sa.anchor = a;
      sa.offset = at - top;
      out.push(sa);
    }
  }
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling())
    if (anchor_laid_out(c) && !deferral::waits_in_parent(c)) collect_anchors(v, c, out);
}

}  // namespace

tool::array<scroll_anchor> take_scroll_anchors(view* v, document* d) {
  tool::array<scroll_anchor> out;
  if (v && d) collect_anchors(v, d, out);
  return out;
}

void keep_scroll_anchors(view* v, const tool::array<scroll_anchor>& anchors) {
  for (const scroll_anchor& sa : anchors) {
    element* box = sa.box;
    element* a = sa.anchor;
    if (!box || !a || !a->is_inside(box, false) || !anchor_laid_out(box)) continue;
    // the rows that wait before the anchor join, so that it stands where
    // the whole layout puts it
    deferral::lay_out_for_geometry(v, a);
    if (!a->has_valid_layout()) v->update(false);
    if (!anchor_laid_out(a)) continue;
    const int now = a->box_pos_in(v, SPACE_VIEW).p1.y - anchor_client_top(v, box);
    const int shift = now - sa.offset;
    if (!shift) continue;
    const gool::geom::rect_t<int> range = scroll_range(v, box);
    gool::geom::point_t<int> to = box->scroll_pos();
    to.y += shift;
    if (to.y > range.p2.y) to.y = range.p2.y;
    if (to.y < range.p1.y) to.y = range.p1.y;
    v->set_scroll_pos(to, box, SCROLL_MODE_IMMEDIATE, false, false);
  }
}

}  // namespace html

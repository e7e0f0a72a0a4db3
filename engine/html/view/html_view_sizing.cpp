// The size of the view's window: the rule applied while the user drags an
// edge (aspect ratio, else the root style's limits) and what follows a new
// client size (a new layout that keeps in sight what was, html_scroll_anchor.h).
#include <algorithm>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_scroll_anchor.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The smallest ratio a window keeps; below it the limits apply.
constexpr float LEAST_ASPECT_RATIO = 0.1f;

bool moves_left(int edge) { return edge == 1 || edge == 4 || edge == 7; }
bool moves_right(int edge) { return edge == 3 || edge == 6 || edge == 9; }
bool moves_top(int edge) { return edge == 7 || edge == 8 || edge == 9; }
bool moves_bottom(int edge) { return edge == 1 || edge == 2 || edge == 3; }

// The client rectangle keeps the ratio k (width / height) for the edge.
void keep_ratio(recti& c, int edge, double k) {
  const int w = c.width(), h = c.height();
  if (edge == 2 || edge == 8) {
    const int half = (int(double(h) * k + 0.5) - w) / 2;
    c.p1.x -= half;
    c.p2.x += half;
  } else if (edge == 4 || edge == 6) {
    const int half = (int(double(w) / k + 0.5) - h) / 2;
    c.p1.y -= half;
    c.p2.y += half;
  } else if (edge == 1 || edge == 3 || edge == 7 || edge == 9) {
    // Compared as a product: a client area of no height keeps its width.
    if (double(w) > k * double(h)) {
      const int nh = int(double(w) / k);
      if (moves_bottom(edge))
        c.p2.y = c.p1.y + nh;
      else
        c.p1.y = c.p2.y - nh;
    } else {
      const int nw = int(double(h) * k);
      if (moves_left(edge))
        c.p1.x = c.p2.x - nw;
      else
        c.p2.x = c.p1.x + nw;
    }
  }
}

// One axis of the rectangle (its start and end) held between the limits,
// moving the end that is dragged.
void hold_axis(int& start, int& end, bool moves_start, bool moves_end, int least, int most) {
  const int length = end - start;
  const int to = length < least ? least : length > most ? most : length;
  if (to == length) return;
  if (moves_start)
    start = end - to;
  else if (moves_end)
    end = start + to;
}

}  // namespace

bool view::on_sizing(int edge, recti& r) {
  const int kind = top_window_kind();
  document* d = doc();
  if ((kind != 1 && kind != 2) || !d) return false;
  const tool::float_v ratio = get_aspect_ratio();
  if (ratio.is_defined() && ratio.val() > LEAST_ASPECT_RATIO) {
    const recti m = window_rect_from_client();
    recti c = r;
    c.deflate(m);
    keep_ratio(c, edge, double(ratio.val()));
    c.inflate(m);
    r = c;
    return true;
  }
  if (!is_resizable()) return false;
  // The root fills the view by default (a width of one share): only a
  // width of the document's own counts.
  style* s = d->get_style(this);
  if (!s || !s->min_width.is_defined() || !s->width.is_defined() || s->width.flex_weight() > 0) return false;
  const recti work = get_screen_box(recti());
  const box_insets in = d->box_edges(this);
  // The frame allowance: the differences of the client rectangle and the
  // window rectangle for it, corner by corner (zero for an even frame).
  const recti client(get_client_size());
  const recti outer = client_to_window_rect(client);
  const int frame_x = (client.left() - outer.left()) + (client.right() - outer.right());
  const int frame_y = (client.top() - outer.top()) + (client.bottom() - outer.bottom());
  const int extra_x = in.left + in.right + frame_x, extra_y = in.top + in.bottom + frame_y;
  const int ww = work.width(), wh = work.height();
  hold_axis(r.p1.x, r.p2.x, moves_left(edge), moves_right(edge), std::clamp(d->min_width_px(this), 0, ww) + extra_x,
            std::clamp(d->max_width_px(this), 0, ww) + extra_x);
  const int laid = d->dim().x;
  const layout_pass pass(this);
  d->layout_width(this, r.width() - extra_x);
  const int least_h = std::clamp(d->min_height_px(this), 0, wh) + extra_y;
  const int most_h = std::clamp(d->max_height_px(this), 0, wh) + extra_y;
  d->layout_width(this, laid);
  hold_axis(r.p1.y, r.p2.y, moves_top(edge), moves_bottom(edge), least_h, most_h);
  return true;
}

void view::on_size(sizei sz) {
  const tool::int_v was_loading = loading;
  loading = 1;
  client_size = sz;
  on_size_changed();
  for (tool::handle<ctl> b = window_behaviors; b; b = tool::handle<ctl>(b->next))
    if (b->is_subscribed(EVENT_GROUP_SIZE)) b->on_size(*this, nullptr);
  if (document* d = doc(); d && sz.x > 0 && sz.y > 0) {
    const gool::geom::size_t<float> in_dips =
        px_in_dips() ? to_dips(float(sz.x), float(sz.y)) : gool::geom::size_t<float>(float(sz.x), float(sz.y));
    media_vars[tool::ustring(u"width")] = length_v(double(in_dips.x), unit_type::px).to_value();
    media_vars[tool::ustring(u"height")] = length_v(double(in_dips.y), unit_type::px).to_value();
    refresh_media(false);
    if (relayout_on_resize.is_defined() && relayout_on_resize.val() != 0) d->reset_measurement(this, false);
    // what is in sight stays there, however the lines wrap at the new width
    const tool::array<scroll_anchor> anchors = take_scroll_anchors(this, d);
    d->layout_in_view(this, sz);
    keep_scroll_anchors(this, anchors);
    replace_popups();
    invalidate_area(recti());
  }
  loading = was_loading;
}

}  // namespace html

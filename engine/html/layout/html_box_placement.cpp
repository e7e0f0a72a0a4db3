/*
 * Fits a box into a span, one axis at a time, by loading its edges and content limits into a
 * flex_distribution, sharing out the span and writing the shares back into the box's layout
 * record. Both axis functions keep one order: measure the edges, add the parts from the near side
 * to the far side, distribute, read back, position, size, and align last. The record is the shared
 * state, since the measured edges start there and are overwritten by their shares. place_pseudo
 * runs the width, then the height, and moves the result into the host's coordinates.
 */
#include "engine/html/layout/html_box_placement.h"

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

enum : int { ALIGN_CENTER = 2, ALIGN_END = 3, ALIGN_BASELINE = 6 };

// The size percentages and the content's limits refer to: the layout
// parent's dimension, else the view's client size.
gool::geom::size_t<int> base_size(view* v, element* e) {
  // A parent still on the null record has no dimension to offer, so the view's client size stands
  // in; without a view the result is a default size.
  if (element* p = e->layout_parent())
    if (p->ldata && p->ldata.ptr() != element::null_layout_data()) return p->ldata->dim;
  return v ? v->get_client_size() : gool::geom::size_t<int>();
}

}  // namespace

bool has_horizontal_flex(const style& s) {
  auto sp = [](const length_v& l) { return l.unit == unit_type::sp; };
  return sp(s.width) || sp(s.outer_padding(0)) || sp(s.outer_padding(2)) || sp(s.margin[0]) || sp(s.margin[2]) ||
         sp(s.border_width[0]) || sp(s.used_border_width(2));
}

void place_in_width(view* v, element* e, int span, bool with_margins, tool::int_v alignment) {
  const style& s = used_style_of(v, e);
  e->ensure_layout(v);
  // Everything below writes into the record, so a box still on the null record is left unplaced.
  if (e->ldata.ptr() == element::null_layout_data()) return;
  const gool::geom::size_t<int> base = base_size(v, e);
  const edge_maxima m = e->measure_horizontal_edges(v, base);
  layout_data& d = *e->ldata;

  // Seven parts at most: with_margins off adds five, and the margins in the record keep their
  // measured values.
  flex_distribution fd(7);
  if (with_margins) fd.add(d.margin.left, m.at[edge_maxima::MARGIN_1], s.margin[0].flex_weight());
  fd.add(d.outer_border.left, m.at[edge_maxima::OUTER_BORDER_1], s.border_width[0].flex_weight());
  fd.add(d.outer_padding.left, m.at[edge_maxima::OUTER_PADDING_1], s.outer_padding(0).flex_weight());
  // With a "*" on any part the content brings only its own weight, so a "*" margin can take the
  // free space; otherwise 1000 makes the content fill the span.
  const int content_flex = has_horizontal_flex(s) ? s.width.flex_weight() : 1000;
  fd.add(e->used_min_width(v, base.x), e->max_width_limit(v, base.x), content_flex);
  fd.add(d.outer_padding.right, m.at[edge_maxima::OUTER_PADDING_2], s.outer_padding(2).flex_weight());
  fd.add(d.outer_border.right, m.at[edge_maxima::OUTER_BORDER_2], s.border_width[2].flex_weight());
  if (with_margins) fd.add(d.margin.right, m.at[edge_maxima::MARGIN_2], s.margin[2].flex_weight());
  const bool flexible = fd.total_weight >= 1;
  fd.distribute(span, true);

  // The values come back by position, so these reads must mirror the add calls exactly, including
  // the margins being skipped.
  int i = 0;
  if (with_margins) d.margin.left = fd.value_at(i++);
  d.outer_border.left = border16(fd.value_at(i++));
  d.outer_padding.left = fd.value_at(i++);
  const int content = fd.value_at(i++);
  d.outer_padding.right = fd.value_at(i++);
  d.outer_border.right = border16(fd.value_at(i++));
  if (with_margins) d.margin.right = fd.value_at(i++);

  // Taken after the write-back, so the insets include what the edges gained from the distribution.
  const int left = with_margins ? d.outer_left() : d.offset_x();
  const int right = with_margins ? d.outer_right() : d.outer_right_inset();
  e->set_pos_x(left);
  e->set_width(v, content);
  if (!alignment.is_defined()) return;
  const int total = left + content + right;
  // In a span of 200 with insets of 10 and content of 100, total is 120: without weights, centre
  // gives 10 + 80 / 2 = 50 and end gives 200 + 10 - 120 = 90. With weights, only what the
  // distribution left over moves the box.
  if (alignment._v == ALIGN_CENTER)
    e->set_pos_x(flexible ? e->ldata->pos.x + fd.remaining / 2 : left + (span - total) / 2);
  else if (alignment._v == ALIGN_END)
    e->set_pos_x(flexible ? e->ldata->pos.x + fd.remaining : span + left - total);
}

void place_in_height(view* v, element* e, int span, bool with_margins, tool::int_v alignment, tool::int_v baseline) {
  const style& s = used_style_of(v, e);
  e->ensure_layout(v);
  if (e->ldata.ptr() == element::null_layout_data()) return;
  // Matters for the height limits only; the vertical edges are measured against a zero size
  // whatever is passed.
  const gool::geom::size_t<int> base = base_size(v, e);
  const edge_maxima m = e->measure_vertical_edges(v, base);
  layout_data& d = *e->ldata;

  // An unaligned box without a height of its own stretches like "1*".
  int content_flex = s.height.flex_weight();
  // Code 0 counts as unaligned here too.
  if ((s.height.is_undefined() || s.height.is_keyword(LK_AUTO)) && (!alignment.is_defined() || alignment._v == 0))
    content_flex = 1000;

  flex_distribution fd(7);
  if (with_margins) fd.add(d.margin.top, m.at[edge_maxima::MARGIN_1], s.margin[1].flex_weight());
  fd.add(d.outer_border.top, m.at[edge_maxima::OUTER_BORDER_1], s.border_width[1].flex_weight());
  fd.add(d.outer_padding.top, m.at[edge_maxima::OUTER_PADDING_1], s.outer_padding(1).flex_weight());
  fd.add(e->used_min_height(v, base), e->max_height_limit(v, base), content_flex);
  fd.add(d.outer_padding.bottom, m.at[edge_maxima::OUTER_PADDING_2], s.outer_padding(3).flex_weight());
  fd.add(d.outer_border.bottom, m.at[edge_maxima::OUTER_BORDER_2], s.border_width[3].flex_weight());
  if (with_margins) fd.add(d.margin.bottom, m.at[edge_maxima::MARGIN_2], s.margin[3].flex_weight());
  const bool flexible = fd.total_weight >= 1;
  fd.distribute(span, true);

  int i = 0;
  if (with_margins) d.margin.top = fd.value_at(i++);
  d.outer_border.top = border16(fd.value_at(i++));
  d.outer_padding.top = fd.value_at(i++);
  const int content = fd.value_at(i++);
  d.outer_padding.bottom = fd.value_at(i++);
  d.outer_border.bottom = border16(fd.value_at(i++));
  if (with_margins) d.margin.bottom = fd.value_at(i++);

  const int top = with_margins ? d.outer_top() : d.offset_y();
  const int bottom = with_margins ? d.outer_bottom() : d.outer_bottom_inset();
  e->set_pos_y(top);
  e->set_height(v, content);
  if (!alignment.is_defined()) return;
  const int total = top + content + bottom;
  switch (alignment._v) {
    case ALIGN_CENTER: e->set_pos_y(flexible ? e->ldata->pos.y + fd.remaining / 2 : top + (span - total) / 2); break;
    case ALIGN_END: e->set_pos_y(flexible ? e->ldata->pos.y + fd.remaining : span + top - total); break;
    case ALIGN_BASELINE:
      // A box that stretched over the whole span stays at its top. Otherwise a baseline of 20 and
      // an ascent of 14 move it down by 6; the metrics are read after set_height has sized the
      // box.
      if (baseline.is_defined() && (fd.remaining > 0 || content_flex < 100)) {
        int ascent = 0, descent = 0, height = 0;
        e->inline_metrics(v, ascent, descent, height);
        e->set_pos_y(e->ldata->pos.y + baseline._v - ascent);
      }
      break;
    default: break;
  }
}

void element::place_pseudo(view* v, element* pseudo) {
  if (!pseudo || !pseudo->is_connected() || !ldata || ldata.ptr() == null_layout_data()) return;
  const style& ps = used_style_of(v, pseudo);
  // The box is placed in the host's padding box, whose corner lies before
  // the host's own origin by the outer padding: positions here grow from
  // that corner, not towards it.
  const gool::geom::rect_t<int> room = pos_in(v, SPACE_OWN);
  place_in_width(v, pseudo, room.width(), true, ps.horizontal_content_alignment());
  // No baseline is passed, so code 6 leaves the pseudo-element at the top.
  place_in_height(v, pseudo, room.height(), true, ps.vertical_content_alignment(1));
  if (pseudo->ldata.ptr() == null_layout_data()) return;
  // Both placements worked from a span starting at 0, so the room's corner is added once, after
  // they are done.
  pseudo->set_pos(room.p1 + pseudo->placed_pos(v));
  if (pseudo->is_positioned(v))
    if (element* p = pseudo->register_positioned(v)) p->refresh_layers(nullptr);
}

}  // namespace html

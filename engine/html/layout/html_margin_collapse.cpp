// Vertical margin collapsing: the one gap between two stacked boxes (or a
// box and its container's edge) made of the margins that meet there.
// Adjoining margins collapse to the largest positive less the largest
// negative, through a box into its first or last descendant when nothing
// separates them, and through a container's edge, where they are dropped
// and passed on to the container's own margin. Between siblings an "auto"
// margin counts as 12pt, the container's border-spacing sets a least gap,
// and a "*" margin makes the gap flexible.
#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

enum : int { TOP = 1, BOTTOM = 3 };

// No border on the side: its style is none, or its width is set and 0.
bool no_border(view* v, element* e, const style& rec, const layout_values& s, int side) {
  if (s.has_no_border_style(side)) return true;
  const short_length w = s.length(layout_values::BORDER + side);
  return w.is_defined() && pixel_reader(v, e, s).width(w, rec, layout_values::BORDER + side) == 0;
}

bool no_outer_padding(view* v, element* e, const style& rec, const layout_values& s, int side) {
  const short_length p = s.outer_padding(side);
  return p.is_undefined() || pixel_reader(v, e, s).width(p, rec, layout_values::PADDING + side) == 0;
}

// In the normal flow: not floated, not taken out by its position (a
// relative offset moves the painted box, not the flow), not cleared.
bool in_flow(const layout_values& s) {
  return s.float_code == 0 && (s.position == 0 || s.position == int(kw::position::relative)) && s.clear == 0;
}

// Nothing on the side separates the box's margin from its content.
bool open_side(view* v, element* e, const style& rec, int side) {
  const layout_values& s = rec.layout();
  return s.overflow_y <= 0 && in_flow(s) && no_border(v, e, rec, s, side) && no_outer_padding(v, e, rec, s, side);
}

bool through_edge(view* v, element* p, int side) {
  const style& rec = used_style_of(v, p);
  const layout_values& s = rec.layout();
  const auto d = kw::display(s.display);
  if (!open_side(v, p, rec, side) || (d != kw::display::block && d != kw::display::list_item)) return false;
  if (s.margin(side).is_share() || s.flow != 0) return false;
  element* parent = p->parent_element();
  return parent && used_style_of(v, parent).layout().flow == 0;
}

// A child's own border, padding and overflow stand between its margin and
// its content, not between its margin and its container's edge: they are
// tested where its margin collects its first (last) descendant's.
bool child_open(view* v, element* c, int) {
  const layout_values& s = used_style_of(v, c).layout();
  return in_flow(s) && (s.flow == 0 || s.flow == flow_text);
}

void collect(view* v, element* e, int side, int& margin, int& flex) {
  const layout_values& s = used_style_of(v, e).layout();
  margin = side == TOP ? e->ldata->margin.top : e->ldata->margin.bottom;
  flex = s.margin(side).flex_weight();
  if (e->is_document()) return;
  // The first (last) child of the flow: generated markers and other
  // pseudo-elements outside the layout children do not separate margins.
  const int n = e->layout_child_count();
  element* inner = n ? e->layout_child_at(side == TOP ? 0 : n - 1) : nullptr;
  if (!inner) return;
  const bool through = side == TOP ? block::can_collapse_through_top(v, e) : block::can_collapse_through_bottom(v, e);
  const bool shares = side == TOP ? block::child_top_collapsible(v, inner) : block::child_bottom_collapsible(v, inner);
  if (!through || !shares || s.flow != 0 || used_style_of(v, inner).layout().clear != 0) return;
  // The descendant's own pass may not have run yet: its margins are
  // measured here so that the first layout collapses them too.
  inner->measure_vertical_edges(v, gool::geom::size_t<int>());
  int m2 = 0, f2 = 0;
  collect(v, inner, side, m2, f2);
  margin = collapse_margin_pair(m2, margin);
}

// 12pt as a vertical length of the element.
int auto_margin(view* v, element* e) { return pixels(v, e, length_v(12, unit_type::pt)).height(); }

} // namespace

void block::collect_bottom_margin(view* v, element* e, int& margin, int& flex) { collect(v, e, BOTTOM, margin, flex); }
void block::collect_top_margin(view* v, element* e, int& margin, int& flex) { collect(v, e, TOP, margin, flex); }
bool block::can_collapse_through_bottom(view* v, element* p) { return through_edge(v, p, BOTTOM); }
bool block::can_collapse_through_top(view* v, element* p) { return through_edge(v, p, TOP); }
bool block::child_bottom_collapsible(view* v, element* c) { return child_open(v, c, BOTTOM); }
bool block::child_top_collapsible(view* v, element* c) { return child_open(v, c, TOP); }

gap_record block::collapse_margins(view* v, element* k, element* a, element* b) {
  gap_record r;
  if (!a && !b) return r;
  int ma = 0, fa = 0, mb = 0, fb = 0;
  if (a) collect_bottom_margin(v, a, ma, fa);
  if (b) collect_top_margin(v, b, mb, fb);
  int flex = tool::max(fa, fb);
  int px = collapse_margin_pair(ma, mb);
  if (flex == 0) {
    // A first (last) child's margin passes through the container's edge:
    // it belongs to the container's own margin, not to a gap inside it.
    if (!a && px > 0 && can_collapse_through_top(v, k) && child_top_collapsible(v, b)) return gap_record();
    if (!b && px > 0 && can_collapse_through_bottom(v, k) && child_bottom_collapsible(v, a)) return gap_record();
    if (a && b) {
      if (used_style_of(v, b).layout().margin(TOP).is_keyword(LK_AUTO)) px = collapse_margin_pair(px, auto_margin(v, b));
      if (used_style_of(v, a).layout().margin(BOTTOM).is_keyword(LK_AUTO))
        px = collapse_margin_pair(px, auto_margin(v, a));
    }
  }
  const length_v& spacing = used_style_of(v, k).border_spacing_y;
  if (spacing.is_defined() && a && b) {
    if (spacing.unit == unit_type::sp) {
      flex = tool::max(flex, spacing.flex_weight());
      px = collapse_margin_pair(px, 0);
    } else {
      px = collapse_margin_pair(px, pixels(v, k, spacing, k->ldata->dim).height());
    }
  }
  r.fixed = px;
  r.flex = flex;
  return r;
}

} // namespace html

// Vertical margin collapsing: the one gap between two stacked boxes (or a
// box and its container's edge) made of the margins that meet there.
// Adjoining margins collapse to the largest positive less the largest
// negative, through a box into its first or last descendant when nothing
// separates them, and through a container's edge, where they are dropped
// and passed on to the container's own margin. Between siblings an "auto"
// margin counts as 12pt, the container's border-spacing sets a least gap,
// and a "*" margin makes the gap flexible.
#include "engine/html/html_block.h"
#include "engine/html/html_pixels.h"
#include "engine/html/html_used_style.h"

namespace html {

namespace {

enum : int { D_BLOCK = 3, D_LIST_ITEM = 5 };
enum : int { TOP = 1, BOTTOM = 3 };

// No border on the side: its style is none, or its width is set and 0.
bool no_border(view* v, element* e, const style& s, int side) {
  if (style_code(s.border_style[side]) == 0) return true;
  const length_v& w = s.border_width[side];
  return w.is_defined() && pixel_width(v, e, w) == 0;
}

bool no_outer_padding(view* v, element* e, const style& s, int side) {
  const length_v& p = s.outer_padding_ref(side);
  return p.is_undefined() || pixel_width(v, e, p) == 0;
}

// Nothing on the side separates the box's margin from its content.
bool open_side(view* v, element* e, const style& s, int side) {
  return style_code(s.overflow_y) <= 0 && e->float_kind(v) == 0 && no_border(v, e, s, side) &&
         no_outer_padding(v, e, s, side) && style_code(s.position) == 0 && style_code(s.clear) == 0;
}

bool through_edge(view* v, element* p, int side) {
  const style& s = used_style_of(v, p);
  const int d = style_code(s.display);
  if (!open_side(v, p, s, side) || (d != D_BLOCK && d != D_LIST_ITEM)) return false;
  if (s.margin[side].unit == unit_type::sp || style_code(s.flow.code) != 0) return false;
  element* parent = p->parent_element();
  return parent && style_code(used_style_of(v, parent).flow.code) == 0;
}

bool child_open(view* v, element* c, int side) {
  const style& s = used_style_of(v, c);
  const int f = style_code(s.flow.code);
  return open_side(v, c, s, side) && (f == 0 || f == flow_text);
}

void collect(view* v, element* e, int side, int& margin, int& flex) {
  const style& s = used_style_of(v, e);
  margin = side == TOP ? e->ldata->margin.top : e->ldata->margin.bottom;
  flex = s.margin[side].flex_weight();
  if (e->tag.val() == tag::T_BODY || e->is_document()) return;
  // The first (last) child of the flow: generated markers and other
  // pseudo-elements outside the layout children do not separate margins.
  const int n = e->layout_child_count();
  element* inner = n ? e->layout_child_at(side == TOP ? 0 : n - 1) : nullptr;
  if (!inner) return;
  const bool through = side == TOP ? block::can_collapse_through_top(v, e) : block::can_collapse_through_bottom(v, e);
  const bool shares = side == TOP ? block::child_top_collapsible(v, inner) : block::child_bottom_collapsible(v, inner);
  if (!through || !shares || style_code(s.flow.code) != 0 || style_code(used_style_of(v, inner).clear) != 0) return;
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
      if (used_style_of(v, b).margin[TOP].is_keyword(LK_AUTO)) px = collapse_margin_pair(px, auto_margin(v, b));
      if (used_style_of(v, a).margin[BOTTOM].is_keyword(LK_AUTO)) px = collapse_margin_pair(px, auto_margin(v, a));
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

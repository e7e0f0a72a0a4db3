#include "engine/html/layout/html_table_borders.h"

#include "engine/gool/gool_graphics.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/layout/html_block_table.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

enum side : int { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

bool holds_cell(const table_cell_slot& s) { return s.el && s.el.ptr() != block_table_body::spanned_cell(); }

// The styles by their strength in a conflict; 0 for none.
int style_strength(int style) {
  switch (kw::border_style(style)) {
    case kw::border_style::double_: return 9;
    case kw::border_style::solid: return 8;
    case kw::border_style::dashed: return 7;
    case kw::border_style::dotted: return 6;
    case kw::border_style::ridge: return 5;
    case kw::border_style::outset: return 4;
    case kw::border_style::groove: return 3;
    case kw::border_style::inset: return 2;
    case kw::border_style::none:
    case kw::border_style::hidden: return 0;
    default: return 1;
  }
}

int opposite(int s) { return (s + 2) % 4; }

// The sections of a table that take part in the grid, in order.
void shown_sections(view* v, element* table, tool::array<block_table_body*>& out) {
  tool::array<tool::handle<element>> kids;
  table->collect_layout_children(kids);
  for (const tool::handle<element>& k : kids) {
    if (!k->is_table_body() || used_style_of(v, k).is_collapsed()) continue;
    block_table_body* b = static_cast<block_table_body*>(k.ptr());
    if (b->body_data() && b->body_data()->rows.size()) out.push(b);
  }
}

// The section next to `b` in the table (before it, or after it), or null.
block_table_body* neighbour_section(view* v, block_table_body* b, bool after) {
  element* t = b->find_table();
  if (!t) return nullptr;
  tool::array<block_table_body*> all;
  shown_sections(v, t, all);
  for (int i = 0; i < all.size(); ++i)
    if (all[i] == b) {
      const int j = after ? i + 1 : i - 1;
      return j >= 0 && j < all.size() ? all[j] : nullptr;
    }
  return nullptr;
}

// The last (first) row of a section that is shown.
int edge_row(view* v, block_table_body* b, bool last) {
  const block_table_body::layout_data* d = b->body_data();
  if (!d) return -1;
  const int n = d->rows.size();
  for (int k = 0; k < n; ++k) {
    const int i = last ? n - 1 - k : k;
    if (!block_table_body::is_row_skipped(v, d->rows[i])) return i;
  }
  return -1;
}

// `into` becomes the winner of itself and `other`; `other` is met first
// (it wins a full tie) when its box lies before the edge: to the left in
// the column order, or above.
void meet(collapsed_border& into, const collapsed_border& other, bool before) {
  into = before ? collapsed_winner(other, into) : collapsed_winner(into, other);
}

// The winner of `into` and the side of the cell covering (row, column) of
// a section.
void meet_cell(view* v, block_table_body* b, int row, int column, int s, collapsed_border& into, bool before) {
  const block_table_body::layout_data* d = b->body_data();
  if (!d || row < 0 || row >= d->rows.size() || column < 0) return;
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  if (element* c = b->find_cell(row, column, r0, r1, c0, c1))
    if (!used_style_of(v, c).is_collapsed()) meet(into, own_border(v, c, s, collapsed_border::CELL), before);
}

void meet_row(view* v, block_table_body* b, int row, int s, collapsed_border& into, bool before = false) {
  const block_table_body::layout_data* d = b->body_data();
  if (!d || row < 0 || row >= d->rows.size()) return;
  if (element* r = d->rows[row].row.ptr()) meet(into, own_border(v, r, s, collapsed_border::ROW), before);
}

// Draws one side as the engine draws a plain border side: dots and dashes
// along it, a double side of 3 pixels or more as two stripes of a third
// of its width along its two edges, any other style filled.
void draw_side(gool::graphics* gx, const collapsed_border& b, const rect& box, bool vertical) {
  if (b.is_empty() || box.empty()) return;
  int dash = 0, period = 0;
  switch (kw::border_style(b.style)) {
    case kw::border_style::dotted: dash = b.width, period = 2 * b.width; break;
    case kw::border_style::dashed: dash = 3 * b.width, period = 5 * b.width; break;
    case kw::border_style::double_:
      if (b.width >= 3) {
        const int k = (b.width + 1) / 3;
        rect first = box, second = box;
        if (vertical) {
          first.p2.x = first.p1.x + k;
          second.p1.x = second.p2.x - k;
        } else {
          first.p2.y = first.p1.y + k;
          second.p1.y = second.p2.y - k;
        }
        gx->fill_rect(b.color, first);
        gx->fill_rect(b.color, second);
        return;
      }
      gx->fill_rect(b.color, box);
      return;
    default: gx->fill_rect(b.color, box); return;
  }
  if (vertical)
    gx->draw_dashed_vline(box, b.color, dash, period, tool::int_v());
  else
    gx->draw_dashed_hline(box, b.color, dash, period, tool::int_v());
}

bool same_border(const collapsed_border& a, const collapsed_border& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color;
}

// The shown row next to `row` of section `b` (above it, or below it),
// across a section boundary to the nearest shown section's edge row;
// false past the table's first or last row.
bool adjacent_row(view* v, block_table_body*& b, int& row, bool below) {
  const block_table_body::layout_data* d = b->body_data();
  if (!d) return false;
  int across = row;
  do across += below ? 1 : -1;
  while (across >= 0 && across < d->rows.size() && block_table_body::is_row_skipped(v, d->rows[across]));
  if (across >= 0 && across < d->rows.size()) {
    row = across;
    return true;
  }
  block_table_body* other = neighbour_section(v, b, below);
  const int edge = other ? edge_row(v, other, !below) : -1;
  if (edge < 0) return false;
  b = other;
  row = edge;
  return true;
}

// The winner on side `s` of the cell covering (row, column) of section `b`,
// met into `into` (which keeps a full tie; `vertical` tells whether the
// winner so far is a vertical side), the cell lying below or right of
// the grid point when `after_point`; nothing when no cell covers it or
// when no side of the cell's reaches the point (a span across it).
void meet_corner_edge(view* v, block_table_body* b, int row, int column, int s, bool after_point,
                      collapsed_border& into, bool& any, bool& vertical) {
  const block_table_body::layout_data* d = b ? b->body_data() : nullptr;
  if (!d || row < 0 || row >= d->rows.size() || column < 0 || column >= d->column_count()) return;
  table_cell_slot slot;
  element* c = b->find_cell(row, column, slot.row_first, slot.row_last, slot.col_first, slot.col_last);
  if (!c || used_style_of(v, c).is_collapsed()) return;
  const int last_row = tool::min(slot.row_last, d->rows.size() - 1);
  // The side itself stands on the point's grid line...
  if ((s == LEFT && slot.col_first != column) || (s == RIGHT && slot.col_last != column) ||
      (s == TOP && slot.row_first != row) || (s == BOTTOM && last_row != row))
    return;
  // ...and reaches it: a vertical side from the cell's first row (the cell
  // below the point) or last one (above it), a horizontal one from its
  // first column (right of the point) or last one (left of it).
  if (s == LEFT || s == RIGHT) {
    if (after_point ? slot.row_first != row : last_row != row) return;
  } else if (after_point ? slot.col_first != column : slot.col_last != column) {
    return;
  }
  slot.el = c;
  const collapsed_border e = cell_edge(v, b, slot.row_first, slot, s);
  // The edge met first keeps a full tie.
  const collapsed_border won = any ? collapsed_winner(into, e) : e;
  if (!any || !same_border(won, into)) vertical = s == LEFT || s == RIGHT;
  into = won;
  any = true;
}

// The border drawn over the corner at one of the four corners of a cell
// (0 top left, 1 top right, 2 bottom right, 3 bottom left): the winner
// among the edges that meet at that grid point, where a full tie goes to
// the edge above the point, then to the one on its left, then to the one
// on its right, then to the one below, as the borders along an edge go to
// the box above or to the left.
collapsed_border corner_winner(view* v, block_table_body* b, int row, const table_cell_slot& slot, int corner,
                               bool& vertical) {
  const block_table_body::layout_data* d = b->body_data();
  const bool top = corner == 0 || corner == 1, left = corner == 0 || corner == 3;
  const int r = top ? row : tool::min(slot.row_last, d->rows.size() - 1);
  const int column = left ? slot.col_first : slot.col_last;
  const int vertical_side = left ? LEFT : RIGHT;
  const int horizontal_side = top ? TOP : BOTTOM;
  // The other cell's column along the horizontal edge, and the other
  // row along the vertical one.
  const int beside = left ? slot.col_first - 1 : slot.col_last + 1;
  block_table_body* ob = b;
  int other_row = r;
  const bool has_other_row = adjacent_row(v, ob, other_row, !top);
  collapsed_border best;
  bool any = false;
  vertical = false;
  // Above the point, on its left, on its right, below it.
  if (top) {
    if (has_other_row) meet_corner_edge(v, ob, other_row, column, vertical_side, false, best, any, vertical);
  } else {
    meet_corner_edge(v, b, r, column, vertical_side, false, best, any, vertical);
  }
  if (left) {
    meet_corner_edge(v, b, r, beside, horizontal_side, false, best, any, vertical);
    meet_corner_edge(v, b, r, column, horizontal_side, true, best, any, vertical);
  } else {
    meet_corner_edge(v, b, r, column, horizontal_side, false, best, any, vertical);
    meet_corner_edge(v, b, r, beside, horizontal_side, true, best, any, vertical);
  }
  if (top) {
    meet_corner_edge(v, b, r, column, vertical_side, true, best, any, vertical);
  } else if (has_other_row) {
    meet_corner_edge(v, ob, other_row, column, vertical_side, true, best, any, vertical);
  }
  return best;
}

}  // namespace

bool collapsed_border::is_hidden() const { return style == int(kw::border_style::hidden); }

bool collapsed_border::is_empty() const { return width <= 0 || style_strength(style) == 0; }

collapsed_border collapsed_winner(const collapsed_border& a, const collapsed_border& b) {
  if (a.is_hidden()) return a;
  if (b.is_hidden()) return b;
  const int sa = style_strength(a.style), sb = style_strength(b.style);
  if (sa == 0 || a.width <= 0) return sb == 0 || b.width <= 0 ? a : b;
  if (sb == 0 || b.width <= 0) return a;
  if (a.width != b.width) return a.width > b.width ? a : b;
  if (sa != sb) return sa > sb ? a : b;
  return b.rank > a.rank ? b : a;
}

collapsed_border own_border(view* v, element* e, int s, collapsed_border::owner rank) {
  collapsed_border b;
  b.rank = rank;
  if (!e) return b;
  const style& st = used_style_of(v, e);
  b.style = style_code(st.border_style[s]);
  // The whole width, whether the box sizing folds it into the box or not.
  b.width =
      b.is_hidden()
          ? 0
          : tool::max(0, pixel_width(v, e, st.used_border_width(s)) + pixel_width(v, e, st.inner_border_width(s)));
  b.color = st.resolved_color(st.border_color[s]);
  return b;
}

collapsed_border cell_edge(view* v, block_table_body* b, int row, const table_cell_slot& slot, int s) {
  collapsed_border best = own_border(v, slot.el.ptr(), s, collapsed_border::CELL);
  const block_table_body::layout_data* d = b->body_data();
  if (!d) return best;
  element* table = b->find_table();
  const int columns = d->column_count();
  const int r_last = tool::min(slot.row_last, d->rows.size() - 1);
  if (s == LEFT || s == RIGHT) {
    const int across = s == LEFT ? slot.col_first - 1 : slot.col_last + 1;
    const bool outside = across < 0 || across >= columns;
    for (int i = row; i <= r_last; ++i) {
      if (block_table_body::is_row_skipped(v, d->rows[i])) continue;
      if (outside)
        meet_row(v, b, i, s, best);
      else
        meet_cell(v, b, i, across, opposite(s), best, s == LEFT);
    }
    if (outside) {
      best = collapsed_winner(best, own_border(v, b, s, collapsed_border::SECTION));
      if (table) best = collapsed_winner(best, own_border(v, table, s, collapsed_border::TABLE));
    }
    return best;
  }
  // Top and bottom: the rows on both sides, and the neighbouring section
  // when the edge is the section's.
  const int own_row = s == TOP ? row : r_last;
  meet_row(v, b, own_row, s, best);
  int across = own_row;
  do across += s == TOP ? -1 : 1;
  while (across >= 0 && across < d->rows.size() && block_table_body::is_row_skipped(v, d->rows[across]));
  block_table_body* other = b;
  if (across < 0 || across >= d->rows.size()) {
    best = collapsed_winner(best, own_border(v, b, s, collapsed_border::SECTION));
    other = neighbour_section(v, b, s == BOTTOM);
    across = other ? edge_row(v, other, s == TOP) : -1;
    if (!other) {
      if (table) best = collapsed_winner(best, own_border(v, table, s, collapsed_border::TABLE));
      return best;
    }
    meet(best, own_border(v, other, opposite(s), collapsed_border::SECTION), s == TOP);
  }
  meet_row(v, other, across, opposite(s), best, s == TOP);
  for (int j = slot.col_first; j <= slot.col_last && j < columns; ++j)
    meet_cell(v, other, across, j, opposite(s), best, s == TOP);
  return best;
}

void set_collapsed_borders(view* v, element* e, int axis, int first, int second) {
  if (!e->ldata || e->ldata.ptr() == element::null_layout_data()) return;
  layout_data& d = *e->ldata;
  const bool inside = used_style_of(v, e).box_sizing_code(axis == 0) >= 2;
  const int16_t a = border16(first), b = border16(second);
  if (axis == 0) {
    d.outer_border.left = inside ? 0 : a;
    d.outer_border.right = inside ? 0 : b;
    d.inner_border.left = inside ? a : 0;
    d.inner_border.right = inside ? b : 0;
  } else {
    d.outer_border.top = inside ? 0 : a;
    d.outer_border.bottom = inside ? 0 : b;
    d.inner_border.top = inside ? a : 0;
    d.inner_border.bottom = inside ? b : 0;
  }
}

gool::geom::point_t<int> apply_collapsed_halves(view* v, block_table_body* b, int row, const table_cell_slot& slot) {
  element* c = slot.el.ptr();
  if (!c) return point();
  int w[4];
  for (int s = 0; s < 4; ++s) w[s] = cell_edge(v, b, row, slot, s).width;
  // The box to the left or above takes the larger half: the cell the
  // smaller one on its left and top, the larger on its right and bottom.
  set_collapsed_borders(v, c, 0, w[LEFT] / 2, w[RIGHT] - w[RIGHT] / 2);
  set_collapsed_borders(v, c, 1, w[TOP] / 2, w[BOTTOM] - w[BOTTOM] / 2);
  return point(w[LEFT] + w[RIGHT], w[TOP] + w[BOTTOM]);
}

rect collapsed_table_halves(view* v, element* table) {
  tool::array<block_table_body*> all;
  shown_sections(v, table, all);
  int left = 0, top = 0, right = 0, bottom = 0;
  for (block_table_body* b : all) {
    const block_table_body::layout_data* d = b->body_data();
    for (int r = 0; r < d->rows.size(); ++r) {
      if (block_table_body::is_row_skipped(v, d->rows[r])) continue;
      bool seen = false;
      for (const table_cell_slot& s : d->rows[r].cells) {
        if (!holds_cell(s) || s.row_first != r) continue;
        if (!seen && s.col_first == 0) left = tool::max(left, cell_edge(v, b, r, s, LEFT).width);
        seen = true;
        if (s.col_last >= d->column_count() - 1) right = tool::max(right, cell_edge(v, b, r, s, RIGHT).width);
      }
    }
  }
  if (all.size()) {
    block_table_body* first = all[0];
    const int r = edge_row(v, first, false);
    if (r >= 0)
      for (const table_cell_slot& s : first->body_data()->rows[r].cells)
        if (holds_cell(s) && s.row_first == r) top = tool::max(top, cell_edge(v, first, r, s, TOP).width);
    block_table_body* last = all.last();
    const int lr = edge_row(v, last, true);
    if (lr >= 0)
      for (const table_cell_slot& s : last->body_data()->rows[lr].cells)
        if (holds_cell(s)) bottom = tool::max(bottom, cell_edge(v, last, s.row_first, s, BOTTOM).width);
  }
  // The table is left of and above its cells: it takes the larger half
  // there, the smaller one on the right and at the bottom.
  return rect(left - left / 2, top - top / 2, right / 2, bottom / 2);
}

void draw_collapsed_borders(view* v, gool::graphics* gx, block_table_body* b, int row, point origin) {
  const block_table_body::layout_data* d = b->body_data();
  if (!d || row < 0 || row >= d->rows.size()) return;
  const table_row& r = d->rows[row];
  element* re = r.row.ptr();
  if (!re || !re->ldata) return;
  for (const table_cell_slot& s : r.cells) {
    if (!holds_cell(s) || s.row_first != row) continue;
    element* c = s.el.ptr();
    if (!c->ldata || !used_style_of(v, c).is_visible()) continue;
    const rect box = c->ldata->border_box_at(origin + re->ldata->pos + c->ldata->pos);
    collapsed_border e[4];
    for (int k = 0; k < 4; ++k) e[k] = cell_edge(v, b, row, s, k);
    const layout_data& cl = *c->ldata;
    // How far each border reaches past the cell's box: the other half.
    const int out_left = e[LEFT].width - cl.outer_border.left - cl.inner_border.left;
    const int out_top = e[TOP].width - cl.outer_border.top - cl.inner_border.top;
    const int out_right = e[RIGHT].width - cl.outer_border.right - cl.inner_border.right;
    const int out_bottom = e[BOTTOM].width - cl.outer_border.bottom - cl.inner_border.bottom;
    const int x1 = box.p1.x - out_left, x2 = box.p2.x + out_right;
    const int y1 = box.p1.y - out_top, y2 = box.p2.y + out_bottom;
    const rect sides[4] = {rect(x1, y1, x1 + e[LEFT].width, y2), rect(x1, y1, x2, y1 + e[TOP].width),
                           rect(x2 - e[RIGHT].width, y1, x2, y2), rect(x1, y2 - e[BOTTOM].width, x2, y2)};
    // The narrower sides first: where two meet, the wider one is on top.
    int order[4] = {LEFT, TOP, RIGHT, BOTTOM};
    for (int i = 1; i < 4; ++i)
      for (int j = i; j > 0 && e[order[j]].width < e[order[j - 1]].width; --j) {
        const int t = order[j];
        order[j] = order[j - 1];
        order[j - 1] = t;
      }
    for (int k : order) draw_side(gx, e[k], sides[k], k == LEFT || k == RIGHT);
    // Each corner shows the winner among every edge that meets at its
    // grid point, not the side drawn last: over the square where the
    // cell's two sides cross, when another border wins it.
    for (int corner = 0; corner < 4; ++corner) {
      const int hs = corner < 2 ? TOP : BOTTOM, vs = corner == 0 || corner == 3 ? LEFT : RIGHT;
      if (e[hs].is_empty() || e[vs].is_empty()) continue;
      bool vertical = false;
      const collapsed_border w = corner_winner(v, b, row, s, corner, vertical);
      if (w.is_empty() || w.is_hidden()) continue;
      // The side drawn over the square: the later of the two in `order`.
      int on_top = vs;
      for (int i = 0; i < 4; ++i)
        if (order[i] == hs || order[i] == vs) on_top = order[i];
      if (same_border(w, e[on_top])) continue;
      const rect& h = sides[hs];
      const rect& vr = sides[vs];
      draw_side(gx, w, rect(vr.p1.x, h.p1.y, vr.p2.x, h.p2.y), vertical);
    }
  }
}

}  // namespace html

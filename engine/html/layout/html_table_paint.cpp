// The table section's drawing: only the rows that can show in the clip are
// visited, from the first one reaching its top (a search by halving) to the
// first one below it; each row's background, its cells (but an empty one
// that "empty-cells: hide" leaves out, with separated borders), its
// foreground; then the outlines of the rows and cells drawn in a second
// pass, over every cell, and only when one of them has an outline or a row
// is selected as a unit (the pass draws that row's corner mark). Cells of a
// selected cell block get the selection's element mark laid over them.
#include "engine/gool/gool_graphics.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_table_borders.h"
#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

bool holds_cell(const table_cell_slot& s) { return s.el && s.el.ptr() != block_table_body::spanned_cell(); }

bool has_outline(const style& s) { return s.outline_width.is_defined() && !s.outline_color.is_transparent(); }

// Shown in the flow: visible, static, not a popup.
bool drawn_in_rows(view* v, element* e) {
  const style& s = used_style_of(v, e);
  return s.is_visible() && style_code(s.position) == 0 && !e->is_popup_element(v);
}

// The part of the section's content (its coordinates) that the clip shows:
// everything when the clip is unknown or the drawing is transformed.
bool visible_range(gool::graphics* gx, point content_origin, int& top, int& bottom) {
  if (!gx->get_transform().is_identity()) return false;
  const rect clip = gx->clip_rect();
  if (clip.empty()) return false;
  top = clip.p1.y - content_origin.y;
  bottom = clip.p2.y - content_origin.y;
  return true;
}

// The view's selection when it holds one of its rows as a unit.
selection_ctx* row_selection(view* v, const element* section) {
  selection_ctx* sel = v ? v->current_selection() : nullptr;
  if (!sel || !sel->is_active() || sel->update_kind(v) != SELECTION_ELEMENT) return nullptr;
  element* e = sel->selected_element();
  return e && e->parent_element() == section ? sel : nullptr;
}

// The view's selection when it is a block of this section's cells with a
// visible mark.
selection_ctx* cell_selection(view* v, const element* section) {
  selection_ctx* sel = v ? v->current_selection() : nullptr;
  if (!sel || !sel->is_active() || sel->update_kind(v) != SELECTION_CELLS || sel->table.ptr() != section)
    return nullptr;
  return sel->element_selection_color(v).a == 0 ? nullptr : sel;
}

// The corner mark of a row selected as a unit: a square as high as the
// row's font, at the bottom-right corner of the row's box when the caret
// ends the row, else at its top-left corner.
void draw_row_mark(view* v, gool::graphics* gx, selection_ctx* sel, element* row, point origin, int height) {
  const int side = int(pixels(v, row, used_style_of(v, row).font_size).eval_y() + 0.5f);
  if (side <= 0) return;
  const rect box(origin, gool::geom::size_t<int>(row->dim().x, height));
  selection_marker m;
  m.el = row;
  m.kind = MARKER_ROW_CORNER;
  const point corner = sel->caret.at_end() ? point(box.p2.x - side, box.p2.y - side) : box.p1;
  m.area = rect(corner, gool::geom::size_t<int>(side, side));
  sel->draw_marker(v, gx, m);
}

// The backgrounds of the table's columns, as their COLGROUPs and COLs give
// them: two layers for each grid column (the group's under the column's),
// each the element whose background it is (null where there is none) with
// the first and last grid column that element covers. Empty when no COL
// or COLGROUP has a background colour or image.
struct column_layer {
  element* el = nullptr;
  int first = 0, last = 0;
};

struct column_fills {
  tool::array<column_layer> group, own;
  bool empty() const { return group.size() == 0; }
};

bool fills(const gool::color_v& c) { return c.is_defined() && !c.is_transparent(); }

// A column or group shows a background. Its style never asks for its
// pictures itself (a column is no box of its own): the first drawing
// does.
bool has_column_background(view* v, element* e) {
  if (!e) return false;
  const tool::handle<style> s(e->get_style(v));
  if (!s) return false;
  const bool image = style_field::is_set(s->background.image);
  if (image && !s->background.image.image()) s->load_images(v, e->get_document());
  return fills(s->background_color) || image;
}

column_fills table_column_fills(view* v, element* table, int columns) {
  column_fills out;
  if (!table || columns <= 0) return out;
  static const int span_name = int(gool::symbol_of("span").id());
  bool any = false;
  int at = 0;
  // A group's columns: from the first of its own to the last added.
  auto add = [&](element* col, element* group, int count, int group_first) {
    const int first = at, last = tool::min(columns, at + count) - 1;
    any = any || has_column_background(v, group) || has_column_background(v, col);
    for (int k = 0; k < count && at < columns; ++k, ++at) {
      out.group.push(column_layer{group, group_first, last});
      out.own.push(column_layer{col, first, last});
    }
    // The group's layers before this column end at the group's last one
    // so far.
    if (group)
      for (int k = group_first; k < at; ++k) out.group[k].last = at - 1;
  };
  for (element* e = table->first_element_child(); e && at < columns; e = e->next_element_sibling()) {
    if (e->tag.val() == tag::T_COL) {
      add(e, nullptr, table_span_of(e, span_name), at);
    } else if (e->tag.val() == tag::T_COLGROUP) {
      bool has_cols = false;
      const int group_first = at;
      for (element* c = e->first_element_child(); c && at < columns; c = c->next_element_sibling())
        if (c->tag.val() == tag::T_COL) {
          has_cols = true;
          add(c, e, table_span_of(c, span_name), group_first);
        }
      if (!has_cols) add(nullptr, e, table_span_of(e, span_name), group_first);
    }
  }
  if (!any) return column_fills();
  return out;
}

// The rows' vertical extent across every section of the table, from the
// top of its first row to the bottom of its last, in the content
// coordinates of `section`: a column box is as tall as the table's rows,
// whichever section they stand in.
gool::geom::range_t<int> table_rows_extent(view* v, block_table_body* section) {
  const tool::array<table_row>& own = section->body_data()->rows;
  gool::geom::range_t<int> out(0, own.size() ? own.last().y + own.last().height : 0);
  if (own.size()) out.start = own.first().y;
  element* table = section->find_table();
  if (!table || !table->is_block_class() || !section->ldata) return out;
  block::layout_data& td = static_cast<block*>(table)->block_data();
  if (&td != table->ldata.ptr()) return out;
  const int base = section->ldata->pos.y;
  bool any = false;
  for (const tool::handle<element>& c : td.children) {
    if (!c->is_table_body() || !c->ldata || used_style_of(v, c).is_collapsed()) continue;
    block_table_body::layout_data* d = static_cast<block_table_body*>(c.ptr())->body_data();
    if (!d || d->rows.size() == 0) continue;
    const int top = c->ldata->pos.y - base + d->rows.first().y;
    const int bottom = c->ldata->pos.y - base + d->rows.last().y + d->rows.last().height;
    out.start = any ? tool::min(out.start, top) : top;
    out.end = any ? tool::max(out.end, bottom) : bottom;
    any = true;
  }
  return out;
}

// The backgrounds of the columns under a row's cells: each cell's box is
// filled with the colours of its first column, under the row's own
// background; an image is placed in the box of the column (or group)
// whose background it is, across the table's rows in every section, and
// shows through the cell's box.
void draw_column_fills(view* v, gool::graphics* gx, block_table_body* section, const column_fills& f,
                       const table_row& r, point row_origin, point content_origin) {
  const gool::geom::range_t<int> extent = table_rows_extent(v, section);
  auto layer = [&](const column_layer& l, const rect& box) {
    if (!l.el) return;
    const style& cs = used_style_of(v, l.el);
    if (fills(cs.background_color)) gx->fill_rect(cs.background_color.to_argb(), box);
    if (!style_field::is_set(cs.background.image)) return;
    gool::geom::range_t<int> a, b;
    if (!section->column_x_range(v, l.first, a) || !section->column_x_range(v, l.last, b)) return;
    const rect area(content_origin.x + a.start, content_origin.y + extent.start, content_origin.x + b.end,
                    content_origin.y + extent.end);
    const gool::graphics::layer_guard clip(gx, box, true);
    cs.draw_image_layer(v, gx, cs.background, area, 0, l.el);
  };
  for (const table_cell_slot& slot : r.cells) {
    if (!holds_cell(slot) || slot.col_first < 0 || slot.col_first >= f.group.size()) continue;
    element* c = slot.el.ptr();
    if (!c->ldata || !drawn_in_rows(v, c)) continue;
    const rect box = c->ldata->border_box_at(row_origin + c->placed_pos(v));
    layer(f.group[slot.col_first], box);
    layer(f.own[slot.col_first], box);
  }
}

// A cell whose border and background "empty-cells: hide" leaves out in a
// table of separated borders: one holding no element and no text but
// collapsible white space (the row's and columns' backgrounds still show
// through where it stands).
bool hidden_empty_cell(view* v, element* c) {
  const style& cs = used_style_of(v, c);
  if (kw::empty_cells(style_code(cs.empty_cells)) != kw::empty_cells::hide) return false;
  const bool collapse = style_code(cs.white_space) <= 1;
  for (const tool::handle<node>& n : c->children) {
    if (n->is_element()) return false;
    if (!n->is_text()) continue;
    if (!collapse) return false;
    for (char16_t ch : tool::slice<char16_t>(static_cast<const text*>(n.ptr())->chars))
      if (!tflow::is_collapsible_space(ch)) return false;
  }
  return true;
}

}  // namespace

void block_table_body::draw_content(view* v, gool::graphics* gx, point at, draw_flag flag) {
  layout_data* d = body_data();
  if (!d || !gx) return;
  const style& s = used_style_of(v, this);
  const tool::handle<html::layout_data> record(ldata);
  if (record->zctx_empty() && (d->column_count() == 0 || d->rows.size() == 0)) return;
  const rect client = client_rect(v);
  const bool clips = style_code(s.overflow_y) >= 1;
  rect k = clips ? client + at : gx->clip_rect();
  if (clips && collapses_borders(v)) {
    // The table's side borders reach past the section's box (half of each
    // lies outside the table's box): a section that clips lets them show
    // beside its rows, as element::draw_default_content does.
    const rect halves = collapsed_table_halves(v, find_table());
    k = rect(k.p1.x - 2 * halves.p1.x - 1, k.p1.y, k.p2.x + 2 * halves.p2.x + 1, k.p2.y);
  }
  const gool::graphics::layer_guard guard(gx, k, clips);
  const point o = content_origin(v, at);
  if (!record->zctx_empty()) record->zctx().draw(v, gx, o, this, z_ctx::BELOW);

  int top = 0, bottom = 0;
  const bool culled = visible_range(gx, o, top, bottom);
  int outlines = 0;
  selection_ctx* marked = row_selection(v, this);
  bool mark_due = false;
  selection_ctx* cells = cell_selection(v, this);
  const bool collapsed = collapses_borders(v);
  const column_fills columns = table_column_fills(v, find_table(), d->column_count());
  for (int i = culled ? first_visible_row(top) : 0; i < d->rows.size(); ++i) {
    const table_row& r = d->rows[i];
    element* row = r.row.ptr();
    if (!row || is_row_skipped(v, r)) continue;
    if (culled && bottom <= r.y) break;
    const style& rs = used_style_of(v, row);
    if (!rs.is_visible()) continue;
    if (row->dim().x == 0 && row->dim().y == 0) {
      row->set_position(d->inner_left(), r.y);
      row->set_dim(gool::geom::size_t<int>(d->dim.x, r.height));
    }
    const point ro = o + row->ldata->pos;
    if (!columns.empty()) draw_column_fills(v, gx, this, columns, r, ro, o);
    row->paint_background_phase(v, gx, ro, DRAW_IN_FLOW);
    for (const table_cell_slot& slot : r.cells) {
      if (!holds_cell(slot)) continue;
      element* c = slot.el.ptr();
      if (!drawn_in_rows(v, c) || (!collapsed && hidden_empty_cell(v, c))) continue;
      c->draw(v, gx, ro + c->placed_pos(v), DRAW_IN_FLOW);
      if (cells && c->has_state(ui_state(STATE_SELECTED)))
        gx->fill_rect(cells->element_selection_color(v), c->box_pos_in(v, 0) + (ro + c->placed_pos(v)));
      if (has_outline(used_style_of(v, c))) ++outlines;
    }
    if (collapsed) draw_collapsed_borders(v, gx, this, i, o);
    row->paint_foreground_phase(v, gx, ro, DRAW_IN_FLOW);
    if (has_outline(rs)) ++outlines;
    if (marked && marked->selected_element() == row) mark_due = true;
  }
  if (outlines || mark_due) draw_as_child(v, gx, o, 1, 0, 0);
  if (!record->zctx_empty()) record->zctx().draw(v, gx, o, this, z_ctx::ABOVE);
}

// The outline pass over the visible rows: `at` is the section's content
// origin; `descend` (clip) walks the rows, `self` (a) draws the section's
// own outline.
bool block_table_body::draw_as_child(view* v, gool::graphics* gx, point at, int descend, int self, int) {
  layout_data* d = body_data();
  if (!d || !gx) return false;
  if (self && has_outline(used_style_of(v, this))) draw_outline(v, gx, at);
  if (!descend) return false;
  int top = 0, bottom = 0;
  const bool culled = visible_range(gx, at, top, bottom);
  selection_ctx* marked = row_selection(v, this);
  for (int i = culled ? first_visible_row(top) : 0; i < d->rows.size(); ++i) {
    const table_row& r = d->rows[i];
    element* row = r.row.ptr();
    if (!row || is_row_skipped(v, r) || !drawn_in_rows(v, row)) continue;
    if (culled && bottom <= r.y) break;
    const point ro = at + row->ldata->pos;
    if (has_outline(used_style_of(v, row))) row->draw_outline(v, gx, ro);
    for (const table_cell_slot& slot : r.cells) {
      if (!holds_cell(slot)) continue;
      element* c = slot.el.ptr();
      if (!drawn_in_rows(v, c)) continue;
      const point co = ro + c->placed_pos(v);
      c->draw_outline(v, gx, co);
    }
    if (marked && marked->selected_element() == row) draw_row_mark(v, gx, marked, row, ro, r.height);
  }
  return false;
}

}  // namespace html

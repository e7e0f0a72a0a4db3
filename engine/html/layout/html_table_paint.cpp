// The table section's drawing: only the rows that can show in the clip are
// visited, from the first one reaching its top (a search by halving) to the
// first one below it; each row's background, its cells, its foreground;
// then the outlines of the rows and cells drawn in a second pass, over every
// cell, and only when one of them has an outline.
#include "engine/gool/gool_graphics.h"
#include "engine/html/layout/html_block_table_body.h"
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

}  // namespace

void block_table_body::draw_content(view* v, gool::graphics* gx, point at, draw_flag flag) {
  layout_data* d = body_data();
  if (!d || !gx) return;
  const style& s = used_style_of(v, this);
  const tool::handle<html::layout_data> record(ldata);
  if (record->zctx_empty() && (d->column_count() == 0 || d->rows.size() == 0)) return;
  const rect client = client_rect(v);
  const bool clips = style_code(s.overflow_y) >= 1;
  const rect k = clips ? client + at : gx->clip_rect();
  const gool::graphics::layer_guard guard(gx, k, clips);
  const point o = content_origin(v, at);
  if (!record->zctx_empty()) record->zctx().draw(v, gx, o, this, z_ctx::BELOW);

  int top = 0, bottom = 0;
  const bool culled = visible_range(gx, o, top, bottom);
  int outlines = 0;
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
    row->paint_background_phase(v, gx, ro, DRAW_IN_FLOW);
    for (const table_cell_slot& slot : r.cells) {
      if (!holds_cell(slot)) continue;
      element* c = slot.el.ptr();
      if (!drawn_in_rows(v, c)) continue;
      c->draw(v, gx, ro + c->placed_pos(v), DRAW_IN_FLOW);
      if (has_outline(used_style_of(v, c))) ++outlines;
    }
    row->paint_foreground_phase(v, gx, ro, DRAW_IN_FLOW);
    if (has_outline(rs)) ++outlines;
  }
  if (outlines) draw_as_child(v, gx, o, 1, 0, 0);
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
  }
  return false;
}

}  // namespace html

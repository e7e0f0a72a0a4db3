// Painting a text block: its flow through the text painting, with the
// view's selection turned into glyph ranges of the flow.
#include <optional>

#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The glyph position of a bookmark that stands in the flow; -1 when its
// node is none of the flow's.
int64_t glyph_position(const tflow::text_flow& flow, const bookmark& bm) {
  const tool::slice<char16_t> text(flow.text.head(), uint32_t(flow.text.size()));
  for (int i = 0; i < flow.runs.size(); ++i) {
    const tflow::text_run& r = flow.runs[i];
    if (tflow::run_node(r) != bm.node.ptr()) continue;
    uint32_t pos;
    if (r.is_object(text)) {
      pos = r.start + (bm.linear_pos() > 0 ? 1 : 0);
    } else {
      const int p = bm.linear_pos();
      if (p < int(r.node_offset) || uint32_t(p) > r.node_offset + r.source_length()) continue;
      pos = r.text_at(uint32_t(p));
      // The end of a run is the start of the next one of the same node.
      if (pos == r.start + r.length && i + 1 < flow.runs.size() && tflow::run_node(flow.runs[i + 1]) == bm.node.ptr())
        continue;
    }
    if (pos >= uint32_t(flow.text.size())) return int64_t(flow.glyph_indices.size());
    return int64_t(flow.glyph_at(pos));
  }
  return -1;
}

// The glyph position of a selection end: where it stands in the flow, else
// the flow's start when it lies before the flow's first node, its end
// otherwise.
uint32_t clamp_to_flow(const tflow::text_flow& flow, const bookmark& bm, node* first) {
  const int64_t g = glyph_position(flow, bm);
  if (g >= 0) return uint32_t(g);
  if (first && bm < bookmark(first, 0, false)) return 0;
  return uint32_t(flow.glyph_indices.size());
}

}  // namespace

bool text_block::selection_marks(view* v, selection_ctx* sel, text_selection_marks& out) {
  if (!sel || sel->is_empty() || !ldata) return false;
  tflow::text_flow* flow = shown_flow(v);
  if (!flow || flow->glyph_runs.size() == 0) return false;
  node* first = first_flow_node();
  out.sel_start = clamp_to_flow(*flow, sel->start(), first);
  out.sel_end = clamp_to_flow(*flow, sel->end(), first);
  if (!out.has_selection()) return false;
  out.background = sel->selection_back_color(v);
  out.box_overlay = sel->selection_back_color_alt(v);
  out.selected_text = sel->selection_text_color(v);
  return true;
}

void text_block::draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) {
  const tool::handle<html::layout_data> record(ldata);
  const style& s = used_style_of(v, this);
  // A block whose overflow clips draws inside its content clip; with an
  // empty one, nothing shows.
  const bool clips = style_code(s.overflow_x) > 0 || style_code(s.overflow_y) > 0;
  const gool::geom::rect_t<int> clip = clips ? content_clip_rect(v) + at : gool::geom::rect_t<int>();
  if (clips && clip.empty()) return;
  std::optional<gool::graphics::layer_guard> layer;
  if (clips) layer.emplace(gx, clip, true);
  // Inside a clip layer the outlines of the inline boxes wait for the
  // step after the text, so that they stand over all of it and are still
  // clipped.
  const bool outlines_after = layer && layer->clip_pushed;
  // The positioned elements of the block's stacking context: those of
  // negative z-index under the text, the others over it.
  const gool::geom::point_t<int> origin = content_origin(v, at);
  if (record && !record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::BELOW);
  tflow::text_flow* flow = record ? shown_flow(v) : nullptr;
  if (flow && flow->glyph_runs.size()) {
    // The first text block with text drawn at the clip's vertical range
    // answers a sticky-scroll probe.
    if (v && v->sticky_probe_owner && !v->sticky_probe_result) {
      const gool::geom::rect_t<int> shown = gx->clip_rect();
      if (shown.p1.y <= at.y && at.y <= shown.p2.y) v->sticky_probe_result = this;
    }
    selection_ctx* sel = v ? v->current_selection() : nullptr;
    const bool positioned = sel && (sel->caret.valid() || sel->drop_pos.valid());
    if (positioned && sel->update_kind(v) < SELECTION_ELEMENT && sel->concerns(v, this))
      draw_selection_of(v, gx, at, sel, !outlines_after);
    else
      draw_text_flow(v, this, *flow, gx, origin, nullptr, !outlines_after);
  }
  if (outlines_after) draw_after_children(v, gx, at);
  if (record && !record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::ABOVE);
}

void text_block::draw_after_children(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  tflow::text_flow* flow = shown_flow(v);
  if (!flow) return;
  const gool::geom::point_t<int> origin = content_origin(v, at);
  for (const gool::tflow::glyph_run& run : flow->glyph_runs) {
    element* box = tflow::inline_element(run, v);
    if (!box || box->is_positioned(v) || box->is_br() || !box->is_drawable(v)) continue;
    box->draw_as_child(v, gx, origin + box->placed_pos(v), 0, 1, 0);
  }
}

void text_block::draw_text(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  tflow::text_flow* flow = shown_flow(v);
  if (flow) draw_text_flow(v, this, *flow, gx, content_origin(v, at), nullptr);
}

void text_block::draw_selection(view* v, gool::graphics* gx, gool::geom::point_t<int> at, selection_ctx* sel) {
  draw_selection_of(v, gx, at, sel, true);
}

void text_block::draw_selection_of(view* v, gool::graphics* gx, gool::geom::point_t<int> at, selection_ctx* sel,
                                   bool box_outlines) {
  tflow::text_flow* flow = shown_flow(v);
  if (!flow) return;
  text_selection_marks marks;
  const bool selected = selection_marks(v, sel, marks);
  // The second range (a composition being typed) is marked in its colour.
  const bool second = sel && second_range_marks(v, sel, marks);
  const gool::geom::point_t<int> origin = content_origin(v, at);
  // Text under a caret is drawn whole, never cut by an overflow mark (an
  // ellipsis): the editor scrolls it to the caret, and a mark would hide
  // the very characters the caret stands by.
  const text_selection_marks unmarked{};
  draw_text_flow(v, this, *flow, gx, origin, selected || second ? &marks : &unmarked, box_outlines);
  if (!sel) return;
  // The caret over the text: the drop position while something is dragged
  // over the editor, else the caret, when it stands in this block and the
  // block knows its geometry. Only an editor that shows a caret keeps a
  // caret state; it knows whether the caret shows now. A caret that stands
  // at no text here may be one of an element selected as a unit.
  const bookmark& shown = sel->drop_pos.valid() ? sel->drop_pos : sel->caret;
  // A caret at an inline unit (a field or a button on a line) is drawn by
  // the flow of the line it stands on, beside the unit.
  if (shown.valid() && shown.node.ptr() == this && is_caret_atomic() && !is_block_level(v)) return;
  caret_metrics k;
  if (shown.valid() && shown.node->is_inside(this, true) && get_caret_metrics(v, shown, k)) {
    if (sel->caret_state.is_undefined()) return;
    // The flow's geometry is in content coordinates; the element-wide
    // one, of a position at the block as a whole, in the view's.
    gool::geom::point_t<int> d = origin;
    if (k.source == 1 && ldata) d = ldata->border_box_at(at).p1 - box_pos_in(v, SPACE_VIEW).p1;
    k.move_by(d.x, d.y);
    sel->draw_caret(v, gx, k);
    return;
  }
  draw_block_caret(v, gx, at, sel);
}

bool text_block::second_range_marks(view* v, selection_ctx* sel, text_selection_marks& out) {
  if (!sel->composition_start.valid() || !sel->composition_end.valid() || !ldata) return false;
  // The range is underlined whatever its fill (transparent: none).
  out.mark = sel->second_range_color(v);
  out.underline = true;
  tflow::text_flow* flow = shown_flow(v);
  if (!flow || flow->glyph_runs.size() == 0) return false;
  node* first = first_flow_node();
  const bool forward = sel->composition_start < sel->composition_end;
  const bookmark& a = forward ? sel->composition_start : sel->composition_end;
  const bookmark& b = forward ? sel->composition_end : sel->composition_start;
  out.mark_start = clamp_to_flow(*flow, a, first);
  out.mark_end = clamp_to_flow(*flow, b, first);
  if (sel->clause_start.valid() && sel->clause_end.valid() && sel->clause_start < sel->clause_end) {
    out.clause_start = clamp_to_flow(*flow, sel->clause_start, first);
    out.clause_end = clamp_to_flow(*flow, sel->clause_end, first);
  }
  return out.has_mark();
}

}  // namespace html

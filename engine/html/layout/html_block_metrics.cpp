// Where an element stands in a line of text: its ascent, descent and
// height as an inline box, and its baseline. A block with a baseline of
// its own stands on it; a block that scrolls stands on its bottom; any
// other block takes the baseline of its first in-flow child, and in a line
// (an inline block) that of its last line box.
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"

namespace html {

void element::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  const box_insets e = box_edges(v);
  height = e.top + dim().y + e.bottom;
  ascent = height;
  descent = 0;
}

float element::baseline(view* v) {
  const html::layout_data* d = ldata.ptr();
  if (d && d->baseline.is_defined()) return float(d->outer_top() + d->baseline._v);
  // The ascent already reaches from the outer top.
  int ascent = 0, descent = 0, height = 0;
  inline_metrics(v, ascent, descent, height);
  return float(ascent);
}

void block::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  const tool::int_v base = block_data().baseline_offset;
  if (!base.is_defined()) {
    element::inline_metrics(v, ascent, descent, height);
    return;
  }
  const box_insets e = box_edges(v);
  height = e.top + dim().y + e.bottom;
  ascent = base._v + e.top;
  descent = height - ascent;
}

float block::baseline(view* v) {
  const html::layout_data* d = ldata.ptr();
  const int top = d ? d->outer_top() : 0;
  if (style_code(used_style_of(v, this).overflow_y) >= 1) return float(top + dim().y);
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids) {
    if (!c || !c->ldata || c->ldata.ptr() == null_layout_data()) continue;
    // Out-of-flow and floated children give no baseline, and neither does
    // a child shown as a popup, which stands beside its anchor.
    if (style_code(used_style_of(v, c.ptr()).position) > 1 || c->is_in_popup() || c->float_kind(v) != 0) continue;
    const float b = c->baseline(v) - float(c->ldata->outer_top()) + float(c->placed_pos(v).y);
    return b + float(top);
  }
  return element::baseline(v);
}

bool block::last_line_metrics(view* v, int& top, int& height, int& baseline) {
  if (layout_type() != flow_default && layout_type() != flow_vertical) return false;
  if (style_code(used_style_of(v, this).overflow_y) >= 1) return false;
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (int i = kids.size() - 1; i >= 0; --i) {
    element* c = kids[i].ptr();
    if (!c || !c->ldata || c->ldata.ptr() == null_layout_data()) continue;
    if (used_style_of(v, c).is_collapsed()) continue;
    if (style_code(used_style_of(v, c).position) > 1 || c->is_in_popup() || c->float_kind(v) != 0) continue;
    int t = 0, h = 0, b = 0;
    if (!c->last_line_metrics(v, t, h, b)) continue;
    // From the child's inner top to this block's content top.
    top = c->placed_pos(v).y + c->ldata->inner_top() + t;
    height = h;
    baseline = b;
    return true;
  }
  return false;
}

}  // namespace html

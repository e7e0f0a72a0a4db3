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

namespace {

// From the margin top of a block of the default or vertical flow to the baseline of
// the last line box it holds in the normal flow, down through the blocks
// it holds (a text block's last line; floats, boxes placed out of the flow
// and popups hold none of its lines); false when it holds none, or when
// it clips or scrolls its content, whose lines are cut off from the line
// around it.
bool vertical_last_line_ascent(view* v, element* b, int& ascent) {
  if (style_code(used_style_of(v, b).overflow_y) != int(kw::overflow::visible)) return false;
  if (!b->is_block_class() || (b->layout_type() != flow_default && b->layout_type() != flow_vertical)) return false;
  const block::layout_data& d = static_cast<block*>(b)->block_data();
  if (&d != b->ldata.ptr()) return false;
  for (int i = d.children.size() - 1; i >= 0; --i) {
    element* c = d.children[i].ptr();
    if (!c || !c->ldata || c->ldata.ptr() == element::null_layout_data()) continue;
    if (style_code(used_style_of(v, c).position) > 1 || c->is_in_popup() || c->float_kind(v) != 0) continue;
    int own = 0, top = 0, height = 0, base = 0;
    if (c->is_text_block()) {
      if (!c->last_line_metrics(v, top, height, base)) continue;
      own = c->ldata->outer_top() + c->ldata->inner_top() + top + base;
    } else if (!vertical_last_line_ascent(v, c, own)) {
      continue;
    }
    ascent = d.outer_top() + d.inner_top() + c->placed_pos(v).y - c->ldata->outer_top() + own;
    return true;
  }
  return false;
}

}  // namespace

void block::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  const tool::int_v base = block_data().baseline_offset;
  if (!base.is_defined()) {
    // A block of the vertical flow stands on its last line's baseline, as
    // an inline block does; one without a line on its bottom margin edge.
    int last = 0;
    element::inline_metrics(v, ascent, descent, height);
    if (vertical_last_line_ascent(v, this, last)) {
      ascent = tool::limit(last, 0, height);
      descent = height - ascent;
    }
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

}  // namespace html

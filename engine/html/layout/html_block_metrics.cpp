// Where an element stands in a line of text: its ascent, descent and
// height as an inline box, and its baseline. A block with a baseline of
// its own stands on it; a block that scrolls stands on its bottom; any
// other block takes the baseline of its first in-flow child.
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

// The baseline a block takes from its first in-flow, unfloated child that
// is not shown as a popup (its generated content included, in the order
// collect_children_with_pseudo gives), from the block's outer top; none
// without one. The walk stops at that child: a block of many children is
// asked this often, at every layout of a row or line it stands in.
bool first_child_baseline(view* v, block* b, float& out) {
  const auto gives = [&](element* c) {
    if (!c || !c->ldata || c->ldata.ptr() == element::null_layout_data()) return false;
    // Out-of-flow and floated children give no baseline, and neither does
    // a child shown as a popup, which stands beside its anchor.
    if (style_code(used_style_of(v, c).position) > 1 || c->is_in_popup() || c->float_kind(v) != 0) return false;
    const html::layout_data* d = b->ldata.ptr();
    out = c->baseline(v) - float(c->ldata->outer_top()) + float(c->placed_pos(v).y) + float(d ? d->outer_top() : 0);
    return true;
  };
  const css_content* pc = b->generated_content();
  if (pc && (gives(pc->marker.ptr()) || gives(pc->before.ptr()))) return true;
  const auto& list = b->block_data().children;
  for (int i = 0; i < list.size(); ++i)
    if (gives(list[i].ptr())) return true;
  return pc && (gives(pc->after.ptr()) || gives(pc->shade.ptr()));
}

}  // namespace

void block::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  const tool::int_v base = block_data().baseline_offset;
  const box_insets e = box_edges(v);
  if (!base.is_defined()) {
    // Not laid out in height yet (a row asks its children as it measures
    // them, before their height pass): the baseline its first child gives,
    // as baseline() answers, so that the row stands its children where it
    // stands them once they are laid out; on its bottom without one.
    float b = 0;
    if (style_code(used_style_of(v, this).overflow_y) >= 1 || !first_child_baseline(v, this, b)) {
      element::inline_metrics(v, ascent, descent, height);
      return;
    }
    height = e.top + dim().y + e.bottom;
    ascent = tool::limit(int(b), 0, height);
    descent = height - ascent;
    return;
  }
  height = e.top + dim().y + e.bottom;
  ascent = base._v + e.top;
  descent = height - ascent;
}

float block::baseline(view* v) {
  const html::layout_data* d = ldata.ptr();
  const int top = d ? d->outer_top() : 0;
  if (style_code(used_style_of(v, this).overflow_y) >= 1) return float(top + dim().y);
  float b = 0;
  if (first_child_baseline(v, this, b)) return b;
  return element::baseline(v);
}

}  // namespace html

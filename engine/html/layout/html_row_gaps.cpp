/*
 * Builds a row gap from the trailing margin of one neighbour and the leading margin of the next,
 * then folds in the container's horizontal spacing. Pixels come from the layout records and "*"
 * weights from the used styles, so the pixel part depends on the edges having been measured
 * earlier.
 */
#include "engine/html/layout/html_row_gaps.h"

#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

bool has_own_record(const element* e) { return e->ldata && e->ldata.ptr() != element::null_layout_data(); }

}  // namespace

void leading_margin(view* v, element* e, int& margin, int& flex) {
  const style& s = used_style_of(v, e);
  margin = has_own_record(e) ? e->ldata->margin.left : 0;
  flex = s.margin[0].flex_weight();
}

void trailing_margin(view* v, element* e, int& margin, int& flex) {
  const style& s = used_style_of(v, e);
  margin = has_own_record(e) ? e->ldata->margin.right : 0;
  flex = s.margin[2].flex_weight();
}

gap_record horizontal_gap(view* v, element* container, element* before, element* after) {
  gap_record g;
  if (!before && !after) return g;
  int mb = 0, fb = 0, ma = 0, fa = 0;
  if (before) trailing_margin(v, before, mb, fb);
  if (after) leading_margin(v, after, ma, fa);
  int value = collapse_margin_pair(mb, ma);
  // Weights are not added up: facing weights 1 and 2 give 2.
  int flex = tool::max(fb, fa);
  const style& cs = used_style_of(v, container);
  if (before && after && cs.border_spacing_x.is_defined()) {
    // Spacing is resolved against the container's recorded width, or 0 while it has no record.
    const int w = has_own_record(container) ? container->ldata->dim.x : 0;
    const gap_record spacing = to_gap(v, container, cs.border_spacing_x, gool::geom::size_t<int>(w, w), true);
    value = collapse_margin_pair(value, spacing.fixed.val());
    flex = tool::max(flex, spacing.flex.val());
  }
  g.fixed = value;
  g.flex = flex;
  return g;
}

}  // namespace html

// Fitting one box into a span of one axis, as the row, wrap and stack
// flows (and an element's own fit_width / fit_height) do: the span is
// shared among the box's margins, outer borders, outer paddings and
// content by the flexible distribution, the edges it gives are written
// into the box's record, the box is placed at its left (top) offset, laid
// out at the content size it got, and then aligned inside the span.
//
// The content of a box without any "*" part fills the span as a "1*"
// length would, within its used minimum and maximum; a box with "*"
// parts shares the span by their weights. A vertical span counts an
// unset or "auto" height as "1*" unless an alignment is asked for, so an
// unaligned box stretches to the span and an aligned one keeps its
// least height.
//
// Alignment codes: undefined none, 2 centre, 3 end, 6 baseline (heights
// only, with the row's baseline from the span's top), anything else the
// start. Divisions truncate toward zero.
#pragma once

#include "engine/tool/tl_tvalue.h"

namespace html {

class element;
class style;
class view;

void place_in_width(view* v, element* e, int span, bool with_margins, tool::int_v alignment);
void place_in_height(view* v, element* e, int span, bool with_margins, tool::int_v alignment,
                     tool::int_v baseline = tool::int_v());

// The style's width, left or right margin, outer padding or border is a
// "*" length.
bool has_horizontal_flex(const style& s);

}  // namespace html

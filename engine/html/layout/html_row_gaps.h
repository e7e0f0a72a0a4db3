// The gap between two neighbours of a row (and between a row's edges and
// its first and last child) as one item of the flexible distribution: the
// facing margins collapse into one value, a "*" margin makes the gap
// flexible with the larger weight, and the container's horizontal
// border-spacing is a least gap between two children (never at the row's
// ends). "auto" margins take part with the pixels the edge measurement
// stored for them; only "*" margins flex.
#pragma once

#include "engine/html/layout/html_block.h"

namespace html {

// The gap between `before` and `after`, either of which may be null (the
// row's start or end). Neither: an empty gap (every part undefined), which
// the distribution reads as a fixed 0.
gap_record horizontal_gap(view* v, element* container, element* before, element* after);
// The element's left (right) margin in pixels from its record and the "*"
// weight of its margin-left (margin-right), 0 when it is no share.
void leading_margin(view* v, element* e, int& margin, int& flex);
void trailing_margin(view* v, element* e, int& margin, int& flex);

}  // namespace html

// html::constrained_replaced_size: the used size of a replaced box whose
// width and height are both "auto" and whose content has a ratio of its
// own (a picture), held by its minimum and maximum width and height.
//
// Each limit alone keeps the ratio; when limits on both axes bind, the
// tighter one decides and the other still holds, and where a maximum on
// one axis and a minimum on the other cannot both hold with the ratio,
// both limits are taken and the ratio gives way:
//   - natural size inside every limit: the natural size;
//   - too wide only: the maximum width, the height from it (never below
//     the minimum height); too narrow only: the minimum width, the height
//     from it (never above the maximum height); the same, turned, for a
//     height too large or too small;
//   - too wide and too tall: the axis whose maximum scales the size down
//     most wins, the other follows from it within its own minimum; too
//     narrow and too short: the axis whose minimum scales it up most wins,
//     the other follows within its own maximum;
//   - too narrow and too tall: the minimum width and the maximum height;
//     too wide and too short: the maximum width and the minimum height.
//
// Contract: a maximum below its minimum is raised to it (the minimum
// wins), an undefined maximum is no limit, an undefined minimum is 0. A
// natural size with a side of 0 or less has no ratio: it is only held
// between the limits. Costs nothing but a few multiplications; rounds
// each derived side to the nearest pixel.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

struct replaced_limits {
  int min_width = 0, min_height = 0;
  tool::int_v max_width, max_height;
};

gool::geom::size_t<int> constrained_replaced_size(gool::geom::size_t<int> natural, const replaced_limits& limits);

}  // namespace html

// gool::tflow reordering: the visual order of consecutive runs of a line,
// from their bidi embedding levels alone (rule L2 of the Unicode
// bidirectional algorithm).
//
// Contract. `order` receives `count` indices, first .. first + count - 1,
// in visual (left to right) order; its length must be at least `count`
// (a shorter one is reported and only its places are written). Level 0 is
// assumed before the first and after the last run, so a line whose runs
// all sit at an odd level comes out reversed as a whole. Levels are read as
// they stand (an embedding level in bits 16-20 of a run's analysis word,
// or any byte value from a level array); nothing is allocated.
#pragma once

#include <cstdint>

#include "engine/gool/gool_text_flow.h"
#include "engine/tool/tl_slice.h"

namespace gool {
namespace tflow {

// Visual order of runs[first .. first + count - 1]. A range that reaches
// past the runs is reported and cut at their end (the rest of `order`
// keeps first + i).
void reorder_runs(tool::slice<text_run> runs, uint32_t first, uint32_t count, tool::writable_slice<uint32_t> order);

// The same over a plain array of levels: order[i] receives base + the
// logical index of the element shown i-th.
void reorder_levels(tool::slice<uint8_t> levels, uint32_t base, tool::writable_slice<uint32_t> order);

}  // namespace tflow
}  // namespace gool

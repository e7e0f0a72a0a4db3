#include "engine/gool/gool_text_reorder.h"

#include "engine/tool/tl_array.h"

namespace gool {
namespace tflow {

namespace {

// A line seldom holds more runs than this; larger ones use the heap.
constexpr int inline_levels = 100;

void reverse(uint32_t* order, uint8_t* level, uint32_t from, uint32_t to) {
  while (from + 1 < to) {
    --to;
    const uint32_t o = order[from];
    order[from] = order[to];
    order[to] = o;
    const uint8_t l = level[from];
    level[from] = level[to];
    level[to] = l;
    ++from;
  }
}

// One pass from left to right. `level` holds the levels of the entries in
// their current (partly reordered) places. When the next level falls below
// the level of the sequence that just ended, that sequence - extended to
// the left over every neighbour at its level or above - is reversed once
// for every level between it and the higher of its two neighbours; only
// the parity of that count matters. The sequence then merges into the
// enclosing level and the step repeats until the next level is reached.
void reorder(uint32_t* order, uint8_t* level, uint32_t n) {
  for (uint32_t i = 1; i <= n; ++i) {
    const int next = i < n ? level[i] : 0;
    int open = level[i - 1];
    uint32_t start = i - 1;
    while (open > next) {
      while (start > 0 && level[start - 1] >= open) --start;
      const int left = start > 0 ? level[start - 1] : 0;
      const int outer = left > next ? left : next;
      if (((open - outer) & 1) != 0) reverse(order, level, start, i);
      // The reversed entries all sit at `outer` or above from here on.
      open = outer;
    }
  }
}

}  // namespace

void reorder_levels(tool::slice<uint8_t> levels, uint32_t base, tool::writable_slice<uint32_t> order) {
  uint32_t n = levels.length;
  TOOL_ASSERT(order.length >= n);
  if (order.length < n) n = order.length;
  for (uint32_t i = 0; i < n; ++i) order[i] = base + i;
  if (n < 2) return;
  tool::inline_buffer<uint8_t, inline_levels> work(n);
  for (uint32_t i = 0; i < n; ++i) work[i] = levels[i];
  reorder(order.start, work.head(), n);
}

void reorder_runs(tool::slice<text_run> runs, uint32_t first, uint32_t count, tool::writable_slice<uint32_t> order) {
  TOOL_ASSERT(order.length >= count);
  if (order.length < count) count = order.length;
  for (uint32_t i = 0; i < count; ++i) order[i] = first + i;
  uint32_t n = count;
  TOOL_ASSERT(first <= runs.length && n <= runs.length - first);
  if (first > runs.length)
    n = 0;
  else if (n > runs.length - first)
    n = runs.length - first;
  if (n < 2) return;
  tool::inline_buffer<uint8_t, inline_levels> work(n);
  for (uint32_t i = 0; i < n; ++i) work[i] = uint8_t(runs[first + i].level());
  reorder(order.start, work.head(), n);
}

}  // namespace tflow
}  // namespace gool

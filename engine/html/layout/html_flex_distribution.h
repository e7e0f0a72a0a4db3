// html::flex_distribution: shares free space among lengths in "*" units.
//
// A layout adds one item per participating length - a fixed minimum, an
// optional maximum and a weight in thousandths of a share ("1*" is 1000, 0
// for a fixed item) - hands the free space to distribute() and reads each
// item's share back with value_at(). Every flow layout uses this one
// routine for its widths, heights, rows, columns and gaps.
//
// Shares are taken from the running remainder, so the last weighted item
// of a complete round absorbs the rounding and no pixel is lost. An item
// whose share passes its maximum, or falls to its minimum, is frozen there
// and the rest is shared again in a new round.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

struct gap_record;

struct flex_item {
  int min = 0;      // the fixed part in pixels: the least the item receives
  tool::int_v max;  // upper bound in pixels; undefined when there is none
  int value = 0;    // the item's result in pixels
  int weight = 0;   // flexible weight, 1000 per unit; 0 for a fixed item
};

class flex_distribution {
 public:
  // An unbounded flexible item counts this many pixels in total_max.
  static constexpr int unbounded_capacity = 32000;

  flex_distribution() = default;
  // Reserves room for `capacity` items.
  explicit flex_distribution(int capacity) { items.reserve(capacity); }

  // Forgets every item and total but keeps the room, so that one
  // distribution used again and again allocates nothing.
  void clear() {
    items.clear();
    total_weight = total_min = remaining = total_max = 0;
  }

  // Appends an item and answers its index. A maximum below the minimum is
  // raised to the minimum.
  int add(int min, tool::int_v max, int weight);
  // Appends a gap between two boxes: min its fixed part (undefined counts
  // 0), max its max when defined and not 0, weight its flexible part
  // (undefined counts 0).
  int add_gap(const gap_record& g);
  // Shares `free_space` among the items. With `whole_unit` set, weights
  // adding up to less than one unit take only their fraction of the space.
  // Answers the space used: the free space less what remains.
  int distribute(int free_space, bool whole_unit);
  // The result of the item at `index` (numbered from 0 in the order added);
  // 0 for an index outside the list.
  int value_at(int index) const;
  int count() const { return items.size(); }

  // Orders the pointers by descending weight; equal weights in no defined
  // order.
  static void sort_by_weight(flex_item** list, int count);

  int total_weight = 0;
  int total_min = 0;
  int remaining = 0;
  int total_max = 0;
  tool::array<flex_item> items;
};

}  // namespace html

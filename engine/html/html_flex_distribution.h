// html::flex_distribution: the one routine that shares free space among
// lengths in "*" units, for every flow layout. A layout adds one item per
// participating length (a fixed minimum, an optional maximum and a weight in
// thousandths of a share: "1*" is 1000), hands the free space to
// distribute() and reads each item's share back with value_at().
//
// Shares are taken from the running remainder, so the last weighted item
// of a complete walk absorbs the rounding and no pixel is lost. An item
// whose share passes its maximum (or falls below its minimum) is frozen
// there and the rest is shared again among the others in a new round.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

struct gap_record;

struct flex_item {
  int32_t min = 0;     // fixed part in pixels: the least the item receives
  tool::int_v max;     // upper bound in pixels; undefined when none
  int32_t value = 0;   // the result in pixels
  int32_t weight = 0;  // 1000 = one share; 0 for a fixed item
};

class flex_distribution {
 public:
  // An unbounded flexible item counts this much toward total_max.
  static constexpr int32_t unbounded_capacity = 32000;

  // Empty, all totals 0; reserves room for `capacity` items when given.
  explicit flex_distribution(int capacity = 0);

  // Appends an item {min, value min, weight}; a max below min is raised to
  // min. Answers the new item's index.
  int add(int32_t min, tool::int_v max, int32_t weight);
  // Appends a gap between two boxes: min its fixed part (undefined counts
  // 0), max its max when defined and not 0, weight its flexible part.
  int add_gap(const gap_record& g);
  // Shares `free_space` among the weighted items. With `whole_unit` a total
  // weight below one share takes only its fraction of the space. Answers
  // the space used: free_space less what remains.
  int32_t distribute(int32_t free_space, bool whole_unit);
  // The result of the item at `index` (in the order added).
  int32_t value_at(int index) const;
  // Orders the pointers by descending weight.
  static void sort_by_weight(flex_item** items, int count);

  int32_t total_weight = 0;
  int32_t total_min = 0;
  int32_t remaining = 0;
  int32_t total_max = 0;
  tool::array<flex_item> items;
};

} // namespace html

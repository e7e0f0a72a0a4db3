// html::z_bands: the slots of a stacking context's items (html_z_ctx.h) by
// the horizontal bands of the owner's content their painted area meets, so
// that drawing into a clip and hit testing at a point read only the items
// near it rather than every item the context holds.
//
// A band is `band_height` pixels of the owner's content coordinates down
// (band k holds y from k * band_height up to the next band). An item is
// listed either in every band its span meets ("banded") or, when it may
// not be passed over by its span (not placed, painting anywhere) or its
// span meets more than `max_item_bands` bands, among the unbanded slots,
// which every gather returns. Each list keeps its slots in increasing
// order.
//
// The caller keeps where it listed each slot (the first and last band; an
// unbanded slot has last < first) and hands that back to erase it. The
// index holds slots, not items: renumbering the slots (closing gaps,
// sorting) makes it stale, and the caller clears and fills it again.
//
// Costs: insert and erase are a halving search and a move within the
// lists of the item's bands (a band holds the items of its strip); gather
// is the length of the lists it reads plus a sort of what it collects;
// clear frees every list.
//
// Misuse: erasing a slot with other bands than it was inserted with leaves
// the slot listed where it was (a later gather returns it, which callers
// pass over by the item's own span check) and is reported.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace html {

class z_bands {
 public:
  static constexpr int band_height = 128;
  static constexpr int max_item_bands = 16;

  // Lists the slot: banded over [top, bottom) when `banded` and the span
  // meets at most max_item_bands bands, else unbanded. Sets `first` and
  // `last` to where it went.
  void insert(int slot, bool banded, int top, int bottom, int32_t& first, int32_t& last);
  // Removes the slot from where insert put it.
  void erase(int slot, int32_t first, int32_t last);
  // The unbanded slots and those listed in the bands that [top, bottom)
  // meets, in increasing order and each once, into `out` (emptied first).
  void gather(int top, int bottom, std::vector<int>& out) const;
  // Forgets every slot.
  void clear();
  // Whether no slot is listed.
  bool empty() const { return bands_.empty() && unbanded_.empty(); }

 private:
  static int band_of(int y);
  std::unordered_map<int, std::vector<int>> bands_;
  std::vector<int> unbanded_;
};

}  // namespace html

// tool::quick_sort: an in-place sort of a run of elements by a "less"
// predicate, without recursion: the median of the first, middle and last
// elements is moved to the front as the pivot, ranges wait on an explicit stack and ranges shorter than 10
// elements are finished by insertion sort. The larger part of a partition
// waits and the smaller is sorted first, so at most log2(count) ranges
// ever wait. Not stable.
#pragma once

#include <cstdint>
#include <utility>

namespace tool {

template <class T, class Less> void quick_sort(T* items, int count, Less less) {
  constexpr int small = 10;
  struct range {
    int lo, hi;  // inclusive
  };
  range stack[64];
  int depth = 0;
  int lo = 0, hi = count - 1;
  for (;;) {
    while (hi - lo + 1 >= small) {
      // The first, middle and last elements put in order, so that the
      // extremes sit at the ends, and the middle one made the pivot.
      const int m = lo + (hi - lo) / 2;
      if (less(items[m], items[lo])) std::swap(items[m], items[lo]);
      if (less(items[hi], items[m])) std::swap(items[hi], items[m]);
      if (less(items[m], items[lo])) std::swap(items[m], items[lo]);
      std::swap(items[lo], items[m]);
      // Partition around items[lo].
      int i = lo, j = hi + 1;
      for (;;) {
        do ++i;
        while (i <= hi && less(items[i], items[lo]));
        do --j;
        while (less(items[lo], items[j]));
        if (i >= j) break;
        std::swap(items[i], items[j]);
      }
      std::swap(items[lo], items[j]);
      // The larger part waits; the smaller goes on.
      if (j - lo > hi - j) {
        if (j - 1 > lo) stack[depth++] = range{lo, j - 1};
        lo = j + 1;
      } else {
        if (hi > j + 1) stack[depth++] = range{j + 1, hi};
        hi = j - 1;
      }
    }
    for (int i = lo + 1; i <= hi; ++i)
      for (int k = i; k > lo && less(items[k], items[k - 1]); --k) std::swap(items[k], items[k - 1]);
    if (!depth) return;
    --depth;
    lo = stack[depth].lo;
    hi = stack[depth].hi;
  }
}

}  // namespace tool

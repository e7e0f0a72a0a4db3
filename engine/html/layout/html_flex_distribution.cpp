#include "engine/html/layout/html_flex_distribution.h"

#include <cstdint>

#include "engine/html/layout/html_block.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// weight / total of `space`, truncating toward zero; 64-bit so that large
// spaces times weights in thousandths cannot overflow.
int share_of(int space, int weight, int total) { return int(int64_t(space) * weight / total); }

// Restores the heap order below `root`: the lightest weight on top, so that
// popping to the back leaves the list in descending order.
void sift_down(flex_item** list, int root, int count) {
  for (;;) {
    int child = root * 2 + 1;
    if (child >= count) return;
    if (child + 1 < count && list[child + 1]->weight < list[child]->weight) ++child;
    if (list[root]->weight <= list[child]->weight) return;
    flex_item* t = list[root];
    list[root] = list[child];
    list[child] = t;
    root = child;
  }
}

}  // namespace

int flex_distribution::add(int min, tool::int_v max, int weight) {
  flex_item it;
  it.min = min;
  it.value = min;
  it.weight = weight;
  if (max.is_defined()) it.max = max.val() < min ? min : max.val();
  if (it.max.is_defined())
    total_max += it.max.val();
  else
    total_max += weight > 0 ? unbounded_capacity : min;
  total_weight += weight;
  total_min += min;
  return items.push(it);
}

int flex_distribution::add_gap(const gap_record& g) {
  tool::int_v max;
  if (g.max.is_defined() && g.max._v != 0) max = g.max;
  return add(g.fixed.is_defined() ? g.fixed._v : 0, max, g.flex.is_defined() ? g.flex._v : 0);
}

int flex_distribution::distribute(int free_space, bool whole_unit) {
  remaining = free_space;
  if (total_weight == 0 || free_space == 0) {
    remaining = free_space - total_min;
    return total_min;
  }
  bool partial = false;
  if (whole_unit && total_weight < 1000) {
    total_weight = 1000;
    partial = true;
  }
  // The weighted items, on the stack for the few items flows usually have.
  flex_item* few[16];
  tool::array<flex_item*> many;
  flex_item** weighted = few;
  if (items.size() > 16) {
    many.size(items.size());
    weighted = many.head();
  }
  int n = 0;
  int heaviest = 0, lightest = 0;
  for (flex_item& it : items) {
    it.value = it.min;
    if (it.weight == 0) {
      remaining -= it.value;
      continue;
    }
    if (n == 0 || it.weight > heaviest) heaviest = it.weight;
    if (n == 0 || it.weight < lightest) lightest = it.weight;
    weighted[n++] = &it;
  }
  if (heaviest != lightest) sort_by_weight(weighted, n);

  for (int round = 0; round < n && total_weight != 0; ++round) {
    int r = remaining, t = total_weight;
    flex_item* frozen = nullptr;
    for (int i = 0; i < n; ++i) {
      flex_item& it = *weighted[i];
      if (it.weight == 0) continue;
      // Whatever is left after the lighter shares goes to the last item; a
      // round can run out of weight only through a partial total.
      it.value = t > 0 ? share_of(r, it.weight, t) : 0;
      if (it.max.is_defined() && it.value >= it.max.val()) {
        it.value = it.max.val();
        frozen = &it;
        break;
      }
      if (it.min >= it.value) {
        it.value = it.min;
        frozen = &it;
        break;
      }
      r -= it.value;
      t -= it.weight;
    }
    if (!frozen) {
      remaining = r;
      total_weight = t;
      if (partial) return free_space - remaining;
      break;
    }
    remaining -= frozen->value;
    total_weight -= frozen->weight;
    frozen->weight = 0;
  }
  return free_space - remaining;
}

int flex_distribution::value_at(int index) const {
  if (!TOOL_ASSERT(index >= 0 && index < items.size() && "index within the items")) return 0;
  return items[index].value;
}

void flex_distribution::sort_by_weight(flex_item** list, int count) {
  if (!list || count < 2) return;
  for (int i = count / 2 - 1; i >= 0; --i) sift_down(list, i, count);
  for (int end = count - 1; end > 0; --end) {
    flex_item* t = list[0];
    list[0] = list[end];
    list[end] = t;
    sift_down(list, 0, end);
  }
}

}  // namespace html

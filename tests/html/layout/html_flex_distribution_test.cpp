// Sharing free space among "*" lengths: proportions, rounding, freezing at
// the bounds with new rounds, the whole-unit flag and fixed items.
#include <gtest/gtest.h>

#include <vector>

#include "engine/html/layout/html_flex_distribution.h"
#include "tests/support/report_recorder.h"

namespace {

// A weight of 1000 is one unit, so 500 is half a unit. A weight of 0 makes the item fixed at its
// min.
struct item {
  int min;
  int max;  // -1: none
  int weight;
};

// The values are listed in the order the items were added, whatever order they are served in, and
// used is their sum in each row.
struct distribution_case {
  const char* why;
  std::vector<item> items;
  int free_space;
  bool whole_unit;
  std::vector<int> values;
  int used;
};

class FlexDistributionTable : public ::testing::TestWithParam<distribution_case> {};

TEST_P(FlexDistributionTable, SharesTheFreeSpace) {
  const distribution_case& c = GetParam();
  html::flex_distribution d(int(c.items.size()));
  // The -1 of the table becomes an undefined max here; passed on as a number it would be a bound.
  for (const item& it : c.items) d.add(it.min, it.max < 0 ? tool::int_v() : tool::int_v(it.max), it.weight);
  EXPECT_EQ(d.distribute(c.free_space, c.whole_unit), c.used) << c.why;
  ASSERT_EQ(d.count(), int(c.values.size()));
  for (int i = 0; i < d.count(); ++i) EXPECT_EQ(d.value_at(i), c.values[i]) << c.why << " item " << i;
}

// Freezing starts a new round without the frozen item. Sharing 400 equally gives 200 each; a max
// of 50 freezes the first at 50 and the other gets 350. Sharing 200 gives 100 each; a min of 150
// freezes the first at 150 and leaves 50. In rounding, weights 2 to 1 over 100 give the heavier
// item 66 and the last one served the other 34. The product 2000000000 * 3000000 needs more than
// 32 bits.
const distribution_case cases[] = {
    {"weights share in proportion", {{0, -1, 1000}, {0, -1, 3000}}, 400, false, {100, 300}, 400},
    {"equal weights keep their order and the last absorbs the rounding",
     {{0, -1, 1000}, {0, -1, 1000}, {0, -1, 1000}},
     100,
     false,
     {33, 33, 34},
     100},
    {"the heavier item is served first, the last in that order rounds",
     {{0, -1, 1000}, {0, -1, 2000}},
     100,
     false,
     {34, 66},
     100},
    {"a share above the max freezes there, the rest is shared again",
     {{0, 50, 1000}, {0, -1, 1000}},
     400,
     false,
     {50, 350},
     400},
    {"a share at or below the min freezes at the min and leaves less to others",
     {{150, -1, 1000}, {0, -1, 1000}},
     200,
     false,
     {150, 50},
     200},
    {"fixed items are taken off before sharing",
     {{30, -1, 0}, {0, -1, 1000}, {20, -1, 0}},
     100,
     false,
     {30, 50, 20},
     100},
    {"half a unit with the whole-unit flag takes half", {{0, -1, 500}}, 200, true, {100}, 100},
    {"half a unit without the flag takes everything", {{0, -1, 500}}, 200, false, {200}, 200},
    {"fixed items only: their size, values at their min", {{10, -1, 0}, {25, -1, 0}}, 400, false, {10, 25}, 35},
    {"no free space: the minima, untouched", {{10, -1, 1000}, {5, -1, 1000}}, 0, false, {10, 5}, 15},
    {"negative space squeezes flexible items to their minima", {{0, -1, 1000}, {0, -1, 1000}}, -40, false, {0, 0}, 0},
    {"every item frozen at its max leaves space unused", {{0, 30, 1000}, {0, 40, 3000}}, 400, false, {30, 40}, 70},
    {"a max below the min is raised to the min", {{60, 20, 1000}, {0, -1, 1000}}, 100, false, {60, 40}, 100},
    {"large spaces do not overflow the products",
     {{0, -1, 3000000}, {0, -1, 1000000}},
     2000000000,
     false,
     {1500000000, 500000000},
     2000000000},
};

INSTANTIATE_TEST_SUITE_P(Cases, FlexDistributionTable, ::testing::ValuesIn(cases));

TEST(FlexDistribution, TotalsAndCapacity) {
  html::flex_distribution d;
  // Capacity: a max counts as itself, an unbounded flexible item as 32000,
  // a fixed one as its min.
  EXPECT_EQ(d.add(10, tool::int_v(40), 1000), 0);
  EXPECT_EQ(d.add(5, tool::int_v(), 2000), 1);
  EXPECT_EQ(d.add(7, tool::int_v(), 0), 2);
  EXPECT_EQ(d.total_max, 40 + 32000 + 7);
  EXPECT_EQ(d.total_min, 22);
  EXPECT_EQ(d.total_weight, 3000);
  // The fixed item takes 7 and leaves 93. The weights split that into 31 and 62, and 31 lies
  // within 10 and 40, so nothing freezes and nothing remains.
  d.distribute(100, false);
  EXPECT_EQ(d.remaining, 0);
  // Out of range: reported, answered with 0.
  dravin_test::report_recorder rec;
  // Three items were added, so 3 is the first index past the end.
  EXPECT_EQ(d.value_at(3), 0);
  EXPECT_EQ(rec.size(), 1u);
}

TEST(FlexDistribution, SortByWeightDescends) {
  // Long enough to exercise more than a small-list path.
  std::vector<html::flex_item> items(37);
  // The sort reorders these pointers, and the items themselves stay where they are.
  std::vector<html::flex_item*> ptrs;
  for (int i = 0; i < int(items.size()); ++i) {
    // 101 is prime, so the 37 weights all differ and come in mixed order: 0, 41, 82, 22 and so on.
    items[i].weight = (i * 7919) % 101;
    ptrs.push_back(&items[i]);
  }
  html::flex_distribution::sort_by_weight(ptrs.data(), int(ptrs.size()));
  for (size_t i = 1; i < ptrs.size(); ++i) EXPECT_GE(ptrs[i - 1]->weight, ptrs[i]->weight);
}

}  // namespace

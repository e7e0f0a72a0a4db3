// The widths of a table's columns: sharing a width among columns by the
// four guesses and the excess past them, the fixed layout's sharing, the
// preferred width percentages ask for, and the cells over several columns
// raising them. The rows are cases a browser lays out the same way (its
// own widths for the same measures, checked against headless Chromium
// while the rules were written); whole pixels come from running sums.
#include "engine/html/layout/html_table_columns.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A column: min, max, and what else the row says.
struct col {
  int min, max;
  int percent = -1;  // thousandths of a percent; -1 none
  bool fixed = false;
  int weight = 0;
};

std::vector<html::table_column> columns(const std::vector<col>& in) {
  std::vector<html::table_column> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    out[i].min = in[i].min;
    out[i].max = in[i].max;
    if (in[i].percent >= 0) out[i].percent = in[i].percent;
    out[i].fixed = in[i].fixed;
    if (in[i].weight) out[i].weight = in[i].weight;
  }
  return out;
}

std::vector<int> shared(const std::vector<col>& in, int width, bool fixed_layout = false) {
  std::vector<html::table_column> c = columns(in);
  std::vector<int> out(c.size());
  if (fixed_layout)
    html::share_fixed_column_width(c.data(), int(c.size()), width, out.data());
  else
    html::share_column_width(c.data(), int(c.size()), width, out.data());
  return out;
}

constexpr int pct(int whole) { return whole * 1000; }

TEST(TableColumns, SharingAWidth) {
  struct row {
    const char* why;
    std::vector<col> cols;
    int width;
    std::vector<int> widths;
  };
  const row rows[] = {
      {"past every max the excess goes by max", {{10, 10}, {30, 30}}, 300, {75, 225}},
      {"between the least and the preferred widths each column moves the same fraction of its step",
       {{10, 490}, {10, 110}},
       300,
       {242, 58}},
      {"below every min each keeps its min", {{50, 80}, {60, 90}}, 40, {50, 60}},
      {"a fixed column keeps its width; the auto ones take the excess by max",
       {{10, 100, -1, true}, {10, 30}, {10, 33}},
       300,
       {100, 95, 105}},
      {"fixed columns alone take the excess by their widths",
       {{10, 100, -1, true}, {10, 50, -1, true}},
       300,
       {200, 100}},
      {"fixed columns wider than the table shrink toward their mins alike",
       {{10, 100, -1, true}, {10, 100, -1, true}},
       150,
       {75, 75}},
      {"percentages of the width, the rest to the auto column",
       {{5, 5, pct(20)}, {5, 5, pct(30)}, {10, 40}},
       400,
       {80, 120, 200}},
      {"percentages past 100%: the later column takes what is left", {{5, 5, pct(80)}, {5, 5, pct(80)}}, 100, {80, 20}},
      {"a percentage and a fixed column: the excess to the fixed one",
       {{5, 5, pct(20)}, {10, 60, -1, true}},
       400,
       {80, 320}},
      {"percentages alone take the excess by percent", {{5, 5, pct(20)}, {5, 5, pct(20)}}, 400, {200, 200}},
      {"a percentage never takes a column below its min", {{90, 95, pct(20)}, {10, 10, pct(20)}}, 100, {90, 10}},
      {"columns of nothing share evenly", {{0, 0}, {0, 0}}, 94, {47, 47}},
      {"\"*\" columns take the excess by weight before any other",
       {{10, 10}, {0, 0, -1, false, 1000}, {0, 0, -1, false, 3000}},
       110,
       {10, 25, 75}},
  };
  for (const row& r : rows) EXPECT_EQ(shared(r.cols, r.width), r.widths) << r.why;
}

TEST(TableColumns, SharingAFixedTableWidth) {
  struct row {
    const char* why;
    std::vector<col> cols;
    int width;
    std::vector<int> widths;
  };
  const row rows[] = {
      {"fixed columns alone scale to the width", {{0, 50, -1, true}, {0, 100, -1, true}}, 300, {100, 200}},
      {"the auto columns share what the fixed ones leave evenly",
       {{0, 50, -1, true}, {0, 0}, {0, 0}},
       300,
       {50, 125, 125}},
      {"a percentage of the width beside them", {{0, 0, pct(20)}, {0, 0}, {0, 100, -1, true}}, 300, {60, 140, 100}},
      {"fixed columns past the width keep their widths; the auto one gets nothing",
       {{0, 80, -1, true}, {0, 80, -1, true}, {0, 0}},
       100,
       {80, 80, 0}},
      {"a percentage column's cell edges (its min) stand beside its share",
       {{60, 0, pct(50)}, {0, 0}, {0, 0}},
       200,
       {160, 20, 20}},
      {"percentage columns past the width shrink to it together",
       {{0, 0}, {60, 0, pct(25)}, {60, 0, pct(25)}},
       200,
       {0, 100, 100}},
      {"percentage columns take what the fixed ones leave", {{50, 0, pct(90)}, {0, 150, -1, true}}, 200, {50, 150}},
      {"nothing left by fixed columns leaves nothing to the percentage ones",
       {{0, 300, -1, true}, {50, 0, pct(25)}},
       200,
       {300, 0}},
  };
  for (const row& r : rows) EXPECT_EQ(shared(r.cols, r.width, true), r.widths) << r.why;
}

TEST(TableColumns, LeastAndPreferredWidths) {
  struct row {
    const char* why;
    std::vector<col> cols;
    int64_t least, preferred;
  };
  const row rows[] = {
      {"sums without percentages", {{10, 40}, {20, 30}}, 30, 70},
      {"a 20% column makes the others 80% of the whole", {{20, 20, pct(20)}, {50, 95}}, 70, 119},
      {"a percentage column asks for its max over its share", {{90, 95, pct(50)}, {10, 10, pct(50)}}, 100, 190},
      {"100% beside content takes all the room there is", {{10, 20, pct(100)}, {40, 47}}, 50, html::table_width_cap},
  };
  for (const row& r : rows) {
    const std::vector<html::table_column> c = columns(r.cols);
    EXPECT_EQ(html::columns_least_width(c.data(), int(c.size())), r.least) << r.why;
    EXPECT_EQ(html::columns_preferred_width(c.data(), int(c.size())), r.preferred) << r.why;
  }
}

TEST(TableColumns, SpanningCellsRaiseTheirColumns) {
  // A cell over two columns needs 280: the columns share it by their maxes,
  // for the least width as for the preferred one.
  std::vector<html::table_column> c = columns({{10, 10}, {50, 50}});
  html::table_span one;
  one.first = 0;
  one.last = 1;
  one.min = one.max = 280;
  html::share_spans(c.data(), 2, &one, 1);
  EXPECT_EQ(c[0].min.val(), 47);
  EXPECT_EQ(c[1].min.val(), 233);
  EXPECT_EQ(c[0].max.val(), 47);
  EXPECT_EQ(c[1].max.val(), 233);

  // Fewer columns first, whatever the order given: the cell over columns
  // 1 and 2 raises them to 50 each, then the one over all three shares
  // 300 - 140 by 40 : 50 : 50.
  c = columns({{40, 40}, {10, 10}, {10, 10}});
  html::table_span spans[2];
  spans[0].first = 0;
  spans[0].last = 2;
  spans[0].max = 300;
  spans[1].first = 1;
  spans[1].last = 2;
  spans[1].max = 100;
  html::share_spans(c.data(), 3, spans, 2);
  EXPECT_EQ(c[0].max.val(), 86);
  EXPECT_EQ(c[1].max.val(), 107);
  EXPECT_EQ(c[2].max.val(), 107);

  // A percentage over a 20% column and two plain ones: the 40% left goes
  // to the plain ones by their maxes (evenly when they have none).
  c = columns({{5, 5, pct(20)}, {5, 10}, {5, 30}});
  html::table_span p;
  p.first = 0;
  p.last = 2;
  p.percent = pct(60);
  html::share_spans(c.data(), 3, &p, 1);
  EXPECT_EQ(c[0].percent.val(), pct(20));
  EXPECT_EQ(c[1].percent.val(), pct(10));
  EXPECT_EQ(c[2].percent.val(), pct(30));
  c = columns({{0, 0}, {0, 0}});
  p.last = 1;
  html::share_spans(c.data(), 2, &p, 1);
  EXPECT_EQ(c[0].percent.val(), pct(30));
  EXPECT_EQ(c[1].percent.val(), pct(30));

  // A cell that asks for less than its columns have changes nothing.
  c = columns({{30, 60}, {30, 60}});
  one.min = one.max = 50;
  html::share_spans(c.data(), 2, &one, 1);
  EXPECT_EQ(c[0].min.val(), 30);
  EXPECT_EQ(c[1].max.val(), 60);
}

TEST(TableColumns, SharingByWeights) {
  int out[3] = {};
  const int64_t even[3] = {1, 1, 1};
  html::share_by_weights(10, even, 3, out);
  EXPECT_EQ(out[0] + out[1] + out[2], 10);
  EXPECT_EQ(out[1], 4);
  const int64_t none[3] = {0, 0, 0};
  html::share_by_weights(9, none, 3, out);
  EXPECT_EQ(out[2], 3);
  const int64_t some[3] = {-1, 1, 3};
  html::share_by_weights(8, some, 3, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 6);
}

}  // namespace

// The widths of a table's columns: what the columns ask for together (the
// table's least and preferred width) and how a width is shared among them,
// as browsers lay tables out.
//
// A column's measures come from its single-column cells and its COL: the
// least width (min), the preferred width (max, at least min), a percentage
// of the columns' space (`percent`, thousandths of a percent), whether a
// width in pixels was given (`fixed`: max then holds that width, at least
// min) and an engine "*" weight. A cell over several columns raises them
// afterwards (share_spans). Text widths are rounded up to whole pixels in
// min and max, so that a column given its max never wraps its text; the
// preferred width before that rounding (`max_exact`) is what shares in
// proportion to the columns' maxes use.
//
// Sharing a width W among the columns (share_column_width) follows four
// guesses of each column's width, each at least the one before:
//   1. every column at its min;
//   2. percentage columns at max(min, percent of W), the others at min;
//   3. as 2, with the fixed columns at their max;
//   4. as 3, with every other column at its max.
// Percentages are held so that together they never pass 100% (in column
// order, the column that passes takes what is left). When W lies between
// two guesses' sums, every column takes its width in the lower guess plus
// the same fraction of the step to the higher one. Past the last guess the
// excess goes to the columns of the first kind that has any: "*" columns
// by weight; auto columns (neither fixed nor percentage) by max, or evenly
// when their max is 0; fixed columns by max; percentage columns by
// percent; else every column evenly. Below the first guess every column
// keeps its min (the table is then wider than W).
//
// The fixed layout (share_fixed_column_width) gives the fixed columns
// their max and the percentage columns their percent of W with their min
// beside it (the edges of the cell that gave the percentage); percentage
// columns asking for more than the fixed ones leave share that in
// proportion. What is left is shared evenly among the other columns; when
// nothing is left for them they take 0, and the fixed and percentage
// columns are scaled to W when they ask for less than it (more fixed
// width is kept: the table grows).
//
// Results are whole pixels that add up to the exact share: each column
// takes its running sum rounded, less the rounded sum before it. Counts
// run in 64 bits and in doubles; every width is held within
// table_width_cap.
#pragma once

#include <cstdint>

#include "engine/html/layout/html_block_table.h"

namespace html {

// The widest width a table's columns are given or measured at: a table
// whose percentages leave nothing for its other columns prefers this
// (it takes all the room it gets).
constexpr int table_width_cap = 1000000;

// Percentages of a column, in thousandths of a percent.
constexpr int table_percent_whole = 100000;

// What a cell over columns first..last (inclusive) asks of them: its least
// and preferred widths with the spacing between the columns taken off, an
// optional percentage and a "*" weight.
struct table_span {
  int first = 0, last = 0;
  int min = 0, max = 0;
  double max_exact = 0;
  tool::int_v percent;
  int weight = 0;
};

// The width the columns take at their least (their mins), and the width
// they prefer: the larger of their maxes' sum and what their percentages
// need (a percentage column's max over its share; the other columns' maxes
// over what the percentages leave), held within table_width_cap. Spacing
// is not counted.
int64_t columns_least_width(const table_column* cols, int n);
int64_t columns_preferred_width(const table_column* cols, int n);

// Shares `width` among n columns as the header says; out[i] is column i's
// width.
void share_column_width(const table_column* cols, int n, int width, int* out);
void share_fixed_column_width(const table_column* cols, int n, int width, int* out);

// `total` shared among n parts in proportion to their weights (evenly when
// the weights add up to 0; negative weights count 0), in whole pixels that
// add up to it.
void share_by_weights(int total, const int64_t* weights, int n, int* out);

// Raises the columns for the cells over several of them, fewest columns
// first; the cells over the same number of columns each ask of the columns
// as the cells before them left them, and each column takes the most it is
// asked. A cell's min and max are shared among its columns as a width is
// shared among a table's (its least width raising their mins, its
// preferred width their maxes); a percentage larger than its columns'
// together gives the rest to those without one, by max (evenly when their
// max is 0); a weight larger than theirs gives the rest evenly. `spans` is
// reordered.
void share_spans(table_column* cols, int n, table_span* spans, int count);

}  // namespace html

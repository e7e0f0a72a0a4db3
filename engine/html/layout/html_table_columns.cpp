/*
 * Turns per-column measures (least, preferred, percentage, fixed, weight) into column widths in
 * whole pixels. kinds_of first normalises the columns into doubles, exact_widths or the
 * fixed-layout sharing works out fractional widths from them, and round_into makes those whole
 * without losing pixels to rounding. share_spans works the other way: it raises the measures in
 * the caller's columns until they cover the cells that span several, so its results are what the
 * width functions read when given the same array afterwards. Nothing is kept between calls, and
 * the output arrays belong to the caller.
 */
#include "engine/html/layout/html_table_columns.h"

#include <cmath>

#include "engine/tool/tl_array.h"

namespace html {

namespace {

// An undefined measure counts as 0.
int value_of(tool::int_v v) { return v.is_defined() ? v.val() : 0; }

// Takes 64 bits so that a sum of many columns is clamped to 0..table_width_cap before it is
// narrowed to int.
int held(int64_t v) { return int(v < 0 ? 0 : v > table_width_cap ? table_width_cap : v); }

// A column as the sharing reads it: its measures in doubles, its
// percentage as a fraction held so that the columns' together never pass
// 1, and its kind.
struct column_kind {
  double min = 0, max = 0, pct = 0;
  // The max before rounding: the shares in proportion to max use it.
  double share = 0;
  // A column with a percentage is never fixed as well, so it is exactly one of percentage, fixed
  // or automatic; a weight may come on top of any of these.
  bool has_pct = false, fixed = false;
  int weight = 0;
  bool is_auto() const { return !has_pct && !fixed; }
};

tool::array<column_kind> kinds_of(const table_column* cols, int n) {
  tool::array<column_kind> k(n);
  // Percentages are granted from the first column on: with 60% and 60%, the first holds 0.6 and
  // the second the 0.4 that is left, and a further one gets 0 but still counts as a percentage
  // column.
  double used = 0;
  for (int i = 0; i < n; ++i) {
    const table_column& c = cols[i];
    column_kind& o = k[i];
    o.min = value_of(c.min);
    // The max is never below the min, which keeps the guesses in exact_widths from shrinking.
    o.max = tool::max(o.min, double(value_of(c.max)));
    // The exact max counts only within the last pixel below the whole one: 40.3 goes with 41. Once
    // a max has been raised to 60 without its exact value, the old 40.3 no longer fits and the
    // whole max is used.
    o.share = c.max_exact > 0 && c.max_exact <= o.max && c.max_exact > o.max - 1 ? c.max_exact : o.max;
    o.weight = tool::max(0, value_of(c.weight));
    if (c.percent.is_defined() && c.percent.val() >= 0) {
      o.has_pct = true;
      o.pct = tool::min(double(c.percent.val()) / table_percent_whole, tool::max(0.0, 1.0 - used));
      used += o.pct;
    }
    o.fixed = c.fixed && !o.has_pct;
  }
  return k;
}

// Whole pixels from exact widths: each takes its running sum rounded, less
// the rounded sum before it, so the whole ones add up as the exact ones do.
void round_into(const double* w, int n, int* out) {
  double sum = 0;
  int64_t given = 0;
  for (int i = 0; i < n; ++i) {
    sum += w[i];
    // The sum is limited to keep the rounded value well within 64 bits; columns past that limit
    // get 0.
    const int64_t r = int64_t(std::llround(tool::min(sum, double(table_width_cap) * 4)));
    // Three widths of 33.33 have the rounded sums 33, 67 and 100, so they come out as 33, 34 and
    // 33.
    out[i] = held(r - given);
    given = r;
  }
}

// The excess past the last guess, added to `w` by the first kind of column
// that has any.
void share_excess(const tool::array<column_kind>& k, double excess, double* w) {
  const int n = k.size();
  // Answers false when no column is of the kind, so that the next kind is tried. When the kind has
  // columns but their parts add up to 0, the excess is split evenly, which also avoids a division
  // by zero.
  auto give = [&](auto&& takes, auto&& part) {
    double total = 0;
    int count = 0;
    for (int i = 0; i < n; ++i)
      if (takes(k[i])) {
        total += part(k[i]);
        ++count;
      }
    if (count == 0) return false;
    for (int i = 0; i < n; ++i)
      if (takes(k[i])) w[i] += total > 0 ? excess * part(k[i]) / total : excess / count;
    return true;
  };
  auto weighted = [](const column_kind& c) { return c.weight > 0; };
  auto weight = [](const column_kind& c) { return double(c.weight); };
  auto automatic = [](const column_kind& c) { return c.is_auto() && c.weight == 0; };
  auto fixed = [](const column_kind& c) { return c.fixed && c.weight == 0; };
  auto percentage = [](const column_kind& c) { return c.has_pct && c.weight == 0; };
  auto by_max = [](const column_kind& c) { return c.share; };
  auto by_pct = [](const column_kind& c) { return c.pct; };
  auto any = [](const column_kind&) { return true; };
  auto none = [](const column_kind&) { return 0.0; };
  // Columns with a weight take the whole excess; the other kinds get a turn only when no column
  // has one.
  if (give(weighted, weight)) return;
  if (give(automatic, by_max)) return;
  if (give(fixed, by_max)) return;
  if (give(percentage, by_pct)) return;
  give(any, none);
}

// The exact widths of the columns sharing `width`.
void exact_widths(const tool::array<column_kind>& k, double width, double* w) {
  const int n = k.size();
  // Four guesses of n widths each, one after another: the mins; percentages at their share; fixed
  // columns at their max too; automatic ones at their max as well. No column is narrower in a
  // later guess than in an earlier one, so the sums never fall.
  tool::array<double> g(4 * n);
  double sum[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const column_kind& c = k[i];
    const double pct = tool::max(c.min, c.pct * width);
    g[i] = c.min;
    g[n + i] = c.has_pct ? pct : c.min;
    g[2 * n + i] = c.has_pct ? pct : c.fixed ? c.max : c.min;
    g[3 * n + i] = c.has_pct ? pct : c.max;
    for (int s = 0; s < 4; ++s) sum[s] += g[s * n + i];
  }
  // The mins hold even when they are wider than `width`, so the result may overflow it.
  if (width <= sum[0]) {
    for (int i = 0; i < n; ++i) w[i] = g[i];
    return;
  }
  for (int s = 0; s < 3; ++s) {
    if (width > sum[s + 1]) continue;
    // Here width lies above sum[s] and not above sum[s + 1], so the divisor is positive. Two
    // automatic columns with mins 20 and 20 and maxes 60 and 100, sharing 100: the sums are 40,
    // 40, 40 and 160, t is 0.5 and the widths are 40 and 60.
    const double t = (width - sum[s]) / (sum[s + 1] - sum[s]);
    for (int i = 0; i < n; ++i) w[i] = g[s * n + i] + t * (g[(s + 1) * n + i] - g[s * n + i]);
    return;
  }
  for (int i = 0; i < n; ++i) w[i] = g[3 * n + i];
  share_excess(k, width - sum[3], w);
}

}  // namespace

int64_t columns_least_width(const table_column* cols, int n) {
  int64_t t = 0;
  for (int i = 0; i < n; ++i) t += tool::max(0, value_of(cols[i].min));
  return held(t);
}

// The narrowest whole at which the percentages leave each column its max: a max of 50 at 25% asks
// for 200, and plain columns of 150 beside that 25% ask for 150 / 0.75, also 200.
int64_t columns_preferred_width(const table_column* cols, int n) {
  const tool::array<column_kind> k = kinds_of(cols, n);
  double total = 0, others = 0, pct = 0, need = 0;
  for (const column_kind& c : k) {
    total += c.max;
    if (!c.has_pct) {
      others += c.max;
      continue;
    }
    pct += c.pct;
    // A percentage column's preferred width is that share of the whole.
    if (c.pct > 0) need = tool::max(need, c.max / c.pct);
  }
  if (pct > 0) {
    if (pct < 1)
      need = tool::max(need, others / (1 - pct));
    else if (others > 0)
      need = table_width_cap;
  }
  // The small subtraction keeps a floating point error just above a whole number from adding a
  // pixel.
  return held(int64_t(std::ceil(tool::max(total, need) - 1e-6)));
}

void share_column_width(const table_column* cols, int n, int width, int* out) {
  if (n <= 0) return;
  const tool::array<column_kind> k = kinds_of(cols, n);
  tool::array<double> w(n);
  exact_widths(k, tool::max(0, width), w.head());
  round_into(w.head(), n, out);
}

// Unlike share_column_width, this ignores the min and max of automatic columns: they split what is
// left evenly, and get 0 when nothing is.
void share_fixed_column_width(const table_column* cols, int n, int width, int* out) {
  if (n <= 0) return;
  const tool::array<column_kind> k = kinds_of(cols, n);
  const double room = tool::max(0, width);
  tool::array<double> w(n);
  double fixed = 0, percent = 0;
  int others = 0;
  for (int i = 0; i < n; ++i) {
    w[i] = k[i].has_pct ? k[i].pct * room + k[i].min : k[i].fixed ? k[i].max : 0;
    (k[i].has_pct ? percent : fixed) += w[i];
    others += k[i].is_auto();
  }
  // The percentage columns share what the fixed ones leave when they ask
  // for more.
  const double pct_room = tool::max(0.0, room - fixed);
  // In a room of 400 with 100 fixed, two columns asking 200 each are scaled by 300 / 400 to 150.
  // `percent` is above 0 here, as pct_room is never negative.
  if (percent > pct_room)
    for (int i = 0; i < n; ++i)
      if (k[i].has_pct) w[i] *= pct_room / percent;
  const double asked = fixed + tool::min(percent, pct_room);
  const double left = room - asked;
  if (others > 0) {
    for (int i = 0; i < n; ++i)
      if (k[i].is_auto()) w[i] = left > 0 ? left / others : 0;
  } else if (left > 0 && asked > 0) {
    // With no automatic column to take the rest, the others grow in proportion: 100 and 200 in a
    // room of 600 become 200 and 400.
    for (int i = 0; i < n; ++i) w[i] *= room / asked;
  }
  round_into(w.head(), n, out);
}

// Negative weights count as 0, and when no weight is positive the total is split evenly.
void share_by_weights(int total, const int64_t* weights, int n, int* out) {
  if (n <= 0) return;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += double(tool::max<int64_t>(0, weights[i]));
  tool::array<double> w(n);
  for (int i = 0; i < n; ++i)
    w[i] = sum > 0 ? double(total) * double(tool::max<int64_t>(0, weights[i])) / sum : double(total) / n;
  round_into(w.head(), n, out);
}

// Reorders the caller's `spans`, and only ever raises measures in `cols`.
void share_spans(table_column* cols, int n, table_span* spans, int count) {
  // Fewest columns first (insertion order kept among equals).
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && spans[j].last - spans[j].first < spans[j - 1].last - spans[j - 1].first; --j) {
      const table_span t = spans[j];
      spans[j] = spans[j - 1];
      spans[j - 1] = t;
    }
  tool::array<table_column> before;
  tool::array<int> out;
  tool::array<double> exact;
  for (int from = 0; from < count;) {
    const int width = spans[from].last - spans[from].first;
    int to = from;
    while (to < count && spans[to].last - spans[to].first == width) ++to;
    // Spans over equally many columns read this copy and write to `cols`, so they don't build on
    // each other's raises; wider spans then see what the narrower ones raised.
    before = tool::array<table_column>(tool::slice<table_column>(cols, uint32_t(n)));
    for (int s = from; s < to; ++s) {
      const table_span& sp = spans[s];
      // A span reaching past the grid is cut to the columns that exist, and skipped when none
      // remain.
      const int first = tool::max(0, sp.first), last = tool::min(n - 1, sp.last);
      if (first > last) continue;
      const int m = last - first + 1;
      const table_column* span_cols = before.head() + first;
      out.size(m);
      // The least width raises the mins (and the maxes below them).
      if (sp.min > columns_least_width(span_cols, m)) {
        share_column_width(span_cols, m, sp.min, out.head());
        for (int i = 0; i < m; ++i) {
          table_column& c = cols[first + i];
          if (c.min.is_undefined() || c.min.val() < out[i]) c.min = out[i];
          // max_exact stays as it was; kinds_of ignores it once the max has moved away from it.
          if (c.max.is_undefined() || c.max.val() < out[i]) c.max = out[i];
        }
      }
      // The preferred width raises the maxes, and their exact values.
      int64_t have = 0;
      for (int i = 0; i < m; ++i) have += value_of(span_cols[i].max);
      if (sp.max > have) {
        const tool::array<column_kind> k = kinds_of(span_cols, m);
        exact.size(m);
        exact_widths(k, sp.max_exact > sp.max - 1 && sp.max_exact <= sp.max ? sp.max_exact : sp.max, exact.head());
        round_into(exact.head(), m, out.head());
        for (int i = 0; i < m; ++i) {
          table_column& c = cols[first + i];
          if (c.max.is_undefined() || c.max.val() < out[i]) {
            c.max = out[i];
            c.max_exact = exact[i];
          }
        }
      }
      // The rest of a percentage, to the columns without one.
      if (sp.percent.is_defined()) {
        int64_t pct = 0, plain_max = 0;
        int plain = 0;
        for (int i = 0; i < m; ++i) {
          if (span_cols[i].percent.is_defined()) {
            pct += span_cols[i].percent.val();
          } else {
            ++plain;
            plain_max += tool::max(0, value_of(span_cols[i].max));
          }
        }
        const int64_t rest = sp.percent.val() - pct;
        if (rest > 0 && plain > 0)
          for (int i = 0; i < m; ++i) {
            if (span_cols[i].percent.is_defined()) continue;
            // In proportion to the maxes, or evenly when they are all 0: a rest of 30 over maxes
            // 10 and 20 gives 10 and 20. The division rounds down, so the shares may add up to
            // slightly less than the rest.
            const int64_t share =
                plain_max > 0 ? rest * tool::max(0, value_of(span_cols[i].max)) / plain_max : rest / plain;
            table_column& c = cols[first + i];
            if (c.percent.is_undefined() || c.percent.val() < share) c.percent = int(share);
          }
      }
      // The rest of a weight, evenly.
      int64_t weights = 0;
      for (int i = 0; i < m; ++i) weights += tool::max(0, value_of(span_cols[i].weight));
      if (sp.weight > weights)
        for (int i = 0; i < m; ++i) {
          table_column& c = cols[first + i];
          // A span of weight 10 over weights 1, 0 and 0 adds (10 - 1) / 3 = 3 to each, giving 4, 3
          // and 3; a remainder of the division is dropped.
          const int share = int((sp.weight - weights) / m) + tool::max(0, value_of(span_cols[i].weight));
          if (c.weight.is_undefined() || c.weight.val() < share) c.weight = share;
        }
    }
    from = to;
  }
}

}  // namespace html

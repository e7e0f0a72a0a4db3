/*
 * Turns the size requests of a grid's children into pixel sizes and positions for its columns or
 * rows. Gathering only raises minimums, preferred sizes, weights and gaps and lowers maximums on
 * shared track entries, or queues a spanning requirement. size_tracks() then reads those entries,
 * picks one of three sizings and writes size, gap_result and position back into them. extent()
 * reads these results, while min_total() and max_total() work from the gathered values alone.
 * Gather before sizing, and apply content keywords to a track after its children, since they read
 * what the children left there.
 */
#include "engine/html/layout/html_grid_tracks.h"

#include <cmath>

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"
#include "engine/tool/tl_value.h"

namespace html {

namespace cw = tool::cassowary;

namespace {

int max_defined(tool::int_v a, int b) { return a.val() > b ? a.val() : b; }

// Solver values to pixels, truncated toward zero and kept in the int range.
int truncate_pixels(double v) {
  // NaN is the one value unequal to itself. It and the out-of-range values are dealt with before
  // the cast, because converting them to int is undefined in C++.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return int(0x80000000u);
  return int(v);
}

int pixels_along(view* v, element* e, const length_v& l, bool vertical) {
  return vertical ? pixel_height(v, e, l) : pixel_width(v, e, l);
}

bool is_keyword(const tool::value& spec, const char16_t* a, const char16_t* b, int code) {
  if (spec.is_string()) {
    tool::ustring s = spec.get_string();
    return s == a || s == b;
  }
  if (spec.is_length()) {
    length_v l(spec);
    return l.unit == unit_type::keyword && l.value == code;
  }
  return false;
}

// A length of one bound part of a "*" length.
length_v bound_part(unit_type u, intptr_t payload) {
  length_v l;
  if (u == unit_type::undefined || u == unit_type::expression) return l;
  l.unit = u;
  l.value = payload;
  return l;
}

}  // namespace

// --- track size values ------------------------------------------------------------

void grid_track::apply_spec(view* v, element* e, const tool::value& spec, bool vertical) {
  if (spec.is_function_call(tool::make_slice(u"minmax"))) {
    tool::function_value* f = spec.get_function();
    int n = f ? f->params.size() : 0;
    // A wrong number of arguments, or an undefined one, returns before any field is written, so
    // the track keeps its gathered values.
    if (n != 1 && n != 2) return;
    length_v a(f->params.value(0));
    if (a.is_undefined()) return;
    int lo = pixels_along(v, e, a, vertical);
    int hi = 0;
    if (n == 2) {
      length_v b(f->params.value(1));
      if (b.is_undefined()) return;
      hi = pixels_along(v, e, b, vertical);
      if (hi < lo) hi = 0;
    }
    min = size = lo;
    max = hi;
    flex = 1000;
    return;
  }
  if (is_keyword(spec, u"max-content", u"max-intrinsic", LK_MAX_CONTENT)) {
    // Takes the preferred size gathered so far: applied before add_item() it would still be 0.
    // Weight 0 makes the track rigid.
    min = max_content;
    size = min;
    flex = 0;
    return;
  }
  if (is_keyword(spec, u"min-content", u"min-intrinsic", LK_MIN_CONTENT)) {
    max = min;
    size = max;
    flex = 0;
    return;
  }
  length_v l(spec);
  if (l.is_undefined() || l.unit == unit_type::pr || l.unit == unit_type::pr_width || l.unit == unit_type::pr_height)
    return;
  if (l.unit == unit_type::sp) {
    // A negative weight counts as 0. Each bound replaces the gathered value only where it is
    // given, so a plain "*" track still respects its children's minimum.
    flex = int(l.value) > 0 ? int(l.value) : 0;
    length_v lo = bound_part(l.min_unit, l.min_value);
    if (lo.is_defined()) min = size = pixels_along(v, e, lo, vertical);
    length_v hi = bound_part(l.max_unit, l.max_value);
    if (hi.is_defined()) max = pixels_along(v, e, hi, vertical);
    return;
  }
  // A plain length overrides what the children asked for, even when their minimum is larger.
  min = max = size = pixels_along(v, e, l, vertical);
  flex = 0;
}

// --- gathering --------------------------------------------------------------------

void grid_track_list::resize(int n) {
  if (n < 0) n = 0;
  // When the list grows, the former sentinel becomes a real track and its gap, until then the
  // space after the last track, becomes the space before the new one.
  if (_tracks.size() < n + 1) _tracks.size(n + 1);
}

void grid_track_list::clear() {
  _tracks.clear();
  _spans.clear();
  _cached_size = 0;
  forget_cache();
}

void grid_track_list::reset() {
  int n = _tracks.size();
  _tracks.clear();
  _tracks.size(n);
  _spans.clear();
  _cached_size = 0;
  forget_cache();
}

// Neighbours share one gap entry and the larger wish wins, they do not add up: 4 after one child
// and 10 before the next give 10, in whichever order they come.
void grid_track_list::widen_gap(int entry, const gap_record& space) {
  grid_track& t = _tracks[entry];
  int fixed = space.fixed.val();
  if (t.gap.is_undefined() || t.gap.val() < fixed) t.gap = fixed;
  t.gap_flex = max_defined(space.flex, t.gap_flex);
}

void grid_track_list::add_item(int i, const grid_item_size& item, const gap_record& before, const gap_record& after) {
  if (!TOOL_ASSERT(i >= 0)) return;
  // Resizing comes before the reference is taken, as growing the array may move its entries. It
  // also makes entry i + 1, which receives the space after the child.
  resize(i + 1);
  grid_track& t = _tracks[i];
  int item_min = item.min.val();
  if (item_min > t.min) t.min = t.size = item_min;
  // The preferred size is held between the child's own bounds, the maximum having the last word:
  // minimum 20, preferred 80 and maximum 50 record 50.
  int c = item_min > item.max_content ? item_min : item.max_content;
  if (item.max.is_defined()) {
    if (item.max.val() < t.max) t.max = item.max.val();
    if (item.max.val() < c) c = item.max.val();
  }
  if (c > t.max_content) t.max_content = c;
  if (item.flex > t.flex) t.flex = item.flex;
  widen_gap(i, before);
  widen_gap(i + 1, after);
}

void grid_track_list::add_spanning_item(int f, int l, const grid_item_size& item, const gap_record& before,
                                        const gap_record& after) {
  if (!TOOL_ASSERT(f >= 0 && l >= f)) return;
  resize(l + 1);
  widen_gap(f, before);
  widen_gap(l + 1, after);
  int current = _tracks[f].min;
  for (int i = f + 1; i <= l; ++i) current += _tracks[i].gap.val() + _tracks[i].min;
  // Minimums of 30 and 40 with a gap of 5 hold 75, so a plain child asking for 60 is dropped,
  // which keeps the one-pass sizing possible. One asking for exactly 75 is still queued.
  if (item.min.val() < current && item.max.is_undefined() && item.flex == 0) return;
  grid_span_req r;
  r.min = item.min.val();
  if (item.max.is_defined()) r.max = item.max.val();
  r.flex = item.flex;
  r.first = f;
  r.last = l;
  _spans.push(r);
}

// --- totals -----------------------------------------------------------------------

int grid_track_list::extent(int first, int last) const {
  if (first < 0 || last >= count() || last < first) return 0;
  int e = _tracks[first].size;
  // The gap before the first track is left out, as a child spanning the range does not cover it.
  for (int i = first + 1; i <= last; ++i) e += _tracks[i].gap_result + _tracks[i].size;
  return e;
}

int grid_track_list::min_total() const {
  int sum = 0;
  for (const grid_track& t : _tracks) sum += t.gap.val() + t.min;
  for (const grid_span_req& r : _spans)
    if (r.min > sum) sum = r.min;
  return sum;
}

int grid_track_list::max_total() const {
  int sum = 0;
  // The has_max() test also keeps no_max, the largest int, out of the sum, which it would
  // overflow.
  for (const grid_track& t : _tracks) sum += t.gap.val() + (t.has_max() ? t.max : t.max_content);
  return sum;
}

int grid_track_list::is_flexible() const {
  int sum = 0;
  for (const grid_track& t : _tracks) sum += t.flex + t.gap_flex;
  return sum;
}

// --- sizing -----------------------------------------------------------------------

void grid_track_list::fixed_layout(int& t) {
  t = 0;
  for (grid_track& e : _tracks) {
    e.gap_result = e.gap.val();
    t += e.gap_result;
    e.position = t;
    e.size = e.min;
    t += e.size;
  }
}

bool grid_track_list::solve(int available, int& t) {
  cw::solver s;
  auto ok = [](cw::solve_result r) { return r == cw::solve_result::done; };
  // The common unit of all weights: weights 1000 and 2000 sharing 300 pixels without gaps give u =
  // 0.1 and sizes 100 and 200.
  cw::variable u = cw::variable::make();
  if (!ok(s.add_edit_variable(u, 1.0))) return false;
  cw::expression total(0.0);
  const int sentinel = _tracks.size() - 1;
  for (int i = 0; i <= sentinel; ++i) {
    grid_track& e = _tracks[i];
    if (e.gap_var.is_null()) e.gap_var = cw::variable::make();
    if (e.size_var.is_null()) e.size_var = cw::variable::make();
    total = total + e.gap_var;
    if (!ok(s.add_edit_variable(e.gap_var, 1.0))) return false;
    if (e.gap_flex <= 0) {
      // A rigid gap is required outright while a rigid track's size is only a strong wish, so when
      // the total does not fit, the tracks give way and not the gaps.
      if (!ok(s.add_constraint(cw::expression(e.gap_var) == double(e.gap.val())))) return false;
    } else {
      if (!ok(s.add_constraint((cw::expression(e.gap_var) >= double(e.gap.val())) | 0.9))) return false;
      if (!ok(s.add_constraint((double(e.gap_flex) * u == cw::expression(e.gap_var)) | 0.6))) return false;
    }
    if (i == sentinel) break;
    total = total + e.size_var;
    if (!ok(s.add_edit_variable(e.size_var, 1.0))) return false;
    if (e.flex <= 0) {
      if (!ok(s.add_constraint((cw::expression(e.size_var) == double(e.min)) | 0.96))) return false;
    } else {
      if (!ok(s.add_constraint((cw::expression(e.size_var) >= double(e.min)) | 0.9))) return false;
      if (!ok(s.add_constraint((double(e.flex) * u == cw::expression(e.size_var)) | 0.6))) return false;
    }
    // 0.93 lies between a rigid track's minimum (0.96) and a flexible one's (0.9): where minimum
    // and maximum conflict, the minimum weighs more on a rigid track and the maximum on a flexible
    // one.
    if (e.has_max() && !ok(s.add_constraint((cw::expression(e.size_var) <= double(e.max)) | 0.93))) return false;
  }
  // Added before the spans, so that a span contradicting the total is the one refused.
  if (!ok(s.add_constraint(total == double(available)))) return false;
  for (grid_span_req& r : _spans) {
    if (r.var.is_null()) r.var = cw::variable::make();
    if (r.first < 0 || r.last >= sentinel) continue;
    cw::expression x(_tracks[r.first].size_var);
    for (int i = r.first + 1; i <= r.last; ++i) x = x + _tracks[i].size_var + _tracks[i].gap_var;
    cw::solve_result res = s.add_constraint(x >= double(r.min));
    if (res == cw::solve_result::unsatisfiable) continue;  // this requirement only
    if (!ok(res)) return false;
    if (r.max != grid_track::no_max && !ok(s.add_constraint((x <= double(r.max)) | 0.5))) return false;
  }
  s.update_variables();

  t = 0;
  int last_flexible = -1;
  for (int i = 0; i <= sentinel; ++i) {
    grid_track& e = _tracks[i];
    e.gap_result = truncate_pixels(e.gap_var.value());
    t += e.gap_result;
    e.position = t;
    e.size = i == sentinel ? 0 : truncate_pixels(e.size_var.value());
    t += e.size;
    if (e.flex != 0) last_flexible = i;
  }
  // Three equal tracks in 100 pixels truncate to 33 each, and the last one takes the missing pixel
  // and becomes 34.
  if (t < available && last_flexible >= 0) {
    _tracks[last_flexible].size += available - t;
    t = available;
  }
  return true;
}

void grid_track_list::share_out(int available, int& t) {
  // Every gap and track one item of a distribution, in entry order: gap,
  // track, gap, track, ..., the sentinel's gap.
  const int sentinel = _tracks.size() - 1;
  // Gap i is item 2 * i and track i is item 2 * i + 1, so 3 tracks make 7 items.
  flex_distribution shares(2 * sentinel + 1);
  for (int i = 0; i <= sentinel; ++i) {
    grid_track& e = _tracks[i];
    shares.add(e.gap.val(), tool::int_v(), e.gap_flex);
    if (i == sentinel) break;
    shares.add(e.min, e.has_max() ? tool::int_v(e.max) : tool::int_v(), e.flex);
  }
  shares.distribute(available, false);
  // The least each track must grow by for the spanning minimums, found from
  // the shared sizes in one pass: a span that falls short widens its last
  // flexible track, else its last track.
  tool::array<int64_t> reach(sentinel + 1);  // the end of track i from the start
  tool::array<int> last_flexible(sentinel);
  tool::array<int> grow(sentinel);
  int64_t at = 0;
  for (int i = 0; i < sentinel; ++i) {
    at += shares.value_at(2 * i) + shares.value_at(2 * i + 1);
    reach[i] = at;
    // Carries forward the nearest flexible track at or before i, -1 for none, so each span finds
    // its target in one lookup.
    last_flexible[i] = _tracks[i].flex > 0 ? i : i > 0 ? last_flexible[i - 1] : -1;
    grow[i] = 0;
  }
  for (const grid_span_req& r : _spans) {
    if (r.first < 0 || r.last >= sentinel || r.last < r.first) continue;
    // The difference of the ends lacks the first track's own size, which is added back: tracks of
    // 20 and 30 with a gap of 5 end at 20 and 55, giving 35 + 20 = 55.
    const int64_t extent = reach[r.last] - reach[r.first] + shares.value_at(2 * r.first + 1);
    if (extent >= r.min) continue;
    const int target = last_flexible[r.last] >= r.first ? last_flexible[r.last] : r.last;
    // Needs on one track are not summed: spans lacking 10 and 25 widen it by 25, which serves
    // both. The 64-bit arithmetic and the cap keep the result within int.
    grow[target] = int(tool::max(int64_t(grow[target]), tool::min(int64_t(r.min) - extent, int64_t(0x3FFFFFFF))));
  }
  t = 0;
  for (int i = 0; i <= sentinel; ++i) {
    grid_track& e = _tracks[i];
    e.gap_result = shares.value_at(2 * i);
    t += e.gap_result;
    e.position = t;
    // Growth is added while positions are being summed, so later tracks move along, and the total
    // may pass the available length.
    e.size = i == sentinel ? 0 : shares.value_at(2 * i + 1) + grow[i];
    t += e.size;
  }
}

int grid_track_list::size_tracks(int available, int alignment) {
  // Only the two arguments are compared, so children gathered after a sizing count once reset() or
  // clear() has dropped the cache.
  if (_cache_valid && available == _cached_size && alignment == _cached_alignment) return _cached_offset;
  _cache_valid = true;
  _cached_size = available;
  _cached_alignment = alignment;
  int t = 0;
  if (_tracks.size() == 0) {
    t = 0;
  } else if (is_flexible() == 0 && _spans.size() == 0) {
    fixed_layout(t);
  } else if (count() > max_solved_tracks) {
    share_out(available, t);
  } else if (!solve(available, t)) {
    // solve() fails before writing any size or position, and this pass then sets them all from the
    // minimums, leaving weights and spans aside.
    fixed_layout(t);
  }
  int offset = 0;
  // Track positions still count from 0, the offset being only returned: tracks of 340 in 300 give
  // -20 centred and -40 at the end.
  if (alignment == 2)
    offset = (available - t) / 2;
  else if (alignment == 3)
    offset = available - t;
  _cached_offset = offset;
  return offset;
}

}  // namespace html

// html::grid_track_list: the columns (or the rows) of a grid layout, with
// the children's size requirements gathered into them and the sizing that
// turns those requirements into a size and a position per track.
//
// A list holds n tracks followed by one sentinel entry whose gap is the
// space after the last track; a cleared list holds no entries at all (0
// tracks). Children occupying one track raise that track's minimum and
// preferred size and lower its maximum (add_item); children spanning several
// tracks become spanning requirements unless the spanned tracks already hold
// their minimum (add_spanning_item). Spaces before and after a child widen
// the gap entries on its sides.
//
// Sizing (size_tracks) for an available length: a list with no flexible
// track or gap and no spanning requirement takes its minimums and fixed gaps
// in one pass; otherwise the sizes and gaps come from the constraint solver
// (tool::cassowary) under a required total equal to the available length,
// with rigid tracks held near their minimum, flexible ones following their
// weight times one common unit, maximums and spanning maximums as weaker
// wishes and spanning minimums required (one that cannot hold is dropped).
// Values are truncated to pixels; what truncation loses goes to the last
// flexible track. The solver's work grows with the square of the tracks, so
// a list of more than max_solved_tracks is shared out instead, in linear
// time: the available length goes to the gaps and tracks by weight
// (html::flex_distribution: minimums and maximums hold, the shares are
// taken again around an item held at one), then each spanning minimum that
// falls short widens the last flexible track of its span (else its last
// track) by what it lacks, the largest such need per track. The alignment (1 start, 2 centre, 3 end) gives the offset
// of the tracks inside the available length, negative when they overflow.
//
// Cache: a sizing with the arguments of the previous one returns at once.
// reset() and clear() forget the cache entirely (a sizing for 0 right after
// a reset sizes again). The solver variables belong to the entries and are
// reused by the next sizing until a reset or a clear drops them.
//
// Flex weights are thousandths of "1*". Costs: gathering O(1) per single-
// track child and O(span) per spanning child; a fixed sizing O(n); a solved
// sizing is the solver's work over about 4n constraints (n at most
// max_solved_tracks); a shared-out sizing O(n log n + spans).
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_constraint_solver.h"
#include "engine/tool/tl_tvalue.h"

namespace tool {
class value;
}

namespace html {

class view;
class element;
struct gap_record;

// What one child asks of the track(s) it occupies.
struct grid_item_size {
  tool::int_v min;      // undefined counts 0
  tool::int_v max;      // undefined: no maximum
  int flex = 0;         // the child's own "*" weight
  int max_content = 0;  // its preferred size
};

struct grid_track {
  static constexpr int no_max = 0x7FFFFFFF;

  int min = 0;
  int max = no_max;
  int max_content = 0;
  int size = 0;
  int flex = 0;
  tool::cassowary::variable size_var;
  tool::int_v gap;  // fixed space before the track; undefined counts 0
  int gap_flex = 0;
  int gap_result = 0;
  int position = 0;
  tool::cassowary::variable gap_var;

  bool has_max() const { return max != no_max; }

  // Applies one value of "flow-columns" (vertical false) or "flow-rows":
  // max-content / min-content keywords, minmax(a[, b]), a "*" length with
  // optional bounds, or a length in pixels; any other value changes nothing.
  void apply_spec(view* v, element* e, const tool::value& spec, bool vertical);
};

// A child spanning tracks first ..= last.
struct grid_span_req {
  int min = 0;
  int max = grid_track::no_max;
  int flex = 0;
  int first = 0;
  int last = 0;
  tool::cassowary::variable var;
};

class grid_track_list {
 public:
  // The most tracks that the constraint solver sizes.
  static constexpr int max_solved_tracks = 256;

  int count() const { return _tracks.size() > 0 ? _tracks.size() - 1 : 0; }
  // Makes sure at least n tracks (n + 1 entries) exist; never shrinks.
  void resize(int n);
  // No entries, no spanning requirements, no cached sizing.
  void clear();
  // Every entry back to a default track (the count stays), no spanning
  // requirements, no cached sizing.
  void reset();

  void add_item(int track, const grid_item_size& item, const gap_record& before, const gap_record& after);
  void add_spanning_item(int first, int last, const grid_item_size& item, const gap_record& before,
                         const gap_record& after);

  // Size of track `first` plus, for each later track up to `last`, its gap
  // and its size; 0 for a range outside the list.
  int extent(int first, int last) const;
  int min_total() const;
  int max_total() const;
  // The sum of every entry's flex and gap flex (non-zero: flexible).
  int is_flexible() const;

  // Sizes and places the tracks in `available`; answers the alignment
  // offset.
  int size_tracks(int available, int alignment);

  // Entry i (the sentinel is entry count()); null outside the entries.
  const grid_track* track(int i) const { return i >= 0 && i < _tracks.size() ? &_tracks[i] : nullptr; }
  grid_track* track(int i) { return i >= 0 && i < _tracks.size() ? &_tracks[i] : nullptr; }
  const tool::array<grid_span_req>& spanning() const { return _spans; }

 private:
  // Sizes through the solver; false when it failed (the caller then takes
  // the fixed layout). `t` receives the total of gaps and sizes.
  bool solve(int available, int& t);
  void fixed_layout(int& t);
  // Sizes by shares (past max_solved_tracks); `t` as for solve.
  void share_out(int available, int& t);
  void widen_gap(int entry, const gap_record& space);
  void forget_cache() { _cache_valid = false; }

  tool::array<grid_track> _tracks;
  tool::array<grid_span_req> _spans;
  bool _cache_valid = false;
  int _cached_size = 0;
  int _cached_alignment = 0;
  int _cached_offset = 0;
};

}  // namespace html

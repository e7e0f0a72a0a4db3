// Grid tracks: gathering single-track and spanning children, the totals,
// the track size values and the sizing (fixed one pass or the solver), its
// rounding remainder, its alignment offset and its cache.
#include <gtest/gtest.h>

#include <vector>

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_grid_tracks.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_value.h"
#include "tests/support/report_recorder.h"

namespace {

using html::gap_record;
using html::grid_item_size;
using html::grid_track_list;

grid_item_size item(int min, int max = -1, int flex = 0, int max_content = 0) {
  grid_item_size s;
  s.min = min;
  if (max >= 0) s.max = max;
  s.flex = flex;
  s.max_content = max_content;
  return s;
}

gap_record gap(int fixed, int flex = 0) {
  gap_record g;
  g.fixed = fixed;
  if (flex) g.flex = flex;
  return g;
}

const gap_record none;

std::vector<int> sizes(const grid_track_list& l) {
  std::vector<int> out;
  for (int i = 0; i < l.count(); ++i) out.push_back(l.track(i)->size);
  return out;
}
std::vector<int> positions(const grid_track_list& l) {
  std::vector<int> out;
  for (int i = 0; i < l.count(); ++i) out.push_back(l.track(i)->position);
  return out;
}

// Rigid tracks of the given minimums, one child each.
grid_track_list rigid(std::vector<int> mins) {
  grid_track_list l;
  for (size_t i = 0; i < mins.size(); ++i) l.add_item(int(i), item(mins[i]), none, none);
  return l;
}

TEST(GridTracks, GatheringKeepsTheLargestMinAndTheSmallestMax) {
  grid_track_list l;
  l.add_item(1, item(30, 80, 0, 50), gap(4), gap(6));
  l.add_item(1, item(20, 60, 2000, 90), gap(10), gap(2, 500));
  EXPECT_EQ(l.count(), 2);
  const html::grid_track* t = l.track(1);
  EXPECT_EQ(t->min, 30);
  EXPECT_EQ(t->size, 30);
  EXPECT_EQ(t->max, 60);
  EXPECT_EQ(t->max_content, 60);  // the preferred size is held to the child's max
  EXPECT_EQ(t->flex, 2000);
  EXPECT_EQ(t->gap.val(), 10);
  EXPECT_EQ(l.track(2)->gap.val(), 6);  // the sentinel carries the space after
  EXPECT_EQ(l.track(2)->gap_flex, 500);
  EXPECT_TRUE(l.track(0)->gap.is_undefined());
  EXPECT_EQ(l.min_total(), 10 + 30 + 6);
  EXPECT_EQ(l.max_total(), 10 + 60 + 6);
  EXPECT_EQ(l.is_flexible(), 2500);
}

TEST(GridTracks, SpanningChildren) {
  grid_track_list l = rigid({40, 60});
  // Covered by the tracks already, rigid and without a maximum: not recorded.
  l.add_spanning_item(0, 1, item(90), none, none);
  EXPECT_EQ(l.spanning().size(), 0);
  // A larger minimum, a maximum or a weight records a requirement.
  l.add_spanning_item(0, 1, item(500), none, none);
  l.add_spanning_item(0, 1, item(10, 200), none, none);
  l.add_spanning_item(0, 1, item(10, -1, 1000), none, none);
  EXPECT_EQ(l.spanning().size(), 3);
  EXPECT_EQ(l.track(0)->min, 40);  // spanning children leave the tracks alone
  EXPECT_EQ(l.min_total(), 500);   // the largest spanning minimum over 100
}

struct fixed_case {
  const char* why;
  std::vector<int> mins;
  int available;
  int alignment;
  int offset;
};

TEST(GridTracks, FixedLayoutAlignsTheTracks) {
  const fixed_case cases[] = {
      {"start", {50, 150}, 300, 1, 0},
      {"centre", {50, 150}, 300, 2, 50},
      {"end", {50, 150}, 300, 3, 100},
      {"other codes count as start", {50, 150}, 300, 6, 0},
      {"overflow, centre", {150, 250}, 300, 2, -50},
      {"overflow, end", {150, 250}, 300, 3, -100},
      {"overflow, start", {150, 250}, 300, 1, 0},
  };
  for (const auto& c : cases) {
    grid_track_list l = rigid(c.mins);
    EXPECT_EQ(l.size_tracks(c.available, c.alignment), c.offset) << c.why;
    EXPECT_EQ(sizes(l), c.mins) << c.why;
    EXPECT_EQ(positions(l), (std::vector<int>{0, c.mins[0]})) << c.why;
  }
}

TEST(GridTracks, FixedLayoutAccumulatesGaps) {
  grid_track_list l;
  l.add_item(0, item(20), gap(5), gap(10));
  l.add_item(1, item(30), gap(8), gap(7));
  EXPECT_EQ(l.size_tracks(200, 1), 0);
  EXPECT_EQ(positions(l), (std::vector<int>{5, 35}));  // the wider of 10 and 8 between
  EXPECT_EQ(l.track(1)->gap_result, 10);
  EXPECT_EQ(l.track(2)->position, 72);
  EXPECT_EQ(l.extent(0, 1), 20 + 10 + 30);
  EXPECT_EQ(l.extent(1, 5), 0);
}

struct solved_case {
  const char* why;
  std::vector<grid_item_size> items;
  int available;
  std::vector<int> sizes;
};

TEST(GridTracks, FlexibleTracksFillTheLength) {
  const solved_case cases[] = {
      {"one flexible track takes everything", {item(0, -1, 1000)}, 300, {300}},
      {"weights 1 and 2", {item(0, -1, 1000), item(0, -1, 2000)}, 300, {100, 200}},
      {"truncation remainder goes to the last flexible track",
       {item(0, -1, 1000), item(0, -1, 1000), item(0, -1, 1000)},
       100,
       {33, 33, 34}},
      {"a rigid track keeps its minimum beside a flexible one", {item(80), item(0, -1, 1000)}, 300, {80, 220}},
      {"a flexible minimum within the shares holds", {item(120, -1, 1000), item(0, -1, 1000)}, 300, {150, 150}},
      // Holding 250 costs two weight errors of 200 at 0.6 (240 against 90 for
      // missing the minimum by 100 at 0.9): the weights win.
      {"two weights outweigh one flexible minimum", {item(250, -1, 1000), item(0, -1, 1000)}, 300, {150, 150}},
      {"a maximum holds over the weight", {item(0, 50, 3000), item(0, -1, 1000)}, 300, {50, 250}},
  };
  for (const auto& c : cases) {
    grid_track_list l;
    for (size_t i = 0; i < c.items.size(); ++i) l.add_item(int(i), c.items[i], none, none);
    EXPECT_EQ(l.size_tracks(c.available, 1), 0) << c.why;
    EXPECT_EQ(sizes(l), c.sizes) << c.why;
  }
}

TEST(GridTracks, FlexibleGapsShareTheRest) {
  grid_track_list l;
  l.add_item(0, item(100), gap(0, 1000), gap(0, 1000));
  l.size_tracks(300, 1);
  EXPECT_EQ(l.track(0)->size, 100);
  EXPECT_EQ(l.track(0)->gap_result, 100);
  EXPECT_EQ(l.track(1)->gap_result, 100);
  EXPECT_EQ(l.track(0)->position, 100);
}

TEST(GridTracks, SpanningMinimumWidensTheSpannedTracks) {
  grid_track_list l = rigid({50, 50, 50});
  l.add_spanning_item(0, 1, item(200), none, none);
  l.size_tracks(400, 1);
  std::vector<int> s = sizes(l);
  EXPECT_GE(s[0] + s[1], 200);
  EXPECT_EQ(s[0] + s[1] + s[2], 400);
}

// All gaps fixed, a child over every track needing more than the length:
// its minimum cannot hold with the required total and is dropped, the rest
// is sized as without it.
TEST(GridTracks, ImpossibleSpanningMinimumIsDropped) {
  grid_track_list l;
  l.add_item(0, item(40), gap(10), none);
  l.add_item(1, item(60), none, gap(10));
  grid_track_list plain = l;
  l.add_spanning_item(0, 1, item(500), none, none);
  ASSERT_EQ(l.spanning().size(), 1);
  l.size_tracks(300, 1);
  // Without the requirement the grid takes the fixed layout; the solver run
  // keeps the rigid minimums and puts the rest where the weights allow.
  std::vector<int> s = sizes(l);
  EXPECT_EQ(s[0] + s[1] + 20, 300);
  EXPECT_LT(s[0] + s[1], 500);
  EXPECT_GE(s[0], 40);
  EXPECT_GE(s[1], 60);
}

TEST(GridTracks, RepeatedSizingReturnsTheCachedOffset) {
  grid_track_list l = rigid({50, 150});
  EXPECT_EQ(l.size_tracks(300, 3), 100);
  l.track(0)->size = 7;  // a second sizing with the same key must not touch it
  EXPECT_EQ(l.size_tracks(300, 3), 100);
  EXPECT_EQ(l.track(0)->size, 7);
  EXPECT_EQ(l.size_tracks(300, 2), 50);  // another key sizes again
  EXPECT_EQ(l.track(0)->size, 50);
}

// A reset forgets the whole cache: sizing for 0 right after it sizes the
// tracks gathered since, even with the alignment of the last sizing.
TEST(GridTracks, ResetForgetsTheCache) {
  for (bool clear : {false, true}) {
    grid_track_list l = rigid({30, 30});
    EXPECT_EQ(l.size_tracks(0, 3), -60);
    if (clear)
      l.clear();
    else
      l.reset();
    EXPECT_EQ(l.count(), clear ? 0 : 2);
    l.add_item(0, item(30), none, none);
    l.add_item(1, item(40), none, none);
    EXPECT_EQ(l.size_tracks(0, 3), -70) << clear;
    EXPECT_EQ(sizes(l), (std::vector<int>{30, 40})) << clear;
    EXPECT_EQ(positions(l), (std::vector<int>{0, 30})) << clear;
  }
}

TEST(GridTracks, ResetKeepsTheCountAndDropsTheRest) {
  grid_track_list l;
  l.add_item(2, item(30, -1, 1000), gap(5), gap(5));
  l.add_spanning_item(0, 2, item(900), none, none);
  l.size_tracks(1000, 1);
  ASSERT_FALSE(l.track(2)->size_var.is_null());
  l.reset();
  EXPECT_EQ(l.count(), 3);
  EXPECT_EQ(l.spanning().size(), 0);
  EXPECT_EQ(l.track(2)->min, 0);
  EXPECT_TRUE(l.track(2)->size_var.is_null());
  EXPECT_TRUE(l.track(2)->gap.is_undefined());
  EXPECT_EQ(l.size_tracks(1000, 1), 0);
  EXPECT_EQ(sizes(l), (std::vector<int>{0, 0, 0}));
}

// Past the solver's bound the tracks are shared out in linear time (the
// solver's work grows with the square of the tracks: 20,000 columns took
// minutes). Each row: a list of max_solved_tracks + 1 tracks and what the
// sizing gives some of them.
TEST(GridTracks, PastTheSolversBoundTracksAreSharedOut) {
  const int n = grid_track_list::max_solved_tracks + 1;
  struct row {
    const char* why;
    int available;
    int flexible;                            // this track weighs 1000 (-1: every track does)
    int max_of_first;                        // a maximum of track 0 (-1: none)
    int span_last;                           // a child over tracks 0..span_last needs 100 (-1: none)
    std::vector<std::pair<int, int>> sizes;  // (track, size)
    int total;                               // the end of the last track
  };
  const row rows[] = {
      {"equal weights share the length", 4 * n, -1, -1, -1, {{0, 4}, {n / 2, 4}, {n - 1, 4}}, 4 * n},
      {"the remainder of the shares goes to the last three",
       4 * n + 3,
       -1,
       -1,
       -1,
       {{0, 4}, {n - 4, 4}, {n - 3, 5}, {n - 1, 5}},
       4 * n + 3},
      {"a maximum holds and the others share again", 4 * n + 8, -1, 2, -1, {{0, 2}, {1, 4}, {n - 1, 5}}, 4 * n + 8},
      {"rigid tracks keep their minimums", 10 * n, 7, -1, -1, {{0, 2}, {6, 2}, {7, 10 * n - 2 * (n - 1)}}, 10 * n},
      {"a spanning minimum widens the last rigid track of its span", 2 * n, 300, -1, 9, {{0, 2}, {9, 82}}, 2 * n + 80},
      {"... or the last flexible one in it", 2 * n + 6, 5, -1, 9, {{5, 82}, {9, 2}}, 2 * n + 6 + 74},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    grid_track_list l;
    for (int i = 0; i < n; ++i) {
      const bool weighted = r.flexible < 0 || r.flexible == i;
      const int max = i == 0 ? r.max_of_first : -1;
      l.add_item(i, item(r.flexible < 0 ? 0 : 2, max, weighted ? 1000 : 0), none, none);
    }
    if (r.span_last >= 0) l.add_spanning_item(0, r.span_last, item(100), none, none);
    l.size_tracks(r.available, 1);
    for (const auto& [track, size] : r.sizes) EXPECT_EQ(l.track(track)->size, size) << "track " << track;
    const html::grid_track* last = l.track(n - 1);
    EXPECT_EQ(last->position + last->size, r.total);
    for (int i = 1; i < n; ++i)
      ASSERT_EQ(l.track(i)->position, l.track(i - 1)->position + l.track(i - 1)->size) << "positions follow sizes";
    EXPECT_TRUE(l.track(0)->size_var.is_null()) << "no solver ran";
  }
}

// --- track size values ------------------------------------------------------------

tool::value px(double n) { return html::length_v(n, html::unit_type::px).to_value(); }
tool::value share(double n) { return html::length_v(n, html::unit_type::sp).to_value(); }
tool::value call(const char* name, std::vector<tool::value> args) {
  tool::value f = tool::value::make_function(tool::ustring(name));
  for (const tool::value& a : args) f.get_function()->params.push(a);
  return f;
}

struct spec_case {
  const char* why;
  tool::value spec;
  int min, max, size, flex;
};

TEST(GridTracks, TrackSizeValues) {
  const int none_max = html::grid_track::no_max;
  tool::value bounded = call("fx", {tool::value::make_int(2), px(40), px(90)});
  tool::value lower = call("fx", {tool::value::make_int(1), px(40)});
  html::length_v percent(50, html::unit_type::pr);
  const spec_case cases[] = {
      // The track before: min 20, max none, max-content 70, flex 500.
      {"a length sets all three and drops the weight", px(100), 100, 100, 100, 0},
      {"a share keeps the sizes", share(3), 20, none_max, 20, 3000},
      {"a share with bounds", bounded, 40, 90, 40, 2000},
      {"a share with a lower bound", lower, 40, none_max, 40, 1000},
      {"max-content", tool::value::make_string("max-content"), 70, none_max, 70, 0},
      {"max-intrinsic", tool::value::make_string("max-intrinsic"), 70, none_max, 70, 0},
      {"min-content", tool::value::make_string("min-content"), 20, 20, 20, 0},
      {"min-intrinsic", tool::value::make_string("min-intrinsic"), 20, 20, 20, 0},
      {"minmax of one", call("minmax", {px(30)}), 30, 0, 30, 1000},
      {"minmax of two", call("minmax", {px(30), px(80)}), 30, 80, 30, 1000},
      {"minmax with a reversed range", call("minmax", {px(30), px(10)}), 30, 0, 30, 1000},
      {"minmax of three: nothing", call("minmax", {px(1), px(2), px(3)}), 20, none_max, 20, 500},
      {"minmax of a name: nothing", call("minmax", {tool::value::make_string("x")}), 20, none_max, 20, 500},
      {"a percentage: nothing", percent.to_value(), 20, none_max, 20, 500},
      {"another keyword text: nothing", tool::value::make_string("fit"), 20, none_max, 20, 500},
      {"undefined: nothing", tool::value(), 20, none_max, 20, 500},
  };
  for (const auto& c : cases) {
    html::grid_track t;
    t.min = t.size = 20;
    t.max_content = 70;
    t.flex = 500;
    t.apply_spec(nullptr, nullptr, c.spec, false);
    EXPECT_EQ(t.min, c.min) << c.why;
    EXPECT_EQ(t.max, c.max) << c.why;
    EXPECT_EQ(t.size, c.size) << c.why;
    EXPECT_EQ(t.flex, c.flex) << c.why;
  }
}

}  // namespace

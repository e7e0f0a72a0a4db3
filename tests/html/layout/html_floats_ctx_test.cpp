// The floats of one formatting context: where floats go, the room they
// leave a band, where a box first fits, clearance, intrinsic widths and
// the reset of each layout pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/html/layout/html_floats_ctx.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/layout_stand_in.h"

namespace {

using point = gool::geom::point_t<int>;

// One float to place: side 'l' or 'r', outer size, the y asked for, the
// clear value and whether the style maps "left-to-right".
struct float_spec {
  char side;
  int w, h, y;
  int clear = 0;
  bool mirrored = false;
};

struct FloatsCtxTest : ::testing::Test {
  dravin_test::floats_fixture fx;
  html::floats_ctx* ctx = fx.owner->get_floats(&fx.v, true);
  std::vector<html::element*> floats;

  html::element* place(const float_spec& s) {
    html::element* f = fx.box(fx.owner, "f" + std::to_string(floats.size()), s.w, s.h);
    html::style& st = *f->c_style;
    if (s.clear) st.clear = s.clear;
    if (s.mirrored) st.mapping = 3;
    st.refresh_layout();
    s.side == 'l' ? ctx->place_left(&fx.v, s.y, f) : ctx->place_right(&fx.v, s.y, f);
    floats.push_back(f);
    return f;
  }
  void place_all(const std::vector<float_spec>& specs) {
    for (const float_spec& s : specs) place(s);
  }
};

// Left 50 x 40 and right 60 x 30, both at the top of a 200-wide owner.
const std::vector<float_spec> two_floats = {{'l', 50, 40, 0}, {'r', 60, 30, 0}};

TEST_F(FloatsCtxTest, EmptyContext) {
  EXPECT_TRUE(ctx->is_empty());
  EXPECT_EQ(ctx->x_range.start, 0);
  EXPECT_EQ(ctx->x_range.end, 200);
  const auto r = ctx->available_range(&fx.v, 0, 10, fx.owner);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.end, 200);
  EXPECT_EQ(ctx->next_fit_y(&fx.v, 7, 9, 500, fx.owner), 7);
  EXPECT_EQ(ctx->clearance(&fx.v, fx.owner, 3), 0);
  EXPECT_EQ(ctx->min_content_width(&fx.v), 0);
  EXPECT_EQ(ctx->max_content_width(&fx.v), 0);
  // Non-inline boxes between the element and the owner narrow the extent.
  html::element* inner = fx.box(fx.owner, "inner", 100, 50, 0, {20, 5});
  const auto n = ctx->available_range(&fx.v, 0, 10, inner);
  EXPECT_EQ(n.start, 20);
  EXPECT_EQ(n.end, 120);
}

struct placement_case {
  const char* why;
  std::vector<float_spec> floats;
  point last_pos;  // where the last float lands
};

class FloatPlacement : public FloatsCtxTest, public ::testing::WithParamInterface<placement_case> {};

TEST_P(FloatPlacement, LastFloatLandsAt) {
  const placement_case& c = GetParam();
  place_all(c.floats);
  EXPECT_EQ(floats.back()->ldata->pos, c.last_pos) << c.why;
}

const placement_case placements[] = {
    {"a left float goes to the left edge at y", {{'l', 50, 40, 7}}, {0, 7}},
    {"a right float goes against the right edge", {{'l', 50, 40, 0}, {'r', 60, 30, 0}}, {140, 0}},
    {"a second left float stacks beside the first", {{'l', 50, 100, 0}, {'l', 30, 20, 0}}, {50, 0}},
    {"never above the last float placed on either side", {{'l', 50, 40, 10}, {'r', 60, 30, 0}}, {140, 10}},
    {"clear left goes below the last left float, not the lowest one",
     {{'l', 50, 100, 0}, {'l', 30, 20, 0}, {'l', 40, 10, 0, 1}},
     {50, 21}},
    {"clear left never moves a float up: one asked below the last left float stays there",
     {{'l', 50, 20, 0}, {'l', 40, 10, 50, 1}},
     {0, 50}},
    {"clear right on a left float changes nothing",
     {{'l', 50, 100, 0}, {'l', 30, 20, 0}, {'l', 40, 10, 0, 2}},
     {80, 0}},
    {"left-to-right mapping: clear right is tested on the left list",
     {{'l', 50, 100, 0}, {'l', 30, 20, 0}, {'l', 40, 10, 0, 2, true}},
     {50, 21}},
    {"left-to-right mapping: clear left no longer clears the left list",
     {{'l', 50, 100, 0}, {'l', 30, 20, 0}, {'l', 40, 10, 0, 1, true}},
     {80, 0}},
    {"a float that does not fit moves one below the edge where it does",
     {{'l', 120, 30, 0}, {'r', 120, 30, 0}},
     {80, 31}},
    {"an over-wide float lands below the lowest edge, overflowing",
     {{'l', 50, 40, 0}, {'r', 60, 70, 0}, {'l', 250, 10, 0}},
     {0, 71}},
    {"an over-wide float in an empty context stays at y", {{'l', 250, 10, 5}}, {0, 5}},
    // A later block's float starts where a full row of floats ends: their
    // bottoms still narrow its band, so it goes one row lower at the left
    // edge instead of past the right edge of the owner.
    {"a float at the bottom of a full row goes one below it",
     {{'l', 100, 40, 0}, {'l', 100, 40, 0}, {'l', 100, 40, 40}},
     {0, 41}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FloatPlacement, ::testing::ValuesIn(placements));

struct range_case {
  const char* why;
  int y1, y2;
  int low, high;
};

class FloatRange : public FloatsCtxTest, public ::testing::WithParamInterface<range_case> {};

TEST_P(FloatRange, FreeRangeOfTheBand) {
  const range_case& c = GetParam();
  place_all(two_floats);
  const auto r = ctx->available_range(&fx.v, c.y1, c.y2, fx.owner);
  EXPECT_EQ(r.start, c.low) << c.why;
  EXPECT_EQ(r.end, c.high) << c.why;
}

const range_case ranges[] = {
    {"both floats beside the band", 0, 10, 50, 140},
    {"a band touching the right float's bottom is still narrowed", 30, 30, 50, 140},
    {"one row lower the right float is gone", 31, 31, 50, 200},
    {"a band touching the left float's bottom is still narrowed", 40, 40, 50, 200},
    {"one row below both bottoms nothing narrows", 41, 41, 0, 200},
    {"a band reaching into a float from above is narrowed", -20, 0, 50, 140},
    {"a band above every float is free", -20, -1, 0, 200},
};

INSTANTIATE_TEST_SUITE_P(Cases, FloatRange, ::testing::ValuesIn(ranges));

struct fit_case {
  const char* why;
  int y1, y2, width;
  int y;
};

class FloatFit : public FloatsCtxTest, public ::testing::WithParamInterface<fit_case> {};

TEST_P(FloatFit, NextFittingHeight) {
  const fit_case& c = GetParam();
  place_all(two_floats);
  EXPECT_EQ(ctx->next_fit_y(&fx.v, c.y1, c.y2, c.width, fx.owner), c.y) << c.why;
}

const fit_case fits[] = {
    {"the first edge that leaves the width", 0, 0, 100, 31},
    {"wider: past both floats", 0, 0, 160, 41},
    {"float tops below y1 are edges too", -20, -10, 80, 1},
    {"too narrow beside both: the next edge is past the right float", -20, -10, 100, 31},
    {"the search starts at an edge even when y1 would do", 0, 0, 10, 31},
    {"below every edge: y1", 50, 55, 300, 50},
    {"only edges below y1 count", 35, 35, 160, 41},
    {"a bottom at y1 narrows the band, so one row below it is tried", 30, 30, 100, 31},
};

INSTANTIATE_TEST_SUITE_P(Cases, FloatFit, ::testing::ValuesIn(fits));

TEST_F(FloatsCtxTest, OverlappingFloatsLeaveNoRoom) {
  // The left float re-measured wider after it was placed: queries read the
  // box its new size gives, and the two floats now cross.
  place_all({{'l', 100, 30, 0}, {'r', 100, 30, 0}});
  floats[0]->set_dim({150, 30});
  EXPECT_EQ(ctx->available_range(&fx.v, 0, 10, fx.owner).length(), 0);
  EXPECT_EQ(ctx->next_fit_y(&fx.v, 0, 10, 1, fx.owner), 31);
}

// The queries skip the floats that lie wholly above a band and stop at
// the first one below it. A plain scan over every float's current box is
// the reference: many floats of mixed sizes, one whose negative margin puts
// its bottom above its top, some inside a nested box, before and after a
// move that puts the tops out of list order.
TEST_F(FloatsCtxTest, SkippingQueriesAnswerAsAPlainScan) {
  html::element* inner = fx.box(fx.owner, "inner", 200, 400, 0, {0, 60});
  std::vector<html::element*> all;
  for (int i = 0; i < 40; ++i) {
    html::element* parent = i % 7 == 3 ? inner : fx.owner;
    const int margin = i == 11 ? -30 : i % 3;
    html::element* f = fx.box(parent, "f" + std::to_string(i), 20 + (i * 37) % 90, 5 + (i * 13) % 40, margin);
    i % 2 ? ctx->place_right(&fx.v, i * 9 - (parent == inner ? 60 : 0), f)
          : ctx->place_left(&fx.v, i * 9 - (parent == inner ? 60 : 0), f);
    all.push_back(f);
  }
  const auto overlaps = [](int a1, int a2, int b1, int b2) { return std::max(a1, b1) <= std::min(a2, b2); };
  const auto scan_range = [&](int y1, int y2) {
    html::floats_ctx::range r = ctx->x_range;
    for (const auto& f : ctx->left_floats) {
      const auto b = ctx->owner_outer_box(&fx.v, f);
      if (overlaps(b.top(), b.bottom(), y1, y2)) r.start = std::max(r.start, b.right());
    }
    for (const auto& f : ctx->right_floats) {
      const auto b = ctx->owner_outer_box(&fx.v, f);
      if (overlaps(b.top(), b.bottom(), y1, y2)) r.end = std::min(r.end, b.left());
    }
    return r;
  };
  const auto scan_fit = [&](int y1, int y2, int width) {
    std::vector<int> edges;
    for (const auto* list : {&ctx->left_floats, &ctx->right_floats})
      for (const auto& f : *list) {
        const auto b = ctx->owner_outer_box(&fx.v, f);
        if (b.bottom() >= y1) edges.push_back(b.bottom());
        if (b.top() > y1) edges.push_back(b.top());
      }
    if (edges.empty()) return y1;
    std::sort(edges.begin(), edges.end());
    int y = y1;
    for (int edge : edges) {
      y = edge + 1;
      const auto r = scan_range(y, y + (y2 - y1));
      if ((r.start == ctx->x_range.start && r.end == ctx->x_range.end) || r.length() >= width) return y;
    }
    return y;
  };
  const auto check_all = [&](const char* when) {
    int lowest_left = 0, lowest_right = 0;
    for (const auto& f : ctx->left_floats) lowest_left = std::max(lowest_left, ctx->owner_outer_box(&fx.v, f).bottom());
    for (const auto& f : ctx->right_floats)
      lowest_right = std::max(lowest_right, ctx->owner_outer_box(&fx.v, f).bottom());
    EXPECT_EQ(ctx->clearance(&fx.v, fx.owner, 1), lowest_left) << when;
    EXPECT_EQ(ctx->clearance(&fx.v, fx.owner, 2), lowest_right) << when;
    EXPECT_EQ(ctx->clearance(&fx.v, fx.owner, 3), std::max(lowest_left, lowest_right)) << when;
    for (int y = -40; y < 520; y += 13)
      for (int band : {0, 25}) {
        const auto want = scan_range(y, y + band);
        const auto got = ctx->available_range(&fx.v, y, y + band, fx.owner);
        EXPECT_EQ(got.start, want.start) << when << " y " << y << " band " << band;
        EXPECT_EQ(got.end, want.end) << when << " y " << y << " band " << band;
        EXPECT_EQ(ctx->next_fit_y(&fx.v, y, y + band, 120, fx.owner), scan_fit(y, y + band, 120))
            << when << " y " << y << " band " << band;
      }
  };
  check_all("in placement order");
  // The nested box moves down past later floats: its floats move with it
  // and the tops are no longer in list order.
  inner->set_pos({0, 300});
  check_all("after the nested box moved");
  // A float is measured anew, taller: the kept box follows its size.
  all[20]->set_dim({all[20]->ldata->dim.x, 150});
  check_all("after a float grew");
}

TEST_F(FloatsCtxTest, UnfittableUnderANarrowAncestorAnswersTheLastEdgeTried) {
  place_all(two_floats);
  html::element* inner = fx.box(fx.owner, "inner", 80, 50, 0, {0, 0});
  EXPECT_EQ(ctx->next_fit_y(&fx.v, 0, 0, 120, inner), 41);
}

TEST_F(FloatsCtxTest, MarginsAndNestedParents) {
  // The margin box goes against the edge; the position is the dimension
  // box's, in the float's layout parent.
  html::element* inner = fx.box(fx.owner, "inner", 150, 100, 0, {30, 20});
  html::element* f = fx.box(inner, "f", 40, 10, 5);
  ctx->place_left(&fx.v, 20, f);
  EXPECT_EQ(f->ldata->pos, point(5, 5));
  const auto b = ctx->owner_outer_box(&fx.v, f);
  EXPECT_EQ(b.left(), 30);
  EXPECT_EQ(b.top(), 20);
  EXPECT_EQ(b.width(), 50);
  EXPECT_EQ(html::floats_ctx::placed_outer_box(f).left(), 0);
  const auto r = ctx->available_range(&fx.v, 25, 25, fx.owner);
  EXPECT_EQ(r.start, 80);
  // Clearance is answered in the asking element's coordinates.
  EXPECT_EQ(ctx->clearance(&fx.v, inner, 1), 40 - 20);
}

struct clearance_case {
  const char* why;
  int sides;
  int y;
};

class FloatClearance : public FloatsCtxTest, public ::testing::WithParamInterface<clearance_case> {};

TEST_P(FloatClearance, LowestBottomOfTheSides) {
  const clearance_case& c = GetParam();
  place_all(two_floats);
  EXPECT_EQ(ctx->clearance(&fx.v, fx.owner, c.sides), c.y) << c.why;
}

const clearance_case clearances[] = {
    {"left only", 1, 40},
    {"right only ignores the lower left float", 2, 30},
    {"both", 3, 40},
    {"no side selected", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, FloatClearance, ::testing::ValuesIn(clearances));

TEST_F(FloatsCtxTest, InvisibleFloatIsRemovedAndNotPositioned) {
  html::element* f = place({'l', 50, 40, 0});
  f->c_style->display = 0;
  f->c_style->refresh_layout();
  f->set_pos({-7, -7});
  ctx->place_left(&fx.v, 12, f);
  EXPECT_TRUE(ctx->is_empty());
  EXPECT_EQ(f->ldata->pos, point(-7, -7));
}

TEST_F(FloatsCtxTest, RemoveTakesTheFirstEntry) {
  place_all(two_floats);
  ctx->remove(floats[1]);
  EXPECT_EQ(ctx->left_floats.size(), 1);
  EXPECT_EQ(ctx->right_floats.size(), 0);
  ctx->remove(floats[1]);  // not listed: nothing changes
  EXPECT_EQ(ctx->left_floats.size(), 1);
}

TEST_F(FloatsCtxTest, IntrinsicWidthsOfTheFloats) {
  auto* a = fx.dom.keep("a", new dravin_test::layout_stand_in(30, 80));
  auto* b = fx.dom.keep("b", new dravin_test::layout_stand_in(45, 60));
  for (html::element* f : {static_cast<html::element*>(a), static_cast<html::element*>(b)}) {
    fx.owner->append_child(f, nullptr);
    dravin_test::own_style(f).display = 3;
    f->ensure_layout(&fx.v);
    f->ldata->dim = {10, 10};
  }
  a->c_style->margin[0] = dravin_test::len("7px");
  ctx->place_left(&fx.v, 0, a);
  ctx->place_right(&fx.v, 0, b);
  // Each float's frame (its margins, paddings and borders) plus its
  // content width; the widest float decides.
  const int fa = a->horizontal_frame(&fx.v), fb = b->horizontal_frame(&fx.v);
  EXPECT_EQ(fa, fb + 7);
  EXPECT_EQ(ctx->min_content_width(&fx.v), fb + 45);
  EXPECT_EQ(ctx->max_content_width(&fx.v), fa + 80);
}

TEST_F(FloatsCtxTest, ResetForgetsFloatsAndIntrinsicsBelowTheOwner) {
  html::element* inner = fx.box(fx.owner, "inner", 150, 100);
  html::element* f = fx.box(inner, "f", 40, 10);
  ctx->place_left(&fx.v, 0, f);
  inner->ldata->dim_min.x = 33;
  fx.owner->ldata->dim_min.x = 44;
  fx.owner->ldata->dim.x = 300;
  ctx->reset(&fx.v);
  EXPECT_TRUE(ctx->is_empty());
  EXPECT_EQ(ctx->x_range.end, 300);
  EXPECT_FALSE(inner->ldata->dim_min.x.is_defined());
  EXPECT_EQ(fx.owner->ldata->dim_min.x.val(), 44);  // the owner measures itself
}

// The context keeps each float's offset in the owner between queries: every
// way a float's boxes can move must be seen by the next query, which then
// agrees with the float's box walked afresh (owner_outer_box).
struct move_case {
  const char* why;
  std::function<void(dravin_test::floats_fixture& fx, html::element* inner, html::element* f)> move;
};

class FloatMoves : public FloatsCtxTest, public ::testing::WithParamInterface<move_case> {};

TEST_P(FloatMoves, QueriesFollowTheFloat) {
  const move_case& c = GetParam();
  html::element* inner = fx.box(fx.owner, "inner", 150, 100, 0, {30, 20});
  html::element* f = fx.box(inner, "f", 40, 10, 5);
  ctx->place_left(&fx.v, 20, f);
  ASSERT_EQ(ctx->available_range(&fx.v, 25, 25, fx.owner).start, 80);  // the offset is kept from here on
  c.move(fx, inner, f);
  const auto b = ctx->owner_outer_box(&fx.v, f);
  ASSERT_NE(b.top(), 20) << c.why;  // the case moved the float
  EXPECT_EQ(ctx->available_range(&fx.v, b.top(), b.top(), fx.owner).start, b.right()) << c.why;
  EXPECT_EQ(ctx->available_range(&fx.v, b.bottom() + 1, b.bottom() + 1, fx.owner).start, 0) << c.why;
  EXPECT_EQ(ctx->clearance(&fx.v, fx.owner, 1), b.bottom()) << c.why;
  EXPECT_EQ(ctx->next_fit_y(&fx.v, b.top(), b.top(), 200, fx.owner), b.bottom() + 1) << c.why;
}

const move_case moves[] = {
    {"the float's parent moves down", [](auto&, html::element* inner, html::element*) { inner->set_pos_y(70); }},
    {"the float's parent moves by its border box",
     [](auto&, html::element* inner, html::element*) {
       inner->set_border_box_pos({12, 64});
     }},
    {"the float itself moves",
     [](auto&, html::element*, html::element* f) {
       f->set_pos({9, 30});
     }},
    {"the float goes under another parent",
     [](auto& fx, html::element*, html::element* f) {
       html::element* other = fx.box(fx.owner, "other", 150, 50, 0, {0, 120});
       other->append_child(f, nullptr);
     }},
    {"the float is laid out by another box",
     [](auto& fx, html::element*, html::element* f) {
       html::element* other = fx.box(fx.owner, "other", 150, 50, 0, {0, 120});
       f->set_owner(other);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FloatMoves, ::testing::ValuesIn(moves));

}  // namespace

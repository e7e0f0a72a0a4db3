/*
 * Checks how brushes hash, compare and dispatch to a graphics target. The expected hashes are
 * rebuilt here by mix, combine and bits, so a change in the brush code's formula or in its order
 * of fields makes a test fail. Dispatch is observed through a recording target that logs one line
 * for each call it receives. Equality and hash are tested together, since brushes that compare
 * equal must also hash alike.
 */
#include "engine/gool/gool_brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using gool::argb;
using gool::linear_brush;
using gool::pointf;
using gool::radial_brush;
using gool::sizef;

// The hash rules written out independently of the brush code.
uint32_t mix(uint32_t x) {
  // Every step relies on unsigned 32-bit wrap-around.
  x += ~(x << 16);
  x ^= x >> 5;
  x += x << 3;
  x ^= x >> 13;
  x += ~(x << 9);
  x ^= x >> 17;
  return x;
}
// Depends on order: h is shifted into the result, so feeding the same values in another sequence
// gives another hash.
uint32_t combine(uint32_t h, uint32_t v) { return v + 0x9E3779B9u + (h << 6) + (h >> 2); }
uint32_t bits(float f) {
  uint32_t u;
  // Copies the bit pattern, since a numeric conversion would merge values such as 0.25 and 0.
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(Brush, SolidHashAndDispatch) {
  // Kind 1 plus the packed 0xTTBBGGRR colour.
  EXPECT_EQ(gool::solid_brush(argb(255, 0, 0, 255)).hash(), 0x100u);
  // The top byte is transparency, 255 - alpha, so alpha 0 yields 0xFF000000 + 1. For the opaque
  // red above, 0xFF + 1 carries to 0x100.
  EXPECT_EQ(gool::solid_brush(argb(0, 0, 0, 0)).hash(), 0xFF000001u);

  dravin_test::recording_graphics g;
  tool::handle<gool::brush> solid = new gool::solid_brush(argb(1, 2, 3, 4));
  solid->apply_fill(&g);
  solid->apply_stroke(&g);
  // The base class used directly paints with a fully transparent colour and hashes to 0.
  tool::handle<gool::brush> plain = new gool::brush();
  plain->apply_fill(&g);
  EXPECT_EQ(g.log_lines,
            (std::vector<std::string>{"fill_color 1,2,3,4", "stroke_color 1,2,3,4", "fill_color 0,0,0,0"}));
  EXPECT_EQ(plain->hash(), 0u);
  EXPECT_FALSE(solid->is_gradient());

  // The transform of non-gradients is fixed at the identity.
  solid->set_transform(gool::affine_mtx::scaling(2, 2));
  EXPECT_TRUE(solid->transform().is_identity());
}

TEST(Brush, TileStrokeIsRefused) {
  dravin_test::recording_graphics g;
  tool::handle<gool::tile_brush> tile = new gool::tile_brush(nullptr);
  EXPECT_EQ(tile->hash(), 4u);
  tile->apply_fill(&g);
  // Created after the fill, so the single report can only come from the stroke. The log below
  // shows that the refused stroke drew nothing.
  dravin_test::report_recorder rec;
  tile->apply_stroke(&g);
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(g.log_lines, std::vector<std::string>{"fill_image"});
}

TEST(Brush, GradientHashFollowsTheRule) {
  linear_brush lb(pointf(1, 2), pointf(3, 4));
  lb.add_stop(0.25f, argb(255, 0, 0, 255));
  // A stop without a position enters the hash as position 0.
  lb.add_stop(tool::float_v(), argb(0, 0, 255, 128));
  // The stop hash starts from the number of stops, then takes each stop in order as mixed colour
  // xor mixed position. The result is combined into the kind, 2 for linear, before the
  // coordinates.
  uint32_t stops = 2;
  stops = combine(stops, mix(0x000000FFu) ^ mix(bits(0.25f)));
  stops = combine(stops, mix(argb(0, 0, 255, 128).to_color()) ^ mix(bits(0.0f)));
  uint32_t h = combine(2, stops);
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f}) h = combine(h, mix(bits(f)));
  EXPECT_EQ(lb.hash(), h);
  EXPECT_EQ(lb.hash(), h);  // cached

  // No stops: a stop-list hash of 0 before the geometry.
  radial_brush rb(pointf(5, 6), sizef(7, 8), sizef(9, 10));
  uint32_t r = combine(3, 0);
  // The centre (5, 6) is the first constructor argument but is hashed last, after both sizes.
  for (float f : {7.0f, 8.0f, 9.0f, 10.0f, 5.0f, 6.0f}) r = combine(r, mix(bits(f)));
  EXPECT_EQ(rb.hash(), r);
}

TEST(Brush, GradientEquality) {
  struct Case {
    const char* why;
    float start_x;   // the second brush's start x
    float pos;       // the second brush's second stop position (NaN: undefined)
    bool transform;  // the second brush has another transform
    bool equal;
  };
  // Stands for "no position" in the float column; the loop turns it into an undefined float_v.
  const float undefined = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"same value", 0, 0, false, true},
      {"transform takes no part", 0, 0, true, true},
      {"an undefined position counts as 0", 0, undefined, false, true},
      {"another start", 1, 0, false, false},
      {"another stop position", 0, 0.5f, false, false},
  };
  for (const Case& c : cases) {
    linear_brush a(pointf(0, 0), pointf(10, 0)), b(pointf(c.start_x, 0), pointf(10, 0));
    a.add_stop(1.0f, argb(1, 2, 3, 255));
    b.add_stop(1.0f, argb(1, 2, 3, 255));
    a.add_stop(0.0f, argb(4, 5, 6, 255));
    b.add_stop(std::isnan(c.pos) ? tool::float_v() : tool::float_v(c.pos), argb(4, 5, 6, 255));
    if (c.transform) b.set_transform(gool::affine_mtx::translation(3, 3));
    EXPECT_EQ(a.equal(b), c.equal) << c.why;
    // Hashes are compared for equal brushes only, because unequal ones are allowed to collide.
    if (c.equal) {
      EXPECT_EQ(a.hash(), b.hash()) << c.why;
    }
  }

  linear_brush l(pointf(0, 0), pointf(1, 1));
  radial_brush r(pointf(0, 0), sizef(1, 1), sizef(0, 0));
  gool::solid_brush s(argb(0, 0, 0, 255));
  // Brushes of different kinds are unequal in both directions.
  EXPECT_FALSE(l.equal(r));
  EXPECT_FALSE(r.equal(l));
  EXPECT_FALSE(l.equal(s));
  linear_brush nan_brush(pointf(std::nanf(""), 0), pointf(1, 1));
  // NaN differs from itself, so such a brush does not even equal itself.
  EXPECT_FALSE(nan_brush.equal(nan_brush));

  // A copy carries the value and starts with no references of its own.
  l.add_stop(0.5f, argb(9, 9, 9, 255));
  l.set_transform(gool::affine_mtx::scaling(2, 3));
  tool::handle<linear_brush> copy = new linear_brush(l);
  EXPECT_TRUE(copy->equal(l));
  EXPECT_EQ(copy->transform(), l.transform());
  // The one reference is the handle's own; nothing is carried over from l, which lives on the
  // stack.
  EXPECT_EQ(copy->_ref_cntr, 1);
}

TEST(Brush, GradientDispatch) {
  dravin_test::recording_graphics g;
  linear_brush l(pointf(0, 0), pointf(1, 1));
  radial_brush r(pointf(0, 0), sizef(1, 1), sizef(0, 0));
  l.apply_fill(&g);
  l.apply_stroke(&g);
  r.apply_fill(&g);
  r.apply_stroke(&g);
  // Each gradient kind reaches its own pair of calls, fill and stroke alike, unlike the tile
  // brush.
  EXPECT_EQ(g.log_lines, (std::vector<std::string>{"fill_linear", "stroke_linear", "fill_radial", "stroke_radial"}));
  EXPECT_TRUE(l.is_gradient());
  EXPECT_EQ(l.type(), 2);
  EXPECT_EQ(r.type(), 3);
}

}  // namespace

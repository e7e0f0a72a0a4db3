// Values part of the way between two ends: lengths of equal and of
// different units, gradient stops and gradient geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_length.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;
using dravin_test::pixel_view;
using html::length_v;
using U = html::unit_type;

// The font size and the default view fix the numbers behind the em rows: 12pt at 96 per inch is 12
// * 96 / 72 = 16 pixels, so 2em counts as 32. Changing either one changes the payloads expected
// below.
struct Interpolation : ::testing::Test {
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  pixel_view v;                                                            // 96 per inch, px are DIPs
  void SetUp() override { own_style(e).font_size = length_v(12, U::pt); }  // 16 pixels
};

// Builds a length from its stored number, which counts thousandths of the unit: 10001 becomes
// 10.001px. This reaches fractions of a pixel and values near the int32_t limits, in the same form
// as the payload column.
length_v raw(U u, int32_t payload) {
  length_v l;
  l.set(double(payload) / 1000.0, u);
  return l;
}

TEST_F(Interpolation, LengthsOfEqualAndOfDifferentUnits) {
  struct row {
    length_v from, to;
    double t;
    length_v before;  // the target's value before the step
    U unit;
    int32_t payload;
    bool changed;
    const char* why;
  };
  // The step is from + (to - from) * t on the stored numbers. 50% towards 100px at 0.5 takes the
  // far end as 0%: 50000 / 2 = 25000. 10px towards one share at 0.25 starts at 0 shares: 1000 / 4
  // = 250. From -2000000000 towards 2000000000 at 2.0 the sum is 6000000000, which stops at
  // INT32_MAX.
  const row rows[] = {
      {len("10px"), len("20px"), 0.5, length_v(), U::px, 15000, true, "equal units move directly"},
      {len("10px"), length_v(2, U::em), 0.5, length_v(), U::ppx, 21000, true,
       "px towards em meet in device pixels: 10 and 32"},
      {length_v(50, U::pr), length_v(80, U::pr), 0.5, length_v(), U::pr, 65000, true, "percent to percent"},
      {length_v(50, U::pr), len("100px"), 0.5, length_v(), U::pr, 25000, true,
       "a percentage stays one and heads for 0%"},
      {len("100px"), length_v(50, U::pr), 1.0, length_v(), U::pr, 50000, true, "the same from the other side"},
      {length_v(2, U::sp), len("10px"), 1.0, length_v(), U::sp, 0, false, "a share ends at 0 shares"},
      {len("10px"), length_v(1, U::sp), 0.25, length_v(), U::sp, 250, true, "a share at the end wins too"},
      {len("10px"), raw(U::px, 10001), 0.5, length_v(10, U::em), U::px, 10000, false,
       "less than a thousandth after truncation is no change, whatever the unit was"},
      {len("-10px"), len("10px"), 0.75, length_v(), U::px, 5000, true, "across zero"},
      {raw(U::px, -2000000000), raw(U::px, 2000000000), 2.0, length_v(), U::px, INT32_MAX, true,
       "beyond the range saturates"},
      {raw(U::px, 2000000000), raw(U::px, -2000000000), 2.0, length_v(), U::px, INT32_MIN, true, "and below it"},
      {len("10px"), len("20px"), std::numeric_limits<double>::quiet_NaN(), length_v(), U::px, 10000, true,
       "a NaN progress keeps the start"},
  };
  for (const row& r : rows) {
    // A copy, since morph compares with the old value and then overwrites it. In the row that
    // starts at 10em, 10000.5 truncates to 10000, the number already held, so the answer is false
    // although the unit becomes px.
    length_v target = r.before;
    EXPECT_EQ(length_v::morph(target, &v, e, r.from, r.to, r.t), r.changed) << r.why;
    EXPECT_EQ(target.unit, r.unit) << r.why;
    EXPECT_EQ(target.num(), r.payload) << r.why;
  }
}

// An expression's payload is its object: two of them meet in device
// pixels, never as a number between two addresses.
TEST_F(Interpolation, ExpressionsMoveInPixels) {
  // Has no content of its own: it gives a length an object to hold and counts as no pixels, hence
  // the 0 halfway between two of them.
  struct calc : tool::object {};
  length_v a, b, target;
  a.set_expression(new calc);
  b.set_expression(new calc);
  length_v::morph(target, &v, e, a, b, 0.5);
  EXPECT_EQ(target.unit, U::ppx);
  EXPECT_EQ(target.num(), 0);
  // Now the target holds an object too. Its address must not pass for an old number, so the step
  // reports a change and leaves a plain 15000, halfway between 10000 and 20000.
  target.set_expression(new calc);
  EXPECT_TRUE(length_v::morph(target, &v, e, len("10px"), len("20px"), 0.5));
  EXPECT_EQ(target.num(), 15000);
}

// --- stops ------------------------------------------------------------------------------------
std::string positions(const html::gradient& g) {
  std::string out;
  for (const html::gradient_stop& s : g.stops) {
    if (!out.empty()) out += " ";
    // Rounded, not cast: a float position times 100 can fall just short of the whole percentage,
    // and a cast would then print one less.
    out += s.position.is_defined() ? std::to_string(int(std::lround(s.position.val() * 100))) : "-";
  }
  return out;
}

const tool::float_v unset;

TEST(GradientStops, Normalization) {
  struct row {
    // The backing arrays live as long as `rows`, since they are bound in its aggregate
    // initialization. A row copied elsewhere would still point into them.
    std::initializer_list<tool::float_v> given;
    const char* want;  // percent
    const char* why;
  };
  // Worked through: 0.2 to 0.8 with two gaps to fill steps by 0.6 / 3 = 0.2, giving 40 and 60. In
  // 0.6, unset, 0.2 the last stop is first raised to 0.6, so the middle one has no room and lands
  // there too.
  const row rows[] = {
      {{unset, unset, unset}, "0 50 100", "none given: from 0 to 1, evenly"},
      {{unset}, "100", "a lone stop without a position lands at the end"},
      {{0.6f, unset, 0.2f}, "60 60 60", "the last is raised, the middle spread between equal ends"},
      {{0.2f, unset, unset, 0.8f}, "20 40 60 80", "a run between two positions"},
      {{unset, 0.5f, unset}, "0 50 100", "open ends at 0 and 1"},
      {{0.3f, 0.1f, 0.5f}, "30 30 50", "a position never goes back"},
  };
  for (const row& r : rows) {
    // A new gradient for each row, because normalize_stops writes the positions it fills in back
    // into the stops.
    tool::handle<html::linear_gradient> g = new html::linear_gradient;
    for (tool::float_v p : r.given) g->add_stop(p, gool::color_v(gool::argb(0, 0, 0, 255)));
    EXPECT_TRUE(g->normalize_stops()) << r.why;
    EXPECT_EQ(positions(*g), r.want) << r.why;
  }
  tool::handle<html::linear_gradient> empty = new html::linear_gradient;
  EXPECT_FALSE(empty->normalize_stops());
}

// Stops are added in list order, and nothing is normalized here, so unset positions reach the test
// as given. An empty list yields a gradient without stops.
tool::handle<html::linear_gradient> linear(std::initializer_list<std::pair<tool::float_v, gool::argb>> stops) {
  tool::handle<html::linear_gradient> g = new html::linear_gradient;
  for (const auto& s : stops) g->add_stop(s.first, gool::color_v(s.second));
  return g;
}

TEST_F(Interpolation, StopsMoveAndAreNormalized) {
  const gool::argb red(255, 0, 0, 255), blue(0, 0, 255, 255), black(0, 0, 0, 255), white(255, 255, 255, 255);
  tool::handle<html::linear_gradient> from = linear({{0.2f, red}, {unset, black}, {0.6f, black}});
  tool::handle<html::linear_gradient> to = linear({{0.4f, blue}, {0.9f, white}, {unset, white}});
  tool::handle<html::linear_gradient> work = linear({{0.0f, red}, {0.7f, black}, {unset, black}});
  work->morph(&v, e, *from, *to, 0.5);
  // Stop 0: 0.2 towards 0.4; stop 1: the start has none, so the working
  // copy's 0.7 stays; stop 2: 0.6 towards an unset end (0) is 0.3, raised
  // to 0.7.
  EXPECT_EQ(positions(*work), "30 70 70");
  EXPECT_EQ(work->stops[0].color.to_argb(), gool::morph(red, blue, 0.5));
  EXPECT_EQ(work->stops[1].color.to_argb(), gool::morph(black, white, 0.5));

  // An unset start position leaves the working copy's unset one for the
  // normalization to fill.
  tool::handle<html::linear_gradient> from2 = linear({{0.0f, red}, {unset, red}, {1.0f, red}});
  // The end's 0.2 must not pull the middle stop: with no start position to move from,
  // normalization alone places it, evenly between 0 and 1, at 50.
  tool::handle<html::linear_gradient> to2 = linear({{0.0f, red}, {0.2f, red}, {1.0f, red}});
  tool::handle<html::linear_gradient> work2 = linear({{0.0f, red}, {unset, red}, {1.0f, red}});
  work2->morph(&v, e, *from2, *to2, 0.5);
  EXPECT_EQ(positions(*work2), "0 50 100");
}

TEST_F(Interpolation, LinearGeometryAndAngle) {
  tool::handle<html::linear_gradient> from = linear({{0.0f, gool::argb()}, {1.0f, gool::argb()}});
  tool::handle<html::linear_gradient> to = linear({{0.0f, gool::argb()}, {1.0f, gool::argb()}});
  from->start = html::length_pair_v(len("0px"), length_v(0, U::pr));
  from->end = html::length_pair_v(len("10px"), length_v(2, U::em));
  to->start = html::length_pair_v(len("100px"), length_v(100, U::pr));
  to->end = html::length_pair_v(len("30px"), len("16px"));
  from->angle = 1.0f;
  to->angle = 2.0f;
  // Cloning gives the working copy the type and the stops of the start. morph then overwrites its
  // geometry in place.
  tool::handle<html::gradient> work = from->clone();
  work->morph(&v, e, *from, *to, 0.5);
  const auto& w = static_cast<const html::linear_gradient&>(*work);
  EXPECT_EQ(w.start.x, len("50px"));
  EXPECT_EQ(w.start.y, length_v(50, U::pr));
  EXPECT_EQ(w.end.x, len("20px"));
  EXPECT_EQ(w.end.y, length_v(24, U::ppx));  // 32 and 16 device pixels
  EXPECT_FLOAT_EQ(w.angle.val(), 1.5f);

  // Without a start angle the working copy's angle becomes unset.
  from->angle = tool::float_v();
  // The same working copy again, seen through `w`. Its angle was 1.5 from the first step, so an
  // undefined angle now shows that it was cleared, whereas an unset stop position keeps the copy's
  // value.
  work->morph(&v, e, *from, *to, 0.5);
  EXPECT_TRUE(w.angle.is_undefined());
}

TEST_F(Interpolation, RadialGeometryPairByPair) {
  // The two arguments come back as shape and size below. The ends differ in both, so a step that
  // moved or copied the codes from `to` would show.
  tool::handle<html::radial_gradient> from = new html::radial_gradient(1, 3);
  tool::handle<html::radial_gradient> to = new html::radial_gradient(2, 0);
  from->center = html::length_pair_v(len("0px"), len("10px"));
  from->radii = html::length_pair_v(len("20px"), len("30px"));
  from->third_point = html::length_pair_v(len("40px"), len("50px"));
  to->center = html::length_pair_v(len("100px"), len("110px"));
  to->radii = html::length_pair_v(len("120px"), len("130px"));
  to->third_point = html::length_pair_v(len("140px"), len("150px"));
  tool::handle<html::gradient> work = from->clone();
  work->morph(&v, e, *from, *to, 0.25);
  const auto& w = static_cast<const html::radial_gradient&>(*work);
  // Each component lies 100px from its partner, so a quarter of the way adds 25 to starts of 0,
  // 10, 20, 30, 40 and 50. All six results differ, which exposes a swapped pair or axis.
  const length_v want[] = {len("25px"), len("35px"), len("45px"), len("55px"), len("65px"), len("75px")};
  const length_v got[] = {w.center.x, w.center.y, w.radii.x, w.radii.y, w.third_point.x, w.third_point.y};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << "length " << i;
  EXPECT_EQ(w.shape, 1);  // the codes stay the working copy's
  EXPECT_EQ(w.size, 3);
}

TEST_F(Interpolation, EndsOfAnotherKindAreRefused) {
  tool::handle<html::linear_gradient> work = linear({});
  work->start = html::length_pair_v(len("7px"), len("7px"));
  tool::handle<html::radial_gradient> other = new html::radial_gradient(0, 0);
  // Must exist before the call, so that the failed type check is recorded in it. The last
  // expectation compares the text of the condition itself, so rewording the check in morph breaks
  // this test.
  dravin_test::report_recorder rec;
  work->morph(&v, e, *other, *other, 0.5);
  EXPECT_EQ(work->start.x, len("7px"));
  EXPECT_TRUE(rec.only("from.type() == type() && to.type() == type()"));
}

}  // namespace

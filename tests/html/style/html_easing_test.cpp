// Easing records: the name table and its aliases, the curves at the points
// their formulas pin down, the cubic-bezier solver against an independent
// double-precision bisection, and the values that give no curve.
#include "engine/html/style/html_easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/html/css/html_css_values.h"
#include "tests/support/css_fixture.h"

namespace {

using html::ease::ease_function;

ease_function named(const char* name) { return html::ease::parse(tool::value(tool::ustring(tool::string(name)))); }
float at(const ease_function& f, float t) { return html::ease::apply(f, t); }

// The first value of a CSS text, as a declaration reads it.
tool::value css(const char* text) {
  tool::value v;
  const tool::ustring t{tool::string(text)};
  EXPECT_TRUE(html::value_from_text(nullptr, t.chars(), v)) << text;
  return v;
}

// The curve of a cubic Bezier from (0,0) to (1,1) at progress x, by
// bisection of the parameter in double precision.
double bezier_oracle(double x1, double y1, double x2, double y2, double x) {
  auto coord = [](double s, double a, double b) {
    return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (coord(mid, x1, x2) < x ? lo : hi) = mid;
  }
  return coord((lo + hi) / 2, y1, y2);
}

TEST(Easing, AliasesAreTheirCurves) {
  const char* const pairs[][2] = {
      {"ease", "quad-in-out"}, {"ease-in", "cubic-in"}, {"ease-out", "cubic-out"}, {"ease-in-out", "cubic-in-out"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p[0]);
    const ease_function a = named(p[0]), b = named(p[1]);
    ASSERT_FALSE(a.is_null());
    EXPECT_TRUE(a == b);
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) EXPECT_EQ(at(a, t), at(b, t));
  }
  // The two jumps share a formula but not a function.
  EXPECT_FALSE(named("none") == named("inherit"));
  EXPECT_TRUE(named("inherit").is_inherit());
  EXPECT_FALSE(named("none").is_inherit());
}

TEST(Easing, CurvesAtKnownPoints) {
  struct row {
    const char* name;
    float t;
    float want;
    float tolerance;  // 0: exact
  };
  const row rows[] = {
      {"linear", 0.3f, 0.3f, 0},
      {"none", 0, 1, 0},
      {"inherit", 0.2f, 1, 0},
      {"quad-in", 0.5f, 0.25f, 0},
      {"quad-out", 0.5f, 0.75f, 0},
      {"quad-in-out", 0.25f, 0.125f, 0},
      {"quad-in-out", 0.75f, 0.875f, 1e-6f},
      {"cubic-in", 0.5f, 0.125f, 0},
      {"cubic-out", 0.5f, 0.875f, 0},
      {"cubic-in-out", 0.75f, 0.9375f, 1e-6f},
      {"quart-in", 0.5f, 0.0625f, 0},
      {"quart-out", 0.5f, 0.9375f, 0},
      {"quart-in-out", 0.25f, 0.03125f, 0},
      {"quint-in", 0.5f, 0.03125f, 0},
      {"quint-out", 0.5f, 0.96875f, 0},
      {"quint-in-out", 0.75f, 0.984375f, 1e-6f},
      {"sine-in", 0.5f, 1 - std::cos(0.7853982f), 1e-6f},
      {"sine-out", 0.5f, std::sin(0.7853982f), 1e-6f},
      {"sine-in-out", 0.5f, 0.5f, 1e-6f},
      {"circ-in", 0.6f, 0.2f, 1e-6f},
      {"circ-out", 0.4f, 0.8f, 1e-6f},
      {"circ-in-out", 0.5f, 0.5f, 1e-6f},
      // elastic and expo: exact at both ends
      {"elastic-in", 0, 0, 0},
      {"elastic-in", 1, 1, 0},
      {"elastic-out", 0, 0, 0},
      {"elastic-out", 1, 1, 0},
      {"elastic-in-out", 0, 0, 0},
      {"elastic-in-out", 1, 1, 0},
      {"expo-in", 0, 0, 0},
      {"expo-in", 1, 1, 0},
      {"expo-out", 0, 0, 0},
      {"expo-out", 1, 1, 0},
      {"expo-in-out", 0, 0, 0},
      {"expo-in-out", 1, 1, 0},
      {"expo-in", 0.5f, 0.03125f, 1e-7f},
      // elastic-out overshoots most where the sine peaks: at u = 0.15,
      // half a period in, 1 + 2^-1.5
      {"elastic-out", 0.15f, 1 + 0.35355339f, 1e-5f},
      {"back-in", 1, 1, 1e-6f},
      {"back-out", 0, 0, 1e-6f},
      {"back-in-out", 0.5f, 0.5f, 1e-6f},
      // bounce: 1 at the end within float rounding, the segments meeting
      {"bounce-out", 1, 1, 1e-6f},
      {"bounce-out", 0, 0, 0},
      {"bounce-out", 0.36363637f, 1, 1e-5f},
      {"bounce-in", 0, 0, 1e-6f},
      {"bounce-in", 1, 1, 0},
      {"bounce-in-out", 0.5f, 0.5f, 1e-6f},
      {"bounce-in-out", 1, 1, 1e-6f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(r.t));
    const ease_function f = named(r.name);
    ASSERT_FALSE(f.is_null());
    if (r.tolerance == 0)
      EXPECT_EQ(at(f, r.t), r.want);
    else
      EXPECT_NEAR(at(f, r.t), r.want, r.tolerance);
  }
}

TEST(Easing, BackCurvesDipBeforeTheyRise) {
  // The lowest point of u^2((s+1)u - s) is at u = 2s / 3(s+1).
  float previous = 0;
  for (const char* name : {"back-in", "x-back-in", "xx-back-in"}) {
    SCOPED_TRACE(name);
    const ease_function f = named(name);
    float lowest = 1, where = 0;
    for (int i = 0; i <= 1000; ++i) {
      const float t = float(i) / 1000, y = at(f, t);
      if (y < lowest) lowest = y, where = t;
    }
    EXPECT_LT(lowest, previous);
    if (std::string(name) == "back-in") {
      EXPECT_NEAR(lowest, -0.1f, 2e-3f);
      EXPECT_NEAR(where, 0.42f, 0.01f);
    }
    previous = lowest;
    // the out form mirrors it: an overshoot above 1
    const ease_function out = named((std::string(name).substr(0, std::string(name).size() - 3) + "-out").c_str());
    EXPECT_NEAR(at(out, 1 - where), 1 - lowest, 1e-3f);
  }
}

TEST(Easing, CubicBezierFollowsTheCurve) {
  const float controls[][4] = {
      {0.25f, 0.1f, 0.25f, 1}, {0.42f, 0, 1, 1}, {0, 0, 0.58f, 1}, {0.42f, 0, 0.58f, 1}, {0.3f, 0.7f, 0.6f, 0.2f}};
  for (const auto& c : controls) {
    html::ease::ease_params p;
    p.x1 = c[0], p.y1 = c[1], p.x2 = c[2], p.y2 = c[3];
    const ease_function f = html::ease::cubic_bezier_function(p);
    for (int i = 0; i <= 20; ++i) {
      const float t = float(i) / 20;
      SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
                   std::to_string(c[3]) + " at " + std::to_string(t));
      EXPECT_NEAR(at(f, t), bezier_oracle(c[0], c[1], c[2], c[3], t), 2e-3);
    }
  }
  // The same through a CSS value, and the diagonal exactly.
  const ease_function read = html::ease::parse(css("cubic-bezier(0.42, 0, 0.58, 1)"));
  ASSERT_FALSE(read.is_null());
  EXPECT_EQ(read.parameters.x2, 0.58f);
  const ease_function diagonal = html::ease::parse(css("cubic-bezier(0.25, 0.25, 0.75, 0.75)"));
  for (float t : {0.0f, 0.1f, 0.37f, 0.9f, 1.0f}) EXPECT_EQ(at(diagonal, t), t);
  // Control values outside 0..1 are taken as they are; a slope of 0 at
  // the first guess keeps it.
  EXPECT_EQ(html::ease::parse(css("cubic-bezier(-1, 2, 3, -4)")).parameters.y2, -4.0f);
  EXPECT_EQ(at(html::ease::parse(css("cubic-bezier(0, 1, 1, 0)")), 0), 0.0f);
}

TEST(Easing, ValuesThatNameNoCurve) {
  for (const char* text : {"Ease-In", "EASE", "wobble", "quad", "cubic-bezier(0, 0, 1)", "cubic-bezier(0, 0, 1, 50%)",
                           "cubic-bezier(0, 0, 1, \"1\")", "steps(4, 1, 2, 3)", "2s", "none"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(html::ease::parse(css(text)).is_null());
  }
  // The string "none" is a curve; the none value is none.
  EXPECT_FALSE(named("none").is_null());
  EXPECT_TRUE(html::ease::parse(html::none_value()).is_null());
  EXPECT_TRUE(html::ease::parse(tool::value(3)).is_null());
}

TEST(Easing, DefaultsAndReversal) {
  const ease_function ease = named("ease");
  EXPECT_TRUE(ease_function::or_default(ease_function()) == ease);
  EXPECT_TRUE(ease_function::or_default(named("inherit")) == ease);
  EXPECT_TRUE(ease_function::or_default(named("linear")) == named("linear"));
  EXPECT_TRUE(html::ease::transition_default() == named("quad-out"));
  EXPECT_EQ(named("bounce-out").reversed, 0);
  // A reversed record plays the curve backwards: k - f(d - t) + b.
  ease_function back = named("quad-in");
  back.reversed = 1;
  EXPECT_FLOAT_EQ(at(back, 0.25f), 1 - 0.75f * 0.75f);
  EXPECT_FALSE(back == named("quad-in"));
  EXPECT_EQ(at(ease_function(), 0.4f), 0.4f);
}

}  // namespace

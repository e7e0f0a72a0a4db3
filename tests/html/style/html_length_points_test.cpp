// Font sizes to points and lengths to whole pixels without an element.
#include <gtest/gtest.h>

#include <climits>

#include "engine/html/style/html_length.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::keyword;
using dravin_test::percent;
using html::length_v;
using U = html::unit_type;

// Builds a size relative to the parent's: the length holds a direction rather than an amount, so
// it means nothing until to_points() gets a base.
length_v step(bool larger) {
  length_v l;
  l.set_step(larger);
  return l;
}

// The stored result is in thousandths of a point, so 7.5pt is expected as 7500. Absolute units go
// through the inch: 16 DIPs are 16 / 96 of an inch, times 72 gives 12pt.
TEST(LengthPoints, FontSizesResolveAgainstTheParent) {
  dravin_test::pixel_view v;
  struct row {
    length_v size;
    length_v base;
    int pt1000;
    const char* why;
  };
  const row rows[] = {
      {step(false), length_v(13, U::pt), 12000, "smaller from 13pt: the first entry not below is 14pt, one down"},
      {step(true), length_v(36, U::pt), 36000, "larger from the last entry stays there"},
      {step(false), length_v(40, U::pt), 36000, "no entry reaches 40pt: index 7, one down, clamped"},
      {keyword(html::LK_MEDIUM), length_v(30, U::pt), 14000, "medium is 14pt whatever the parent"},
      {keyword(html::LK_XX_SMALL), length_v(30, U::pt), 7500, "xx-small is 7.5pt"},
      {percent(150), length_v(12, U::pt), 18000, "150% of 12pt"},
      {length_v(2, U::em), length_v(10, U::pt), 20000, "2em of 10pt"},
      {length_v(1, U::ex), length_v(10, U::pt), 5000, "an ex is half"},
      {length_v(16, U::px), length_v(10, U::pt), 12000, "16 DIPs are 12pt"},
      {length_v(96, U::ppx), length_v(10, U::pt), 72000, "96 device pixels at 96 per inch"},
      {length_v(1, U::in), length_v(10, U::pt), 72000, "an inch"},
      {length_v(2, U::sp), length_v(11, U::pt), 11000, "a share inherits the base"},
      {keyword(html::LK_INHERIT), length_v(11, U::pt), 11000, "inherit copies the base"},
      {length_v(2e6, U::in), length_v(10, U::pt), INT32_MAX, "a huge size saturates instead of wrapping"},
  };
  for (const row& r : rows) {
    // to_points() rewrites the length in place, so each row is converted in a copy.
    length_v l = r.size;
    l.to_points(&v, r.base);
    EXPECT_EQ(l.unit, U::pt) << r.why;
    EXPECT_EQ(l.num(), r.pt1000) << r.why;
  }
}

TEST(LengthPoints, ViewportSizesMarkTheView) {
  dravin_test::pixel_view v;
  length_v l(10, U::pr_view_width);  // 80 device pixels of the 800-pixel viewport
  l.to_points(&v, length_v(12, U::pt));
  // At 96 pixels an inch, 80 pixels are 80 * 72 / 96 = 60pt. The base of 12pt plays no part.
  EXPECT_EQ(l.num(), 60000);
  EXPECT_EQ(v.viewport_units_used.val(), 1);
}

TEST(LengthPoints, OwnPercentagesAndExpressionsStay) {
  dravin_test::pixel_view v;
  length_v w;
  w.set_pr_width(50);
  w.to_points(&v, length_v(12, U::pt));
  // A percentage of the element's own width can't be expressed in points from a font size, so the
  // length must come back with its unit kept.
  EXPECT_EQ(w.unit, U::pr_width);
}

TEST(LengthPoints, WholePixelsWithAProvider) {
  // At 144 pixels an inch a point is two pixels and a DIP one and a half: 1.5em of 12pt is 18pt,
  // hence 36, and 10px gives 15.
  dravin_test::pixel_view v(144);
  struct row {
    length_v len;
    bool vertical;
    int expected;
    const char* why;
  };
  const row rows[] = {
      {length_v(12, U::pt), false, 24, "points at the provider's resolution"},
      {length_v(1.5, U::em), false, 36, "em of the base font size"},
      {percent(50), false, 150, "percent of the base width"},
      {percent(50), true, 40, "or of the base height"},
      {length_v(10, U::px), false, 15, "px as DIPs"},
      {keyword(html::LK_THICK), false, 4, "4.5 truncated"},
      {length_v(2, U::rem), false, 0, "no root font here"},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.len.pixels_int(length_v(12, U::pt), 300, 80, r.vertical, &v), r.expected) << r.why;
  // With no provider there is no viewport to measure, and the answer is 0 instead of a null
  // access.
  EXPECT_EQ(length_v(10, U::pr_view_width).pixels_int(length_v(12, U::pt), 0, 0, false, nullptr), 0);
}

TEST(LengthPoints, WholePixelsWithoutBases) {
  // The argument is the fallback for lengths that can't be resolved alone. Passing -1 keeps that
  // case apart from a real 0.
  EXPECT_EQ(keyword(html::LK_MEDIUM).pixels_int_or(-1), 2);
  EXPECT_EQ(length_v(12.2, U::px).pixels_int_or(-1), 13);  // whole units round away from zero
  EXPECT_EQ(percent(50).pixels_int_or(-1), -1);            // needs a base: the default
  EXPECT_EQ(keyword(html::LK_AUTO).pixels_int_or(-1), -1);
  dravin_test::report_recorder rec;
  // A size step doesn't take the fallback: it reports a failed check and yields 0. The recorder
  // has to exist before this call to catch the report.
  EXPECT_EQ(step(true).pixels_int_or(-1), 0);
  EXPECT_TRUE(rec.only("false"));
}

}  // namespace

/*
 * Checks the two rounding helpers against tables of exact inputs and answers: both round halves
 * away from zero and clamp to the int32_t range instead of wrapping. Each row carries its reason,
 * which is printed when that row fails. The zero divisor has a test of its own because it must
 * also leave a report, which a recorder catches.
 */
#include "engine/html/base/html_mul_div.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/report_recorder.h"

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndSaturates) {
  struct row {
    int32_t a, b, c, expected;
    const char* why;
  };
  // 2540 * 7200 / 254 is 18288000 / 254, exactly 72000, while 5 * 1 / 2 is 2.5 and becomes 3.
  const row rows[] = {
      {2540, 7200, 254, 72000, "2.54cm in thousandths of a point"},
      {5, 1, 2, 3, "a half rounds up"},
      {-5, 1, 2, -3, "and away from zero below it"},
      {5, 1, -2, -3, "a negative divisor"},
      {7, 1, 3, 2, "below the half rounds down"},
      {INT32_MAX, INT32_MAX, 1, INT32_MAX, "a 62-bit product saturates"},
      {INT32_MIN, 2, 1, INT32_MIN, "and so does a negative one"},
      {INT32_MIN, -1, 1, INT32_MAX, "negating the least value does not wrap"},
      {INT32_MAX, 3, 2, INT32_MAX, "the 64-bit product divides back out of range"},
      {1000000, 1000000, 1000000, 1000000, "the intermediate leaves 32 bits"},
  };
  for (const row& r : rows) EXPECT_EQ(html::mul_div(r.a, r.b, r.c), r.expected) << r.why;
}

TEST(RoundToInt, HalvesAwayFromZeroSaturatedAtTheEdges) {
  struct row {
    double x;
    int32_t expected;
    const char* why;
  };
  // Adding 0.5 to 0.49999999999999994 in double arithmetic gives 1.0, so a plain floor(x + 0.5)
  // would answer 1 here instead of 0.
  const row rows[] = {
      {0.5, 1, "a half rounds up"},
      {-0.5, -1, "and down below zero"},
      {0.49999999999999994, 0, "the double just below a half stays"},
      {2.5, 3, "halves never round to even"},
      {-2.5, -3, "on either side"},
      {-0.0, 0, "negative zero"},
      {1e-300, 0, "tiny values"},
      {2147483646.4, 2147483646, "just below the last whole value"},
      {2147483646.5, INT32_MAX, "a half below the largest value reaches it"},
      {1e300, INT32_MAX, "far beyond saturates"},
      {-2147483647.4, -2147483647, "just above the least value"},
      {-2147483647.5, INT32_MIN, "a half above the least value reaches it"},
      {-1e300, INT32_MIN, "far below saturates"},
      {__builtin_inf(), INT32_MAX, "infinity"},
      {-__builtin_inf(), INT32_MIN, "negative infinity"},
      {__builtin_nan(""), 0, "NaN"},
  };
  for (const row& r : rows) EXPECT_EQ(html::round_to_int(r.x), r.expected) << r.why;
}

TEST(MulDiv, ZeroDivisorIsReportedAndAnswersZero) {
  // The recorder is made before the call, so the report falls within its lifetime.
  dravin_test::report_recorder rec;
  EXPECT_EQ(html::mul_div(10, 20, 0), 0);
  EXPECT_TRUE(rec.only("c != 0"));
}

}  // namespace

// The block direction's exact lengths: 64ths of a pixel, rounded to the
// nearest pixel with halves upward on both sides of zero, and the
// fraction beyond the whole pixel always within [-32, 31].
#include "engine/html/layout/html_fine_pixels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace fine = html::fine;

TEST(FinePixels, WholePixelsAndFractions) {
  struct row {
    double px;
    int whole;
    int fraction;
  } rows[] = {
      {0, 0, 0},
      {15.6, 16, -26},
      {18.72, 19, -18},
      {13.333, 13, 21},
      {0.5, 1, -32},
      {0.49, 0, 31},
      {-0.5, 0, -32},
      {-0.51, -1, 31},
      {-15.6, -16, 26},
      {2147483.0, 2147483, 0},
      {-2147483.0, -2147483, 0},
  };
  for (const row& r : rows) {
    const int64_t f = fine::of(r.px);
    EXPECT_EQ(fine::whole(f), r.whole) << r.px;
    EXPECT_EQ(fine::fraction(f), r.fraction) << r.px;
    EXPECT_EQ(fine::of(fine::whole(f), fine::fraction(f)), f) << r.px;
  }
}

// Summing exact lengths and rounding once keeps a long sum within a pixel
// of its true value (each term is off by at most a 128th); rounding each
// term first drifts by the terms' rounding error times their number.
TEST(FinePixels, ARunningSumRoundsOnce) {
  int64_t pen = 0;
  int rounded_terms = 0;
  for (int k = 1; k <= 100; ++k) {
    pen += fine::of(15.6);
    rounded_terms += fine::whole(fine::of(15.6));
    EXPECT_LE(std::abs(fine::whole(pen) - 15.6 * k), 1.0) << k;
  }
  EXPECT_EQ(fine::whole(pen), 1559);
  EXPECT_EQ(rounded_terms, 1600);
}

}  // namespace

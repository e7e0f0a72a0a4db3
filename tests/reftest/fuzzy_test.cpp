// A test's fuzzy allowance as the web-platform-tests write it, and the
// judge of one picture against a reference with and without one.
#include <gtest/gtest.h>

#include "tools/reftest/rt_fuzzy.h"

using namespace reftest;

// Each row holds the content string, the reference it should name, and the two inclusive ranges. A
// lone number is a range of one value, so "2;300" reads as 2 to 2 and 300 to 300.
TEST(ReftestFuzzy, ReadsTheAllowanceInEveryForm) {
  struct row {
    const char* content;
    const char* reference;
    long diff_low, diff_high, pixels_low, pixels_high;
  } rows[] = {
      {"maxDifference=0-2;totalPixels=0-300", "", 0, 2, 0, 300},
      {"totalPixels=5-10;maxDifference=3", "", 3, 3, 5, 10},  // named parts in either order
      {"2;300", "", 2, 2, 300, 300},
      {" 1 - 4 ; 10-20 ", "", 1, 4, 10, 20},
      {"0-3;totalPixels=1-7", "", 0, 3, 1, 7},  // a named part after one without a name
      {"ref-b.htm:0-5;10-20", "dir/ref-b.htm", 0, 5, 10, 20},
      {"../reference/r.htm:1;2", "reference/r.htm", 1, 1, 2, 2},
      {"/top.htm:1;2", "top.htm", 1, 1, 2, 2},
  };
  for (const row& r : rows) {
    fuzzy_allowance f;
    std::string error;
    // The second argument is the path that a reference before the colon is resolved against:
    // "ref-b.htm" becomes "dir/ref-b.htm", and "../reference/r.htm" climbs out of "dir".
    ASSERT_TRUE(parse_fuzzy(r.content, "dir/test.htm", &f, &error)) << r.content << ": " << error;
    EXPECT_EQ(f.reference, r.reference) << r.content;
    EXPECT_EQ(f.difference.low, r.diff_low) << r.content;
    EXPECT_EQ(f.difference.high, r.diff_high) << r.content;
    EXPECT_EQ(f.pixels.low, r.pixels_low) << r.content;
    EXPECT_EQ(f.pixels.high, r.pixels_high) << r.content;
  }
  // Each string breaks one rule, such as a part missing or one too many, an unnamed part after a
  // named one, an unknown or repeated name, a low end above the high one, or an empty reference
  // before the colon.
  for (const char* bad : {"5", "1;2;3", "maxDifference=1;3", "size=1;2", "maxDifference=1;maxDifference=2", "a;b",
                          "5-1;3", ":1;2", "1;-3"}) {
    fuzzy_allowance f;
    std::string error;
    EXPECT_FALSE(parse_fuzzy(bad, "t.htm", &f, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ReftestFuzzy, FindsTheAllowancesOfTheMarkup) {
  std::vector<fuzzy_allowance> all;
  std::string error;
  // Neither the 9;9 in the markup comment nor the 7;7 in the style text may count, while the case
  // of names and the order of attributes make no difference.
  ASSERT_TRUE(
      fuzzy_allowances("<!-- <meta name=fuzzy content='9;9'> --><META NAME=\"Fuzzy\" content=\"1;2\">"
                       "<meta content='r.htm:3;4' name=fuzzy /><meta name=flags content=ahem>"
                       "<style>/* <meta name=fuzzy content='7;7'> */</style>",
                       "t.htm", &all, &error))
      << error;
  // This has to stop the test on a wrong count, because the lines below index both entries.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].pixels.high, 2);
  EXPECT_EQ(all[1].reference, "r.htm");
  // the reference's own allowance first, else the one for every reference
  EXPECT_EQ(allowance_for(all, "r.htm"), &all[1]);
  // The result points into the vector passed in, so it is good only while that vector stays
  // unchanged.
  EXPECT_EQ(allowance_for(all, "other.htm"), &all[0]);
  EXPECT_EQ(allowance_for({}, "other.htm"), nullptr);
  // A fuzzy meta without content is an error, not skipped as if the test had no allowance.
  EXPECT_FALSE(fuzzy_allowances("<meta name=fuzzy>", "t.htm", &all, &error));
  EXPECT_FALSE(fuzzy_allowances("<meta name=fuzzy content='x'>", "t.htm", &all, &error));
}

TEST(ReftestFuzzy, JudgesEqualPixelForPixelOrWithinTheAllowance) {
  // A pixel may be touched without counting as differing: 500 touched by at most 8 levels still
  // leaves 0 differing.
  const auto diff = [](long differing, long touched, int largest) {
    picture_difference d;
    d.differing = differing;
    d.touched = touched;
    d.largest = largest;
    return d;
  };
  fuzzy_allowance within;
  within.difference = {0, 40};
  within.pixels = {0, 10};
  // With lows above zero, equal pictures fail; so does a largest difference of 4, although its 3
  // touched pixels lie within 1 to 100.
  fuzzy_allowance at_least;
  at_least.difference = {5, 255};
  at_least.pixels = {1, 100};
  struct row {
    const fuzzy_allowance* allowance;
    picture_difference d;
    bool same;
  } rows[] = {
      {nullptr, diff(0, 0, 0), true},    {nullptr, diff(0, 500, 8), true},  // within the channel levels
      {nullptr, diff(1, 1, 9), false},                                      // one pixel off
      {&within, diff(10, 10, 40), true}, {&within, diff(11, 11, 40), false},   {&within, diff(3, 3, 41), false},
      {&within, diff(0, 500, 8), true},   // no least difference asked for: the levels still hold
      {&at_least, diff(0, 0, 0), false},  // meant to differ, and does not
      {&at_least, diff(0, 3, 4), false}, {&at_least, diff(20, 20, 200), true},
  };
  for (const row& r : rows)
    EXPECT_EQ(same_picture(r.allowance, r.d), r.same) << r.d.differing << " " << r.d.touched << " " << r.d.largest;
}

TEST(ReftestFuzzy, ResolvesAddressesInsideTheSuite) {
  EXPECT_EQ(resolved_path("a/b/t.htm", "r.htm"), "a/b/r.htm");
  EXPECT_EQ(resolved_path("a/b/t.htm", "../c/./r.htm"), "a/c/r.htm");
  // Steps above the top of the suite are dropped, so the path cannot leave it.
  EXPECT_EQ(resolved_path("t.htm", "../../r.htm"), "r.htm");
  EXPECT_EQ(resolved_path("a/t.htm", "/r.htm"), "r.htm");
}

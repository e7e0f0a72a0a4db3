/*
 * Checks the unit conversions a resolution provider builds on get_ppi, first through a provider
 * with a fixed value, then through the one that measures the screen. Conversions scale by ppi / 96
 * on each axis separately.
 */
#include "engine/gool/gool_resolution.h"

#include <gtest/gtest.h>

#include "tests/support/report_recorder.h"

namespace {

using gool::geom::size_t;

// A provider of a fixed resolution, as a view with its own would be.
class fixed_provider : public gool::resolution_provider {
 public:
  explicit fixed_provider(int x, int y) : _r(x, y) {}
  void set_ppi(size_t<int> r) override { _r = r; }
  size_t<int> get_ppi() override { return _r; }
  void reset_ppi() override {}

 private:
  size_t<int> _r;
};

TEST(ResolutionProvider, DipsToPixelsRoundsTheMagnitude) {
  struct Case {
    int ppi, x, y, px, py;
    const char* why;
  };
  const Case cases[] = {
      {144, 10, -10, 15, -15, "exact at 1.5 scale, sign kept"},
      {144, 1, -1, 2, -2, "1.5 rounds away from zero on both sides"},
      {96, 7, -7, 7, -7, "96 ppi is the identity"},
      {120, 3, -3, 4, -4, "3.75 rounds to 4"},
      {192, 0, 0, 0, 0, "zero stays zero"},
  };
  for (const Case& c : cases) {
    fixed_provider p(c.ppi, c.ppi);
    EXPECT_EQ(p.dips_to_px(c.x, c.y), size_t<int>(c.px, c.py)) << c.why;
  }
  // Unequal axes show up a swap of x and y: 96 * 144 / 96 = 144 across, 96 * 72 / 96 = 72 down.
  fixed_provider p(144, 72);
  EXPECT_EQ(p.to_pixels(96, 96), size_t<float>(144, 72));
  EXPECT_EQ(p.to_dips(144, 72), size_t<float>(96, 96));
  // Unlike dips_to_px, this conversion drops the fraction: 3.9 * 1.5 = 5.85 gives 5, and -3.9 *
  // 0.75 = -2.925 gives -2.
  EXPECT_EQ(p.size_to_pixels(size_t<float>(3.9f, -3.9f)), size_t<int>(5, -2));  // truncated toward zero
  fixed_provider at96(96, 96);
  EXPECT_EQ(at96.to_pixels(13.5f, 7), size_t<float>(13.5f, 7));
  EXPECT_EQ(at96.to_dips(13.5f, 7), size_t<float>(13.5f, 7));
}

TEST(ResolutionProvider, BaseAnswers) {
  fixed_provider p(96, 96);
  EXPECT_EQ(p.viewport_size(), size_t<int>(300, 150));
  EXPECT_TRUE(p.px_in_dips());
  dravin_test::report_recorder rec;
  EXPECT_EQ(p.system_metric(3), 10);
  EXPECT_TRUE(rec.only("false"));
}

TEST(ResolutionProvider, ScreenMeasuresOnFirstQuestion) {
  // Without a display the screen is the standard 96 dpi.
  gool::_resolution_provider screen;
  EXPECT_EQ(screen.get_ppi(), size_t<int>(96, 96));
  EXPECT_EQ(screen.ppi(), size_t<int>(96, 96));
  dravin_test::report_recorder rec;
  screen.set_ppi(size_t<int>(144, 144));
  // Setting the screen's ppi is reported, yet the value is still taken: 144 holds until reset_ppi
  // brings back 96.
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(screen.get_ppi(), size_t<int>(144, 144));
  screen.reset_ppi();
  EXPECT_EQ(screen.get_ppi(), size_t<int>(96, 96));
  // Callers share one default provider, so a ppi set on it reaches them all.
  EXPECT_EQ(&gool::default_resolution_provider(), &gool::default_resolution_provider());
}

}  // namespace

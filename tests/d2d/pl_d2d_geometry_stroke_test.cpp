// The area an outline covers, by cap, dash pattern and join, against areas
// worked out by hand for a straight line and a corner.
#include "platform/d2d/pl_d2d_geometry_stroke.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d2d/pl_d2d_geometry_combine.h"

namespace {

using namespace platform::d2d;

figure_set open_line(std::vector<dpoint> pts) {
  figure f;
  f.start = pts[0];
  f.filled = false;
  for (size_t i = 1; i < pts.size(); ++i) f.segments.push_back(line_segment(pts[i]));
  figure_set s;
  s.figures.push_back(f);
  return s;
}

double area_of(const std::vector<polygon>& ps) {
  double a = 0;
  for (const polygon& p : ps) a += signed_area(p);
  return a;
}

TEST(WidenedOutline, CapsDashesAndJoins) {
  const double pi = 3.14159265358979323846;
  const figure_set line = open_line({{0, 0}, {20, 0}});
  // A corner turning back at a sharp angle: its miter would reach far.
  const figure_set sharp = open_line({{0, 0}, {20, 0}, {0, 2}});
  auto style = [](D2D1_CAP_STYLE cap, std::vector<double> dashes = {}, double offset = 0) {
    stroke_params p;
    p.width = 4;
    p.start_cap = p.end_cap = p.dash_cap = cap;
    p.dashes = std::move(dashes);
    p.dash_offset = offset;
    return p;
  };
  struct row {
    const char* what;
    const figure_set& s;
    stroke_params p;
    double area, within;
  };
  stroke_params bevel = style(D2D1_CAP_STYLE_FLAT);
  bevel.join = D2D1_LINE_JOIN_MITER_OR_BEVEL;
  stroke_params cut = style(D2D1_CAP_STYLE_FLAT);
  cut.miter_limit = 3;
  const row rows[] = {
      {"flat caps: 20 x 4", line, style(D2D1_CAP_STYLE_FLAT), 80, 1e-9},
      {"square caps: 2 more each end", line, style(D2D1_CAP_STYLE_SQUARE), 96, 1e-9},
      {"triangle caps: a 4 x 2 triangle each end", line, style(D2D1_CAP_STYLE_TRIANGLE), 88, 1e-9},
      {"round caps: a disc of radius 2 in halves", line, style(D2D1_CAP_STYLE_ROUND), 80 + 4 * pi, 0.1},
      // Dashes of 8 and gaps of 8: [0, 8] and [16, 20].
      {"dashes", line, style(D2D1_CAP_STYLE_FLAT, {2, 2}), 48, 1e-9},
      // Two widths in, the line starts in a gap: [8, 16].
      {"dash offset", line, style(D2D1_CAP_STYLE_FLAT, {2, 2}, 2), 32, 1e-9},
      // Dots of no length at 0, 8 and 16 with round caps: three discs.
      {"round dots", line, style(D2D1_CAP_STYLE_ROUND, {0, 2}), 12 * pi, 0.3},
      {"flat dots draw nothing", line, style(D2D1_CAP_STYLE_FLAT, {0, 2}), 0, 1e-9},
  };
  for (const row& r : rows) EXPECT_NEAR(area_of(widened(r.s, r.p, affine{}, 0.01)), r.area, r.within) << r.what;
  // The sharp corner's miter tip lies about 20 half widths out: a miter cut
  // at the limit of 10 half widths adds more than one cut at 3, and a bevel
  // (the fall-back past the limit) less than both.
  const double wide = area_of(widened(sharp, style(D2D1_CAP_STYLE_FLAT), affine{}, 0.01));
  const double bevelled = area_of(widened(sharp, bevel, affine{}, 0.01));
  const double clipped = area_of(widened(sharp, cut, affine{}, 0.01));
  EXPECT_LT(bevelled, clipped);
  EXPECT_LT(clipped, wide);
  // Whatever the join, the area holds more than one band.
  EXPECT_GT(bevelled, 80);
}

}  // namespace

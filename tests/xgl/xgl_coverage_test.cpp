// The back end's own scan converter and its outlines against cairo's
// rasterizer, an independent oracle for shapes cairo draws quickly: fills
// by both rules, strokes of every join and cap, dashes, hairlines,
// transforms, bands, and the work it counts.
#include "engine/xgl/xgl_coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/xgl/xgl_outline.h"
#include "engine/xgl/xgl_path.h"

namespace {

using gool::pointf;
using gool::recti;

constexpr int W = 200, H = 160;

struct pixels {
  std::vector<int> v;
  int w = 0, h = 0;
  long total() const {
    long t = 0;
    for (int p : v) t += p;
    return t;
  }
};

pixels read_a8(cairo_surface_t* s, int w, int h) {
  cairo_surface_flush(s);
  pixels out;
  out.w = w, out.h = h;
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.v.push_back(d[y * stride + x]);
  return out;
}

// cairo's coverage of the path, filled or stroked with the style.
pixels cairo_coverage(const xgl::path& p, const cairo_matrix_t& m, const xgl::stroke_style* s, int w = W, int h = H) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_matrix(cr, &m);
  p.emit(cr);
  if (s) {
    cairo_set_line_cap(cr, s->cap);
    cairo_set_line_join(cr, s->join);
    cairo_set_miter_limit(cr, s->miter_limit);
    if (s->dashes.size()) cairo_set_dash(cr, s->dashes.data(), int(s->dashes.size()), s->dash_phase);
    if (s->width > 0) {
      cairo_set_line_width(cr, s->width);
      cairo_stroke(cr);
    } else {
      cairo_identity_matrix(cr);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  } else {
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  pixels out = read_a8(surface, w, h);
  cairo_surface_destroy(surface);
  return out;
}

pixels our_coverage(const xgl::path& p, const cairo_matrix_t& m, const xgl::stroke_style* s, int w = W, int h = H) {
  const xgl::path_view view{p.verbs(), p.points(), p.even_odd()};
  xgl::work_meter meter(uint64_t(1) << 40);
  xgl::coverage_mask mask;
  const bool ok = s ? xgl::rasterize(xgl::stroke_outline(view, m, *s), false, recti(0, 0, w, h), meter, mask)
                    : xgl::rasterize(xgl::fill_outline(view, m), p.even_odd(), recti(0, 0, w, h), meter, mask);
  EXPECT_TRUE(ok);
  if (!ok) return pixels{std::vector<int>(size_t(w) * size_t(h)), w, h};
  return read_a8(mask.surface, w, h);
}

void write_pair(const pixels& a, const pixels& b, const std::string& name) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.w * 2 + 4, a.h);
  unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w * 2 + 4; ++x) {
      int v = 128;
      if (x < a.w) v = 255 - a.v[size_t(y * a.w + x)];
      if (x >= a.w + 4) v = 255 - b.v[size_t(y * a.w + x - a.w - 4)];
      unsigned char* p = d + y * stride + x * 4;
      p[0] = p[1] = p[2] = uint8_t(v);
    }
  cairo_surface_mark_dirty(s);
  const char* dir = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!dir) dir = std::getenv("TMPDIR");
  cairo_surface_write_to_png(s, (std::string(dir ? dir : "/tmp") + "/coverage_" + name + ".png").c_str());
  cairo_surface_destroy(s);
}

// The converter's picture agrees with cairo's: the same ink in all (to
// `area_share` of it), no pixel off by more than `worst` levels, and few
// (`loose_share` of the inked ones) by more than 24.
void expect_close(const pixels& ours, const pixels& theirs, const std::string& name, double area_share = 0.01,
                  int worst = 64, double loose_share = 0.02) {
  write_pair(ours, theirs, name);
  const long a = ours.total(), b = theirs.total();
  ASSERT_GT(b, 0) << name;
  EXPECT_NEAR(double(a), double(b), double(b) * area_share + 255 * 2) << name;
  if (worst >= 255) return;
  int max_diff = 0;
  long loose = 0, fuller = 0, inked = 0;
  for (size_t i = 0; i < ours.v.size(); ++i) {
    const int d = std::abs(ours.v[i] - theirs.v[i]);
    max_diff = std::max(max_diff, d);
    if (d > 24) ++loose;
    if (d > 24 && ours.v[i] > theirs.v[i]) ++fuller;
    if (theirs.v[i]) ++inked;
  }
  EXPECT_LE(max_diff, worst) << name;
  EXPECT_LE(double(loose), double(inked) * loose_share + 2) << name << ": " << fuller << " of them fuller here";
}

cairo_matrix_t identity() {
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  return m;
}

xgl::path polygon(std::initializer_list<pointf> pts, bool even_odd) {
  xgl::path p;
  p.reset();
  p.set_even_odd(even_odd);
  bool first = true;
  for (pointf q : pts) {
    if (first)
      p.move_to(q);
    else
      p.line_to(q);
    first = false;
  }
  p.close_figure();
  return p;
}

xgl::path random_lines(int n, float box, bool even_odd, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(0, box);
  xgl::path p;
  p.reset();
  p.set_even_odd(even_odd);
  p.move_to(pointf(at(rng), at(rng)));
  for (int i = 0; i < n; ++i) p.line_to(pointf(at(rng) + 20, at(rng) + 10));
  p.close_figure();
  return p;
}

TEST(XglCoverage, FillsMatchCairoByBothRules) {
  struct row {
    const char* name;
    std::function<xgl::path()> make;
    cairo_matrix_t m;
  } rows[] = {
      {"rect_fractional",
       [] {
         return polygon({{10.3f, 20.7f}, {150.2f, 20.7f}, {150.2f, 90.9f}, {10.3f, 90.9f}}, false);
       },
       identity()},
      {"star_nonzero",
       [] {
         return polygon({{100, 5}, {160, 150}, {10, 55}, {190, 55}, {40, 150}}, false);
       },
       identity()},
      {"star_evenodd",
       [] {
         return polygon({{100, 5}, {160, 150}, {10, 55}, {190, 55}, {40, 150}}, true);
       },
       identity()},
      {"sliver",
       [] {
         return polygon({{5, 5}, {195, 7}, {5, 8}}, false);
       },
       identity()},
      {"past_the_edges",
       [] {
         return polygon({{-50, -30}, {260, 40}, {120, 220}, {-80, 120}}, false);
       },
       identity()},
      {"circle",
       [] {
         xgl::path p;
         p.reset();
         p.add_arc(pointf(100, 80), gool::sizef(70, 60), 0, float(2 * M_PI));
         p.close_figure();
         return p;
       },
       identity()},
      {"crossing_lines_nonzero", [] { return random_lines(400, 140, false, 7); }, identity()},
      {"crossing_lines_evenodd", [] { return random_lines(400, 140, true, 7); }, identity()},
      {"transformed",
       [] {
         return polygon({{0, 0}, {60, 0}, {60, 40}, {0, 40}}, false);
       },
       [] {
         cairo_matrix_t m;
         cairo_matrix_init(&m, 2.1, 0.7, -0.9, 1.6, 60, 10);
         return m;
       }()},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const xgl::path p = r.make();
    // Many crossing edges inside a pixel: the area rule approximates there,
    // and only the ink in all is held to cairo's.
    const bool crowded = std::string(r.name).find("crossing") == 0;
    // cairo samples a sliver's area; the converter takes it exactly (285
    // pixels' worth).
    const bool sliver = std::string(r.name) == "sliver";
    expect_close(our_coverage(p, r.m, nullptr), cairo_coverage(p, r.m, nullptr), r.name,
                 crowded  ? 0.05
                 : sliver ? 0.03
                          : 0.01,
                 crowded ? 255 : 64);
  }
}

TEST(XglCoverage, StrokesMatchCairoForEveryJoinCapAndDash) {
  auto zigzag = [] {
    xgl::path p;
    p.reset();
    p.move_to(pointf(15, 120));
    p.line_to(pointf(60, 30));
    p.line_to(pointf(90, 125));
    p.line_to(pointf(130, 40));
    p.line_to(pointf(185, 110));
    return p;
  };
  auto curve = [] {
    xgl::path p;
    p.reset();
    p.move_to(pointf(20, 130));
    p.cubic_to(pointf(180, 120), pointf(40, -40), pointf(190, 20));
    return p;
  };
  auto square = [] { return polygon({{30, 30}, {170, 30}, {170, 130}, {30, 130}}, false); };
  auto style = [](double w, cairo_line_cap_t cap, cairo_line_join_t join, std::vector<double> dashes = {}) {
    xgl::stroke_style s;
    s.width = w;
    s.cap = cap;
    s.join = join;
    s.dashes = std::move(dashes);
    return s;
  };
  cairo_matrix_t squeezed;
  cairo_matrix_init(&squeezed, 1.0, 0.3, 0.2, 0.6, 5, 30);
  struct row {
    const char* name;
    std::function<xgl::path()> make;
    xgl::stroke_style s;
    cairo_matrix_t m;
  } rows[] = {
      {"miter_butt", zigzag, style(8, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER), identity()},
      {"round_round", zigzag, style(9, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND), identity()},
      {"bevel_square", zigzag, style(7, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_BEVEL), identity()},
      {"closed_square", square, style(6, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER), identity()},
      {"curve", curve, style(5, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND), identity()},
      {"dashed", zigzag, style(3, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER, {12, 5}), identity()},
      {"dashed_round", curve, style(4, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND, {0, 9}), identity()},
      {"hairline", zigzag, style(0, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER), identity()},
      {"squeezed", zigzag, style(10, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER), squeezed},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const xgl::path p = r.make();
    // Where pieces of the union overlap at an edge their coverage adds up:
    // edges come out a little fuller than cairo's.
    // Dashes along a curve fall where each converter's flattening puts
    // them: only their ink in all is held to cairo's.
    const bool dashed_curve = std::string(r.name) == "dashed_round";
    expect_close(our_coverage(p, r.m, &r.s), cairo_coverage(p, r.m, &r.s), r.name, 0.04, dashed_curve ? 255 : 128,
                 0.06);
  }
}

// An area of more cells than one band holds is converted band by band,
// with nothing lost or doubled at the seams.
TEST(XglCoverage, BandsJoinWithoutSeams) {
  const int w = 700, h = 3000;
  ASSERT_GT(uint64_t(w) * h, xgl::coverage_band::band_cells * 2);
  xgl::path p;
  p.reset();
  p.add_arc(pointf(350, 1500), gool::sizef(330, 1450), 0, float(2 * M_PI));
  p.close_figure();
  expect_close(our_coverage(p, identity(), nullptr, w, h), cairo_coverage(p, identity(), nullptr, w, h), "bands");
}

// The work grows with the edges and the rows they cross, not with their
// crossings; the meter stops a conversion, and so does its cancel flag.
TEST(XglCoverage, WorkIsLinearInEdgesAndBounded) {
  auto spent = [](int n) {
    const xgl::path p = random_lines(n, 100, false, 3);
    const xgl::path_view view{p.verbs(), p.points(), false};
    xgl::work_meter meter(uint64_t(1) << 40);
    xgl::coverage_mask mask;
    EXPECT_TRUE(xgl::rasterize(xgl::fill_outline(view, identity()), false, recti(0, 0, W, H), meter, mask));
    // The estimate made without converting holds the work, near enough to
    // decide by.
    const double likely = xgl::conversion_cost(view, identity(), nullptr, recti(0, 0, W, H));
    EXPECT_GE(likely, double(meter.spent()));
    EXPECT_LT(likely, 4.0 * double(meter.spent()));
    return meter.spent();
  };
  const uint64_t one = spent(20000), two = spent(40000);
  EXPECT_LT(double(two), double(one) * 2.2);
  EXPECT_GT(double(two), double(one) * 1.6);

  const xgl::path p = random_lines(20000, 100, false, 3);
  const xgl::path_view view{p.verbs(), p.points(), false};
  xgl::work_meter small(100000);
  xgl::coverage_mask mask;
  EXPECT_FALSE(xgl::rasterize(xgl::fill_outline(view, identity()), false, recti(0, 0, W, H), small, mask));
  EXPECT_EQ(mask.surface, nullptr);
  EXPECT_LT(small.spent(), 100000u + 10000u) << "stopped soon after the limit";

  std::atomic<bool> cancel{true};
  xgl::work_meter cancelled(uint64_t(1) << 40, &cancel);
  EXPECT_FALSE(xgl::rasterize(xgl::fill_outline(view, identity()), false, recti(0, 0, W, H), cancelled, mask));
}

// Points no drawing can place (not finite, or far out) leave a picture
// and no fault; a huge dash count is counted, not cut.
TEST(XglCoverage, HostileValuesAreSafe) {
  xgl::path p;
  p.reset();
  p.move_to(pointf(10, 10));
  p.line_to(pointf(NAN, 40));
  p.line_to(pointf(1e30f, -1e30f));
  p.cubic_to(pointf(50, 50), pointf(-1e38f, 1e38f), pointf(INFINITY, 3));
  p.line_to(pointf(100, 100));
  p.close_figure();
  const xgl::path_view view{p.verbs(), p.points(), false};
  xgl::work_meter meter(uint64_t(1) << 32);
  xgl::coverage_mask mask;
  EXPECT_TRUE(xgl::rasterize(xgl::fill_outline(view, identity()), false, recti(0, 0, W, H), meter, mask));
  xgl::stroke_style s;
  s.width = 3;
  s.join = CAIRO_LINE_JOIN_ROUND;
  EXPECT_TRUE(xgl::rasterize(xgl::stroke_outline(view, identity(), s), false, recti(0, 0, W, H), meter, mask));

  // A finite matrix of a huge scale puts finite points so far out that the
  // distances between them are not finite: the edges across the area give
  // no coordinate a cell can be found from, and write no cell out of it.
  xgl::path far;
  far.reset();
  far.move_to(pointf(-1.5e8f, -1.5e8f));
  far.line_to(pointf(1.5e8f, 1.5e8f));
  far.line_to(pointf(1.5e8f, -1.5e8f));
  far.line_to(pointf(-1.5e8f, 1.5e8f));
  far.close_figure();
  cairo_matrix_t huge;
  cairo_matrix_init(&huge, 1e300, 0, 0, 1e300, 100, 80);
  const xgl::path_view fv{far.verbs(), far.points(), false};
  EXPECT_TRUE(xgl::rasterize(xgl::fill_outline(fv, huge), false, recti(0, 0, W, H), meter, mask));
  EXPECT_TRUE(xgl::rasterize(xgl::stroke_outline(fv, huge, s), false, recti(0, 0, W, H), meter, mask));
  // Nearly level edges whose slope is not finite stay within the area.
  xgl::path flat;
  flat.reset();
  flat.move_to(pointf(-50, 1e-30f));
  flat.line_to(pointf(250, 2e-30f));
  flat.line_to(pointf(-50, 3e-30f));
  flat.close_figure();
  cairo_matrix_t squash;
  cairo_matrix_init(&squash, 1, 0, 0, 1e-280, 0, 0);
  const xgl::path_view sv{flat.verbs(), flat.points(), false};
  EXPECT_TRUE(xgl::rasterize(xgl::fill_outline(sv, squash), false, recti(0, 0, W, H), meter, mask));

  xgl::path line;
  line.reset();
  line.move_to(pointf(0, 0));
  line.line_to(pointf(1e6f, 0));
  s.dashes = {1e-3, 1e-3};
  const xgl::path_view lv{line.verbs(), line.points(), false};
  EXPECT_NEAR(xgl::dash_count(lv, s), 5e8, 5e6);
  EXPECT_DOUBLE_EQ(xgl::dash_duty(s), 0.5);
}

// Curves are counted at their length, near enough (what decides how a
// dashed stroke is drawn), without being flattened: an ellipse, an S curve
// and a closed figure whose closing line counts too.
TEST(XglCoverage, DashesAreCountedAlongCurves) {
  xgl::stroke_style s;
  s.dashes = {1, 1};
  xgl::path ellipse;
  ellipse.reset();
  ellipse.add_arc(pointf(0, 0), gool::sizef(300, 100), 0, float(2 * M_PI));
  // Ramanujan's perimeter of the ellipse: 1,341.1.
  const double a = 300, b = 100, h = (a - b) * (a - b) / ((a + b) * (a + b));
  const double perimeter = M_PI * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
  EXPECT_NEAR(xgl::dash_count({ellipse.verbs(), ellipse.points(), false}, s), perimeter / 2, perimeter / 2 * 0.005);
  xgl::path curve;
  curve.reset();
  curve.move_to(pointf(0, 0));
  curve.cubic_to(pointf(100, 100), pointf(100, 0), pointf(0, 100));
  // The curve flattened finely: 167.7 long.
  double length = 0;
  pointf last(0, 0);
  for (int i = 1; i <= 100000; ++i) {
    const double t = i / 100000.0, u = 1 - t;
    const pointf q(float(3 * u * t * t * 0 + 3 * u * u * t * 100 + t * t * t * 100),
                   float(3 * u * t * t * 100 + t * t * t * 100));
    length += std::hypot(double(q.x) - last.x, double(q.y) - last.y);
    last = q;
  }
  EXPECT_NEAR(xgl::dash_count({curve.verbs(), curve.points(), false}, s), std::ceil(length / 2), 1);
  const xgl::path square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false);
  EXPECT_DOUBLE_EQ(xgl::dash_count({square.verbs(), square.points(), false}, s), 200);
}

}  // namespace

// The vector back end's graphics drawn on ARGB32 surfaces and read back:
// registers, states and layers, blend modes against the compositing
// formulas, dashes, gradients, image brushes and bitmap targets.
#include "engine/xgl/xgl_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_targets.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xgl_surface.h"

namespace {

using gool::argb;
using gool::pointf;
using gool::rectf;
using gool::recti;

// A bitmap of the pixels, row by row.
tool::handle<gool::bitmap> bitmap_of(int w, int h, const std::vector<argb>& px) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(w, h), true, true);
  b->set_pixels(tool::slice<argb>(px.data(), uint32_t(px.size())));
  return b;
}

// --- states, layers and transforms ------------------------------------------------------

TEST(XglGraphicsState, SaveAnswersTheDepthBeforeThePush) {
  test::xgl_surface s(8, 8);
  EXPECT_EQ(s.gfx->save_state(), 0);
  EXPECT_EQ(s.gfx->save_state(), 1);
  EXPECT_EQ(s.gfx->save_state(), 2);
  EXPECT_EQ(s.gfx->saved_state_count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.gfx->restore_state());
  EXPECT_FALSE(s.gfx->restore_state());
  // The canvas's own stack is balanced too.
  EXPECT_EQ(s.canvas->save_count(), 0);
}

TEST(XglGraphicsState, RestoreBringsBackRegistersAndClip) {
  test::xgl_surface s(20, 10);
  s.gfx->set_fill_color(argb(255, 0, 0, 255));
  s.gfx->save_state();
  s.gfx->set_fill_color(argb(0, 0, 255, 255));
  s.gfx->clip_to_rect(rectf(0, 0, 5, 10));
  s.gfx->restore_state();
  s.gfx->draw_rect(pointf(0, 0), gool::sizef(20, 10), false, true);
  // Red everywhere: the blue brush and the clip went with the state.
  EXPECT_EQ(s.pixel(15, 5).r, 255);
  EXPECT_EQ(s.pixel(15, 5).b, 0);
}

TEST(XglGraphicsState, LayersComposeAtTheirOpacity) {
  test::xgl_surface s(10, 10);
  EXPECT_TRUE(s.gfx->push_layer(rectf(0, 0, 10, 10), 128, nullptr));
  EXPECT_EQ(s.gfx->layer_depth(), 1);
  s.gfx->fill_rect(argb(0, 0, 255, 255), recti(0, 0, 10, 10));
  EXPECT_TRUE(s.gfx->pop_layer());
  {
    // A pop with no layer is the caller's error: reported, refused.
    dravin_test::report_recorder rec;
    EXPECT_FALSE(s.gfx->pop_layer());
    EXPECT_TRUE(rec.only("_layers_stack.size()"));
  }
  EXPECT_EQ(s.gfx->layer_depth(), 0);
  EXPECT_NEAR(s.pixel(5, 5).a, 128, 1);
  EXPECT_NEAR(s.pixel(5, 5).b, 128, 1);
}

// Unwinding ends what painting left open: a counted layer before any saved
// state, and two saved states with one counted layer each - three layers
// popped, two states restored, and what was drawn inside reaches the
// target.
TEST(XglGraphicsState, UnwindClosesLayersAndStates) {
  test::xgl_surface s(10, 10);
  ASSERT_TRUE(s.gfx->push_layer(rectf(0, 0, 10, 10), 255, nullptr));
  ++*s.gfx->layer_count();
  for (int i = 0; i < 2; ++i) {
    s.gfx->begin_state_scope();
    ASSERT_TRUE(s.gfx->push_layer(rectf(0, 0, 10, 10), 255, nullptr));
    ++*s.gfx->layer_count();
  }
  s.gfx->fill_rect(argb(0, 0, 255, 255), recti(0, 0, 10, 10));
  EXPECT_EQ(s.gfx->layer_depth(), 3);
  EXPECT_EQ(s.gfx->saved_state_count(), 2);
  s.gfx->unwind();
  EXPECT_EQ(s.gfx->layer_depth(), 0);
  EXPECT_EQ(s.gfx->saved_state_count(), 0);
  EXPECT_EQ(s.canvas->save_count(), 0);
  EXPECT_EQ(s.pixel(5, 5).b, 255);
}

TEST(XglGraphicsState, MaskLayerRemovesUnderOpaqueMaskPixels) {
  // The mask: transparent left half, opaque right half.
  std::vector<argb> px;
  for (int i = 0; i < 100; ++i) px.push_back(i % 10 < 5 ? argb::transparent() : argb(0, 0, 0, 255));
  tool::handle<gool::bitmap> mask = bitmap_of(10, 10, px);
  test::xgl_surface s(10, 10);
  s.gfx->fill_rect(argb(0, 255, 0, 255), recti(0, 0, 10, 10));
  ASSERT_TRUE(s.gfx->push_mask_layer(mask, false, 255));
  s.gfx->fill_rect(argb(255, 0, 0, 255), recti(0, 0, 10, 10));
  ASSERT_TRUE(s.gfx->pop_layer());
  // Where the mask is transparent the layer shows; where it is opaque the
  // layer's content is removed and the green below stays.
  EXPECT_EQ(s.pixel(2, 5).r, 255);
  EXPECT_EQ(s.pixel(7, 5).g, 255);
  EXPECT_EQ(s.pixel(7, 5).r, 0);
}

TEST(XglGraphicsState, RotationAndOffsets) {
  struct row {
    float cx, cy;
    pointf in, out;
    const char* why;
  } rows[] = {
      {10, 10, {20, 10}, {10, 20}, "a quarter turn about (10, 10)"},
      {0, 0, {10, 0}, {0, 10}, "a quarter turn about the origin"},
  };
  for (const row& r : rows) {
    test::xgl_surface s(4, 4);
    s.gfx->rotate(float(std::numbers::pi / 2), r.cx, r.cy);
    const pointf got = s.gfx->get_transform().apply(r.in);
    EXPECT_NEAR(got.x, r.out.x, 1e-4) << r.why;
    EXPECT_NEAR(got.y, r.out.y, 1e-4) << r.why;
  }
  test::xgl_surface s(4, 4);
  EXPECT_EQ(s.gfx->set_offset(gool::pointi(5, 5)), gool::pointi(0, 0));
  EXPECT_EQ(s.gfx->set_offset(gool::pointi(5, 5)), gool::pointi(5, 5));
  EXPECT_NEAR(s.gfx->get_transform().apply(pointf(0, 0)).x, 10, 1e-6);
}

// --- blend modes against the compositing formulas ---------------------------------------

// Colour channels in 0-1.
struct rgb {
  double r, g, b;
};

double lum(rgb c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
rgb clip_color(rgb c) {
  const double l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  auto f = [&](double v) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    return v;
  };
  return {f(c.r), f(c.g), f(c.b)};
}
rgb set_lum(rgb c, double l) {
  const double d = l - lum(c);
  return clip_color({c.r + d, c.g + d, c.b + d});
}
double sat(rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
rgb set_sat(rgb c, double s) {
  double* v[3] = {&c.r, &c.g, &c.b};
  std::sort(v, v + 3, [](double* a, double* b) { return *a < *b; });
  if (*v[2] > *v[0]) {
    *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
    *v[2] = s;
  } else {
    *v[1] = *v[2] = 0;
  }
  *v[0] = 0;
  return c;
}

double separable(int mode, double cb, double cs) {
  switch (mode) {
    case 1: return cb * cs;
    case 2: return cb + cs - cb * cs;
    case 3: return separable(8, cs, cb);  // overlay is hard-light with the layers swapped
    case 4: return std::min(cb, cs);
    case 5: return std::max(cb, cs);
    case 6: return cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
    case 7: return cb >= 1 ? 1 : cs <= 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
    case 8: return cs <= 0.5 ? cb * 2 * cs : separable(2, cb, 2 * cs - 1);
    case 9: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case 10: return std::fabs(cb - cs);
    case 11: return cb + cs - 2 * cb * cs;
    default: return cs;
  }
}

// The expected colour (0-255, premultiplied; the backdrop is opaque) of a
// source of alpha `as` over the backdrop in the blend value's mode.
argb expected_blend(int mode, rgb cb, rgb cs, double as) {
  rgb mixed = cs;
  if (mode >= 1 && mode <= 11) {
    mixed = {separable(mode, cb.r, cs.r), separable(mode, cb.g, cs.g), separable(mode, cb.b, cs.b)};
  } else if (mode == 12) {
    mixed = set_lum(set_sat(cs, sat(cb)), lum(cb));
  } else if (mode == 13) {
    mixed = set_lum(set_sat(cb, sat(cs)), lum(cb));
  } else if (mode == 14) {
    mixed = set_lum(cs, lum(cb));
  } else if (mode == 15) {
    mixed = set_lum(cb, lum(cs));
  }
  // Porter-Duff: fa, fb and the result alpha with an opaque backdrop.
  double fa = as, fb = 1 - as, ao = 1;
  rgb src = mixed;
  switch (mode) {
    case 16: fa = 0, fb = 0, ao = 0; break;              // clear
    case 17: fa = as, fb = 0, ao = as, src = cs; break;  // copy
    case 19: fa = 0, fb = 1, src = cs; break;            // destination-over
    case 20: fa = as, fb = 0, ao = as, src = cs; break;  // source-in
    case 21: fa = 0, fb = as, ao = as; break;            // destination-in
    case 22: fa = 0, fb = 0, ao = 0; break;              // source-out
    case 23: fa = 0, fb = 1 - as, ao = 1 - as; break;    // destination-out
    case 24: fa = as, fb = 1 - as, src = cs; break;      // source-atop
    case 25: fa = 0, fb = as, ao = as; break;            // destination-atop
    case 26: fa = 0, fb = 1 - as, ao = 1 - as; break;    // xor
    default: break;
  }
  auto ch = [&](double s, double b) { return uint8_t(std::lround(255 * (fa * s + fb * b))); };
  return argb(ch(src.r, cb.r), ch(src.g, cb.g), ch(src.b, cb.b), uint8_t(std::lround(255 * ao)));
}

TEST(XglGraphicsBlend, EveryBlendValueFollowsTheCompositingFormulas) {
  // A backdrop and a half-transparent source whose channels exercise both
  // branches of the piecewise modes (below and above one half).
  const argb backdrop(200, 60, 140, 255), source(80, 220, 30, 255);
  const double as = 0.6;
  const rgb cb{200 / 255.0, 60 / 255.0, 140 / 255.0}, cs{80 / 255.0, 220 / 255.0, 30 / 255.0};
  for (int mode = 0; mode <= 28; ++mode) {
    test::xgl_surface s(4, 4);
    s.gfx->fill_rect(backdrop, recti(0, 0, 4, 4));
    s.gfx->set_fill_color(source);
    s.gfx->_registers.composite = mode;
    s.gfx->_registers.opacity = float(as);
    s.gfx->draw_rect(pointf(0, 0), gool::sizef(4, 4), false, true);
    // Values beyond the table composite as source-over.
    const argb want = expected_blend(mode <= 26 ? mode : 0, cb, cs, as);
    const argb got = s.pixel(2, 2);
    EXPECT_NEAR(got.r, want.r, 1) << "blend value " << mode;
    EXPECT_NEAR(got.g, want.g, 1) << "blend value " << mode;
    EXPECT_NEAR(got.b, want.b, 1) << "blend value " << mode;
    EXPECT_NEAR(got.a, want.a, 1) << "blend value " << mode;
  }
}

// --- dashes ----------------------------------------------------------------------------------

// The coverage of row y from x0 to x1: '#' opaque, '+' partly covered,
// '.' empty.
std::string coverage(test::xgl_surface& s, int y, int x0, int x1) {
  std::string out;
  for (int x = x0; x < x1; ++x) {
    const int a = s.pixel(x, y).a;
    out += a >= 250 ? '#' : a > 5 ? '+' : '.';
  }
  return out;
}

TEST(XglGraphicsDash, DashRuns) {
  struct row {
    std::function<void(xgl::graphics&)> draw;
    int y, x0, x1;
    const char* want;
    const char* why;
  } rows[] = {
      {[](xgl::graphics& g) {
         g.set_stroke_color(argb(0, 0, 0, 255));
         g.set_stroke_width(3);
         g.set_dash_style(gool::DASH_DASH);
         g.draw_line(0, 5.5f, 36, 5.5f);
       },
       5, 0, 36, "######......######......######......", "a dash style scales with the width: 6 on, 6 off at width 3"},
      {[](xgl::graphics& g) {
         g.set_stroke_color(argb(0, 0, 0, 255));
         g.set_stroke_width(1);
         const float d[] = {4, 2, 1};
         g.set_dash_pattern(tool::slice<float>(d, 3), 0);
         g.draw_line(0, 5.5f, 30, 5.5f);
       },
       5, 0, 40, "##############################..........", "an odd list of lengths is refused: solid"},
      {[](xgl::graphics& g) { g.draw_dashed_hline(recti(0, 5, 100, 6), argb(0, 0, 0, 255), 3, 6, tool::int_v()); }, 5,
       0, 22, "....###...###...###...",
       "a border dash 3 in 6 on a 100-wide box: square caps on 2-wide dashes, phase 8"},
      {[](xgl::graphics& g) {
         g.set_stroke_color(argb(0, 0, 0, 255));
         g.set_stroke_width(0);
         g.set_dash_style(gool::DASH_DOT);
         g.draw_line(0, 5.5f, 30, 5.5f);
       },
       5, 0, 32, "##############################..", "a dot style on a hairline stays solid"},
  };
  for (const row& r : rows) {
    test::xgl_surface s(40, 10);
    r.draw(*s.gfx);
    EXPECT_EQ(coverage(s, r.y, r.x0, r.x1), r.want) << r.why;
  }
}

// --- brushes ---------------------------------------------------------------------------------

TEST(XglGraphicsBrush, LinearGradientsMirrorBeyondTheirEnds) {
  test::xgl_surface s(30, 4);
  gool::linear_brush lb(pointf(0, 0), pointf(10, 0));
  lb.add_stop(0.0f, argb(0, 0, 0, 255));
  lb.add_stop(1.0f, argb(255, 255, 255, 255));
  s.gfx->set_fill_linear(&lb);
  EXPECT_EQ(s.gfx->fill_color(), argb::transparent());
  s.gfx->draw_rect(pointf(0, 0), gool::sizef(30, 4), false, true);
  s.write_png("xgl_mirrored_gradient");
  // Dark at 0, 20; light at 10, 30; rising, falling, rising.
  struct row {
    int x;
    int lo, hi;
  } rows[] = {{0, 0, 20},  {9, 235, 255},  {10, 235, 255}, {19, 0, 20},
              {20, 0, 20}, {29, 235, 255}, {5, 115, 140},  {15, 115, 140}};
  for (const row& r : rows) {
    const int v = s.pixel(r.x, 2).r;
    EXPECT_GE(v, r.lo) << "x " << r.x;
    EXPECT_LE(v, r.hi) << "x " << r.x;
  }
}

// A gradient of many stops, given out of order and with a step where two
// share a position, paints as cairo paints the same stops itself.
TEST(XglGraphicsBrush, GradientsOfManyStopsPaintAsCairoPaintsThem) {
  const int n = 200;
  auto colour = [](int i) {
    return argb(uint8_t(128 + 127 * std::sin(i * 0.05)), uint8_t(128 + 127 * std::cos(i * 0.031)), uint8_t(i % 256),
                uint8_t(i < 100 ? 255 : 160));
  };
  auto fill = [&](gool::gradient_brush& b) {
    // Backwards, so that the order is the back end's to make.
    for (int i = n - 1; i >= 0; --i) b.add_stop(float(i) / (n - 1), colour(i));
    b.add_stop(0.5f, argb(0, 0, 0, 255));
  };
  // The same stops in the same order: cairo orders them itself.
  auto cairo_stops = [&](cairo_pattern_t* p) {
    for (int i = n - 1; i >= 0; --i) {
      const argb c = colour(i);
      cairo_pattern_add_color_stop_rgba(p, double(float(i) / (n - 1)), c.r / 255.0, c.g / 255.0, c.b / 255.0,
                                        c.a / 255.0);
    }
    cairo_pattern_add_color_stop_rgba(p, 0.5, 0, 0, 0, 1);
  };
  const int w = 300, h = 40;
  struct row {
    const char* name;
    bool radial;
    int tolerance;
  } rows[] = {{"linear", false, 3}, {"radial", true, 12}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    test::xgl_surface s(w, h);
    tool::handle<gool::gradient_brush> b;
    if (r.radial)
      b = new gool::radial_brush(pointf(150, 20), gool::sizef(140, 140), gool::sizef(0, 0));
    else
      b = new gool::linear_brush(pointf(20, 0), pointf(140, 30));
    fill(*b);
    s.gfx->set_fill_brush(b, gool::recti(0, 0, w, h));
    s.write_png(std::string("xgl_many_stops_") + r.name);
    cairo_surface_t* want = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(want);
    cairo_pattern_t* p =
        r.radial ? cairo_pattern_create_radial(150, 20, 0, 150, 20, 140) : cairo_pattern_create_linear(20, 0, 140, 30);
    cairo_stops(p);
    cairo_pattern_set_extend(p, r.radial ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REFLECT);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    cairo_surface_flush(want);
    int off = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const argb got = s.pixel(x, y);
        const argb exp =
            test::bgra_pixel(cairo_image_surface_get_data(want) + y * cairo_image_surface_get_stride(want) + x * 4);
        const int d = std::max(
            {std::abs(got.r - exp.r), std::abs(got.g - exp.g), std::abs(got.b - exp.b), std::abs(got.a - exp.a)});
        if (d > r.tolerance) ++off;
      }
    cairo_surface_destroy(want);
    // The linear ramp samples the line finer than its pixels; the radial
    // gradient's 64 samples miss the black step at 0.5 (a ring).
    EXPECT_LE(off, r.radial ? 3 * w : w / 10) << r.name;
  }
  // A line far shorter than a pixel paints the mean of its colours in
  // every pixel: of two stops, black and white, mid grey.
  test::xgl_surface s(40, 10);
  tool::handle<gool::linear_brush> tiny = new gool::linear_brush(pointf(0, 0), pointf(0.001f, 0.0003f));
  tiny->add_stop(0.0f, argb(0, 0, 0, 255));
  tiny->add_stop(1.0f, argb(255, 255, 255, 255));
  s.gfx->set_fill_brush(tiny, gool::recti(0, 0, 40, 10));
  for (int y = 0; y < 10; y += 3)
    for (int x = 0; x < 40; x += 7) {
      EXPECT_EQ(s.pixel(x, y).a, 255);
      EXPECT_NEAR(s.pixel(x, y).r, 128, 2);
    }
}

TEST(XglGraphicsBrush, ImageBrushKeepsImagePixelsAtScaleTwo) {
  // A 2 x 2 checker: one image pixel must cover one device pixel even
  // when the graphics draws at scale 2.
  const argb red(255, 0, 0, 255), blue(0, 0, 255, 255);
  tool::handle<gool::bitmap> img = bitmap_of(2, 2, {red, blue, blue, red});
  test::xgl_surface s(8, 8);
  s.gfx->set_scale(2, 2);
  s.gfx->set_fill_image(img);
  s.gfx->draw_rect(pointf(0, 0), gool::sizef(4, 4), false, true);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const argb want = (x + y) % 2 ? blue : red;
      EXPECT_EQ(s.pixel(x, y).r, want.r) << x << "," << y;
      EXPECT_EQ(s.pixel(x, y).b, want.b) << x << "," << y;
    }
}

TEST(XglGraphicsBrush, OpacityScalesASolidFill) {
  test::xgl_surface s(4, 4);
  s.gfx->set_fill_color(argb(255, 0, 0, 255));
  s.gfx->_registers.opacity = 0.5f;
  s.gfx->draw_rect(pointf(0, 0), gool::sizef(4, 4), true, true);
  EXPECT_NEAR(s.pixel(2, 2).a, 128, 1);
  EXPECT_NEAR(s.pixel(2, 2).r, 128, 1);
}

// --- bitmap targets --------------------------------------------------------------------------

TEST(XglTargets, BitmapTargetsKeepTheEngineByteOrder) {
  // Both targets, and an image drawn from one bitmap into another: red
  // must stay red (no red-blue exchange on any path).
  for (int kind = 0; kind < 2; ++kind) {
    tool::handle<gool::bitmap> src = new gool::bitmap(gool::sizei(4, 4), true, true);
    {
      tool::handle<gool::graphics> g = kind ? xgl::create_bitmap_graphics(nullptr, src, argb::transparent())
                                            : xgl::create_bitmap_bits_graphics(src, argb::transparent());
      ASSERT_TRUE(g) << kind;
      g->fill_rect(argb(255, 0, 0, 255), recti(0, 0, 4, 4));
    }
    EXPECT_EQ(src->pixels().ptr[5].r, 255) << kind;
    EXPECT_EQ(src->pixels().ptr[5].b, 0) << kind;
    tool::handle<gool::bitmap> dst = new gool::bitmap(gool::sizei(4, 4), true, true);
    {
      tool::handle<gool::graphics> g = xgl::create_bitmap_bits_graphics(dst, argb::transparent());
      g->draw_image_at_point(src, pointf(0, 0), 255);
    }
    EXPECT_EQ(dst->pixels().ptr[5].r, 255) << kind;
    EXPECT_EQ(dst->pixels().ptr[5].b, 0) << kind;
  }
}

TEST(XglTargets, InitialColourFillsAndMarkerKeeps) {
  const argb green(0, 255, 0, 255);
  tool::handle<gool::bitmap> b = bitmap_of(2, 2, {green, green, green, green});
  { tool::handle<gool::graphics> g = xgl::create_bitmap_bits_graphics(b, argb::gray()); }
  EXPECT_EQ(b->pixels().ptr[0].g, 255);
  { tool::handle<gool::graphics> g = xgl::create_bitmap_bits_graphics(b, argb(0, 0, 255, 255)); }
  EXPECT_EQ(b->pixels().ptr[0].b, 255);
  EXPECT_EQ(b->pixels().ptr[0].g, 0);
}

// The application's drawing onto bitmaps: the bitmap holds the drawing as
// soon as the call returns, over what it held before (the marker keeps
// it); a bitmap without pixels gets no graphics.
TEST(XglTargets, ApplicationDrawsOntoBitmaps) {
  using draw_call = int (xgl::application::*)(gool::bitmap*, const std::function<void(gool::graphics*)>&);
  const draw_call calls[] = {&xgl::application::draw_on_bitmap, &xgl::application::draw_on_pixels};
  const argb green(0, 255, 0, 255);
  for (draw_call call : calls) {
    tool::handle<gool::bitmap> b = bitmap_of(2, 2, {green, green, green, green});
    const int drawn = (xgl::app_instance()->*call)(
        b, [](gool::graphics* g) { g->fill_rect(argb(255, 0, 0, 255), recti(0, 0, 1, 2)); });
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(b->pixels().ptr[0].r, 255);
    EXPECT_EQ(b->pixels().ptr[1].g, 255) << "the pixels under no drawing stay";
    tool::handle<gool::bitmap> empty = new gool::bitmap(gool::sizei(0, 0), true, true);
    EXPECT_EQ((xgl::app_instance()->*call)(empty, [](gool::graphics*) {}), 0);
  }
}

}  // namespace

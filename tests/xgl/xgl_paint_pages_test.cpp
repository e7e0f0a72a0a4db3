// Element painting in pixels on the vector back end: the geometry of
// gradients (angles, stop positions, clipping to rounded corners) read
// back from an ARGB32 surface, and pages of coloured, gradient, rounded and
// filtered boxes painted off screen and compared with the screenshots headless
// Chromium takes of the same pages (tests/xgl/data/paint_pages/*.png,
// written by tools/chromium_shots/chromium_shots.py).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/xgl_surface.h"

namespace {

using dravin_test::len;

// The folder is found through the environment so the test can run from any directory. With the
// variable unset the path is relative, which works only when the working directory is the source
// root.
std::string pages_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/xgl/data/paint_pages";
}

// The tolerance is inclusive and applies to each channel separately, alpha too, so an unpainted
// pixel cannot pass for an opaque one.
bool near(gool::argb got, gool::argb want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

std::string text(gool::argb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// One element with a fixed box, painted directly without a page. Members are initialised in the
// order they are declared, and that order matters: e comes from dom, and s refers to e's own
// style.
struct GradientPixelsTest : ::testing::Test {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  html::style& s = dravin_test::own_style(e);
  GradientPixelsTest() {
    s.display = 3;
    e->ensure_layout(&v);
    // The size is written by hand, not computed by layout. It equals the surface made for each
    // row, so probe coordinates are also box coordinates.
    e->ldata->dim = {100, 40};
  }
  // A negative position stands for a stop given without one. In the row -1, 0.25, -1 only the
  // yellow stop has a position; the outer two are expected to fall at the line's ends.
  static tool::handle<html::linear_gradient> linear(std::vector<std::pair<float, gool::argb>> stops) {
    tool::handle<html::linear_gradient> g = new html::linear_gradient();
    for (const auto& st : stops)
      g->add_stop(st.first < 0 ? tool::float_v() : tool::float_v(st.first), gool::color_v(st.second));
    return g;
  }
};

const gool::argb red(255, 0, 0, 255), blue(0, 0, 255, 255), yellow(255, 255, 0, 255), clear(0, 0, 0, 0);

TEST_F(GradientPixelsTest, GradientGeometryInPixels) {
  struct probe {
    int x, y;
    gool::argb want;
  };
  struct row {
    float angle;  // radians from the x axis towards +y
    std::vector<std::pair<float, gool::argb>> stops;
    const char* radius;
    std::vector<probe> probes;
    const char* why;
  };
  // Wanted colours follow from pixel centres. With yellow at 0.25 and blue at 1, x = 62 lies at
  // (0.625 - 0.25) / 0.75 = 0.5, an even mix of 128 in each channel. For the 20px corner, (1, 1)
  // is about 26 from the arc's centre (20, 20) and so is cut off, while (10, 10) is about 13 away
  // and stays filled.
  const row rows[] = {
      {0,
       {{-1, red}, {-1, blue}},
       "",
       {{0, 20, red}, {99, 20, blue}, {50, 5, gool::argb(127, 0, 128, 255)}},
       "angle 0 runs from the left edge to the right one"},
      {3.14159265f, {{-1, red}, {-1, blue}}, "", {{0, 20, blue}, {99, 20, red}}, "a half turn runs right to left"},
      {1.5707964f,
       {{-1, red}, {-1, blue}},
       "",
       {{50, 0, red}, {50, 39, blue}, {0, 20, gool::argb(127, 0, 128, 255)}},
       "a quarter turn runs downwards"},
      {0,
       {{-1, red}, {0.25f, yellow}, {-1, blue}},
       "",
       {{25, 20, yellow}, {62, 20, gool::argb(128, 128, 128, 255)}},
       "a stop at 25% lies a quarter along the line"},
      {0,
       {{-1, red}, {-1, red}},
       "20px",
       {{1, 1, clear}, {98, 38, clear}, {10, 10, red}, {50, 20, red}},
       "rounded corners clip the gradient"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<html::linear_gradient> g = linear(r.stops);
    g->angle = r.angle;
    s.background_gradient = g.ptr();
    // The rows share one style, so the radii are assigned every time; otherwise one row's corners
    // would carry over into the next.
    for (int i = 0; i < 8; ++i) s.border_radius[i] = len(r.radius);
    // A new surface for each row: on a reused one the cut-off corners would still show the
    // previous row's colours.
    test::xgl_surface surface(100, 40);
    e->draw_background(&v, surface.gfx, {0, 0});
    // Ends are read half a pixel in. Over the height of 40 that is 1/80 of the line, about 3 of
    // 255 levels, which the tolerance just admits.
    for (const probe& p : r.probes)
      EXPECT_TRUE(near(surface.pixel(p.x, p.y), p.want, 3))
          << "at " << p.x << "," << p.y << ": " << text(surface.pixel(p.x, p.y)) << ", want " << text(p.want);
  }
}

// The colour channels within 8 levels (the screenshot may carry no alpha).
bool near_colour(gool::argb got, gool::argb want) {
  return std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 && std::abs(got.b - want.b) <= 8;
}

// The share of pixels whose channels differ by more than 8 levels from the
// reference screenshot.
double differing_share(test::xgl_surface& s, const std::string& png) {
  // Cairo reports a failed load through the surface's status, never by a null pointer, and the
  // failed surface still goes through destroy.
  cairo_surface_t* ref = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(ref) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(ref);
    // An unreadable reference counts as wholly different, so a lost screenshot fails the test
    // instead of passing it.
    return 1.0;
  }
  // The reference sets the area compared, so s has to be at least that large.
  const int w = cairo_image_surface_get_width(ref), h = cairo_image_surface_get_height(ref);
  const unsigned char* data = cairo_image_surface_get_data(ref);
  // Rows may be padded, so they are stepped by the stride and not by w * 4.
  const int stride = cairo_image_surface_get_stride(ref);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!near_colour(s.pixel(x, y), test::bgra_pixel(data + y * stride + x * 4))) ++differing;
  // The pixel data belongs to the surface, which therefore has to outlive the loop.
  cairo_surface_destroy(ref);
  return double(differing) / double(w * h);
}

TEST(PaintPages, MatchChromiumScreenshots) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  const char* pages[] = {"01_colours",
                         "02_linear_gradients",
                         "03_radial_gradients",
                         "04_rounded_corners",
                         "05_gradient_shorthand",
                         "06_gradient_angles",
                         "07_relative_shifts",
                         "08_relative_more",
                         "09_positioned_in_text",
                         "10_colour_filters",
                         "11_blurs"};
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    // A new view for each page keeps documents and styles from carrying over.
    tool::handle<html::headless_view> v = new html::headless_view(html::sizei(400, 300));
    // The back end's application: it answers that layers draw CSS filters.
    v->set_app(xgl::app_instance());
    v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
    // A failed assertion leaves the whole test, so the pages after it are not compared.
    ASSERT_TRUE(v->load_file(tool::string((std::string(page) + ".html").c_str())));
    html::document* d = v->doc();
    ASSERT_NE(d, nullptr);
    d->ensure_subtree_styles(v);
    // Styles are resolved before this, and the inner call runs first: the height is set from what
    // set_width returns.
    d->set_height(v, d->set_width(v, 400));
    test::xgl_surface surface(400, 300);
    // The backdrop must be opaque white as in the screenshots, or areas the page leaves unpainted
    // would count as differing.
    surface.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, 400, 300));
    surface.gfx->painted_root = d;
    d->draw(v, surface.gfx, d->position_in(nullptr), html::DRAW_IN_FLOW);
    const double share = differing_share(surface, pages_dir() + "/" + page + ".png");
    // One per cent of 400 x 300 is 1200 pixels, room for differences in edge smoothing. The
    // message is evaluated only on failure, so the image is written only then.
    EXPECT_LE(share, 0.01) << "differing share " << share << "; see " << surface.write_png(page);
  }
}

}  // namespace

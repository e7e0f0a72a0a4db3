// The painting and border pages painted off screen through the Direct2D
// application's raw-bits graphics (its create_bitmap_graphics) against the
// vector back end's pixels of the same layout.
// Both back ends draw through cairo in the end, so the tolerance is far
// tighter than the comparison with Chromium's screenshots (at most 1% of
// the pixels more than 8 levels apart): at most 0.2% of the pixels may
// differ by more than 2 levels in a channel. A failing page keeps its
// difference image (differing pixels in magenta over a faded copy) with
// both pictures.
//
// Known differences, with their reason:
// - Dashed and dotted borders: the Direct2D dash style gives 2 px dashes
//   square ends where the vector back end rounds them, and starts the
//   pattern at the line's start where the vector back end centres it, so a
//   dot can fall one pixel over. Those pages allow 0.6% of their pixels.
// - Blurs (paint page 11_blurs) are not compared: a filtered layer's content
//   is an off-screen bitmap of the element's box and the blur keeps to its
//   input's bounds, so nothing blurs past the box, where the vector back end
//   (and CSS) spread it.
// - Text is left out on both sides: the layout's application draws no glyph
//   runs (glyph runs on Direct2D are a piece of their own).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/d2d/d2d_application.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/xgl_surface.h"

namespace {

using gool::argb;

// A layout's application: CSS filters are drawn (as the Direct2D and vector
// applications say), nothing else is served.
class filters_application : public gool::application {
 public:
  bool supports_filters() const override { return true; }
};

std::string source_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return src ? src : ".";
}

struct page {
  const char* folder;
  const char* name;
  bool borders_only;  // the border pages compare their borders alone
  int allowed_per_mille = 2;
};

void draw_borders_of(html::view* v, html::element* e, gool::graphics* gx) {
  if (e->tag.val() == html::tag::T_HEAD) return;
  if (e->ldata && e->ldata.ptr() != html::element::null_layout_data()) e->draw_border(v, gx, e->position_in(nullptr));
  for (const tool::handle<html::node>& c : e->children)
    if (c->is_element()) draw_borders_of(v, static_cast<html::element*>(c.ptr()), gx);
}

void paint(html::view* v, html::document* d, gool::graphics* gx, bool borders_only) {
  gx->fill_rect(argb(255, 255, 255, 255), gool::recti(0, 0, 400, 300));
  if (borders_only) {
    draw_borders_of(v, d, gx);
    return;
  }
  gx->painted_root = d;
  d->draw(v, gx, d->position_in(nullptr), html::DRAW_IN_FLOW);
}

void write_png(const std::string& path, int w, int h, const std::function<argb(int, int)>& pixel) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const argb c = pixel(x, y);
      unsigned char* p = data + y * stride + x * 4;
      p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
    }
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

TEST(D2dPaintPages, MatchTheVectorBackEnd) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  tool::handle<d2d::application> direct_app = d2d::application::create();
  ASSERT_TRUE(direct_app) << "the Direct2D application is made over the layer";
  tool::handle<filters_application> app = new filters_application();
  const page pages[] = {
      {"tests/xgl/data/paint_pages", "01_colours", false},
      {"tests/xgl/data/paint_pages", "02_linear_gradients", false},
      {"tests/xgl/data/paint_pages", "03_radial_gradients", false},
      {"tests/xgl/data/paint_pages", "04_rounded_corners", false},
      {"tests/xgl/data/paint_pages", "05_gradient_shorthand", false},
      {"tests/xgl/data/paint_pages", "06_gradient_angles", false},
      {"tests/xgl/data/paint_pages", "07_relative_shifts", false},
      {"tests/xgl/data/paint_pages", "08_relative_more", false},
      {"tests/xgl/data/paint_pages", "09_positioned_in_text", false},
      {"tests/xgl/data/paint_pages", "10_colour_filters", false},
      {"tests/html/data/border_pages", "01_solid", true},
      {"tests/html/data/border_pages", "02_dashed", true, 6},
      {"tests/html/data/border_pages", "03_dotted", true, 6},
      {"tests/html/data/border_pages", "04_rounded", true},
  };
  constexpr int W = 400, H = 300;
  for (const page& p : pages) {
    SCOPED_TRACE(p.name);
    tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, H));
    v->set_app(app);
    v->fixture_folder = tool::ustring(tool::string((source_dir() + "/" + p.folder).c_str()));
    ASSERT_TRUE(v->load_file(tool::string((std::string(p.name) + ".html").c_str())));
    html::document* d = v->doc();
    ASSERT_NE(d, nullptr);
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, W));

    test::xgl_surface vector(W, H);
    paint(v, d, vector.gfx, p.borders_only);
    tool::handle<gool::bitmap> direct = new gool::bitmap(gool::sizei(W, H), true, true);
    {
      tool::handle<gool::graphics> g = direct_app->create_bitmap_graphics(direct, argb(255, 255, 255, 255));
      ASSERT_TRUE(g);
      paint(v, d, g, p.borders_only);
    }  // released: the drawing is in the bitmap

    int differing = 0, inked = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const argb a = vector.pixel(x, y), b = direct->pixel(x, y);
        if (a.r < 250 || a.g < 250 || a.b < 250) ++inked;
        if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2 || std::abs(a.a - b.a) > 2)
          ++differing;
      }
    EXPECT_GE(inked * 100, W * H) << "the page paints too little to compare";
    if (differing * 1000 > W * H * p.allowed_per_mille) {
      const std::string base = d2d_test::png_dir() + "/d2d_page_" + p.name;
      write_png(base + "_vector.png", W, H, [&](int x, int y) { return vector.pixel(x, y); });
      write_png(base + "_direct.png", W, H, [&](int x, int y) { return direct->pixel(x, y); });
      write_png(base + "_difference.png", W, H, [&](int x, int y) {
        const argb a = vector.pixel(x, y), b = direct->pixel(x, y);
        const bool off =
            std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2 || std::abs(a.a - b.a) > 2;
        return off ? argb(255, 0, 255, 255)
                   : argb(uint8_t(191 + a.r / 4), uint8_t(191 + a.g / 4), uint8_t(191 + a.b / 4), 255);
      });
      ADD_FAILURE() << differing << " pixels differ by more than 2 levels; see " << base << "_difference.png";
    }
  }
}

}  // namespace

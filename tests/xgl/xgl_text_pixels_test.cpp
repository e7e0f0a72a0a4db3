// Text in pixels as the desktop draws it: a page of paragraphs in DejaVu
// Sans painted off screen and compared with the screenshot headless
// Chromium takes of the same page under the same fontconfig settings
// (tests/xgl/data/text_shots/*.png, written by
// tools/chromium_shots/chromium_shots.py with the test's fonts.conf), and
// glyphs placed between pixels.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/xgl_surface.h"

namespace {

std::string shots_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/xgl/data/text_shots";
}

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

bool inked(gool::argb c) { return c.r < 250 || c.g < 250 || c.b < 250; }

// Of the pixels inked in either picture, the share whose channels differ
// by more than `levels`: the white page around the text counts for
// nothing, so a picture of no text at all differs wholly.
double differing_ink_share(test::xgl_surface& s, const std::string& png, int levels, std::string& why) {
  cairo_surface_t* ref = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(ref) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(ref);
    why = "no picture " + png;
    return 1.0;
  }
  const int w = cairo_image_surface_get_width(ref), h = cairo_image_surface_get_height(ref);
  const unsigned char* data = cairo_image_surface_get_data(ref);
  const int stride = cairo_image_surface_get_stride(ref);
  int ink = 0, differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const gool::argb a = s.pixel(x, y), b = test::bgra_pixel(data + y * stride + x * 4);
      if (!inked(a) && !inked(b)) continue;
      ++ink;
      if (std::abs(a.r - b.r) > levels || std::abs(a.g - b.g) > levels || std::abs(a.b - b.b) > levels) ++differing;
    }
  cairo_surface_destroy(ref);
  why = std::to_string(differing) + " of " + std::to_string(ink) + " inked pixels differ";
  return ink ? double(differing) / double(ink) : 1.0;
}

void paint_page(const std::string& dir, const char* page, test::xgl_surface& surface) {
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(400, 300));
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  ASSERT_TRUE(v->load_file(tool::string((std::string(page) + ".html").c_str())));
  html::document* d = v->doc();
  ASSERT_NE(d, nullptr);
  d->ensure_subtree_styles(v);
  d->set_height(v, d->set_width(v, 400));
  surface.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, 400, 300));
  surface.gfx->painted_root = d;
  d->draw(v, surface.gfx, d->position_in(nullptr), html::DRAW_IN_FLOW);
}

TEST(TextPixels, ParagraphsMatchChromium) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const dravin_test::dom_fixture names;
  test::xgl_surface surface(400, 300);
  paint_page(shots_dir(), "01_paragraphs", surface);
  // A pixel differs when a channel is off by more than an eighth of its
  // range (32 levels): smoothing that both draw alike but for a shade
  // counts as alike, a glyph a quarter pixel away or in another hinting
  // does not. Text of whole-pixel positions or in colour fringes differs
  // in a quarter of its pixels.
  std::string why, close;
  const double share = differing_ink_share(surface, shots_dir() + "/01_paragraphs.png", 32, why);
  const double near = differing_ink_share(surface, shots_dir() + "/01_paragraphs.png", 8, close);
  EXPECT_LT(share, 0.08) << why << "; see " << surface.write_png("text_paragraphs");
  std::printf("paragraphs against Chromium: %s by 32 levels (%.1f%%), %s by 8 (%.1f%%)\n", why.c_str(), share * 100,
              close.c_str(), near * 100);
}

}  // namespace

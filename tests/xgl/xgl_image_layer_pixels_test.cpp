// Background images in pixels on the vector back end: "cover" scales the
// picture past the box and the clip keeps it inside; "contain" fits it and
// leaves the rest of the box bare.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/xgl_surface.h"

namespace {

// A 100 x 50 picture, red on its left half and blue on its right half.
tool::handle<gool::bitmap> halves() {
  tool::handle<gool::bitmap> b = new gool::bitmap({100, 50}, true, true);
  const tool::writable_slice<uint8_t> px = b->writable_pixels();
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      uint8_t* p = px.start + (y * 100 + x) * 4;  // b, g, r, a
      p[0] = x < 50 ? 0 : 255;
      p[1] = 0;
      p[2] = x < 50 ? 255 : 0;
      p[3] = 255;
    }
  return b;
}

TEST(ImageLayerPixels, CoverAndContain) {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  html::style& s = dravin_test::own_style(e);
  s.display = 3;
  e->ensure_layout(&v);
  e->ldata->dim = {100, 100};
  s.background.image = html::image_ref(new html::image_rec(), nullptr);
  s.background.image.rec->img = halves();
  struct probe {
    int x, y;
    gool::argb want;
  };
  struct row {
    int keyword;
    std::vector<probe> probes;
    const char* why;
  };
  const gool::argb red(255, 0, 0, 255), blue(0, 0, 255, 255), bare(0, 0, 0, 0);
  const row rows[] = {
      {html::LK_COVER,
       {{10, 10, red}, {90, 90, red}, {95, 50, red}},
       "cover: 200.5 x 100, of which the box shows the red half"},
      {html::LK_CONTAIN, {{10, 10, red}, {90, 40, blue}, {50, 75, bare}}, "contain: 100 x 50 at the top"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    s.background.width = dravin_test::keyword(r.keyword);
    s.background.height = dravin_test::keyword(r.keyword);
    test::xgl_surface surface(120, 120);
    s.draw_image_layer(&v, surface.gfx, s.background, {0, 0, 100, 100}, 0, e);
    for (const probe& p : r.probes) {
      const gool::argb got = surface.pixel(p.x, p.y);
      EXPECT_TRUE(std::abs(got.r - p.want.r) <= 8 && std::abs(got.b - p.want.b) <= 8 && std::abs(got.a - p.want.a) <= 8)
          << "at " << p.x << "," << p.y;
    }
    // Nothing leaves the box.
    EXPECT_EQ(surface.pixel(110, 50).a, 0);
  }
}

}  // namespace

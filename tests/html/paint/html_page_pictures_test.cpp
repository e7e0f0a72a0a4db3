// Whole pages painted as a window paints them, against Chromium's
// screenshots: every page NAME.html of tests/html/data/page_pictures is laid
// out in a headless view of 400 x 300 without scrollbars, in DejaVu
// (fontconfig pinned to the DejaVu fonts, as the layout-dump corpus runs),
// painted through the vector back end from the view's own entry (so the
// canvas under the document is painted too) and compared with NAME.png
// (written by tools/chromium_shots/chromium_shots.py). A pixel differs when
// a channel is more than 8 levels off; a page may differ in the share of
// its pixels its table row allows: 1% for pages of boxes, more for those
// whose text the two rasterisers draw apart. The pages are made of what
// authors write: borders of inline elements and double borders, square and
// rounded, collapsed table borders, column backgrounds (colours, and
// pictures placed in the column's or the group's box), empty cells the
// table hides, the canvas and the body's picture on it, presentational
// attributes, a broken picture's
// "alt" text, lengths in ex and list bullets, the edges of inline
// elements right to left, beside inline blocks and in percentages, and
// preformatted blocks whose start tags end their lines.
//
// A failing page writes its picture into $DRAVIN_TEST_PNG_DIR (or $TMPDIR)
// as page_NAME.png; DRAVIN_LAYOUT_PICTURES=1 writes every page's.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/files.h"
#include "tests/support/xgl_surface.h"

namespace {

constexpr int W = 400, H = 300;

std::string pages_dir() { return dravin_test::source_dir() + "/tests/html/data/page_pictures"; }

struct page_view : html::headless_view {
  page_view() : html::headless_view(html::sizei(W, H)) {}
  bool shows_scrollbars() override { return false; }
};

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

bool write_all() {
  const char* u = std::getenv("DRAVIN_LAYOUT_PICTURES");
  return u && std::string(u) == "1";
}

TEST(PagePictures, MatchChromiumScreenshots) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // A page may name a colour it must show about as much of as Chromium's
  // picture does (within a quarter): the border it is about, where text
  // moved by a pixel or two weighs more than that border in the share.
  const struct {
    const char* name;
    double allowed_percent;  // of the pixels
    gool::argb ink = gool::argb(0, 0, 0, 0);
  } pages[] = {
      // The inline boxes stand where Chromium's do (a pixel apart at most);
      // what differs is the two rasterisers' text.
      {"01_inline_borders", 4.5, gool::argb(0xcc, 0, 0, 255)},
      {"02_double_borders", 1.0},
      {"03_collapsed_winners", 1.0},
      {"04_column_backgrounds", 1.0},
      {"05_canvas_of_body", 1.0},
      {"06_presentational", 3.0},
      {"07_rounded_double", 1.5},
      {"08_empty_cells", 1.0},
      {"09_ex_and_bullets", 3.0},
      // Inline edges right to left, beside inline blocks and of
      // percentages: the borders are the colour looked for.
      {"10_inline_edges_rtl", 4.5, gool::argb(0, 0, 0xcc, 255)},
      {"11_column_images", 1.0},
      // The body's picture lies on the canvas at the root's corner, not in
      // the body's box (where the block over it would hide it).
      {"12_canvas_image_of_body", 1.0, gool::argb(40, 60, 200, 255)},
      // The line feed after a PRE start tag is no line of the block: the
      // blocks below stand where Chromium's do.
      {"13_pre_first_line", 1.5, gool::argb(0, 0, 204, 255)},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.name);
    cairo_surface_t* ref = cairo_image_surface_create_from_png((pages_dir() + "/" + p.name + ".png").c_str());
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << "no screenshot " << p.name << ".png";
    ASSERT_EQ(cairo_image_surface_get_width(ref), W);
    ASSERT_EQ(cairo_image_surface_get_height(ref), H);

    tool::handle<page_view> v = new page_view;
    v->set_app(xgl::app_instance());
    v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
    ASSERT_TRUE(v->load_file(tool::string((std::string(p.name) + ".html").c_str())));
    html::document* d = v->doc();
    ASSERT_NE(d, nullptr);
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, W));
    test::xgl_surface s(W, H);
    // White paper, as the screenshots' default background.
    s.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, W, H));
    v->graphics = s.gfx.ptr();
    v->invalidate(html::recti(0, 0, W, H));
    v->paint(nullptr, true);
    v->graphics = nullptr;

    const unsigned char* rp = cairo_image_surface_get_data(ref);
    const int stride = cairo_image_surface_get_stride(ref);
    auto near = [](gool::argb a, gool::argb b) {
      return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
    };
    int differing = 0, ink_want = 0, ink_got = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const gool::argb want = test::bgra_pixel(rp + y * stride + x * 4);
        const gool::argb got = s.pixel(x, y);
        if (!near(want, got)) ++differing;
        if (p.ink.a) {
          ink_want += near(want, p.ink);
          ink_got += near(got, p.ink);
        }
      }
    if (p.ink.a) {
      EXPECT_GT(ink_want, 100) << "the picture shows the colour the page is about";
      EXPECT_GE(ink_got * 4, ink_want * 3) << ink_got << " pixels of the colour where Chromium has " << ink_want;
      EXPECT_LE(ink_got * 4, ink_want * 5) << ink_got << " pixels of the colour where Chromium has " << ink_want;
    }
    cairo_surface_destroy(ref);
    const double share = 100.0 * differing / double(W * H);
    std::printf("%s: %.2f%% of the pixels differ from Chromium's\n", p.name, share);
    if (write_all()) std::printf("painted %s\n", s.write_png(std::string("page_") + p.name).c_str());
    EXPECT_LE(share, p.allowed_percent) << "(" << s.write_png(std::string("page_") + p.name) << ")";
  }
}

}  // namespace

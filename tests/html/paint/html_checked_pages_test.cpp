// Pages that tripped the engine's checks while they were laid out or
// painted, as style sheets write them: a generated box given a table
// section's display, a section holding a block between its cells, a
// picture laid out as a block below a line of fractional height, and an
// inline generated box in a section outside any table. Each page of
// tests/html/data/checked_pages is laid out and painted through the vector
// back end; the test runner's strict hook fails a page that reports, and
// each page must show what its boxes hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

struct page_view : html::headless_view {
  page_view() : html::headless_view(html::sizei(W, H)) {}
  bool shows_scrollbars() override { return false; }
};

struct painted_page {
  test::xgl_surface surface{W, H};
  static bool near(gool::argb p, gool::argb c) {
    return std::abs(p.r - c.r) <= 40 && std::abs(p.g - c.g) <= 40 && std::abs(p.b - c.b) <= 40;
  }
  int count(gool::argb c) {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) n += near(surface.pixel(x, y), c);
    return n;
  }
  // The box of the pixels near `c`: x0, y0, x1, y1 (exclusive).
  std::array<int, 4> extent(gool::argb c) {
    std::array<int, 4> e{W, H, 0, 0};
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (near(surface.pixel(x, y), c))
          e = {std::min(e[0], x), std::min(e[1], y), std::max(e[2], x + 1), std::max(e[3], y + 1)};
    return e;
  }
};

void paint(const std::string& name, painted_page& out) {
  tool::handle<page_view> v = new page_view;
  v->set_app(xgl::app_instance());
  v->fixture_folder =
      tool::ustring(tool::string((dravin_test::source_dir() + "/tests/html/data/checked_pages").c_str()));
  ASSERT_TRUE(v->load_file(tool::string(name.c_str())));
  for (int i = 0; i < 5; ++i) v->pump();
  html::document* d = v->doc();
  ASSERT_NE(d, nullptr);
  d->ensure_subtree_styles(v);
  d->set_height(v, d->set_width(v, W));
  out.surface.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, W, H));
  v->graphics = out.surface.gfx.ptr();
  v->invalidate(html::recti(0, 0, W, H));
  v->paint(nullptr, true);
  v->graphics = nullptr;
  v->set_doc(nullptr);
}

const gool::argb blue(0, 0, 255, 255), green(0, 128, 0, 255);

}  // namespace

TEST(CheckedPages, LayOutAndPaintWhatTheyHold) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  // the generated text of a section with no table around it, the block
  // between a section's cells, the inline generated text of a section
  for (const char* page : {"generated_section.html", "section_with_block.html", "section_inline_generated.html"}) {
    SCOPED_TRACE(page);
    painted_page p;
    paint(page, p);
    EXPECT_GE(p.count(blue), 40) << p.surface.write_png(page);
  }
  // The picture keeps its own 60 x 60 pixels in the 96 of its box (whose
  // content starts at the body's margin, 8), centred by its auto margins.
  painted_page p;
  paint("block_picture.html", p);
  const std::array<int, 4> e = p.extent(green);
  EXPECT_EQ(e[2] - e[0], 60) << p.surface.write_png("block_picture");
  EXPECT_EQ(e[3] - e[1], 60);
  EXPECT_EQ(e[0], 8 + 18);
  EXPECT_EQ(p.count(green), 3600);
}

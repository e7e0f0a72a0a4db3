// Whole pages of text on the Direct2D back end against the vector back end:
// the text pages (tests/xgl/data/text_pages) and plain-CSS pages
// (tests/acceptance/pages) laid out and painted by each with its own text
// analysis.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/d2d/d2d_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_element_text.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/peer_lines.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

// The Direct2D analysis of a text block (engine/d2d/d2d_text_analysis.h,
// whose layer header cannot share a unit with the graphics' glyph header).
namespace d2d {
void analyze_element_text(html::view* v, html::element* e, html::tflow::text_flow& flow,
                          tool::slice<tool::handle<html::node>> nodes);
}  // namespace d2d

namespace {

using gool::argb;

// A headless view whose text blocks are analysed by one back end, whatever
// analysis the process registered last.
class d2d_text_view : public html::headless_view {
 public:
  using html::headless_view::headless_view;
  void analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> content) override {
    d2d::analyze_element_text(this, e, flow, content);
  }
};
class xgl_text_view : public html::headless_view {
 public:
  using html::headless_view::headless_view;
  void analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> content) override {
    xgl::analyze_element_text(this, e, flow, content);
  }
};

void collect_text_blocks(html::element* e, std::vector<html::element*>& out) {
  if (e->is_text_block()) out.push_back(e);
  for (const tool::handle<html::node>& c : e->children)
    if (c->is_element()) collect_text_blocks(static_cast<html::element*>(c.ptr()), out);
}

// The text pages (tests/xgl/data/text_pages) and plain-CSS pages
// (tests/acceptance/pages) laid out and painted once by the Direct2D
// application and once by the vector back end, each with its own text
// analysis: every text block breaks into the same lines (the same first
// word, top and height), and the pictures agree but for glyph edges: at
// most 2% of the pixels more than 24 levels apart in a channel (a page
// whose lines moved would differ on every line). A failing page keeps
// both pictures.
// Known differences, with their reason:
// - The Direct2D fonts truncate the ascent (and round ascent plus
//   descent), the vector back end rounds it, so a line's baseline may sit
//   one pixel higher: each line's rows are compared at its own baselines.
// - 03_families (Arial, Helvetica) is left out: the Direct2D fonts resolve
//   family names against installed families only, where fontconfig maps
//   those names to their metric-compatible faces.
// - standard_tags.htm is left out: its headings' lines are 1 to 2 pixels
//   apart in height, from the two back ends' line metrics above.
// - pre_tabs.htm compares its lines alone: on both back ends the page's
//   BRs inside PRE are reported drawn before their layout (a fault of the
//   painting of line-break boxes, noticed here).
TEST(D2DTextPages, DrawAsTheVectorBackEnd) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  tool::handle<d2d::application> direct_app = d2d::application::create();
  ASSERT_TRUE(direct_app);
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  const std::string root = src ? src : ".";
  struct page {
    const char* folder;
    const char* file;
    bool pictures = true;  // false: the lines alone
  } pages[] = {
      {"tests/xgl/data/text_pages", "01_paragraphs.html"},
      {"tests/xgl/data/text_pages", "02_sizes.html"},
      {"tests/acceptance/pages", "text.htm"},
      {"tests/acceptance/pages", "decorations.htm"},
      {"tests/acceptance/pages", "lists.htm"},
      {"tests/acceptance/pages", "pre_tabs.htm", false},
  };
  constexpr int W = 640, H = 480;
  for (const page& p : pages) {
    SCOPED_TRACE(p.file);
    tool::handle<html::headless_view> views[2] = {new d2d_text_view(html::sizei(W, H)),
                                                  new xgl_text_view(html::sizei(W, H))};
    views[0]->set_app(direct_app);
    views[1]->set_app(xgl::app_instance());
    for (tool::handle<html::headless_view>& v : views) {
      v->fixture_folder = tool::ustring(tool::string((root + "/" + p.folder).c_str()));
      ASSERT_TRUE(v->load_file(tool::string(p.file)));
      html::document* d = v->doc();
      ASSERT_NE(d, nullptr);
      d->ensure_subtree_styles(v);
      d->set_height(v, d->set_width(v, W));
    }
    // The same lines.
    std::vector<html::element*> blocks[2];
    for (int k = 0; k < 2; ++k) collect_text_blocks(views[k]->doc(), blocks[k]);
    ASSERT_EQ(blocks[0].size(), blocks[1].size());
    int lines = 0;
    // Where each line's glyphs sit in the Direct2D picture against the
    // vector back end's, by row.
    std::vector<int> row_shift(size_t(H), 0);
    for (size_t i = 0; i < blocks[0].size(); ++i) {
      const html::text_block::layout_data& a = static_cast<html::text_block*>(blocks[0][i])->get_flow(views[0]);
      const html::text_block::layout_data& b = static_cast<html::text_block*>(blocks[1][i])->get_flow(views[1]);
      ASSERT_EQ(a.lines.size(), b.lines.size()) << "block " << i;
      for (int k = 0; k < a.lines.size(); ++k, ++lines) {
        EXPECT_EQ(dravin_test::first_word(a, a.lines[k]), dravin_test::first_word(b, b.lines[k]))
            << "block " << i << ", line " << k;
        EXPECT_EQ(a.lines[k].y, b.lines[k].y) << "block " << i << ", line " << k;
        EXPECT_EQ(a.lines[k].height, b.lines[k].height) << "block " << i << ", line " << k;
        // The truncated ascent: the same baseline or one pixel higher.
        const int raised = b.lines[k].baseline - a.lines[k].baseline;
        EXPECT_TRUE(raised == 0 || raised == 1) << "block " << i << ", line " << k << ": " << raised;
        const int top = blocks[1][i]->position_in(nullptr).y - b.scroll_pos.y + b.lines[k].y;
        for (int y = std::max(top, 0); y < std::min(top + b.lines[k].height, H); ++y) row_shift[size_t(y)] = -raised;
      }
    }
    EXPECT_GT(lines, 3) << "the page has text to compare";
    if (!p.pictures) {
      for (tool::handle<html::headless_view>& v : views) test::close_view_page(v.ptr());
      continue;
    }
    // Alike pictures.
    tool::handle<gool::bitmap> direct = new gool::bitmap(gool::sizei(W, H), true, true);
    {
      tool::handle<gool::graphics> g = direct_app->create_bitmap_graphics(direct, argb(255, 255, 255, 255));
      ASSERT_TRUE(g);
      views[0]->graphics = g.ptr();
      views[0]->invalidate(html::recti(0, 0, W, H));
      views[0]->paint(nullptr, true);
      views[0]->graphics = nullptr;
    }  // released: the drawing is in the bitmap
    std::unique_ptr<test::xgl_surface> vector;
    test::paint_view(views[1], vector, W, H);
    int inked = 0, differing = 0;
    // Each pixel averaged with its neighbours on the row: the vector back
    // end places glyphs at quarter pixels, this one on whole pixels.
    auto across = [&](auto pixel, int x) {
      int r = 0, g = 0, b = 0, n = 0;
      for (int k = std::max(0, x - 1); k <= std::min(W - 1, x + 1); ++k, ++n) {
        const argb c = pixel(k);
        r += c.r, g += c.g, b += c.b;
      }
      return argb(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n), 255);
    };
    for (int y = 1; y < H - 1; ++y)
      for (int x = 0; x < W; ++x) {
        const argb a = across([&](int k) { return vector->pixel(k, y); }, x),
                   b = across([&](int k) { return direct->pixel(k, y + row_shift[size_t(y)]); }, x);
        if (a.r < 200 || a.g < 200 || a.b < 200) ++inked;
        if (std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24) ++differing;
      }
    EXPECT_GT(inked, W * H / 200) << "the page paints too little to compare";
    if (differing * 100 > W * H * 2) {
      const std::string name = std::string("d2d_text_page_") + p.file;
      const std::string base = d2d_test::png_dir() + "/" + name;
      vector->write_png(name + "_vector");
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const argb c = direct->pixel(x, y);
          unsigned char* q = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
          q[0] = c.b, q[1] = c.g, q[2] = c.r, q[3] = c.a;
        }
      cairo_surface_mark_dirty(s);
      cairo_surface_write_to_png(s, (base + "_direct.png").c_str());
      cairo_surface_destroy(s);
      ADD_FAILURE() << differing << " pixels differ by more than 24 levels; see " << base << "_direct.png";
    }
    std::fprintf(stderr, "%s: %d lines, %d of %d pixels apart (%d inked)\n", p.file, lines, differing, W * H, inked);
    for (tool::handle<html::headless_view>& v : views) test::close_view_page(v.ptr());
  }
}

}  // namespace

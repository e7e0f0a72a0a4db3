// The vector back end's print view: a document printed page by page into a
// PDF (one page size, one scale, each page showing only the blocks recorded
// on it), and its text filter by line page and page range.
#include "engine/xgl/xgl_print_view.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_print_target.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/image_tools.h"
#include "tests/support/markup_support.h"
#include "tests/support/print_filter_rows.h"
#include "tests/support/xgl_surface.h"

namespace {

using dravin_test::have_tool;
using dravin_test::quote;

struct print_setup {
  tool::handle<html::headless_view> parent = new html::headless_view(html::sizei(640, 480));
  tool::handle<xgl::print_view> pv = new xgl::print_view(parent, xgl::app_instance());
  ~print_setup() { parent->destroy_window(); }
};

// The application itself makes no print view and no print target.
TEST(XglPrintView, ApplicationDoesNotPrint) {
  print_setup s;
  EXPECT_EQ(xgl::app_instance()->create_print_view(s.parent).ptr(), nullptr);
  tool::handle<gool::print_target> t = new xgl::pdf_print_target(tool::string("/dev/null"));
  xgl::app_instance()->create_print_target(t);
  EXPECT_EQ(t.ptr(), nullptr);
}

// Three blocks cut into three pages of their height, printed at 192 dpi
// (half a pixel per printer pixel): three square pages, each showing its
// own block at its place and neither of the others.
TEST(XglPrintView, ThreePageJob) {
  if (!have_tool("pdfinfo") || !have_tool("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  dravin_test::dom_fixture names;
  print_setup s;
  tool::handle<html::document> doc = dravin_test::parse(
      "<html><body style='margin:0'>"
      "<div id=a style='height:400px; background-color: rgb(255,0,0)'></div>"
      "<div id=b style='height:400px; background-color: rgb(0,255,0)'></div>"
      "<div id=c style='height:400px; background-color: rgb(0,0,255)'></div>"
      "</body></html>",
      s.pv);
  s.pv->set_doc(doc);
  s.pv->host = names.el("host");
  s.pv->host->ldata = new html::layout_data;
  s.pv->host->ldata->dim = html::sizei(1600, 1200);
  s.pv->layout_document();
  ASSERT_EQ(s.pv->cut_into_pages(400), 3);
  const char16_t* ids[] = {u"a", u"b", u"c"};
  for (uint16_t n = 1; n <= 3; ++n) {
    html::element* e = doc->find_by_id(tool::ustring(ids[n - 1]));
    ASSERT_TRUE(e && e->ldata) << n;
    EXPECT_EQ(e->ldata->first_page, n);
    EXPECT_EQ(e->ldata->last_page, n);
  }
  EXPECT_FALSE(s.pv->select_page(4));

  dravin_test::scratch_dir dir;
  const std::string pdf = dir.path("doc.pdf");
  tool::handle<xgl::pdf_print_target> t = new xgl::pdf_print_target(tool::string(pdf.c_str()));
  t->dpi = gool::geom::size_t<int>(192, 192);
  t->page_size = gool::geom::size_t<int>(1600, 1600);
  t->page_rect = gool::geom::rect_t<int>(gool::geom::size_t<int>(t->page_size));
  ASSERT_TRUE(t->print(tool::ustring(u"doc"), [&](gool::graphics* g, int n) {
    s.pv->page_graphics = g;
    EXPECT_TRUE(s.pv->select_page(n));
    s.pv->paint(nullptr, false);
    s.pv->page_graphics = nullptr;
    return n < 3;
  }));
  const std::string info = dravin_test::squeezed_output("pdfinfo -f 1 -l 3 " + quote(pdf));
  EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
  for (int p = 1; p <= 3; ++p)
    EXPECT_NE(info.find("Page " + std::to_string(p) + " size: 600 x 600 pts"), std::string::npos) << info;
  ASSERT_EQ(dravin_test::run("pdftoppm -r 24 " + quote(pdf) + " " + quote(dir.path("page"))), 0);
  const int want[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int p = 1; p <= 3; ++p) {
    const dravin_test::rgba_image img =
        dravin_test::read_netpbm(dravin_test::read_file(dir.path("page-" + std::to_string(p) + ".ppm")));
    ASSERT_TRUE(img.ok()) << p;
    // Block k fills the k-th quarter of the page from the top.
    for (int k = 1; k <= 3; ++k) {
      const uint8_t* px = img.at(img.width / 2, img.height * (2 * k - 1) / 8);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(px[ch], k == p ? want[k - 1][ch] : 255) << "page " << p << " block " << k << " channel " << ch;
    }
    const uint8_t* below = img.at(img.width / 2, img.height * 7 / 8);
    EXPECT_EQ(below[0] + below[1] + below[2], 3 * 255) << "page " << p << ": nothing past the blocks";
  }
}

bool any_ink(test::xgl_surface& surf, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (surf.pixel(x, y).a) return true;
  return false;
}

// A glyph run is drawn while not paginating, else only when its line is on
// this page (or on none) and the whole line lies in the page's range.
TEST(XglPrintView, GlyphRunsByLinePageAndRange) {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 40, 400, false, 1, nullptr);
  ASSERT_TRUE(f);
  tool::handle<html::tflow::text_flow> flow = dravin_test::glyph_filter_flow(f->glyph_index('H'));
  gool::tflow::glyph_run run;
  run.font = f.ptr();
  run.glyph_count = 1;
  for (const dravin_test::glyph_filter_row& r : dravin_test::glyph_filter_rows()) {
    print_setup s;
    test::xgl_surface surf(80, 80);
    flow->lines[0].page = r.line_page;
    run.line = r.line;
    s.pv->page.paginating = r.paginating;
    s.pv->page.page_no = r.page;
    s.pv->page.range_top = r.top;
    s.pv->page.range_bottom = r.bottom;
    s.pv->draw_glyph_run(surf.gfx, *flow, run, gool::geom::point_t<float>(10, 60), gool::argb(0, 0, 0, 255), nullptr);
    EXPECT_EQ(any_ink(surf, 80, 80), r.drawn) << r.why;
  }
}

// A text background is filled unless, while paginating, the line at its
// position is on another page or the rectangle leaves the page's range.
TEST(XglPrintView, TextBackgroundsByLinePageAndRange) {
  dravin_test::dom_fixture names;
  html::element* p = names.el("p");
  tool::handle<html::tflow::text_flow> flow = dravin_test::background_filter_flow();
  p->ldata = flow.ptr();
  for (const dravin_test::background_filter_row& r : dravin_test::background_filter_rows()) {
    print_setup s;
    test::xgl_surface surf(60, 60);
    s.pv->page.paginating = r.paginating;
    s.pv->page.page_no = 2;
    s.pv->page.range_top = 6;
    s.pv->page.range_bottom = 39;
    s.pv->fill_text_background(surf.gfx, p, r.pos, gool::geom::rect_t<float>(10, r.top, 50, r.bottom),
                               gool::argb(0, 0, 255, 255));
    EXPECT_EQ(any_ink(surf, 60, 60), r.filled) << r.why;
  }
  p->ldata = nullptr;
}

}  // namespace

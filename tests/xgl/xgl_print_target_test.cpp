// Printing into PDF files: the page arithmetic, the number and size of the
// pages of a job, and every page drawn at the same scale (checked on the
// pages as poppler's tools read and render them).
#include "engine/xgl/xgl_print_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/xgl/xgl_graphics.h"
#include "platform/print/pl_print.h"
#include "tests/support/image_tools.h"

namespace {

using dravin_test::have_tool;
using dravin_test::quote;
using dravin_test::squeezed_output;

xgl::pdf_print_target* a4_at(int dpi, const std::string& path) {
  auto* t = new xgl::pdf_print_target(tool::string(path.c_str()));
  t->dpi = gool::geom::size_t<int>(dpi, dpi);
  t->page_size = gool::geom::size_t<int>(dpi * 827 / 100, dpi * 1169 / 100);
  t->page_rect = gool::geom::rect_t<int>(gool::geom::size_t<int>(t->page_size));
  return t;
}

TEST(XglPrintTarget, PageGeometry) {
  struct row {
    int dpi, width, height;
    float page_w, page_h, scale;
    bool ok;
    const char* why;
  } rows[] = {
      {600, 4960, 7016, 793.6f, 1122.56f, 0.16f, true, "A4 at 600 dpi"},
      {96, 800, 600, 800, 600, 1, true, "one printer pixel to the pixel"},
      {0, 800, 600, 0, 0, 0, false, "no resolution"},
      {300, 0, 0, 0, 0, 0, false, "no page"},
  };
  for (const row& r : rows) {
    tool::handle<xgl::pdf_print_target> t = new xgl::pdf_print_target(tool::string("/dev/null"));
    t->dpi = gool::geom::size_t<int>(r.dpi, r.dpi);
    t->page_size = gool::geom::size_t<int>(r.width, r.height);
    t->page_rect = gool::geom::rect_t<int>(gool::geom::size_t<int>(t->page_size));
    gool::geom::size_t<float> page, scale;
    ASSERT_EQ(t->page_geometry(page, scale), r.ok) << r.why;
    if (!r.ok) continue;
    EXPECT_NEAR(page.x, r.page_w, 0.01) << r.why;
    EXPECT_NEAR(page.y, r.page_h, 0.01) << r.why;
    EXPECT_NEAR(scale.x, r.scale, 1e-5) << r.why;
    EXPECT_NEAR(scale.y, r.scale, 1e-5) << r.why;
  }
}

// Three pages, each with the top-left quarter of the page (in printer
// pixels) filled: three pages of one size, the quarter where it belongs
// on each.
TEST(XglPrintTarget, PagesShareOneScale) {
  if (!have_tool("pdfinfo") || !have_tool("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  dravin_test::scratch_dir dir;
  const std::string pdf = dir.path("job.pdf");
  tool::handle<xgl::pdf_print_target> t = a4_at(300, pdf);
  std::vector<int> pages;
  ASSERT_TRUE(t->print(tool::ustring(u"three pages"), [&](gool::graphics* g, int n) {
    pages.push_back(n);
    g->fill_rect(gool::argb(255, 0, 0, 255), gool::recti(0, 0, t->page_size.x / 2, t->page_size.y / 2));
    return n < 3;
  }));
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
  const std::string info = squeezed_output("pdfinfo -f 1 -l 3 " + quote(pdf));
  EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
  EXPECT_NE(info.find("Title: three pages"), std::string::npos) << info;
  // 8.27 x 11.69 inches (A4 in whole printer pixels) at 72 points each.
  for (int p = 1; p <= 3; ++p) {
    const std::string size = "Page " + std::to_string(p) + " size: 595.44 x 841.68 pts";
    EXPECT_NE(info.find(size), std::string::npos) << info;
  }
  ASSERT_EQ(dravin_test::run("pdftoppm -r 20 " + quote(pdf) + " " + quote(dir.path("page"))), 0);
  for (int p = 1; p <= 3; ++p) {
    const dravin_test::rgba_image img =
        dravin_test::read_netpbm(dravin_test::read_file(dir.path("page-" + std::to_string(p) + ".ppm")));
    ASSERT_TRUE(img.ok()) << p;
    // Inside the quarter red, past it white: the same on every page.
    const uint8_t* in = img.at(img.width * 45 / 100, img.height * 45 / 100);
    const uint8_t* out = img.at(img.width * 55 / 100, img.height * 55 / 100);
    EXPECT_EQ(in[0], 255) << p;
    EXPECT_EQ(in[1], 0) << p;
    EXPECT_EQ(out[1], 255) << p;
  }
}

TEST(XglPrintTarget, JobsThatEndEarlyOrCannotStart) {
  dravin_test::scratch_dir dir;
  tool::handle<xgl::pdf_print_target> one = a4_at(150, dir.path("one.pdf"));
  int calls = 0;
  EXPECT_TRUE(one->print(tool::ustring(u"one"), [&](gool::graphics*, int) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);  // a painter that answers false at once makes one page
  if (have_tool("pdfinfo")) {
    EXPECT_NE(squeezed_output("pdfinfo " + quote(dir.path("one.pdf"))).find("Pages: 1"), std::string::npos);
  }
  tool::handle<xgl::pdf_print_target> nowhere = a4_at(150, dir.path("missing/folder/x.pdf"));
  EXPECT_FALSE(nowhere->print(tool::ustring(u"x"), [](gool::graphics*, int) { return false; }));
  tool::handle<xgl::pdf_print_target> no_page = new xgl::pdf_print_target(tool::string(dir.path("y.pdf").c_str()));
  EXPECT_FALSE(no_page->print(tool::ustring(u"y"), [](gool::graphics*, int) { return false; }));
}

// A job for a file, by target: while `output_file` is set the job's PDF is
// written there and no printer is asked (a printer's target with no such
// printer at all, a PDF target away from its own path); a file that cannot
// be written fails the job.
TEST(XglPrintTarget, AJobForAFileIsWrittenThere) {
  if (!have_tool("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  dravin_test::scratch_dir dir;
  const std::vector<platform::print_destination> none;
  platform::set_test_print_destinations(&none);
  tool::handle<gool::print_target> printer = new xgl::printer_print_target;
  printer->printer_name = tool::ustring(u"not here");
  tool::handle<gool::print_target> pdf = a4_at(100, dir.path("own.pdf"));
  struct row {
    const char* what;
    gool::print_target* target;
    std::string file;
    bool written;
  } rows[] = {
      {"a printer's", printer.ptr(), dir.path("a.pdf"), true},
      {"a PDF file's", pdf.ptr(), dir.path("b.pdf"), true},
      {"a folder not there", printer.ptr(), dir.path("none/c.pdf"), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    r.target->dpi = gool::geom::size_t<int>(100, 100);
    r.target->page_size = gool::geom::size_t<int>(827, 1169);
    r.target->page_rect = gool::geom::rect_t<int>(gool::geom::size_t<int>(r.target->page_size));
    r.target->output_file = tool::string(r.file.c_str());
    EXPECT_EQ(r.target->print(tool::ustring(u"to a file"), [](gool::graphics*, int page) { return page < 2; }),
              r.written);
    r.target->output_file = tool::string();
    if (r.written) EXPECT_NE(squeezed_output("pdfinfo " + quote(r.file)).find("Pages: 2"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path("own.pdf"))) << "the PDF target's own path was not written";
  platform::set_test_print_destinations(nullptr);
}

// A printer's job spools into a file that no folder names, so that a
// process killed during the job leaves no spool file behind: while its
// pages are drawn no file the process holds open is a named spool file,
// and the printer still gets the whole PDF.
TEST(XglPrintTarget, APrintersSpoolFileHasNoName) {
  dravin_test::scratch_dir dir;
  platform::print_destination d;
  d.name = u"spool test";
  d.output = dir.path("taken.pdf");
  const std::vector<platform::print_destination> list{d};
  platform::set_test_print_destinations(&list);
  tool::handle<xgl::printer_print_target> t = new xgl::printer_print_target;
  t->printer_name = tool::ustring(u"spool test");
  t->dpi = gool::geom::size_t<int>(100, 100);
  t->page_size = gool::geom::size_t<int>(827, 1169);
  t->page_rect = gool::geom::rect_t<int>(gool::geom::size_t<int>(t->page_size));
  std::vector<std::string> named;
  const bool taken = t->print(tool::ustring(u"spooled"), [&](gool::graphics*, int page) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      if (!ec && target.find("dravin-print") != std::string::npos && target.find(" (deleted)") == std::string::npos)
        named.push_back(target);
    }
    return page < 2;
  });
  platform::set_test_print_destinations(nullptr);
  EXPECT_TRUE(taken);
  EXPECT_EQ(named, std::vector<std::string>()) << "a spool file a killed job would leave";
  if (have_tool("pdfinfo")) {
    EXPECT_NE(squeezed_output("pdfinfo " + quote(dir.path("taken.pdf"))).find("Pages: 2"), std::string::npos);
  }
}

}  // namespace

// dvapp ("dravin-gfx=d2d", the back end that prints) on a private X server
// with a test printer (A4, 300 dpi) whose jobs are PDF files: a pager over a
// three-page document with a picture in a grid of two boxes side by side,
// paged once, turned by a script on a click and printed on another, to
// the printer and into a PDF file beside the page, its link a link of both. The screenshots are written
// as PNGs to look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR). The PDF is read
// back with poppler's pdfinfo, pdftotext -bbox and pdftoppm.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/image_tools.h"
#include "tests/support/programs.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

template <class F> bool wait_for(F done, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

// A word of pdftotext -bbox: its page (from 1), box in points and text.
struct pdf_word {
  int page;
  double x1, y1, x2, y2;
  std::string text;
};

std::vector<pdf_word> pdf_words(const std::string& pdf) {
  std::string html;
  dravin_test::program_output("pdftotext -bbox '" + pdf + "' - 2>/dev/null", html);
  std::vector<pdf_word> out;
  int page = 0;
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::istringstream lines(html);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word))
      out.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
  }
  return out;
}

const pdf_word* find_word(const std::vector<pdf_word>& words, int page, const std::string& text) {
  for (const pdf_word& w : words)
    if (w.page == page && w.text == text) return &w;
  return nullptr;
}

void write_png(const std::vector<unsigned long>& shot, int w, int h, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = shot[size_t(y * w + x)];
      unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
      d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF, d[3] = 255;
    }
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

TEST(DvappPager, PreviewTurnAndPrint) {
  dravin_test::xvfb_server server(1000, 800);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  for (const char* tool : {"xdotool", "pdfinfo", "pdftotext", "pdftoppm"})
    if (dravin_test::find_program(tool).empty()) GTEST_SKIP() << "no " << tool;
  const std::string dir = dravin_test::temp_dir("dvapp_pager");
  const std::string pdf = dir + "/printed.pdf";
  // A picture on page 1, which arrives while the document is read: the
  // load still ends one pagination.
  cairo_surface_t* pic = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
  cairo_t* cr = cairo_create(pic);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(pic, (dir + "/pic.png").c_str());
  cairo_surface_destroy(pic);
  std::ofstream(dir + "/doc.htm") << "<html><head><title>Three chapters</title></head><body>"
                                     "<h1>Chapter one</h1><p>First page.</p><img src=pic.png>"
                                     "<h1 style='page-break-before:always'>Chapter two</h1>"
                                     "<p>Second page, <a href='https://example.test/two'>linked</a>.</p>"
                                     "<h1 style='page-break-before:always'>Chapter three</h1><p>Third page.</p>"
                                     "</body></html>";
  std::ofstream(dir + "/page.htm")
      << "<html window-width=900 window-height=700 style='background:white'><head><style>"
         "body { margin: 0 } frame { display:block; width:876px; height:576px }"
         "div.b { position:absolute; top:630px; width:100px; height:40px; background:rgb(0,128,255) }"
         "#next { left:20px } #print { left:140px }"
         "</style></head><body>"
         "<frame type=pager id=pg src=doc.htm rows=1 cols=2></frame>"
         "<div class=b id=next></div><div class=b id=print></div>"
         "<script>"
         "let text = 'log:';"
         "function log(w) { text += ' ' + w; Window.this.caption = text; }"
         "const pg = document.getElementById('pg');"
         "pg.addEventListener('paginationready', () => log('ready'));"
         "pg.addEventListener('paginationend', () => log('pages=' + pg.pager.pages));"
         "document.getElementById('next').addEventListener('click', () => { pg.pager.page = pg.pager.page + 1; "
         "log('page=' + pg.pager.page); });"
         "document.getElementById('print').addEventListener('click', () => log('print=' + pg.pager.print([]) + "
         "' saved=' + pg.pager.print([], 'saved.pdf')));"
         "</script></body></html>";

  setenv("DISPLAY", server.display().c_str(), 1);
  Display* own = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(own);
  std::string prog = DVAPP_PRINT_HOST_PATH, printer = "Test printer|iso_a4_210x297mm|300|" + pdf,
              gfx = "dravin-gfx=d2d", file = dir + "/page.htm";
  char* argv[] = {prog.data(), printer.data(), gfx.data(), file.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  Window win = 0;
  ASSERT_TRUE(wait_for(
      [&] {
        win = dravin_test::find_engine_window(own, false, pid);
        XWindowAttributes a{};
        return win && XGetWindowAttributes(own, win, &a) && a.map_state == IsViewable;
      },
      std::chrono::seconds(30)));
  auto caption = [&] {
    char* name = nullptr;
    std::string t;
    if (XFetchName(own, win, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  };
  int ox = 0, oy = 0;
  Window child = 0;
  XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
  auto click = [&](int x, int y) {
    const dravin_test::program_run r =
        dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + x),
                                  std::to_string(oy + y), "click", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
  };
  const int w = 900, h = 700;
  std::vector<unsigned long> shot;
  auto grab = [&] {
    shot.clear();
    XImage* img = XGetImage(own, DefaultRootWindow(own), ox, oy, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) shot.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
  };
  auto at = [&](int x, int y) { return shot.size() == size_t(w * h) ? shot[size_t(y * w + x)] : 0ul; };

  EXPECT_TRUE(wait_for(
      [&] { return caption().find("pages=3") != std::string::npos && caption().find("ready") != std::string::npos; },
      std::chrono::seconds(20)))
      << caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(caption().find("pages="), caption().rfind("pages=")) << "one pagination for one load: " << caption();
  grab();
  write_png(shot, w, h, png_dir() + "/dvapp_pager_1.png");
  const std::vector<unsigned long> first_shot = shot;
  // The pager's own background around the boxes, each box a white page:
  // the grid is the 876 x 576 content inside the 12px padding, two cells
  // of 432 with a 12px gap, each box 576 high and 576 * 2480 / 3508 = 407
  // wide, centred: 12 px on each side.
  EXPECT_EQ(at(6, 300), 0xEEEEEEul) << "the pager's padding";
  EXPECT_EQ(at(12 + 12 + 200, 14), 0xFFFFFFul) << "the first page box";
  EXPECT_EQ(at(12 + 444 + 12 + 200, 14), 0xFFFFFFul) << "the second page box";
  EXPECT_EQ(at(12 + 2, 300), 0xEEEEEEul) << "beside the first box";
  EXPECT_EQ(at(450, 300), 0xEEEEEEul) << "between the boxes, past the first one's shadow";

  click(70, 650);
  EXPECT_TRUE(wait_for([&] { return caption().find("page=2") != std::string::npos; }, std::chrono::seconds(10)))
      << caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  grab();
  write_png(shot, w, h, png_dir() + "/dvapp_pager_2.png");

  click(190, 650);
  EXPECT_TRUE(
      wait_for([&] { return caption().find("print=true saved=true") != std::string::npos; }, std::chrono::seconds(20)))
      << caption();
  ASSERT_TRUE(wait_for([&] { return std::ifstream(pdf).good(); }, std::chrono::seconds(10)));
  // The job printed and the one saved beside the page (a PDF file the
  // page names) are the same three pages, the link on page 2 a link of
  // each.
  for (const std::string& file : {pdf, dir + "/saved.pdf"}) {
    SCOPED_TRACE(file);
    std::string pages;
    dravin_test::program_output("pdfinfo '" + file + "' 2>/dev/null", pages);
    EXPECT_NE(pages.find("Pages:           3"), std::string::npos) << pages;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("/URI (https://example.test/two)"), std::string::npos) << "a link annotation";
  }

  std::string info;
  dravin_test::program_output("pdfinfo '" + pdf + "'", info);
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("595.2 x 841.9"), std::string::npos) << "the destination's A4: " << info;
  EXPECT_NE(info.find("Title:           Three chapters"), std::string::npos) << info;
  std::string pictures;
  dravin_test::program_output("pdfimages -list '" + pdf + "' 2>/dev/null | grep -c ' image '", pictures);
  EXPECT_EQ(std::atoi(pictures.c_str()), 1) << "the picture is printed";
  const double pw = 595.2, ph = 841.92;
  const std::vector<pdf_word> words = pdf_words(pdf);
  // "Page 2 of 3" at the bottom right of page 2 (even pages align right).
  const pdf_word* total = find_word(words, 2, "3");
  const pdf_word* of = find_word(words, 2, "of");
  ASSERT_TRUE(total && of) << "the footer of page 2";
  EXPECT_GT(total->x2, pw * 0.85);
  EXPECT_GT(total->y1, ph * 0.9);
  // Page 1's footer on the left.
  const pdf_word* first_footer = find_word(words, 1, "Page");
  ASSERT_TRUE(first_footer);
  EXPECT_LT(first_footer->x1, pw * 0.15);
  // The document's URL in every page's header.
  for (int page = 1; page <= 3; ++page) {
    bool found = false;
    for (const pdf_word& wd : words)
      if (wd.page == page && wd.text.find("doc.htm") != std::string::npos && wd.y2 < ph * 0.1) found = true;
    EXPECT_TRUE(found) << "page " << page;
  }
  // Each page starts with its own chapter, at the same height.
  const char* chapters[] = {"one", "two", "three"};
  double top = -1;
  for (int page = 1; page <= 3; ++page) {
    const pdf_word* c = find_word(words, page, chapters[page - 1]);
    ASSERT_TRUE(c) << "page " << page;
    for (int other = 1; other <= 3; ++other)
      if (other != page) EXPECT_FALSE(find_word(words, page, chapters[other - 1])) << page << " " << other;
    if (top < 0) top = c->y1;
    EXPECT_NEAR(c->y1, top, 2.0);
  }
  // The preview's first box (407 x 576 at (24, 12)) against poppler's
  // picture of the printed page 1 at that size: the first heading where
  // the box shows it (its PDF box scaled, within 2 pt), and the pictures
  // alike within a small mean difference (both antialias, apart).
  const int bx = 24, by = 12, bw = 407, bh = 576;
  const double scale = bh / ph;
  dravin_test::program_output("pdftoppm -png -f 1 -l 1 -singlefile -scale-to-x " + std::to_string(bw) +
                                  " -scale-to-y " + std::to_string(bh) + " '" + pdf + "' '" + dir + "/page1' 2>&1",
                              info);
  cairo_surface_t* page1 = cairo_image_surface_create_from_png((dir + "/page1.png").c_str());
  ASSERT_EQ(cairo_surface_status(page1), CAIRO_STATUS_SUCCESS) << info;
  ASSERT_EQ(cairo_image_surface_get_width(page1), bw);
  ASSERT_EQ(cairo_image_surface_get_height(page1), bh);
  cairo_surface_flush(page1);
  const unsigned char* pix = cairo_image_surface_get_data(page1);
  const int stride = cairo_image_surface_get_stride(page1);
  // Known difference: the header's and footer's rules are 1 dip on the
  // page, half a pixel in the box. Poppler widens a fill thinner than a
  // pixel to a whole dark pixel row; the Direct2D preview covers it by its
  // area (the row at about half that darkness). The rows the printed
  // picture shows as rules (dark nearly across the box) are compared by
  // their darkness alone, and the rest pixel by pixel. There the ink is
  // small text, which two rasterisers place and smooth apart: the
  // difference measured is about 0.6 of a blank page's (0.58 Direct2D,
  // 0.61 the vector back end); a blank or another page's preview gives 1
  // or more.
  auto darkness = [&](const unsigned char* row, size_t step, int channel_offset) {
    double d = 0;
    for (int x = 0; x < bw; ++x) d += 255 - row[size_t(x) * step + size_t(channel_offset)];
    return d;
  };
  std::vector<bool> rule_row(size_t(bh), false);
  int rules = 0;
  for (int y = 0; y < bh; ++y) {
    int dark = 0;
    for (int x = 0; x < bw; ++x) dark += pix[y * stride + x * 4 + 1] < 0x80;
    rule_row[size_t(y)] = dark > bw * 8 / 10;
    if (!rule_row[size_t(y)]) continue;
    ++rules;
    std::vector<unsigned char> shown;
    for (int x = 0; x < bw; ++x) shown.push_back((first_shot[size_t((by + y) * w + bx + x)] >> 8) & 0xFF);
    EXPECT_GT(darkness(shown.data(), 1, 0), darkness(pix + y * stride, 4, 1) / 3) << "the rule of row " << y;
  }
  EXPECT_EQ(rules, 2) << "the header's and the footer's rules";
  double total_difference = 0, blank_difference = 0;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw && !rule_row[size_t(y)]; ++x) {
      const unsigned char* q = pix + y * stride + x * 4;
      const unsigned long s = first_shot[size_t((by + y) * w + bx + x)];
      total_difference += std::abs(int(s & 0xFF) - q[0]) + std::abs(int((s >> 8) & 0xFF) - q[1]) +
                          std::abs(int((s >> 16) & 0xFF) - q[2]);
      blank_difference += (255 - q[0]) + (255 - q[1]) + (255 - q[2]);
    }
  cairo_surface_write_to_png(page1, (png_dir() + "/dvapp_pager_printed_1.png").c_str());
  cairo_surface_destroy(page1);
  EXPECT_LT(total_difference, blank_difference * 0.75)
      << "the preview's page 1 against the printed one: " << total_difference / (3.0 * bw * bh)
      << " a channel, a blank " << blank_difference / (3.0 * bw * bh);
  // The heading's dark pixels in the box: the topmost and leftmost of the
  // rows the PDF's word box covers.
  const pdf_word* heading = find_word(words, 1, "Chapter");
  ASSERT_TRUE(heading);
  int top_row = -1, left_col = -1;
  const int from = int((heading->y1 - 4) * scale), to = int((heading->y2 + 4) * scale);
  for (int y = from; y <= to && y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const unsigned long s = first_shot[size_t((by + y) * w + bx + x)];
      if ((s & 0xFF) < 0x60 && ((s >> 8) & 0xFF) < 0x60 && ((s >> 16) & 0xFF) < 0x60) {
        if (top_row < 0) top_row = y;
        if (left_col < 0 || x < left_col) left_col = x;
      }
    }
  ASSERT_GE(top_row, 0) << "the heading in the preview";
  EXPECT_NEAR(left_col / scale, heading->x1, 2.0) << "its left edge, in points";
  EXPECT_GE(top_row / scale, heading->y1 - 2.0) << "its top lies inside the word's box";
  EXPECT_LE(top_row / scale, heading->y2) << "its top lies inside the word's box";

  kill(pid, SIGTERM);
  if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(own);
}

// A document its host page edits while the pager cuts it, on a 5 ms
// interval from the pagination's start to its end: a paragraph put in and
// another taken out, or section after section (in order, one a tick) a
// paragraph's characters, class or inline style changed so that it grows
// by several lines and moves every section after it. The pagination ends
// once, with every page, and the print holds each section once on a page
// of its own, none blank, each edited section
// with its new text; the run says nothing of drawing an element whose
// layout is incomplete.
struct paged_edit_row {
  const char* name;
  // Script run on each tick with `d` the paged document and `k` the number
  // of edits made so far; it answers whether it edited.
  const char* edit;
  // The first paragraph's text in a section edited and in one left alone.
  const char* edited_text;
};

TEST(DvappPager, ADocumentEditedWhileItIsPagedPrintsWhole) {
  dravin_test::xvfb_server server(1000, 800);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  for (const char* tool : {"pdfinfo", "pdftotext"})
    if (dravin_test::find_program(tool).empty()) GTEST_SKIP() << "no " << tool;
  // The nth section's first paragraph (n from 0).
  const std::string nth = "const p = d.body.querySelectorAll('p.first')[k]; if (!p) return false;";
  const paged_edit_row rows[] = {
      {"a paragraph put in and another taken out",
       "const q = d.createElement('p'); q.className = 'added'; q.textContent = 'Added paragraph';"
       "const old = d.body.querySelector('p.added'); d.body.append(q); if (old) old.remove(); return true;",
       "First paragraph."},
      {"a text node's characters", "$nth p.firstChild.data = 'Edited paragraph. '.repeat(80); return true;",
       "Edited paragraph."},
      {"a class", "$nth p.className = 'first tall'; return true;", "First paragraph."},
      {"an inline style", "$nth p.style.paddingTop = '400px'; return true;", "First paragraph."},
  };
  constexpr int sections = 500;
  // A host that dies under an edit takes its window along: the caption is
  // then read from a window that is gone, which fails that row, not the run.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  for (const paged_edit_row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string edit = row.edit;
    if (edit.rfind("$nth", 0) == 0) edit = nth + edit.substr(4);
    const std::string dir = dravin_test::temp_dir("dvapp_pager_edits");
    const std::string pdf = dir + "/printed.pdf", err = dir + "/stderr.txt";
    {
      std::ofstream doc(dir + "/doc.htm");
      doc << "<html><head><title>Edited</title><style>p.tall { padding-top: 400px }</style></head><body>";
      for (int i = 1; i <= sections; ++i)
        doc << "<h2 style='page-break-before:always'>Section s" << i
            << "e</h2><p class=first>First paragraph.</p><p>Second.</p>";
      doc << "</body></html>";
    }
    std::ofstream(dir + "/page.htm") << "<html window-width=900 window-height=700><head><style>"
                                        "body { margin: 0 } frame { display:block; width:876px; height:576px }"
                                        "</style></head><body>"
                                        "<frame type=pager id=pg src=doc.htm rows=1 cols=2></frame>"
                                        "<script>"
                                        "const pg = document.getElementById('pg');"
                                        "let text = 'log:', edits = 0, timer = 0;"
                                        "function log(w) { text += ' ' + w; Window.this.caption = text; }"
                                        "function edit(d, k) {"
                                     << edit
                                     << "}"
                                        "pg.addEventListener('paginationstart', () => {"
                                        "  if (timer) return;"
                                        "  timer = setInterval(() => {"
                                        "    const d = pg.pager.document;"
                                        "    if (d && edit(d, edits)) ++edits;"
                                        "  }, 5);"
                                        "});"
                                        "pg.addEventListener('paginationend', evt => {"
                                        "  clearInterval(timer);"
                                        "  log('pages=' + evt.reason + ' edits=' + edits);"
                                        "  log('print=' + pg.pager.print([]));"
                                        "});"
                                        "</script></body></html>";

    std::string prog = DVAPP_PRINT_HOST_PATH, printer = "Test printer|iso_a4_210x297mm|300|" + pdf,
                gfx = "dravin-gfx=d2d", file = dir + "/page.htm";
    char* argv[] = {prog.data(), printer.data(), gfx.data(), file.data(), nullptr};
    setenv("DISPLAY", server.display().c_str(), 1);
    Display* own = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(own);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &io, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&io);
    Window win = 0;
    auto caption = [&] {
      char* name = nullptr;
      std::string t;
      if (win && XFetchName(own, win, &name) && name) t = name;
      if (name) XFree(name);
      return t;
    };
    EXPECT_TRUE(wait_for(
        [&] {
          if (!win) win = dravin_test::find_engine_window(own, false, pid);
          return caption().find("print=") != std::string::npos;
        },
        std::chrono::seconds(60)))
        << caption();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string shown = caption();
    kill(pid, SIGTERM);
    if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(own);

    std::smatch m;
    ASSERT_TRUE(std::regex_search(shown, m, std::regex("pages=([0-9]+) edits=([0-9]+) print=(\\w+)"))) << shown;
    EXPECT_EQ(shown.find("pages="), shown.rfind("pages=")) << "one pagination: " << shown;
    EXPECT_EQ(std::stoi(m[1]), sections) << shown;
    const int edits = std::stoi(m[2]);
    EXPECT_GT(edits, 0) << "the document was edited while it was paged";
    EXPECT_EQ(m[3], "true") << shown;
    std::string info;
    dravin_test::program_output("pdfinfo '" + pdf + "' 2>/dev/null", info);
    EXPECT_NE(info.find("Pages:           " + std::to_string(sections) + "\n"), std::string::npos) << info;
    // Each page's text: its section's heading, once, its own paragraphs
    // (the first as edited or not), once each, and nothing else's.
    std::string text;
    dravin_test::program_output("pdftotext '" + pdf + "' - 2>/dev/null", text);
    std::vector<std::string> pages(1);
    for (char c : text)
      if (c == '\f')
        pages.emplace_back();
      else
        pages.back() += c;
    auto count = [](const std::string& page, const std::string& word) {
      int n = 0;
      for (size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + word.size())) ++n;
      return n;
    };
    int wrong = 0;
    for (int i = 1; i <= sections && i <= int(pages.size()); ++i) {
      const std::string& page = pages[size_t(i - 1)];
      const std::string first = i <= edits ? row.edited_text : "First paragraph.";
      const bool right = count(page, "Section s" + std::to_string(i) + "e") == 1 && count(page, "Section") == 1 &&
                         page.find(first) != std::string::npos && count(page, "Second.") == 1 &&
                         (i <= edits || count(page, "Edited") == 0);
      if (!right && ++wrong < 4) ADD_FAILURE() << "page " << i << ": " << page.substr(0, 400);
    }
    EXPECT_EQ(wrong, 0);
    std::ifstream said(err);
    const std::string errors((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_EQ(errors.find("attempt to draw incomplete element"), std::string::npos) << errors;
  }
}

}  // namespace

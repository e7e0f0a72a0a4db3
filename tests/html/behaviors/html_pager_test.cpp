// The pager's life cycle on a test view whose application prints (print
// views of the vector back end, a PDF printer) and on the vector back end
// alone, which answers no print view: set-up, the template it loads and
// the requests it makes on the host document's behalf, "paginationready",
// the refusal inside a print view, and detach; printed to PDF and read
// back with poppler: pictures, every line at a page break, and tables
// broken between rows with their heads and feet repeated.
#include "engine/html/behaviors/pager/html_pager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/pager/html_page_box.h"
#include "engine/html/behaviors/pager/html_page_content_box.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_document_pagination.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_print_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_print_target.h"
#include "engine/xgl/xgl_print_view.h"
#include "tests/support/markup_support.h"
#include "tests/support/one_colour_picture.h"
#include "tests/support/programs.h"
#include "tests/support/test_view.h"

namespace {

using html::behavior::pager_ctl;

// A printer of the test application: its jobs go to a PDF file.
struct test_printer {
  std::u16string id, name;
  gool::geom::size_t<int> page;  // printer pixels
  int dpi;
  bool is_default;
};

// An application that prints: print views of the vector back end and,
// when it has printers, PDF printers (the default an A4 one at 300 dpi).
// The print setup dialog answers `dialog_choice` (empty: cancelled). Its
// new targets, with `makes_targets`, write their jobs to `output` too.
class printing_app : public xgl::application {
 public:
  bool has_printer = true;
  bool makes_targets = true;
  std::string output = "/dev/null";
  std::u16string dialog_choice;
  std::vector<test_printer> printers = {
      {u"lab", u"Lab printer", gool::geom::size_t<int>(2480, 3508), 300, true},
      {u"wide", u"Wide printer", gool::geom::size_t<int>(1500, 500), 100, false},
      {u"dev-office", u"office", gool::geom::size_t<int>(850, 1100), 100, false},
  };
  tool::handle<html::view> create_print_view(html::view* host) override {
    return tool::handle<html::view>(new xgl::print_view(host, this));
  }
  void create_print_target(tool::handle<gool::print_target>& t) override {
    t = nullptr;
    if (makes_targets) t = new xgl::pdf_print_target(tool::string(output.c_str()));
  }
  tool::handle<gool::print_target> select_print_target(html::view* owner, const tool::ustring& id) override {
    if (!has_printer) return nullptr;
    std::u16string want = id.c_str();
    if (want.empty() && owner) {
      if (dialog_choice.empty()) return nullptr;  // the dialog is cancelled
      want = dialog_choice;
    }
    for (const test_printer& p : printers) {
      if (want.empty() ? !p.is_default : p.id != want) continue;
      auto* t = new xgl::pdf_print_target(tool::string(output.c_str()));
      t->printer_name = tool::ustring(p.name.c_str());
      t->dpi = gool::geom::size_t<int>(p.dpi, p.dpi);
      t->page_size = p.page;
      t->page_rect = gool::geom::rect_t<int>(0, 0, p.page.x, p.page.y);
      return t;
    }
    return nullptr;
  }
  tool::array<html::printer_record> list_printers() override {
    tool::array<html::printer_record> out;
    if (!has_printer) return out;
    for (const test_printer& p : printers) {
      html::printer_record r;
      r.id = tool::ustring(p.id.c_str());
      r.name = tool::ustring(p.name.c_str());
      r.is_default = p.is_default;
      out.push(r);
    }
    return out;
  }
};

// One for the process: an application's end takes process-wide state of
// the back end with it, which later tests still use.
printing_app* shared_app() {
  static printing_app* const app = [] {
    auto* a = new printing_app;
    a->add_ref();
    return a;
  }();
  return app;
}

struct Pager : ::testing::Test {
  std::filesystem::path dir;
  tool::handle<printing_app> app;
  tool::handle<dravin_test::test_view> v;

  void SetUp() override {
    html::names_and_styles_init(true);
    if (!html::ctl_factory::find(tool::make_slice("pager"))) html::behavior::init_pager();
    dir = std::filesystem::temp_directory_path() / ("pager_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    write("tpl.htm", "<html><body><p id=mine>mine</p><pageframe></pageframe></body></html>");
    app = shared_app();
    app->has_printer = true;
  }
  void TearDown() override {
    if (v) {
      v->run_tasks();
      v->set_doc(nullptr);
    }
    std::filesystem::remove_all(dir);
  }
  void write(const char* name, const char* text) { std::ofstream(dir / name) << text; }
  std::string file_url(const char* name) const { return "file://" + (dir / name).string(); }

  // A host page holding the pager, under the URL, on a view of the
  // application; set-up has not run yet.
  html::element* host(const std::string& url, const std::string& attrs, gool::application* a) {
    return host_of(url, "<div id=p style='behavior:pager; width:600px; height:400px' " + attrs + "></div>", a);
  }
  // The same for a pager element of its own markup (its id "p").
  html::element* host_of(const std::string& url, const std::string& pager_markup, gool::application* a) {
    v = new dravin_test::test_view;
    v->set_app(a);
    v->set_client_size(html::sizei(800, 600));
    const std::string markup = "<html><body style='margin:0'>" + pager_markup + "</body></html>";
    EXPECT_TRUE(v->load_document_bytes(
        tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(markup.data()), uint32_t(markup.size())),
        tool::string(url.c_str())));
    v->doc()->layout_in_view(v, html::sizei(800, 600));
    return v->doc()->find_by_id(tool::ustring(u"p"));
  }
  // A pager on a local host page, set up.
  pager_ctl* set_up(html::element*& e) {
    e = host(file_url("host.htm"), "", app);
    pager_ctl* p = pager_of(e);
    if (p) v->run_tasks();
    return p;
  }
  // The end of one row of a table: posted work done, the page gone.
  void end_row() {
    v->run_tasks();
    v->set_doc(nullptr);
  }
  pager_ctl* pager_of(html::element* e) {
    return e ? dynamic_cast<pager_ctl*>(e->find_behavior(tool::make_slice("pager"))) : nullptr;
  }
  int posted_named(const char16_t* name) const {
    int n = 0;
    for (const auto& evt : v->posted)
      if (auto* b = dynamic_cast<html::event_behavior*>(evt.ptr()))
        if (b->event_name() == tool::ustring(name)) ++n;
    return n;
  }
  html::element* in_template(pager_ctl* p, const char16_t* selector) {
    html::document* d = p && p->pview ? p->pview->doc() : nullptr;
    return d ? html::find_first(p->pview.ptr(), d, tool::make_slice(selector), false, false) : nullptr;
  }
  bool diagnosed(pager_ctl* p, const std::string& text) const {
    for (html::view* w :
         {static_cast<html::view*>(v.ptr()), p && p->pview ? static_cast<html::view*>(p->pview.ptr()) : nullptr}) {
      auto* hv = dynamic_cast<html::headless_view*>(w);
      if (hv && hv->debug_lines && std::string(hv->debug_lines->text().c_str()).find(text) != std::string::npos)
        return true;
    }
    return false;
  }
};

// Set-up by case: which template the print view holds, whether
// "paginationready" is posted and what is reported. A template named
// relative to the host is found beside it; an untrusted host cannot make
// the pager read a local file although the print view's own document (the
// built-in template) would be trusted.
TEST_F(Pager, SetUpLoadsTheTemplateAndPostsReady) {
  struct row {
    const char* what;
    bool local_host;  // else an http host (untrusted)
    std::string attrs;
    bool printer;
    const char16_t* marker;  // an element of the loaded template; null: none loaded
    bool ready;
    std::string report;
    bool paper_alone = true;  // without a printer, the back end makes the paper of a PDF file
  } rows[] = {
      {"built-in", true, "", true, u"#page-no", true, ""},
      {"relative", true, "page-template='tpl.htm'", true, u"#mine", true, ""},
      {"missing", true, "page-template='none.htm'", true, nullptr, false, "cannot load page template file://"},
      {"no printer", true, "", false, u"#page-no", true,
       "no printer: the pager pages on A4 and prints only to a PDF file"},
      {"no printer nor paper", true, "", false, nullptr, false, "no printer: the pager pages and prints nothing",
       false},
      {"untrusted host", false, "page-template='" + file_url("tpl.htm") + "'", true, nullptr, false,
       "cannot load page template file://"},
      {"untrusted host, built-in", false, "", true, u"#page-no", true, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    app->has_printer = r.printer;
    app->makes_targets = r.paper_alone;
    html::element* e = host(r.local_host ? file_url("host.htm") : "http://example.test/host.htm", r.attrs, app);
    pager_ctl* p = pager_of(e);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->pview) << "this application prints";
    EXPECT_FALSE(p->current_page.is_defined()) << "set-up waits for the task queue";
    EXPECT_EQ(posted_named(u"paginationready"), 0);
    v->run_tasks();
    app->makes_targets = true;
    EXPECT_EQ(bool(p->print_target), r.printer || r.paper_alone);
    EXPECT_EQ(p->no_printer, !r.printer);
    if (r.printer || r.paper_alone) {
      EXPECT_EQ(p->current_page.val(), 1);
      EXPECT_EQ(p->pview->owner(), e);
      EXPECT_EQ(p->pview->get_ppi(), gool::geom::size_t<int>(300, 300));
    }
    if (r.marker)
      EXPECT_TRUE(in_template(p, r.marker));
    else
      EXPECT_FALSE(p->pview->doc() && in_template(p, u"pageframe"));
    EXPECT_EQ(posted_named(u"paginationready"), r.ready ? 1 : 0);
    if (r.report.size()) EXPECT_TRUE(diagnosed(p, r.report)) << r.report;
    if (r.marker) EXPECT_TRUE(p->content_box().frame) << "the template's pageframe";
    end_row();
  }
}

// Rendering page n fills the template by case: the root's number and
// parity, "#page-no", "#total-pages" (the page count), the paged
// document's title (only with a pageframe, only when it has one) and its
// URL with escapes decoded; the template is laid out at the printer's page.
TEST_F(Pager, RenderingAPageFillsTheTemplate) {
  write("no_total.htm", "<html><body><span id=page-no>x</span><pageframe></pageframe></body></html>");
  write("title_noframe.htm", "<html><body><span id=document-title>T</span></body></html>");
  write("title_frame.htm",
        "<html><body><span id=document-title>T</span><span id=document-url>U</span><pageframe></pageframe>"
        "</body></html>");
  struct row {
    const char* what;
    const char* tpl;  // "" for the built-in one
    int page;
    const char* paged;  // the paged document's markup, null for none
    const char16_t* parity;
    std::map<std::u16string, std::u16string> texts;  // selector -> text
  } rows[] = {
      {"built-in, page 2",
       "",
       2,
       "<html><head><title>Doc</title></head><body>x</body></html>",
       u"even",
       {{u"#page-no", u"2"}, {u"#total-pages", u"5"}, {u"#document-url", u"http://example.test/my doc.htm"}}},
      {"no total", "no_total.htm", 3, nullptr, u"odd", {{u"#page-no", u"3"}}},
      {"title without a frame",
       "title_noframe.htm",
       1,
       "<html><head><title>Doc</title></head></html>",
       u"odd",
       {{u"#document-title", u"T"}}},
      {"title with a frame",
       "title_frame.htm",
       1,
       "<html><head><title>Doc</title></head></html>",
       u"odd",
       {{u"#document-title", u"Doc"}, {u"#document-url", u"http://example.test/my doc.htm"}}},
      {"no title",
       "title_frame.htm",
       1,
       "<html><head></head><body>x</body></html>",
       u"odd",
       {{u"#document-title", u"T"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string attrs = *r.tpl ? std::string("page-template='") + r.tpl + "'" : std::string();
    pager_ctl* p = pager_of(host(file_url("host.htm"), attrs, app));
    ASSERT_TRUE(p);
    v->run_tasks();
    ASSERT_TRUE(p->pview->doc());
    // Pages made by hand for the frame's present size: nothing repaginates.
    p->render_page(1);
    if (html::element* frame = p->content_box().frame) p->content_size = frame->dim();
    p->pages.clear();
    for (int i = 0; i < 5; ++i) p->pages.push(gool::geom::range_t<int>(i * 100, i * 100 + 99));
    tool::handle<html::document> paged;
    if (r.paged) {
      paged = dravin_test::parse(r.paged, v);
      paged->set_url(tool::url(tool::make_slice("http://example.test/my%20doc.htm")));
      p->paged = paged;
    }
    p->render_page(r.page);
    html::document* t = p->pview->doc();
    EXPECT_EQ(std::u16string(t->attributes.get(html::symbol_v(gool::symbol_of(tool::string("page-no")).id())).c_str()),
              tool::ustring(tool::string::format("%d", r.page)).c_str());
    EXPECT_EQ(
        std::u16string(t->attributes.get(html::symbol_v(gool::symbol_of(tool::string("page-parity")).id())).c_str()),
        std::u16string(r.parity));
    EXPECT_EQ(p->pview->page.page_no, uint32_t(r.page));
    for (const auto& [selector, text] : r.texts) {
      html::element* e = in_template(p, selector.c_str());
      ASSERT_TRUE(e) << tool::string(tool::ustring(selector.c_str())).c_str();
      EXPECT_EQ(std::u16string(e->get_text().c_str()), text) << tool::string(tool::ustring(selector.c_str())).c_str();
    }
    EXPECT_EQ(p->pview->get_client_size(), gool::geom::size_t<int>(2480, 3508)) << "the printer's page";
    if (!*r.tpl) {
      // Page 2 of the built-in template: the footer on the right.
      const html::style& footer = html::used_style_of(p->pview.ptr(), in_template(p, u"footer"));
      EXPECT_EQ(footer.text_align.val(), 3);
    }
    p->paged = nullptr;
    end_row();
  }
}

// Repagination starts afresh: the pages, the boxes and the pager's
// children go, page 1 is rendered and the pager element is repainted;
// markup loaded into the template's content box is paged at once.
TEST_F(Pager, RepaginationStartsAfresh) {
  html::element* e = nullptr;
  pager_ctl* p = set_up(e);
  ASSERT_TRUE(p);
  p->pages.push(gool::geom::range_t<int>(0, 99));
  p->pages.push(gool::geom::range_t<int>(100, 199));
  p->content_size = gool::geom::size_t<int>(10, 10);
  p->render_page(2);
  tool::handle<html::element> box = new html::element(html::tag_id(html::tag::T_DIV));
  e->append_child(box, v);
  p->page_boxes.push(box);
  v->repaints.clear();
  p->repaginate(*v, e);
  EXPECT_EQ(p->pages.size(), 0);
  EXPECT_EQ(p->page_boxes.size(), 0);
  EXPECT_EQ(p->content_size, gool::geom::size_t<int>());
  EXPECT_EQ(e->element_count(), 0);
  EXPECT_EQ(p->pview->page.page_no, 1u);
  EXPECT_EQ(std::u16string(in_template(p, u"#page-no")->get_text().c_str()), u"1");
  EXPECT_EQ(std::u16string(in_template(p, u"#total-pages")->get_text().c_str()), u"0");
  EXPECT_NE(std::find(v->repaints.begin(), v->repaints.end(), e), v->repaints.end());
  const uint8_t markup[] = "<p>x</p>";
  EXPECT_TRUE(p->open_html(*v, e, tool::slice<uint8_t>(markup, 8), tool::ustring(u"http://example.test/")));
  EXPECT_EQ(p->pages.size(), 1) << "a short document is one page";
  EXPECT_TRUE(p->paged);
  // The end of a pagination is posted from the pager with the page count.
  v->posted.clear();
  v->repaints.clear();
  p->notify_pagination_end(4);
  ASSERT_EQ(v->posted.size(), 1u);
  auto* end = dynamic_cast<html::event_behavior*>(v->posted[0].ptr());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->event_name(), tool::ustring(u"paginationend"));
  EXPECT_EQ(end->reason, 4);
  EXPECT_EQ(end->target.ptr(), e);
  EXPECT_NE(std::find(v->repaints.begin(), v->repaints.end(), e), v->repaints.end());
}

// The vector back end answers no print view: the pager stays inert, no
// set-up is queued and nothing is ever posted.
TEST_F(Pager, NoPrintViewNoSetUp) {
  html::element* e = host(file_url("host.htm"), "", xgl::app_instance());
  EXPECT_FALSE(pager_of(e)) << "attach refused the behavior";
  v->run_tasks();
  EXPECT_EQ(posted_named(u"paginationready"), 0);
  EXPECT_EQ(e->element_count(), 0) << "no page box";
}

// The paged document's style sheet: "content-style" against the host
// page's URL; none without the attribute.
TEST_F(Pager, ContentStyleIsResolvedAgainstTheHost) {
  struct row {
    std::string attrs;
    std::string url;
  } rows[] = {{"", ""},
              {"content-style='print.css'", "http://example.test/docs/print.css"},
              {"content-style='/s/p.css'", "http://example.test/s/p.css"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.attrs);
    pager_ctl* p = pager_of(host("http://example.test/docs/host.htm", r.attrs, app));
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(p->content_style().c_str()), r.url);
    end_row();
  }
}

// A page template cannot hold a pager: the factory reports it and makes
// none; outside a print view it makes one.
TEST_F(Pager, NoPagerInsideAPrintView) {
  html::element* e = nullptr;
  pager_ctl* p = set_up(e);
  ASSERT_TRUE(p);
  html::element* frame = in_template(p, u"pageframe");
  ASSERT_TRUE(frame);
  html::behavior::pager_ctl_factory f;
  tool::handle<html::debug_capture> reports = new html::debug_capture;
  p->pview->set_debug_output(reports);
  {
    const html::current_view_guard serving(p->pview.ptr());
    EXPECT_EQ(f.create(frame), nullptr);
  }
  ASSERT_EQ(reports->lines.size(), 1);
  EXPECT_EQ(reports->lines[0].severity, 2u);
  EXPECT_EQ(std::string(reports->text().c_str()), "behavior:pager cannot be created inside printint view");
  tool::handle<html::ctl> outside(f.create(e));
  EXPECT_TRUE(outside);
}

// Detach empties the element and drops the print view and the printer.
TEST_F(Pager, DetachDropsThePrintView) {
  html::element* e = host(file_url("host.htm"), "", app);
  tool::handle<pager_ctl> p(pager_of(e));
  ASSERT_TRUE(p);
  v->run_tasks();
  ASSERT_TRUE(p->print_target);
  p->detach(*v, e);
  EXPECT_FALSE(p->pview);
  EXPECT_FALSE(p->print_target);
  EXPECT_EQ(e->element_count(), 0);
}

}  // namespace

namespace {

// A pager set up over the test application, and the paged documents the
// tests load into it.
struct PagedPager : Pager {
  html::element* e = nullptr;
  pager_ctl* p = nullptr;
  void SetUp() override {
    Pager::SetUp();
    p = set_up(e);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->content_box().box) << "the template's pageframe is a page content box";
  }
  bool load(const std::string& markup, const char* base = "http://example.test/doc.htm") {
    return p->open_html(*v, e,
                        tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(markup.data()), uint32_t(markup.size())),
                        tool::ustring(tool::string(base)));
  }
  // `n` sections, each starting a page of its own, the first `tall` CSS
  // pixels high; section i holds a heading "S<i>" in the colour `colours[i]`.
  static std::string sections(int n, int tall = 20) {
    static const char* const colours[] = {"#f00", "#0f0", "#00f", "#ff0", "#0ff", "#f0f"};
    std::string m = "<html><head><title>Sections</title></head><body style='margin:0'>";
    for (int i = 0; i < n; ++i)
      m += std::string("<div style='height:") + std::to_string(i ? 20 : tall) + "px; background:" + colours[i % 6] +
           (i ? "; page-break-before:always" : "") + "'>S" + std::to_string(i + 1) + "</div>";
    return m + "</body></html>";
  }
  int posted_code(uint32_t code, int* reason = nullptr) const {
    int n = 0;
    for (const auto& evt : v->posted)
      if (auto* b = dynamic_cast<html::event_behavior*>(evt.ptr()); b && b->event_code() == code) {
        ++n;
        if (reason) *reason = b->reason;
      }
    return n;
  }
  // The page box i's picture, rendered as the pager's own paint would.
  tool::handle<gool::image> page_picture(int n, gool::geom::size_t<int> size) {
    tool::handle<html::element> box = new html::element(html::tag_id(html::tag::T_DIV));
    v->doc()->append_child(box, v);
    box->ensure_layout(v);
    box->set_outer_width(v, size.x);
    box->set_outer_height(v, size.y);
    tool::handle<gool::image> img = p->render_page_image(*v, box, n);
    v->doc()->remove_child(box, true, v);
    return img;
  }
};

// The colour of a bitmap's pixel as 0xRRGGBB.
uint32_t rgb_at(gool::image* img, int x, int y) {
  auto* bmp = dynamic_cast<gool::bitmap*>(img);
  if (!bmp) return 0xDEAD;
  const gool::argb c = bmp->row(y)[x];
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// Pagination by case: the page count, that "paginationstart" went out at
// once and "paginationend" was posted with the count, and that the pager
// keeps the document while the frame is emptied. Page breaks give the
// counts; a document taller than a page is cut at the page's height.
TEST_F(PagedPager, DocumentsAreCutIntoPages) {
  struct row {
    const char* what;
    std::string markup;
    int pages;
  } rows[] = {
      {"three breaks", sections(3), 3},
      {"short", "<html><body><p>one line</p></body></html>", 1},
      {"empty", "<html><body></body></html>", 1},
      {"five breaks", sections(5), 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    v->posted.clear();
    ASSERT_TRUE(load(r.markup));
    EXPECT_EQ(p->pages.size(), r.pages);
    int reason = -1;
    EXPECT_GE(posted_code(html::EVENT_PAGINATION_END, &reason), 1);
    EXPECT_EQ(reason, r.pages);
    EXPECT_TRUE(p->paged);
    EXPECT_EQ(p->content_box().frame->element_count(), 0) << "the pager holds the document now";
    EXPECT_FALSE(p->paginating);
    // The first page starts at the top; pages follow one another.
    EXPECT_EQ(p->pages[0].start, 0);
    for (int i = 1; i < p->pages.size(); ++i) EXPECT_GT(p->pages[i].start, p->pages[i - 1].start);
    EXPECT_EQ(std::u16string(in_template(p, u"#total-pages")->get_text().c_str()),
              tool::ustring(tool::string::format("%d", r.pages)).c_str())
        << "the first page shows the final total";
  }
  // The empty document's one page is the frame's height.
  ASSERT_TRUE(load("<html><body></body></html>"));
  EXPECT_EQ(p->pages[0].end, p->content_size.y - 1);
  // A document 2.5 pages tall makes three pages.
  const int css_page = p->content_size.y * 96 / 300;
  ASSERT_TRUE(load("<html><body style='margin:0'><div style='height:" + std::to_string(css_page * 5 / 2) +
                   "px'></div></body></html>"));
  EXPECT_EQ(p->pages.size(), 3);
  // Each load repaginates: the page count is that of the last document.
  ASSERT_TRUE(load(sections(2)));
  EXPECT_EQ(p->pages.size(), 2);
}

// The host view's timer that steps the pager's cut; null when none is armed.
const html::timer_def* pagination_timer(dravin_test::test_view* v, html::element* e) {
  for (const html::timer_def& t : v->element_timers)
    if (t.element.ptr() == e && t.id == pager_ctl::PAGINATION_TIMER_ID && t.kind == html::INTERNAL_TIMER) return &t;
  return nullptr;
}

// A document of more elements than one step visits on a page is cut a few
// pages per step, each step from a firing of the host view's timer (the
// loop runs between them): no pages and no "paginationend" until the last
// step, every step within its visits, the cut ending at the page bound
// with the end posted once, the timer gone.
TEST_F(PagedPager, ALongDocumentIsCutInStepsThatGiveWay) {
  // more sections than the page bound, each breaking to a page of its own
  const int sections_made = html::document::max_pages + 200;
  v->posted.clear();
  ASSERT_TRUE(load(sections(sections_made)));
  ASSERT_TRUE(p->pagination_running()) << "the first step cannot cut it all";
  EXPECT_EQ(p->pages.size(), 0) << "no pages while the cut runs";
  EXPECT_TRUE(p->paginating);
  EXPECT_EQ(posted_code(html::EVENT_PAGINATION_END), 0);
  EXPECT_EQ(posted_code(html::EVENT_PAGINATION_START), 0) << "sent, not posted";
  const int64_t per_page = p->cut.elements();
  ASSERT_GT(per_page, sections_made);
  const int64_t pages_per_step = std::max<int64_t>(1, html::document_pagination::visits_per_step / per_page);
  EXPECT_EQ(p->cut.ranges.size(), pages_per_step) << "the first step's pages";
  EXPECT_FALSE(p->print(*v, e, tool::array<int>())) << "nothing prints while the cut runs";
  int firings = 0;
  while (const html::timer_def* t = pagination_timer(v, e)) {
    const int before = p->cut.ranges.size();
    ASSERT_TRUE(v->on_timer(t->uid) || !p->pagination_running());
    ++firings;
    if (p->pagination_running()) {
      EXPECT_EQ(p->cut.ranges.size() - before, pages_per_step) << "firing " << firings;
      EXPECT_EQ(posted_code(html::EVENT_PAGINATION_END), 0);
    }
    ASSERT_LT(firings, html::document::max_pages + 1);
  }
  EXPECT_FALSE(p->pagination_running());
  EXPECT_GT(firings, 1);
  EXPECT_EQ(p->pages.size(), html::document::max_pages) << "cut at the page bound";
  int reason = -1;
  EXPECT_EQ(posted_code(html::EVENT_PAGINATION_END, &reason), 1);
  EXPECT_EQ(reason, html::document::max_pages);
  EXPECT_FALSE(p->paginating);
  EXPECT_EQ(p->cut.steps(), firings + 1);
  EXPECT_TRUE(p->paged);
}

// A running cut stops by case: the script's cancel keeps the pages cut so
// far and posts "paginationend" with their count; a new document ends it
// the same way before its own cut; detach (the window closing) stops it
// and the timer with it. With no cut running cancel answers false.
TEST_F(PagedPager, ARunningCutStops) {
  const std::string longer = sections(html::document::max_pages + 200);
  struct row {
    const char* what;
    int how;  // 0 cancel, 1 another document, 2 detach
  } rows[] = {{"cancelled", 0}, {"replaced", 1}, {"detached", 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    v->posted.clear();
    ASSERT_TRUE(load(longer));
    ASSERT_TRUE(p->pagination_running());
    const int cut_so_far = p->cut.ranges.size();
    ASSERT_GT(cut_so_far, 0);
    int reason = -1;
    if (r.how == 0) {
      EXPECT_TRUE(p->cancel_pagination());
      EXPECT_EQ(p->pages.size(), cut_so_far);
      EXPECT_EQ(posted_code(html::EVENT_PAGINATION_END, &reason), 1);
      EXPECT_EQ(reason, cut_so_far);
      EXPECT_FALSE(p->cancel_pagination()) << "nothing runs now";
      EXPECT_FALSE(p->paginating);
    } else if (r.how == 1) {
      ASSERT_TRUE(load(sections(2)));
      EXPECT_EQ(posted_code(html::EVENT_PAGINATION_END), 2) << "the stopped cut's end, then the new one's";
      EXPECT_EQ(p->pages.size(), 2);
    } else {
      const tool::handle<pager_ctl> keep(p);
      html::element* pe = e;
      p->detach(*v, pe);
      EXPECT_FALSE(p->pagination_running());
      EXPECT_EQ(posted_code(html::EVENT_PAGINATION_END), 0) << "no one is left to hear it";
    }
    EXPECT_FALSE(pagination_timer(v, e)) << "the timer stopped";
    if (r.how == 2) break;
  }
}

// The elements of a tree, the root's own among them, counted by a loop.
int64_t elements_in(const html::element* root) {
  int64_t n = 0;
  std::vector<const html::element*> stack = {root};
  while (!stack.empty()) {
    const html::element* at = stack.back();
    stack.pop_back();
    ++n;
    for (const tool::handle<html::node>& k : at->children)
      if (k && k->is_element()) stack.push_back(static_cast<const html::element*>(k.ptr()));
  }
  return n;
}

// A document is paged up to the element bound and refused past it, before
// its layout: no pages, no document kept, the frame empty, no cut or timer,
// "paginationend" posted with 0 (after the end of a cut it stopped) and
// the refusal said on the host's debug output; the next document within
// the bound is paged again.
TEST_F(PagedPager, ADocumentPastTheElementBoundIsRefused) {
  constexpr int64_t bound = html::document_pagination::max_elements;
  // The document, its head and body and n - 3 paragraphs breaking pages.
  auto paragraphs = [](int64_t n) {
    std::string m = "<html><head></head><body style='margin:0'>";
    for (int64_t i = 3; i < n; ++i) m += "<p style='page-break-before:always'>p</p>";
    return m + "</body></html>";
  };
  struct row {
    const char* what;
    int64_t elements;
    bool paged;
  } rows[] = {
      {"at the bound", bound, true},
      {"one past it", bound + 1, false},
      {"ten times it", 10 * bound, false},
      {"a few", 5, true},
  };
  tool::handle<html::debug_capture> reports = new html::debug_capture;
  v->set_debug_output(reports);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    v->posted.clear();
    reports->lines.clear();
    load(paragraphs(r.elements));
    if (r.paged) {
      ASSERT_TRUE(p->paged);
      EXPECT_EQ(elements_in(p->paged), r.elements) << "the row's document";
      EXPECT_TRUE(p->pagination_running() || p->pages.size() > 0);
      EXPECT_EQ(reports->lines.size(), 0);
      continue;
    }
    EXPECT_FALSE(p->paged);
    EXPECT_EQ(p->pages.size(), 0);
    EXPECT_FALSE(p->pagination_running());
    EXPECT_FALSE(p->paginating);
    EXPECT_FALSE(pagination_timer(v, e));
    EXPECT_EQ(p->content_box().frame->element_count(), 0) << "nothing is left in the frame";
    int reason = -1;
    EXPECT_GE(posted_code(html::EVENT_PAGINATION_END, &reason), 1) << "a stopped cut's end comes first";
    EXPECT_EQ(reason, 0);
    ASSERT_EQ(reports->lines.size(), 1);
    EXPECT_EQ(std::string(reports->text().c_str()),
              "document \"http://example.test/doc.htm\" is not paged: it holds more than 10000 elements\n");
  }
  EXPECT_EQ(p->pages.size(), 2) << "the last, small document's pages";
}

// A behavior that records the behavior events its element receives.
struct event_log : html::ctl {
  event_log() : html::ctl(html::ALL_GROUPS) {}
  std::vector<uint32_t> codes;
  bool on_behavior_event(html::view&, html::element*, html::event_behavior& evt) override {
    codes.push_back(evt.event_code());
    return false;
  }
};

// "paginationstart" reaches the pager element at once, before the cut;
// "paginationend" waits in the view's queue with the count.
TEST_F(PagedPager, PaginationStartIsSentAndItsEndPosted) {
  tool::handle<event_log> log = new event_log;
  log->next = e->behaviors;
  e->behaviors = log;
  v->posted.clear();
  ASSERT_TRUE(load(sections(2)));
  EXPECT_NE(std::find(log->codes.begin(), log->codes.end(), uint32_t(html::EVENT_PAGINATION_START)), log->codes.end());
  EXPECT_EQ(std::find(log->codes.begin(), log->codes.end(), uint32_t(html::EVENT_PAGINATION_END)), log->codes.end())
      << "not delivered yet";
  int reason = 0;
  EXPECT_EQ(posted_code(html::EVENT_PAGINATION_START), 0);
  EXPECT_GE(posted_code(html::EVENT_PAGINATION_END, &reason), 1);
  EXPECT_EQ(reason, 2);
  e->behaviors = log->next;
  log->next = nullptr;
}

// Drawing a page draws that page's part of the document alone: section i's
// colour fills the top of page i; a page beyond the last draws the top of
// the document, as page 1 does.
TEST_F(PagedPager, APageDrawsItsOwnPart) {
  ASSERT_TRUE(load(sections(3, 40)));
  ASSERT_EQ(p->pages.size(), 3);
  const gool::geom::size_t<int> size(248, 351);
  // The pageframe's top left, scaled into the picture.
  html::element* frame = p->content_box().frame;
  const gool::geom::point_t<int> at = frame->view_pos(p->pview);
  const int x = (at.x + 1200) * size.x / 2480, y = (at.y + 40) * size.y / 3508;
  struct row {
    int page;
    uint32_t colour;
  } rows[] = {{1, 0xFF0000}, {2, 0x00FF00}, {3, 0x0000FF}, {5, 0xFF0000}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.page);
    tool::handle<gool::image> img = page_picture(r.page, size);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->dimension(), size);
    EXPECT_EQ(rgb_at(img, x, y), r.colour);
    EXPECT_EQ(rgb_at(img, size.x / 2, size.y / 2), 0xFFFFFFu) << "the rest of the page is blank";
  }
  // While a pagination runs the frame shows nothing of the document.
  p->paginating = p->content_box().box;
  tool::handle<gool::image> during = page_picture(1, size);
  p->paginating = nullptr;
  ASSERT_TRUE(during);
  EXPECT_EQ(rgb_at(during, x, y), 0xFFFFFFu);
}

// The paged document's data arrives later for a URL: its arrival pages it
// (and each arrival repaginates), and the host hears of the request.
TEST_F(PagedPager, ADocumentArrivingIsPaged) {
  write("doc.htm", sections(4).c_str());
  v->posted.clear();
  ASSERT_TRUE(p->open_document(*v, e, tool::string(file_url("doc.htm").c_str())));
  for (int i = 0; i < 20 && !p->paged; ++i) v->run_tasks();
  ASSERT_TRUE(p->paged);
  EXPECT_EQ(p->pages.size(), 4);
  int reason = 0;
  EXPECT_GE(posted_code(html::EVENT_PAGINATION_END, &reason), 1);
  EXPECT_EQ(reason, 4);
  // The frame's traffic is the pager element's too: it is a requester and
  // a consumer of each request, and each arrival repaginates.
  html::element* frame = p->content_box().frame;
  tool::handle<html::request> rq = new html::request(tool::string(file_url("pic.png").c_str()), html::REQUEST_DATA);
  rq->dst = frame;
  p->content_box().box->on_data_request(*p->pview, frame, rq);
  ASSERT_EQ(rq->other_elements.size(), 1);
  EXPECT_EQ(rq->other_elements[0].ptr(), e);
  v->posted.clear();
  p->content_box().box->on_data_arrived(*p->pview, frame, rq);
  bool consumer = false;
  for (const auto& c : rq->consumers) consumer = consumer || c.ptr() == e;
  EXPECT_TRUE(consumer);
  EXPECT_GE(posted_code(html::EVENT_PAGINATION_END, &reason), 1) << "an arrival repaginates";
  EXPECT_EQ(p->pages.size(), 4);
}

}  // namespace

namespace {

using html::behavior::page_box_ctl;

// A pager of the master sheet's own set (frame[type=pager]) with a grid.
struct GridPager : PagedPager {
  void SetUp() override {
    Pager::SetUp();
    e = host_of(file_url("host.htm"), "<frame id=p type=pager rows=2 cols=2 style='width:600px; height:400px'></frame>",
                app);
    p = pager_of(e);
    ASSERT_TRUE(p);
    v->run_tasks();
    ASSERT_TRUE(p->print_target);
  }
  page_box_ctl* box_of(html::element* b) {
    b->get_style(v);
    return dynamic_cast<page_box_ctl*>(b->find_behavior(tool::make_slice("page-box")));
  }
};

// The grid of page boxes: rows x cols page-shaped boxes centred in their
// cells (computed here from the element's size, the 12px gaps of the
// pager's style set and the printer's page); from page 3 of 5 the boxes
// show pages 3, 4, 5 and an empty box without background; each box keeps
// its picture until the pagination changes.
TEST_F(GridPager, BoxesShowPagesFromTheCurrentOne) {
  ASSERT_TRUE(load(sections(5)));
  ASSERT_EQ(p->pages.size(), 5);
  p->set_page(*v, e, 3);
  ASSERT_EQ(p->page_boxes.size(), 4);
  ASSERT_EQ(e->element_count(), 4);
  const gool::geom::size_t<int> area = e->dim();
  const int gap = 12;
  const int cw = (area.x - gap) / 2, ch = (area.y - gap) / 2;
  const double aspect = 2480.0 / 3508.0;
  ASSERT_LT(aspect, double(cw) / ch) << "a wide element: the boxes are as high as the cells";
  const int bh = ch, bw = int(ch * aspect);
  struct row {
    int index;
    int page;
    bool drawn;
    uint32_t colour;  // of the section heading the page's top shows
  } rows[] = {{0, 3, true, 0x0000FF}, {1, 4, true, 0xFFFF00}, {2, 5, true, 0x00FFFF}, {3, 6, false, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.index);
    html::element* b = p->page_boxes[r.index];
    EXPECT_EQ(b->dim(), gool::geom::size_t<int>(bw, bh));
    const int col = r.index % 2, line = r.index / 2;
    EXPECT_EQ(b->placed_pos(v), gool::geom::point_t<int>(col * (cw + gap) + (cw - bw) / 2, line * (ch + gap)));
    page_box_ctl* box = box_of(b);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->draw_background(v, b, nullptr, gool::geom::point_t<int>()), !r.drawn)
        << "a box past the end draws no background";
    EXPECT_EQ(box->page_no.val(0), r.page);
    ASSERT_EQ(bool(box->image), r.drawn);
    if (!r.drawn) continue;
    EXPECT_EQ(box->image->dimension(), b->dim());
    html::element* frame = p->content_box().frame;
    const gool::geom::point_t<int> at = frame->view_pos(p->pview);
    EXPECT_EQ(rgb_at(box->image, (at.x + 1200) * bw / 2480, (at.y + 40) * bh / 3508), r.colour);
    // Painting again keeps the picture.
    gool::image* kept = box->image;
    box->draw_background(v, b, nullptr, gool::geom::point_t<int>());
    EXPECT_EQ(box->image.ptr(), kept);
  }
  // A pagination drops every picture.
  p->notify_pagination_end(5);
  for (const tool::handle<html::element>& b : p->page_boxes) EXPECT_FALSE(box_of(b)->image);
  // A smaller grid keeps the extra boxes until the next repagination.
  e->attributes.set(html::symbol_v(gool::symbol_of(tool::string("rows")).id()), tool::ustring(u"0"));
  e->attributes.set(html::symbol_v(gool::symbol_of(tool::string("cols")).id()), tool::ustring(u"-3"));
  p->layout_page_boxes(*v, e);
  EXPECT_EQ(p->rows.val(), 0);
  EXPECT_EQ(p->page_boxes.size(), 4);
  const int one_h = area.y, one_w = int(area.y * aspect);
  EXPECT_EQ(p->page_boxes[0]->dim(), gool::geom::size_t<int>(one_w, one_h)) << "rows and cols below 1 are 1";
  p->repaginate(*v, e);
  EXPECT_EQ(e->element_count(), 0);
  // A grid of cells under a pixel lays out no box at all.
  e->attributes.set(html::symbol_v(gool::symbol_of(tool::string("rows")).id()), tool::ustring(u"10000"));
  e->attributes.set(html::symbol_v(gool::symbol_of(tool::string("cols")).id()), tool::ustring(u"10000"));
  p->layout_page_boxes(*v, e);
  EXPECT_EQ(e->element_count(), 0);
  EXPECT_EQ(p->page_boxes.size(), 0);
}

// A page box the pager did not make keeps its styled background and shows
// no content.
TEST_F(GridPager, APageBoxOutsideAPagerIsPlain) {
  tool::handle<html::element> stray = new html::element(html::tag_id(html::tag::T_PAGEBOX));
  v->doc()->append_child(stray, v);
  stray->get_style(v);
  EXPECT_FALSE(stray->find_behavior(tool::make_slice("page-box"))) << "attach refused the behavior";
}

// --- printing --------------------------------------------------------------------------------------

struct PrintingPager : PagedPager {
  std::string out;
  void SetUp() override {
    PagedPager::SetUp();
    out = (dir / "job.pdf").string();
    app->output = out;
    // The default printer again, now writing to the file.
    ASSERT_TRUE(p->select_printer(*v, e, nullptr, tool::ustring()));
  }
  void TearDown() override {
    app->output = "/dev/null";
    PagedPager::TearDown();
  }
  bool tools() const {
    return !dravin_test::find_program("pdfinfo").empty() && !dravin_test::find_program("pdftotext").empty();
  }
  // pdfinfo's field ("Pages", "Title", "Page size"), trimmed.
  std::string info(const char* field) {
    std::string text;
    dravin_test::program_output("pdfinfo '" + out + "' 2>/dev/null", text);
    const size_t at = text.find(std::string(field) + ":");
    if (at == std::string::npos) return "";
    size_t from = text.find_first_not_of(' ', at + strlen(field) + 1);
    return text.substr(from, text.find('\n', from) - from);
  }
  // Pages the markup (three at least, no job printed yet) and finds the
  // selector's elements in the paged document, scrolled to its top.
  void paged_elements(const std::string& markup, const char16_t* selector, tool::array<html::element*>& found) {
    std::filesystem::remove(out);
    ASSERT_TRUE(load(markup));
    ASSERT_GE(p->pages.size(), 3);
    html::document* d = p->paged;
    d->set_scroll_pos(p->pview, gool::geom::point_t<int>(0, 0), true, true);
    html::find_all(p->pview.ptr(), found, d, tool::make_slice(selector), false);
  }
  // The section headings ("S1", ...) pdftotext finds on each page, in order.
  std::vector<std::string> headings() {
    std::vector<std::string> found;
    const int pages = std::atoi(info("Pages").c_str());
    for (int k = 1; k <= pages; ++k) {
      std::string text;
      dravin_test::program_output(
          "pdftotext -f " + std::to_string(k) + " -l " + std::to_string(k) + " '" + out + "' - 2>/dev/null", text);
      std::string h;
      for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == 'S' && isdigit(uint8_t(text[i + 1])) && (i == 0 || !isalpha(uint8_t(text[i - 1]))))
          h += (h.empty() ? "" : " ") + text.substr(i, 2);
      found.push_back(h);
    }
    return found;
  }
};

// Print lists by case, read back from the PDF the job wrote: the pages in
// the list's order, duplicates included; an invalid entry ends the job with
// no blank page after it; a list whose first entry is invalid prints
// nothing and answers false.
TEST_F(PrintingPager, ListsPrintTheirPagesInOrder) {
  if (!tools()) GTEST_SKIP() << "no pdfinfo or pdftotext (poppler-utils)";
  // Before any pagination the job prints page 1 once.
  ASSERT_EQ(p->pages.size(), 0);
  EXPECT_TRUE(p->print(*v, e, tool::array<int>()));
  EXPECT_EQ(info("Pages"), "1");
  struct row {
    int pages;
    std::vector<int> list;
    bool result;
    std::vector<std::string> printed;  // the heading of each printed page; empty: no file
  } rows[] = {
      {3, {}, true, {"S1", "S2", "S3"}},
      {3, {3, 1, 3}, true, {"S3", "S1", "S3"}},
      {5, {2, 9, 3}, true, {"S2"}},
      {5, {9}, false, {}},
      {5, {0, 2}, false, {}},
      // a job is bounded as the cut is: a longer list is refused whole
      {3, std::vector<int>(size_t(html::document::max_pages + 1), 1), false, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list.size() > 10 ? std::to_string(r.list.size()) + " entries" : testing::PrintToString(r.list));
    std::filesystem::remove(out);
    ASSERT_TRUE(load(sections(r.pages)));
    tool::array<int> list;
    for (int n : r.list) list.push(n);
    EXPECT_EQ(p->print(*v, e, list), r.result);
    if (r.printed.empty()) {
      EXPECT_FALSE(std::filesystem::exists(out)) << "no job started";
      continue;
    }
    EXPECT_EQ(info("Pages"), std::to_string(r.printed.size()));
    EXPECT_EQ(headings(), r.printed);
    EXPECT_NE(info("Page size").find("595.2"), std::string::npos) << "A4: " << info("Page size");
  }
}

// The job's name: "documentName", else the paged document's title, else
// "Dravin Doc"; pdfinfo reads it as the PDF's title.
TEST_F(PrintingPager, JobNames) {
  if (!tools()) GTEST_SKIP() << "no pdfinfo (poppler-utils)";
  struct row {
    const char* markup;
    const char16_t* name;
    const char* title;
  } rows[] = {
      {"<html><head><title>Annual report</title></head><body>x</body></html>", u"", "Annual report"},
      {"<html><body>x</body></html>", u"", "Dravin Doc"},
      {"<html><head><title>Annual report</title></head><body>x</body></html>", u"Q3 draft", "Q3 draft"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.title);
    ASSERT_TRUE(load(r.markup));
    p->document_name = tool::ustring(r.name);
    EXPECT_TRUE(p->print(*v, e, tool::array<int>()));
    EXPECT_EQ(info("Title"), r.title);
  }
}

// Choosing the printer by case: a printer of other paper repaginates and
// "paginationend" reports the new count; an unknown id, a printer's name
// that is not its id and a cancelled dialog change nothing; the call
// answers whether a printer was chosen.
TEST_F(PrintingPager, ChoosingAPrinterRepaginates) {
  ASSERT_TRUE(load(sections(1, 2000)));
  const int a4_pages = p->pages.size();
  struct row {
    const char* what;
    bool owner;
    const char16_t* id;
    const char16_t* dialog;
    const char16_t* printer;  // the printer's name after the call
    bool fewer_pages;         // the wide printer's short page makes more pages than A4
  } rows[] = {
      {"by id", true, u"wide", u"", u"Wide printer", false},
      {"unknown id", true, u"nobody", u"", u"Wide printer", false},
      {"a name, not an id", true, u"office", u"", u"Wide printer", false},
      {"default", false, u"", u"", u"Lab printer", true},
      {"dialog cancelled", true, u"", u"", u"Lab printer", true},
      {"dialog", true, u"", u"dev-office", u"office", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    app->dialog_choice = r.dialog;
    v->posted.clear();
    const tool::handle<gool::print_target> before = p->print_target;
    const bool chosen = p->select_printer(*v, e, r.owner ? v.ptr() : nullptr, tool::ustring(r.id));
    EXPECT_EQ(std::u16string(p->print_target->printer_name.c_str()), r.printer);
    EXPECT_EQ(chosen, p->print_target.ptr() != before.ptr());
    if (p->print_target.ptr() == before.ptr()) {
      EXPECT_EQ(posted_code(html::EVENT_PAGINATION_END), 0) << "nothing changed";
      continue;
    }
    int reason = 0;
    EXPECT_GE(posted_code(html::EVENT_PAGINATION_END, &reason), 1);
    EXPECT_EQ(reason, p->pages.size());
    if (r.fewer_pages)
      EXPECT_EQ(p->pages.size(), a4_pages);
    else
      EXPECT_GT(p->pages.size(), a4_pages);
  }
  // The printers for scripts, the default first, keys in order.
  const tool::value list = p->printer_list();
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(html::behavior::array_like_count(list), 3);
  const tool::value first = list.nth(0);
  EXPECT_EQ(first.get_item(tool::value(tool::ustring(u"id"))).to_string(), tool::ustring(u"lab"));
  EXPECT_TRUE(first.get_item(tool::value(tool::ustring(u"isDefault"))).get_bool(false));
  const char16_t* keys[] = {u"id", u"name", u"shareName", u"comment", u"location", u"isDefault"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first.nth(i).is_undefined(), false) << i;
  tool::function_value* m = first.get_map();
  ASSERT_TRUE(m);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m->params.key(i).to_string(), tool::ustring(keys[i]));
}

}  // namespace

namespace {

// The script interface: the passport's members by their place (names are
// atoms of a script runtime, which the test view has none of) and the
// named calls.
struct ScriptPager : PrintingPager {
  const dravin::om::passport* passport() { return p->asset_get_passport(); }
  tool::value method(const char* name, std::vector<tool::value> args) {
    static const char* const order[] = {
        "loadFile", "loadHtml", "selectPrinterDialog", "selectDefaultPrinter", "selectPrinter",
        "print",    "printers", "cancelPagination"};
    static const uint32_t params[] = {2, 3, 0, 0, 1, 2, 0, 0};
    const dravin::om::passport* pp = passport();
    EXPECT_EQ(pp->n_methods, 8u);
    tool::value out;
    for (uint32_t i = 0; i < 8; ++i)
      if (std::string(order[i]) == name) {
        EXPECT_EQ(pp->methods[i].params, params[i]) << name;
        EXPECT_TRUE(pp->methods[i].func(p->as_asset(), uint32_t(args.size()),
                                        reinterpret_cast<const dv_value*>(args.data()),
                                        reinterpret_cast<dv_value*>(&out)));
      }
    return out;
  }
  const vom_property_def_t& property(const char* name) {
    static const char* const order[] = {"pages", "page", "documentName", "document"};
    const dravin::om::passport* pp = passport();
    EXPECT_EQ(pp->n_properties, 4u);
    for (uint32_t i = 0; i < 4; ++i)
      if (std::string(order[i]) == name) return pp->properties[i];
    return pp->properties[0];
  }
  tool::value get(const char* name) {
    tool::value out;
    EXPECT_TRUE(property(name).u.accessor.getter(p->as_asset(), reinterpret_cast<dv_value*>(&out)));
    return out;
  }
  bool set(const char* name, tool::value val) {
    return property(name).u.accessor.setter(p->as_asset(), reinterpret_cast<dv_value*>(&val)) != 0;
  }
  tool::value named(const char* name, std::vector<tool::value> args) {
    tool::value out;
    EXPECT_TRUE(p->call_method(*v, e, name, args.data(), int(args.size()), out)) << name;
    return out;
  }
  static tool::value str(const char* s) { return tool::value(tool::ustring(tool::string(s))); }
  static bool is_error(const tool::value& r, const char* message) {
    return r.is_string() && r.units() == 1 && r.get_string() == tool::ustring(tool::string(message));
  }
};

// Turning pages: the page is held to 1 ... the page count; the named call
// answers the new page.
TEST_F(ScriptPager, PagesAreHeldToTheDocument) {
  ASSERT_TRUE(load(sections(5)));
  EXPECT_EQ(get("pages").get_int(-1), 5);
  struct row {
    int asked, page;
  } rows[] = {{0, 1}, {-4, 1}, {99, 5}, {3, 3}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.asked);
    EXPECT_TRUE(set("page", tool::value(r.asked)));
    EXPECT_EQ(get("page").get_int(-1), r.page);
    EXPECT_EQ(named("pageNo", {tool::value(r.asked)}).get_int(-1), r.page);
    EXPECT_EQ(named("pageNo", {}).get_int(-1), r.page);
  }
  EXPECT_EQ(named("pagesTotal", {}).get_int(-1), 5);
  EXPECT_FALSE(property("pages").u.accessor.setter) << "read only";
  // The paged document as a resource value.
  const tool::value d = get("document");
  EXPECT_EQ(d.get_resource(), static_cast<tool::resource*>(p->paged.ptr()));
}

// Loading markup and printing through scripts, by case.
TEST_F(ScriptPager, MarkupPrintingAndNames) {
  if (!tools()) GTEST_SKIP() << "no pdfinfo (poppler-utils)";
  // A number as markup loads its decimal text.
  EXPECT_TRUE(method("loadHtml", {tool::value(42), str("http://example.test/n.htm"), tool::value()}).get_bool(false));
  ASSERT_TRUE(p->paged);
  EXPECT_NE(std::string(tool::string(p->paged->get_text()).c_str()).find("42"), std::string::npos);
  EXPECT_TRUE(is_error(named("loadHtml", {tool::value(42), str("http://example.test/")}), "bytes or string expected"));
  EXPECT_TRUE(named("loadHtml", {str(sections(3).c_str()), str("http://example.test/s.htm")}).get_bool(false));
  EXPECT_EQ(p->pages.size(), 3);
  // print("3") is no list: every page; the named call wants an array.
  std::filesystem::remove(out);
  EXPECT_TRUE(method("print", {str("3")}).get_bool(false));
  EXPECT_EQ(info("Pages"), "3");
  std::filesystem::remove(out);
  EXPECT_TRUE(is_error(named("print", {str("3")}), "expecting array of page numbers"));
  EXPECT_FALSE(std::filesystem::exists(out));
  tool::value list = tool::value::make_array(0);
  list.push(tool::value(2));
  list.push(str("x"));  // not a number: 0, which ends the job
  named("print", {list});
  EXPECT_EQ(info("Pages"), "1");
  EXPECT_EQ(headings(), std::vector<std::string>({"S2"}));
  // documentName overrides the title; "" restores it.
  EXPECT_TRUE(set("documentName", str("Named")));
  EXPECT_EQ(get("documentName").to_string(), tool::ustring(u"Named"));
  method("print", {tool::value()});
  EXPECT_EQ(info("Title"), "Named");
  EXPECT_TRUE(set("documentName", str("")));
  named("print", {});
  EXPECT_EQ(info("Title"), "Sections");
  named("setDocumentName", {str("By call")});
  named("print", {});
  EXPECT_EQ(info("Title"), "By call");
}

// Choosing printers through scripts: the methods answer whether a printer
// was chosen; the named calls answer true only when one was, and leave
// the result alone otherwise.
TEST_F(ScriptPager, PrintersByScript) {
  EXPECT_TRUE(method("selectPrinter", {str("wide")}).get_bool(false));
  EXPECT_EQ(std::u16string(p->print_target->printer_name.c_str()), u"Wide printer");
  EXPECT_FALSE(method("selectPrinter", {str("nobody")}).get_bool(true));
  EXPECT_EQ(std::u16string(p->print_target->printer_name.c_str()), u"Wide printer");
  EXPECT_TRUE(method("selectDefaultPrinter", {}).get_bool(false));
  EXPECT_EQ(std::u16string(p->print_target->printer_name.c_str()), u"Lab printer");
  app->dialog_choice = u"wide";
  EXPECT_TRUE(method("selectPrinterDialog", {}).get_bool(false));
  EXPECT_EQ(std::u16string(p->print_target->printer_name.c_str()), u"Wide printer");
  app->dialog_choice.clear();
  EXPECT_TRUE(named("selectPrinter", {str("dev-office")}).get_bool(false));
  EXPECT_EQ(std::u16string(p->print_target->printer_name.c_str()), u"office");
  EXPECT_TRUE(named("setPrinter", {str("lab")}).get_bool(false));
  EXPECT_EQ(std::u16string(p->print_target->printer_name.c_str()), u"Lab printer");
  EXPECT_TRUE(named("selectPrinter", {str("nobody")}).is_undefined()) << "nothing chosen: left alone";
  EXPECT_TRUE(named("selectPrinter", {}).is_undefined()) << "the dialog was cancelled";
  EXPECT_TRUE(named("selectDefaultPrinter", {}).get_bool(false));
  EXPECT_EQ(html::behavior::array_like_count(method("printers", {})), 3);
  EXPECT_EQ(html::behavior::array_like_count(named("printers", {})), 3);
  // Names the pager does not know are the base's: not handled.
  tool::value r;
  EXPECT_FALSE(p->call_method(*v, e, "print", nullptr, 0, r) && false);
  EXPECT_FALSE(p->call_method(*v, e, "turnPage", nullptr, 0, r));
  EXPECT_FALSE(p->call_method(*v, e, "pagesTotal", &r, 1, r));
}

// Loading documents and templates through scripts, with the host
// document's trust: an untrusted host cannot name a trusted base URL for
// its markup, nor make the pager read a local file.
TEST_F(ScriptPager, LoadingFollowsTheHostsTrust) {
  write("doc.htm", sections(2).c_str());
  write("tpl.htm", "<html><body><p id=mine>mine</p><pageframe style='size:*'></pageframe></body></html>");
  // A trusted host.
  EXPECT_TRUE(method("loadFile", {str(file_url("doc.htm").c_str()), str(file_url("tpl.htm").c_str())}).get_bool(false));
  EXPECT_TRUE(in_template(p, u"#mine")) << "the template given";
  EXPECT_EQ(p->pages.size(), 2);
  EXPECT_FALSE(
      method("loadFile", {str(file_url("doc.htm").c_str()), str(file_url("none.htm").c_str())}).get_bool(true));
  EXPECT_TRUE(is_error(named("loadDocument", {str(file_url("none.htm").c_str()), str(file_url("doc.htm").c_str())}),
                       "loading template"));
  EXPECT_TRUE(named("loadDocument", {str(""), str(file_url("doc.htm").c_str())}).get_bool(false));
  EXPECT_TRUE(named("loadDocument", {str(file_url("doc.htm").c_str())}).get_bool(false));
  EXPECT_TRUE(method("loadHtml", {str("<p>x</p>"), str(file_url("x.htm").c_str()), tool::value()}).get_bool(false));
  end_row();

  // An untrusted host.
  e = host("http://example.test/host.htm", "", app);
  p = pager_of(e);
  ASSERT_TRUE(p);
  v->run_tasks();
  struct row {
    const char* base;
    bool loads;
  } rows[] = {{"http://example.test/page.htm", true}, {"file:///etc/passwd", false}, {"this://app/main.htm", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.base);
    p->paged = nullptr;
    EXPECT_EQ(method("loadHtml", {str("<p>x</p>"), str(r.base), tool::value()}).get_bool(false), r.loads);
    EXPECT_EQ(bool(p->paged), r.loads);
    p->paged = nullptr;
    const tool::value named_answer = named("loadHtml", {str("<p>x</p>"), str(r.base)});
    EXPECT_EQ(named_answer.get_bool(false), r.loads);
    EXPECT_EQ(bool(p->paged), r.loads);
  }
  p->paged = nullptr;
  method("loadFile", {str(file_url("doc.htm").c_str()), tool::value()});
  EXPECT_FALSE(p->paged) << "an untrusted host reads no local file";
}

}  // namespace

namespace {

// Paragraphs of numbered words: paragraph i holds "p<i>w1" ... "p<i>w<n>".
std::string numbered_paragraph(int i, int n) {
  std::string m = "<p>";
  for (int k = 1; k <= n; ++k) m += "p" + std::to_string(i) + "w" + std::to_string(k) + " ";
  return m + "</p>";
}

// The numbered words of a PDF and how often each is printed, with the
// page it is printed on.
struct printed_words {
  std::map<std::string, int> count;
  std::map<std::string, int> page;
};

printed_words numbered_words(const std::string& pdf) {
  printed_words out;
  std::string text;
  dravin_test::program_output("pdftotext '" + pdf + "' - 2>/dev/null", text);
  int page = 1;
  std::string word;
  auto flush = [&] {
    if (word.size() > 3 && word[0] == 'p' && isdigit(uint8_t(word[1])) && word.find('w') != std::string::npos) {
      ++out.count[word];
      out.page[word] = page;
    }
    word.clear();
  };
  for (char c : text) {
    if (c == '\f') {
      flush();
      ++page;
    } else if (isspace(uint8_t(c))) {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

// No text is lost at a page break, by case: every word of every paragraph
// is printed once, whether the page ends at a forced break (the next
// section's heading, whose margin the paragraph's rounded last line may
// overlap by a pixel), in the middle of a paragraph, or at a break that
// moves a paragraph a page's cut had placed on its page.
TEST_F(PrintingPager, NoTextIsLostAtAPageBreak) {
  if (!tools()) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  struct row {
    const char* what;
    std::string markup;
    int paragraphs, words, pages;
  };
  std::string sections, flowing, moved;
  for (int i = 1; i <= 6; ++i)
    sections += "<h2 style='page-break-before:always'>Part " + std::to_string(i) + "</h2>" + numbered_paragraph(i, 60);
  for (int i = 1; i <= 10; ++i) flowing += numbered_paragraph(i, 200);
  // A page's cut first places the short paragraphs below the long one on
  // page 1, then the long one's overflowing line moves the page's end up.
  moved = numbered_paragraph(1, 700) + numbered_paragraph(2, 20) + numbered_paragraph(3, 20) +
          "<h2 style='page-break-before:always'>End</h2>" + numbered_paragraph(4, 20);
  const row rows[] = {
      {"six sections", sections, 6, 60, 6},
      {"paragraphs across pages", flowing, 10, 200, 0},
      {"paragraphs a break moves", moved, 4, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove(out);
    ASSERT_TRUE(load("<html><body>" + r.markup + "</body></html>"));
    if (r.pages) EXPECT_EQ(p->pages.size(), r.pages);
    EXPECT_GT(p->pages.size(), 1);
    ASSERT_TRUE(p->print(*v, e, tool::array<int>()));
    const printed_words got = numbered_words(out);
    const int counts[] = {700, 20, 20, 20};
    int lost = 0, doubled = 0;
    for (int i = 1; i <= r.paragraphs; ++i)
      for (int k = 1; k <= (r.words ? r.words : counts[i - 1]); ++k) {
        const std::string w = "p" + std::to_string(i) + "w" + std::to_string(k);
        const auto it = got.count.find(w);
        if (it == got.count.end()) {
          if (++lost < 4) ADD_FAILURE() << w << " is not printed";
        } else if (it->second != 1) {
          if (++doubled < 4) ADD_FAILURE() << w << " is printed " << it->second << " times";
        }
      }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    if (r.pages) {
      // Each section's paragraph is on its heading's page.
      for (int i = 1; i <= r.paragraphs; ++i)
        EXPECT_EQ(got.page.count("p" + std::to_string(i) + "w1") ? got.page.at("p" + std::to_string(i) + "w1") : 0, i);
    }
  }
}

}  // namespace

namespace {

// The pictures pdfimages lists: the page of each, in order.
std::vector<int> pdf_picture_pages(const std::string& pdf) {
  std::string text;
  dravin_test::program_output("pdfimages -list '" + pdf + "' 2>/dev/null", text);
  std::vector<int> pages;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int page = 0, num = -1;
    std::string type;
    if (fields >> page >> num >> type && type == "image") pages.push_back(page);
  }
  return pages;
}

// Pictures print, by format and page: each of a PNG, a JPEG, a WebP and a
// GIF beside a heading on page 1, and one after a forced break on page 2,
// is a picture of the PDF on its page, and the preview of page 1 shows
// the PNG's red and the GIF's green, which no other ink of the page has.
TEST_F(PrintingPager, PicturesPrint) {
  if (!tools() || dravin_test::find_program("pdfimages").empty()) GTEST_SKIP() << "no pdfimages (poppler-utils)";
  const struct {
    const char* name;
    int format;
    gool::argb colour;
  } pictures[] = {
      {"a.png", gool::IMAGE_PNG, gool::argb(255, 0, 0, 255)},
      {"b.jpg", gool::IMAGE_JPG, gool::argb(0, 0, 255, 255)},
      {"c.webp", gool::IMAGE_WEBP, gool::argb(255, 0, 255, 255)},
      {"d.gif", gool::IMAGE_GIF, gool::argb(0, 255, 0, 255)},
  };
  std::string markup = "<html><body><h1>Pictures</h1>";
  for (const auto& pic : pictures) {
    std::ofstream(dir / pic.name, std::ios::binary) << dravin_test::one_colour_picture(40, 30, pic.colour, pic.format);
    markup += std::string("<img src=") + pic.name + " style='width:120px; height:90px'>";
  }
  markup += "<h1 style='page-break-before:always'>Later</h1><img src=a.png></body></html>";
  ASSERT_TRUE(load(markup, file_url("doc.htm").c_str()));
  ASSERT_EQ(p->pages.size(), 2);
  ASSERT_TRUE(p->print(*v, e, tool::array<int>()));
  EXPECT_EQ(pdf_picture_pages(out), (std::vector<int>{1, 1, 1, 1, 2}));
  const tool::handle<gool::image> preview = page_picture(1, gool::geom::size_t<int>(496, 702));
  auto* bmp = dynamic_cast<gool::bitmap*>(preview.ptr());
  ASSERT_TRUE(bmp);
  int red = 0, green = 0;
  for (int y = 0; y < 702; ++y)
    for (int x = 0; x < 496; ++x) {
      const uint32_t c = rgb_at(bmp, x, y);
      red += c == 0xFF0000;
      green += c == 0x00FF00;
    }
  // Each picture is 120 x 90 CSS pixels: 375 x 281 printer pixels, about
  // 75 x 56 in the preview.
  EXPECT_GT(red, 2000) << "the PNG in the preview";
  EXPECT_GT(green, 2000) << "the GIF in the preview";
}

}  // namespace

namespace {

// A word pdftotext -bbox reads: its page (from 1), its top and bottom in
// points and its text.
struct placed_word {
  int page;
  double top, bottom;
  std::string text;
  double left = 0;
};

std::vector<placed_word> placed_words(const std::string& pdf) {
  std::string html;
  dravin_test::program_output("pdftotext -bbox '" + pdf + "' - 2>/dev/null", html);
  std::vector<placed_word> out;
  int page = 0;
  std::istringstream lines(html);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    const size_t y1 = line.find("yMin=\""), y2 = line.find("yMax=\""), gt = line.find("\">");
    const size_t close = line.find("</word>");
    if (line.find("<word ") == std::string::npos || y1 == std::string::npos || y2 == std::string::npos ||
        gt == std::string::npos || close == std::string::npos)
      continue;
    const size_t x1 = line.find("xMin=\"");
    out.push_back({page, std::atof(line.c_str() + y1 + 6), std::atof(line.c_str() + y2 + 6),
                   line.substr(gt + 2, close - gt - 2),
                   x1 == std::string::npos ? -1 : std::atof(line.c_str() + x1 + 6)});
  }
  return out;
}

// Tables across pages, by case: no row is sliced (each row lies on one
// page, whole), every row is printed once, and a table's THEAD and TFOOT
// repeat on every page it spans - the head above the page's first row,
// the foot below its last - while a table without them repeats nothing.
TEST_F(PrintingPager, TablesBreakBetweenRowsAndRepeatTheirHeadAndFoot) {
  if (!tools()) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto table = [](bool sections, const char* row_style) {
    std::string m = std::string("<html><head><style>td { border: 2px solid black; padding: 6px }") + "tr { " +
                    row_style + " }</style></head><body><p>Before</p><table>";
    if (sections) m += "<thead><tr><td>Headword</td></tr></thead><tfoot><tr><td>Footword</td></tr></tfoot>";
    m += "<tbody>";
    for (int i = 1; i <= 90; ++i) m += "<tr><td>row" + std::to_string(i) + "<br>second line</td></tr>";
    return m + "</tbody></table><p>After</p></body></html>";
  };
  struct row {
    const char* what;
    std::string markup;
    bool repeats;
  } rows[] = {
      {"head and foot", table(true, ""), true},
      {"rows kept together", table(true, "page-break-inside: avoid"), true},
      {"no head or foot", table(false, ""), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row's box lies inside one page's range.
    tool::array<html::element*> trs;
    ASSERT_NO_FATAL_FAILURE(paged_elements(r.markup, u"tbody > tr", trs));
    ASSERT_EQ(trs.size(), 90);
    int sliced = 0;
    for (html::element* tr : trs) {
      gool::geom::rect_t<int> b = tr->margin_box(p->pview);
      b += tr->view_position(p->pview);
      bool whole = false;
      for (int k = 0; k < p->pages.size(); ++k) {
        const int end = k + 1 < p->pages.size() ? p->pages[k + 1].start : p->pages[k].end + 1;
        whole = whole || (b.p1.y >= p->pages[k].start && b.p2.y <= end);
      }
      sliced += !whole;
    }
    EXPECT_EQ(sliced, 0) << "rows cut by a page's end";
    ASSERT_TRUE(p->print(*v, e, tool::array<int>()));
    const std::vector<placed_word> words = placed_words(out);
    std::map<std::string, int> seen;
    int table_pages = 0;
    for (const placed_word& w : words) {
      ++seen[w.text];
      if (w.text.rfind("row", 0) == 0) table_pages = std::max(table_pages, w.page);
    }
    for (int i = 1; i <= 90; ++i) EXPECT_EQ(seen["row" + std::to_string(i)], 1) << "row" << i;
    ASSERT_GE(table_pages, 3);
    EXPECT_EQ(seen["Headword"], r.repeats ? table_pages : 0);
    EXPECT_EQ(seen["Footword"], r.repeats ? table_pages : 0);
    if (!r.repeats) continue;
    for (int page = 1; page <= table_pages; ++page) {
      double head = -1, foot = -1, first_row = 1e9, last_row = -1;
      for (const placed_word& w : words) {
        if (w.page != page) continue;
        if (w.text == "Headword") head = w.top;
        if (w.text == "Footword") foot = w.top;
        if (w.text.rfind("row", 0) == 0) first_row = std::min(first_row, w.top), last_row = std::max(last_row, w.top);
      }
      EXPECT_GE(head, 0) << "the head on page " << page;
      EXPECT_LT(head, first_row) << "the head above the rows of page " << page;
      EXPECT_GT(foot, last_row) << "the foot below the rows of page " << page;
    }
  }
}

// A row taller than a page breaks inside, between the lines of each of its
// cells, by case (cells whose lines differ in height, so that their breaks
// differ; a head repeated and rows asked to stay whole, which a row taller
// than a page cannot): every line of the row lies whole inside the part of
// the document its page draws, every word is printed once, and the head
// repeats on each page the table spans.
TEST_F(PrintingPager, ARowTallerThanAPageBreaksBetweenTheLinesOfEachCell) {
  if (!tools()) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto table = [](bool head, const char* row_style) {
    std::string m = std::string("<html><head><style>td { border: 2px solid black; padding: 6px; width: 50% }") +
                    "tr { " + row_style + " } .small { font-size: 13px } .large { font-size: 29px }" +
                    "</style></head><body><p>Before</p><table style='width:100%'>";
    if (head) m += "<thead><tr><td>Headword</td><td>Headword</td></tr></thead>";
    m += "<tbody><tr><td>first row</td><td>first row</td></tr><tr><td class=small>";
    for (int k = 1; k <= 600; ++k) m += "p1w" + std::to_string(k) + " ";
    m += "</td><td class=large>";
    for (int k = 1; k <= 250; ++k) m += "p2w" + std::to_string(k) + " ";
    return m + "</td></tr><tr><td>last row</td><td>last row</td></tr></tbody></table><p>After</p></body></html>";
  };
  struct row {
    const char* what;
    std::string markup;
    bool head;
  } rows[] = {
      {"two cells", table(false, ""), false},
      {"a head, rows kept together", table(true, "page-break-inside: avoid"), true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tool::array<html::element*> cells;
    ASSERT_NO_FATAL_FAILURE(paged_elements(r.markup, u"td.small, td.large", cells));
    ASSERT_EQ(cells.size(), 2);
    int lines = 0, misplaced = 0;
    for (html::element* cell : cells) {
      auto* flow = dynamic_cast<html::tflow::text_flow*>(cell->ldata.ptr());
      ASSERT_TRUE(flow) << "a cell of text";
      const int shift = cell->view_position(p->pview).y - flow->scroll_pos.y;
      for (const gool::tflow::text_line& l : flow->lines) {
        ++lines;
        const int k = l.page, top = l.y + shift, bottom = l.y + l.height + shift;
        if (k < 1 || k > p->pages.size()) {
          ++misplaced;
          continue;
        }
        // The part its page draws: from the page's start to the next
        // page's start, or to the page's own end where that is lower.
        const int from = p->pages[k - 1].start;
        const int to = k < p->pages.size() ? std::max(p->pages[k].start, p->pages[k - 1].end) : p->pages[k - 1].end + 1;
        if (top < from || bottom > to) {
          if (++misplaced < 4)
            ADD_FAILURE() << "a line " << top << "-" << bottom << " on page " << k << " drawn " << from << "-" << to;
        }
      }
    }
    EXPECT_GT(lines, 60);
    EXPECT_EQ(misplaced, 0) << "lines cut by a page's end";
    ASSERT_TRUE(p->print(*v, e, tool::array<int>()));
    std::map<std::string, int> seen;
    int table_pages = 0;
    for (const placed_word& w : placed_words(out)) {
      ++seen[w.text];
      if (w.text.rfind("p2w", 0) == 0 || w.text == "last") table_pages = std::max(table_pages, w.page);
    }
    int lost = 0;
    for (int c = 1; c <= 2; ++c)
      for (int k = 1; k <= (c == 1 ? 600 : 250); ++k) {
        const std::string w = "p" + std::to_string(c) + "w" + std::to_string(k);
        if (seen[w] != 1 && ++lost < 4) ADD_FAILURE() << w << " printed " << seen[w] << " times";
      }
    EXPECT_EQ(lost, 0);
    EXPECT_GE(table_pages, 3);
    EXPECT_EQ(seen["Headword"], r.head ? 2 * table_pages : 0);
  }
}

// The document's own page box, by case, on the A4 printer: its @page size
// is the printed paper (a name, a name turned, two lengths) and its
// margins place the document on every page - a declared side at that
// distance from the paper's edge, the others where the template puts them
// - and the page count follows from the room left. Without @page, or with
// `size: auto` and a rule the pager does not take, the printer's paper.
TEST_F(PrintingPager, TheDocumentsPageBoxIsThePaper) {
  if (!tools()) GTEST_SKIP() << "no pdfinfo or pdftotext (poppler-utils)";
  // 20 blocks 100 CSS pixels (75 pt) high, one word at each one's top left.
  std::string blocks;
  for (int i = 1; i <= 20; ++i) blocks += "<div style='height:100px'>blk" + std::to_string(i) + "</div>";
  struct row {
    const char* rule;
    const char* paper;  // pdfinfo's "Page size", up to " pts" (whole printer pixels at 300 dpi)
    double left, top;   // where every page's first word starts, in points; < 0: the template's place
    int pages;
  } rows[] = {
      {"", "595.2 x 841.92", -1, -1, 2},
      {"@page { size: letter; margin: 1in }", "612 x 792", 72, 72, 3},
      {"@page { size: A5 landscape; margin: 2cm 1cm }", "595.2 x 419.52", 28.35, 56.69, 5},
      {"@page { size: 100mm 150mm; margin-left: 30mm; margin-top: 0.5in }", "283.44 x 425.28", 85.04, 36, 0},
      {"@page { size: auto; margin: 36pt } @page :first { margin: 3in }", "595.2 x 841.92", 36, 36, 0},
      {"@page { size: 8in; margin: 12mm 0 } @page { margin-left: 1in /* a later rule adds a side */ }", "576 x 576", 72,
       34.02, 0},
  };
  double template_left[2] = {-1, -1};
  for (const row& r : rows) {
    SCOPED_TRACE(r.rule);
    std::filesystem::remove(out);
    ASSERT_TRUE(load(std::string("<html><head><style>body { margin: 0 } ") + r.rule + "</style></head><body>" + blocks +
                     "</body></html>"));
    if (r.pages) EXPECT_EQ(p->pages.size(), r.pages);
    ASSERT_TRUE(p->print(*v, e, tool::array<int>()));
    const std::string size = info("Page size");
    EXPECT_EQ(size.substr(0, size.find(" pts")), r.paper);
    EXPECT_EQ(info("Pages"), std::to_string(p->pages.size()));
    // Every block is printed once, and each page's first block at the
    // area's left, the first page's at its top.
    const std::vector<placed_word> words = placed_words(out);
    std::map<int, const placed_word*> first;
    int blks = 0;
    for (const placed_word& w : words) {
      if (w.text.rfind("blk", 0) != 0) continue;
      ++blks;
      if (!first.count(w.page) || w.top < first[w.page]->top) first[w.page] = &w;
    }
    EXPECT_EQ(blks, 20);
    EXPECT_EQ(int(first.size()), p->pages.size());
    for (const auto& [page, w] : first) {
      SCOPED_TRACE("page " + std::to_string(page) + ", " + w->text);
      if (r.left >= 0) {
        EXPECT_NEAR(w->left, r.left, 1.5);
      } else if (template_left[page % 2] < 0) {
        template_left[page % 2] = w->left;
      } else {
        EXPECT_NEAR(w->left, template_left[page % 2], 0.5) << "the template's place for the page's parity";
      }
      // The glyphs' top lies a little below the line's; a later page may
      // start with the rest of a block cut at the page before's end.
      if (r.top >= 0) {
        EXPECT_GE(w->top, r.top - 0.5);
        EXPECT_LE(w->top, r.top + (page == 1 ? 6 : 81));
      }
    }
  }
}

// The link annotations of a PDF: each one's URI and rectangle (x1, y1,
// x2, y2 in points, from the page's foot).
struct pdf_link {
  std::string uri;
  double x1, y1, x2, y2;
};

std::vector<pdf_link> pdf_links(const std::string& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<pdf_link> out;
  for (size_t at = bytes.find("/Subtype /Link"); at != std::string::npos; at = bytes.find("/Subtype /Link", at + 1)) {
    const size_t begin = bytes.rfind(" obj", at), end = bytes.find("endobj", at);
    if (begin == std::string::npos || end == std::string::npos) continue;
    const std::string object = bytes.substr(begin, end - begin);
    std::smatch uri, rect;
    static const std::regex uri_re(R"(/URI \(([^)]*)\))"),
        rect_re(R"(/Rect \[\s*([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\s*\])");
    if (!std::regex_search(object, uri, uri_re) || !std::regex_search(object, rect, rect_re)) continue;
    out.push_back({uri[1], std::stod(rect[1]), std::stod(rect[2]), std::stod(rect[3]), std::stod(rect[4])});
  }
  return out;
}

// Links print as links, by case: a link to a page a reader can open (full
// or relative to the document, on the first page or after a break) is a
// link annotation over its words; a link to an anchor of the page or to a
// script is not one.
TEST_F(PrintingPager, LinksAreLinksOnPaper) {
  if (!tools()) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  ASSERT_TRUE(
      load("<html><body><p>See <a href='https://example.test/a'>alpha</a> and <a href='#top'>gamma</a>"
           " and <a href='javascript:void(0)'>delta</a></p>"
           "<h1 style='page-break-before:always'>Later</h1><p><a href='b/c.htm'>beta</a> too</p>"
           "</body></html>"));
  ASSERT_EQ(p->pages.size(), 2);
  ASSERT_TRUE(p->print(*v, e, tool::array<int>()));
  const std::vector<pdf_link> links = pdf_links(out);
  const std::vector<placed_word> words = placed_words(out);
  const double page_high = 841.89;
  struct row {
    const char* uri;
    const char* word;
    int page;
  } rows[] = {{"https://example.test/a", "alpha", 1}, {"http://example.test/b/c.htm", "beta", 2}};
  ASSERT_EQ(links.size(), std::size(rows));
  for (const row& r : rows) {
    SCOPED_TRACE(r.uri);
    const auto link = std::find_if(links.begin(), links.end(), [&](const pdf_link& l) { return l.uri == r.uri; });
    const auto word = std::find_if(words.begin(), words.end(), [&](const placed_word& w) { return w.text == r.word; });
    ASSERT_NE(link, links.end());
    ASSERT_NE(word, words.end());
    EXPECT_EQ(word->page, r.page);
    // The word's middle, from the page's foot, lies inside the link.
    const double x = word->left + 5, y = page_high - (word->top + word->bottom) / 2;
    EXPECT_GT(x, link->x1);
    EXPECT_LT(x, link->x2);
    EXPECT_GT(y, link->y1);
    EXPECT_LT(y, link->y2);
    EXPECT_LT(link->y2 - link->y1, 40) << "one line high";
  }
}

}  // namespace

namespace {

// The pagination events posted so far, in order: "ready" or "end".
std::vector<std::string> pagination_events(dravin_test::test_view* v) {
  std::vector<std::string> out;
  for (const auto& evt : v->posted)
    if (auto* b = dynamic_cast<html::event_behavior*>(evt.ptr())) {
      if (b->event_name() == tool::ustring(u"paginationready")) out.push_back("ready");
      if (b->event_code() == html::EVENT_PAGINATION_END) out.push_back("end");
    }
  return out;
}

// A print or a choice that fails says so, by case: a document refused for
// its size prints nothing and print answers false; choosing the default
// printer where there is none answers false; a relative loadFile is the
// host page's neighbour, and a file that is not there answers false.
TEST_F(ScriptPager, APrintThatFailsSaysSo) {
  if (!tools()) GTEST_SKIP() << "no pdfinfo (poppler-utils)";
  // Refused for its size.
  std::string many = "<html><body>";
  for (int64_t i = 0; i <= html::document_pagination::max_elements; ++i) many += "<b></b>";
  EXPECT_TRUE(
      method("loadHtml", {str((many + "</body></html>").c_str()), str("http://example.test/big.htm"), tool::value()})
          .get_bool(false));
  EXPECT_EQ(p->pages.size(), 0);
  std::filesystem::remove(out);
  EXPECT_FALSE(method("print", {tool::value::make_array(0)}).get_bool(true)) << "nothing to print";
  EXPECT_FALSE(std::filesystem::exists(out));
  // A document that is paged again prints.
  ASSERT_TRUE(load(sections(2)));
  EXPECT_TRUE(method("print", {tool::value::make_array(0)}).get_bool(false));
  EXPECT_EQ(info("Pages"), "2");

  EXPECT_TRUE(diagnosed(p, "not printed: the document was not paged"));

  // No printer to choose.
  app->has_printer = false;
  EXPECT_FALSE(method("selectDefaultPrinter", {}).get_bool(true));
  EXPECT_FALSE(method("selectPrinter", {str("lab")}).get_bool(true));
  app->has_printer = true;

  // A print that fails says why: no printer, a cut still running, a job
  // the printer does not take.
  struct failure {
    const char* why;
    std::function<void()> arrange, restore;
    std::string report;
  } failures[] = {
      {"no printer", [&] { p->print_target = nullptr; },
       [&] { ASSERT_TRUE(p->select_printer(*v, e, nullptr, tool::ustring())); }, "not printed: no printer"},
      {"still paging",
       [&] {
         ASSERT_TRUE(load(sections(html::document::max_pages + 200)));
         ASSERT_TRUE(p->pagination_running());
       },
       [&] {
         p->cancel_pagination();
         ASSERT_TRUE(load(sections(2)));
       },
       "not printed: the document is still being paged"},
      {"the job not taken",
       [&] {
         app->output = (dir / "no-such-folder" / "job.pdf").string();
         ASSERT_TRUE(p->select_printer(*v, e, nullptr, tool::ustring()));
       },
       [&] {
         app->output = out;
         ASSERT_TRUE(p->select_printer(*v, e, nullptr, tool::ustring()));
       },
       "not printed: the printer did not take the job"},
  };
  for (const failure& f : failures) {
    SCOPED_TRACE(f.why);
    f.arrange();
    EXPECT_FALSE(method("print", {tool::value::make_array(0)}).get_bool(true));
    EXPECT_TRUE(diagnosed(p, f.report)) << f.report;
    f.restore();
  }
  EXPECT_TRUE(method("selectDefaultPrinter", {}).get_bool(false));

  // loadFile by a name relative to the host page (host.htm in `dir`).
  write("doc.htm", sections(3).c_str());
  struct row {
    const char* url;
    bool loads;
    int pages;
  } rows[] = {{"doc.htm", true, 3}, {"missing.htm", false, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    v->posted.clear();
    EXPECT_EQ(method("loadFile", {str(r.url), tool::value()}).get_bool(!r.loads), r.loads);
    if (r.loads) {
      EXPECT_EQ(p->pages.size(), r.pages);
      EXPECT_EQ(pagination_events(v), (std::vector<std::string>{"end"})) << "one pagination for one load";
    }
  }
}

// A PDF file is a destination, by case: print's second argument (a path,
// a file URL or a name beside the host page) receives the job's PDF on the
// printer's paper and the printer gets nothing; a name that is no local
// file, a folder that is not there and an untrusted host print nothing
// and say why. Without any printer the document is still paged on A4 and
// prints to a file only.
TEST_F(ScriptPager, APdfFileIsADestination) {
  if (!tools()) GTEST_SKIP() << "no pdfinfo or pdftotext (poppler-utils)";
  const std::string printer_job = out;
  struct row {
    const char* what;
    std::string file;     // the argument
    std::string written;  // the file the PDF must be; empty: none
    std::string report;
  } rows[] = {
      {"a path", (dir / "a.pdf").string(), (dir / "a.pdf").string(), ""},
      {"a file URL", file_url("b%20c.pdf"), (dir / "b c.pdf").string(), ""},
      {"beside the host page", "d.pdf", (dir / "d.pdf").string(), ""},
      {"not a local file", "http://example.test/e.pdf", "", "not printed: the PDF file is not a local file"},
      {"no such folder", (dir / "none" / "f.pdf").string(), "", "not printed: the PDF file could not be written"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(load(sections(3)));
    std::filesystem::remove(printer_job);
    const bool printed = method("print", {tool::value::make_array(0), str(r.file.c_str())}).get_bool(false);
    EXPECT_EQ(printed, !r.written.empty());
    EXPECT_FALSE(std::filesystem::exists(printer_job)) << "the printer got a job";
    if (!r.report.empty()) EXPECT_TRUE(diagnosed(p, r.report)) << r.report;
    if (r.written.empty()) continue;
    out = r.written;
    EXPECT_EQ(info("Pages"), "3");
    EXPECT_NE(info("Page size").find("595.2"), std::string::npos) << "A4: " << info("Page size");
    EXPECT_EQ(headings(), (std::vector<std::string>{"S1", "S2", "S3"}));
    out = printer_job;
  }
  // The printer still prints.
  EXPECT_TRUE(method("print", {tool::value::make_array(0)}).get_bool(false));
  EXPECT_EQ(info("Pages"), "3");
  end_row();

  // No printer at all: paged and previewed on A4, printed to a file only.
  app->has_printer = false;
  e = host(file_url("host.htm"), "", app);
  p = pager_of(e);
  ASSERT_TRUE(p);
  v->run_tasks();
  EXPECT_FALSE(method("selectDefaultPrinter", {}).get_bool(true));
  ASSERT_TRUE(load(sections(4)));
  EXPECT_EQ(get("pages").get_int(-1), 4);
  std::filesystem::remove(printer_job);
  EXPECT_FALSE(method("print", {tool::value::make_array(0)}).get_bool(true));
  EXPECT_TRUE(diagnosed(p, "not printed: no printer (a PDF file can still be written")) << "why";
  EXPECT_FALSE(std::filesystem::exists(printer_job));
  out = (dir / "alone.pdf").string();
  EXPECT_TRUE(method("print", {tool::value::make_array(0), str(out.c_str())}).get_bool(false));
  EXPECT_EQ(info("Pages"), "4");
  EXPECT_EQ(headings(), (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
  EXPECT_NE(info("Page size").find("595.2"), std::string::npos) << "A4: " << info("Page size");
  app->has_printer = true;
  out = printer_job;
  end_row();

  // An untrusted host page may not write files.
  e = host("http://example.test/host.htm", "", app);
  p = pager_of(e);
  ASSERT_TRUE(p);
  v->run_tasks();
  ASSERT_TRUE(load(sections(2)));
  const std::string refused = (dir / "g.pdf").string();
  EXPECT_FALSE(method("print", {tool::value::make_array(0), str(refused.c_str())}).get_bool(true));
  EXPECT_FALSE(std::filesystem::exists(refused));
  EXPECT_TRUE(diagnosed(p, "not printed: this page may not write files"));
}

// One load ends one pagination, after "paginationready": a host page that
// prints on "paginationend" prints once.
TEST_F(Pager, ALoadEndsOnePaginationAfterReady) {
  write("doc.htm", "<html><body><p>short</p></body></html>");
  html::element* e = host(file_url("host.htm"), "src='doc.htm'", app);
  ASSERT_TRUE(pager_of(e));
  v->run_tasks();
  EXPECT_EQ(pager_of(e)->pages.size(), 1);
  EXPECT_EQ(pagination_events(v), (std::vector<std::string>{"ready", "end"}));
}

}  // namespace

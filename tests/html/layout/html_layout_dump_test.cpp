// The layout-dump corpus: every page of tests/html/data/layout/*.htm is
// laid out at 800 pixels in DejaVu (fontconfig pinned to the DejaVu fonts)
// through the vector back end, and the dump of its root
// (engine/html/layout/html_layout_dump.h) must equal the reviewed .txt
// beside it, line for line. A difference is printed as a unified diff of
// the lines; a page without its .txt fails with the dump printed, to be
// reviewed and stored. DRAVIN_UPDATE_REFERENCES=1 rewrites the .txt files
// instead (and says so); nothing else ever writes them.
//
// The stored boxes were reviewed against Chromium (the plain-CSS pages,
// checked again by tools/layout_dump/chromium_check.py) and by reasoning
// (the engine's own flows); tests/html/data/layout/README.md lists the
// known differences with their reasons.
#include "engine/html/layout/html_layout_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <cairo.h>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xgl_surface.h"

namespace {

namespace fs = std::filesystem;

constexpr int PAGE_WIDTH = 800, VIEW_HEIGHT = 600;

std::string pages_dir() { return dravin_test::source_dir() + "/tests/html/data/layout"; }

std::vector<std::string> page_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& f : fs::directory_iterator(pages_dir(), ec))
    if (f.path().extension() == ".htm") names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string reference_of(const std::string& page) {
  return pages_dir() + "/" + fs::path(page).stem().string() + ".txt";
}

bool update_references() {
  const char* u = std::getenv("DRAVIN_UPDATE_REFERENCES");
  return u && std::string(u) == "1";
}

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// A unified diff of two line lists (a longest common subsequence, three
// lines of context around each change); empty when they are equal.
std::string unified_diff(const std::vector<std::string>& a, const std::vector<std::string>& b,
                         const std::string& a_name, const std::string& b_name) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  // The edit script: ' ' kept, '-' only in a, '+' only in b.
  struct edit {
    char op;
    size_t i, j;
  };
  std::vector<edit> script;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j])
      script.push_back({' ', i++, j++});
    else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1]))
      script.push_back({'-', i++, j});
    else
      script.push_back({'+', i, j++});
  }
  std::vector<size_t> changes;
  for (size_t k = 0; k < script.size(); ++k)
    if (script[k].op != ' ') changes.push_back(k);
  const size_t context = 3;
  std::string out;
  for (size_t k = 0; k < changes.size();) {
    // One hunk: changes less than twice the context apart, with the
    // context before the first and after the last.
    size_t last = changes[k];
    const size_t from = changes[k] >= context ? changes[k] - context : 0;
    while (k + 1 < changes.size() && changes[k + 1] - last - 1 <= 2 * context) last = changes[++k];
    ++k;
    const size_t to = std::min(script.size(), last + 1 + context);
    size_t a_count = 0, b_count = 0;
    for (size_t t = from; t < to; ++t) {
      if (script[t].op != '+') ++a_count;
      if (script[t].op != '-') ++b_count;
    }
    if (out.empty()) out = "--- " + a_name + "\n+++ " + b_name + "\n";
    out += "@@ -" + std::to_string(script[from].i + (a_count ? 1 : 0)) + "," + std::to_string(a_count) + " +" +
           std::to_string(script[from].j + (b_count ? 1 : 0)) + "," + std::to_string(b_count) + " @@\n";
    for (size_t t = from; t < to; ++t) {
      const edit& e = script[t];
      out += e.op;
      out += e.op == '+' ? b[e.j] : a[e.i];
      out += '\n';
    }
  }
  return out;
}

// The headless view with the scrollbars a window shows, so that the pages
// lay scrolling boxes out as a window does; a page that says
// "<!-- scrollbars: hidden -->" is laid out without them, as Chromium runs
// (the long documents, whose window would scroll).
struct corpus_view : html::headless_view {
  explicit corpus_view(html::sizei size = html::sizei(PAGE_WIDTH, VIEW_HEIGHT)) : html::headless_view(size) {}
  bool shows_scrollbars() override { return scrollbars; }
  bool scrollbars = true;
};

bool hides_scrollbars(const std::string& page) {
  return dravin_test::read_text_file(pages_dir() + "/" + page).find("<!-- scrollbars: hidden -->") != std::string::npos;
}

// A page of the corpus in a view of its own, laid out as the stored dumps
// were.
struct laid_out_page {
  tool::handle<corpus_view> v = new corpus_view;
  html::document* doc = nullptr;

  explicit laid_out_page(const std::string& name, int width = PAGE_WIDTH, int height = VIEW_HEIGHT) {
    if (width != PAGE_WIDTH || height != VIEW_HEIGHT) v = new corpus_view(html::sizei(width, height));
    v->scrollbars = !hides_scrollbars(name);
    v->set_app(xgl::app_instance());
    v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
    if (v->load_file(tool::string(name.c_str()))) lay_out(v->doc(), width);
  }
  // A page given as markup. With a folder it is parsed in the view, whose
  // loader answers from that folder what the page loads while it is read
  // (the fonts of its style sheets).
  laid_out_page(const char* markup, bool, const std::string& folder = std::string()) {
    v->set_app(xgl::app_instance());
    v->fixture_folder = tool::ustring(tool::string(folder.c_str()));
    parsed = folder.empty() ? dravin_test::parse(markup) : dravin_test::parse(markup, v.ptr());
    v->set_doc(parsed);
    lay_out(parsed);
  }
  void lay_out(html::document* d, int width = PAGE_WIDTH) {
    doc = d;
    if (!doc) return;
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, width));
  }
  tool::handle<html::document> parsed;
  ~laid_out_page() { v->set_doc(nullptr); }
  std::string dump() const { return html::layout_dump(v, doc).c_str(); }
  // Paints the page, as tall as its document, into <stem>.png of the test
  // pictures folder; answers the path.
  std::string paint(const std::string& name) const {
    const int h = std::max(1, std::min(doc->ldata->dim.y, 4000));
    v->set_client_size(html::sizei(PAGE_WIDTH, h));
    test::xgl_surface s(PAGE_WIDTH, h);
    v->graphics = s.gfx.ptr();
    v->invalidate(html::recti(0, 0, PAGE_WIDTH, h));
    v->paint(nullptr, true);
    v->graphics = nullptr;
    return s.write_png("layout_" + fs::path(name).stem().string());
  }
};

// DRAVIN_LAYOUT_PICTURES=1 also paints every page, for a look at what a
// changed reference shows.
bool paint_pages() {
  const char* u = std::getenv("DRAVIN_LAYOUT_PICTURES");
  return u && std::string(u) == "1";
}

struct LayoutDump : ::testing::Test {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  void SetUp() override {
    if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
};

TEST_F(LayoutDump, CorpusMatchesItsReviewedDumps) {
  const std::vector<std::string> pages = page_names();
  ASSERT_GE(pages.size(), 8u) << "the corpus in " << pages_dir();
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    const laid_out_page p(page);
    ASSERT_NE(p.doc, nullptr) << "cannot load " << page;
    const std::string got = p.dump();
    ASSERT_FALSE(got.empty());
    if (paint_pages()) std::printf("painted %s\n", p.paint(page).c_str());
    const std::string ref = reference_of(page);
    if (update_references()) {
      ASSERT_TRUE(dravin_test::write_text_file(ref, got)) << "cannot write " << ref;
      std::printf("rewrote %s: review its diff before committing it\n", ref.c_str());
      continue;
    }
    std::error_code ec;
    if (!fs::exists(ref, ec)) {
      ADD_FAILURE() << "no reference " << ref << " (DRAVIN_UPDATE_REFERENCES=1 writes it; review it first). The dump:\n"
                    << got;
      continue;
    }
    const std::string want = dravin_test::read_text_file(ref);
    if (got != want)
      ADD_FAILURE() << "the layout of " << page << " differs from its reference "
                    << "(DRAVIN_UPDATE_REFERENCES=1 rewrites it once the change is understood):\n"
                    << unified_diff(lines_of(want), lines_of(got), ref, page + " as laid out now");
  }
}

// The documentation pages of the corpus ("NN_doc_*.htm", written in the
// manner of generated manuals, each with a 16 px root font) in a window of
// 1024 x 768 without scrollbars, as Chromium shows them: every block but a
// preformatted one lies inside the window, and what the window shows
// differs from Chromium's screenshot (shots/NAME.png, written by
// tools/chromium_shots/chromium_shots.py) in less than 8% of its pixels (a
// pixel differs when a channel is off by more than 8 levels). The test
// prints each page's share and how many of the rows holding ink in either
// picture hold ink in both.
namespace {

constexpr int DOC_WIDTH = 1024, DOC_HEIGHT = 768;

bool dark(const gool::argb& p) { return p.r < 160 || p.g < 160 || p.b < 160; }

// The blocks of a subtree that run past the window's right edge, by id or
// tag (a preformatted block's lines may: its subtree is not looked at).
void blocks_past(html::view* v, html::element* e, int right, std::vector<std::string>& out) {
  if (!e->ldata || e->ldata.ptr() == html::element::null_layout_data()) return;
  if (e->tag.val() == html::tag::T_PRE) return;
  if (e->is_block_level(v)) {
    const gool::geom::rect_t<int> b = e->ldata->border_box_at(e->position_in(nullptr));
    if (b.p2.x > right) {
      const tool::ustring id = e->get_id_attr();
      out.push_back(id.length() ? std::string(tool::string(id).c_str())
                                : std::string(html::tag::symbol_name(e->tag).c_str()));
    }
  }
  for (const tool::handle<html::node>& c : e->children)
    if (c->is_element()) blocks_past(v, static_cast<html::element*>(c.ptr()), right, out);
}

}  // namespace

TEST_F(LayoutDump, DocumentPagesStayInTheWindowAndLookAsInChromium) {
  int pages = 0;
  for (const std::string& page : page_names()) {
    if (page.find("_doc_") == std::string::npos) continue;
    SCOPED_TRACE(page);
    ++pages;
    const laid_out_page p(page, DOC_WIDTH, DOC_HEIGHT);
    ASSERT_NE(p.doc, nullptr);
    std::vector<std::string> past;
    blocks_past(p.v, p.doc, DOC_WIDTH, past);
    EXPECT_TRUE(past.empty()) << "past the window's edge: " << past[0];

    const std::string stem = fs::path(page).stem().string();
    cairo_surface_t* ref = cairo_image_surface_create_from_png((pages_dir() + "/shots/" + stem + ".png").c_str());
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << "no screenshot shots/" << stem << ".png";
    ASSERT_EQ(cairo_image_surface_get_width(ref), DOC_WIDTH);
    ASSERT_EQ(cairo_image_surface_get_height(ref), DOC_HEIGHT);
    test::xgl_surface s(DOC_WIDTH, DOC_HEIGHT);
    p.v->graphics = s.gfx.ptr();
    p.v->invalidate(html::recti(0, 0, DOC_WIDTH, DOC_HEIGHT));
    p.v->paint(nullptr, true);
    p.v->graphics = nullptr;
    if (paint_pages()) std::printf("painted %s\n", s.write_png("doc_" + stem).c_str());

    const unsigned char* rp = cairo_image_surface_get_data(ref);
    const int stride = cairo_image_surface_get_stride(ref);
    int differing = 0, either = 0, both = 0;
    for (int y = 0; y < DOC_HEIGHT; ++y) {
      bool ink_want = false, ink_got = false;
      for (int x = 0; x < DOC_WIDTH; ++x) {
        const gool::argb want = test::bgra_pixel(rp + y * stride + x * 4);
        const gool::argb got = s.pixel(x, y);
        ink_want = ink_want || dark(want);
        ink_got = ink_got || dark(got);
        if (std::abs(want.r - got.r) > 8 || std::abs(want.g - got.g) > 8 || std::abs(want.b - got.b) > 8) ++differing;
      }
      either += ink_want || ink_got;
      both += ink_want && ink_got;
    }
    cairo_surface_destroy(ref);
    const double share = 100.0 * differing / (double(DOC_WIDTH) * DOC_HEIGHT);
    std::printf("%s: %.2f%% of the pixels differ from Chromium's; %d of %d rows of ink in both\n", page.c_str(), share,
                both, either);
    EXPECT_LT(share, 8.0) << "(" << s.write_png("doc_" + stem) << ")";
  }
  EXPECT_GE(pages, 3);
}

// A table section of a set height that scrolls keeps that height when its
// scroll bar appears and it lays its rows out again in the narrower width,
// in a collapsing table as well; the table around it is as tall as that.
TEST_F(LayoutDump, ASectionOfASetHeightScrollsItsRows) {
  std::string rows;
  for (int i = 0; i < 12; ++i) rows += "<tr><td style='height:20px'>" + std::to_string(i) + "</td></tr>";
  for (const char* table : {"<table id=t>", "<table id=t style='border-collapse:collapse'>"}) {
    SCOPED_TRACE(table);
    const std::string markup = "<html><body style='margin:0; font:16px/20px \"DejaVu Sans\"'>" + std::string(table) +
                               "<thead><tr><td>h</td></tr></thead><tbody id=b style='height:60px; overflow-y:scroll'>" +
                               rows + "</tbody></table></body></html>";
    const laid_out_page p(markup.c_str(), true);
    ASSERT_NE(p.doc, nullptr);
    html::element* b = p.doc->find_by_id(tool::ustring(u"b"));
    html::element* t = p.doc->find_by_id(tool::ustring(u"t"));
    ASSERT_TRUE(b && t);
    EXPECT_TRUE(b->has_vertical_scrollbar(p.v));
    EXPECT_EQ(b->ldata->dim.y + b->ldata->offset_y() + b->ldata->outer_bottom_inset(), 60);
    EXPECT_LT(t->ldata->dim.y, 120);
  }
}

// The anonymous table around sibling cells follows its content: a cell
// taken out and one put in are laid out in the row the table makes anew.
TEST_F(LayoutDump, AnonymousTablesFollowTheirContent) {
  laid_out_page p(
      "<html><body style='margin:0; font:16px/20px \"DejaVu Sans\"'><div id=row>"
      "<div id=a style='display:table-cell; width:50px'>a</div> <div id=b style='display:table-cell; "
      "width:60px'>b</div>"
      " <div id=c style='display:table-cell; width:70px'>c</div></div></body></html>",
      true);
  ASSERT_NE(p.doc, nullptr);
  auto box = [&](const char16_t* id) {
    html::element* e = p.doc->find_by_id(tool::ustring(id));
    return e ? e->ldata->border_box_at(e->position_in(nullptr)) : gool::geom::rect_t<int>();
  };
  // The headless view lays nothing out by itself: the tree is laid out
  // anew from its content, as a window's next pass after the change does.
  auto relayout = [&] {
    p.doc->drop_layout_tree(p.v, false);
    p.lay_out(p.doc);
  };
  EXPECT_EQ(box(u"b").left(), 50) << p.dump();
  EXPECT_EQ(box(u"c").left(), 110) << p.dump();
  tool::handle<html::element> b = p.doc->find_by_id(tool::ustring(u"b"));
  ASSERT_TRUE(b);
  b->detach(true, p.v);
  relayout();
  EXPECT_EQ(box(u"c").left(), 50) << "the row closes up\n" << p.dump();
  EXPECT_EQ(box(u"c").top(), 0);
  html::element* c = p.doc->find_by_id(tool::ustring(u"c"));
  html::element* row = p.doc->find_by_id(tool::ustring(u"row"));
  ASSERT_TRUE(c && row);
  row->insert_child(0, b, p.v);
  relayout();
  EXPECT_EQ(box(u"b").left(), 0) << "in again, first\n" << p.dump();
  EXPECT_EQ(box(u"a").left(), 60) << p.dump();
  EXPECT_EQ(box(u"c").left(), 110) << p.dump();
}

// A row's children that are no cells share anonymous cells, one for each
// run between two cells: blocks of a run stack in their cell, and a row
// group written inside a row gets a table of its own in its cell. The
// oracle is the boxes' own sizes: a run is as wide as its widest box.
TEST_F(LayoutDump, ARowsOtherChildrenShareAnonymousCells) {
  struct box_case {
    const char* row;  // the row's content
    const char16_t* id;
    int left, top;
  };
  const char* blocks =
      "<div id=a style='width:30px; height:10px'></div><div id=b style='width:20px; height:10px'></div>"
      "<div id=c style='display:table-cell; width:40px; height:10px'></div>";
  const char* section =
      "<div style='display:table-row-group'><div style='display:table-row'>"
      "<div id=x style='display:table-cell; width:25px; height:10px'></div></div></div>"
      "<div id=c style='display:table-cell; width:40px; height:10px'></div>";
  const char* between =
      "<div id=a style='display:table-cell; width:15px; height:10px'></div>"
      "<span id=s style='display:inline-block; vertical-align:top; width:12px; height:10px'></span>"
      "<span id=t style='display:inline-block; vertical-align:top; width:8px; height:10px'></span>"
      "<div id=c style='display:table-cell; width:40px; height:10px'></div>";
  const box_case cases[] = {
      {blocks, u"a", 0, 0},   {blocks, u"b", 0, 10},  {blocks, u"c", 30, 0},  {section, u"x", 0, 0},
      {section, u"c", 25, 0}, {between, u"s", 15, 0}, {between, u"t", 27, 0}, {between, u"c", 35, 0},
  };
  for (const box_case& k : cases) {
    SCOPED_TRACE(k.row);
    SCOPED_TRACE(tool::string(tool::ustring(k.id)).c_str());
    const std::string markup =
        "<html><body style='margin:0; font:16px/20px \"DejaVu Sans\"'><div style='display:table; "
        "border-spacing:0'><div id=row style='display:table-row'>" +
        std::string(k.row) + "</div></div></body></html>";
    const laid_out_page p(markup.c_str(), true);
    ASSERT_NE(p.doc, nullptr);
    html::element* e = p.doc->find_by_id(tool::ustring(k.id));
    ASSERT_TRUE(e);
    const gool::geom::rect_t<int> r = e->ldata->border_box_at(e->position_in(nullptr));
    EXPECT_EQ(r.left(), k.left) << p.dump();
    EXPECT_EQ(r.top(), k.top) << p.dump();
  }
}

// A block a script puts into a row after the first layout joins the
// anonymous cell of the blocks beside it, which widens to hold it.
TEST_F(LayoutDump, ABlockPutIntoARowJoinsItsAnonymousCell) {
  laid_out_page p(
      "<html><body style='margin:0; font:16px/20px \"DejaVu Sans\"'><div style='display:table; border-spacing:0'>"
      "<div id=row style='display:table-row'><div id=a style='width:30px; height:10px'></div>"
      "<div id=c style='display:table-cell; width:40px; height:10px'></div></div></div></body></html>",
      true);
  ASSERT_NE(p.doc, nullptr);
  auto box = [&](const char16_t* id) {
    html::element* e = p.doc->find_by_id(tool::ustring(id));
    return e ? e->ldata->border_box_at(e->position_in(nullptr)) : gool::geom::rect_t<int>();
  };
  EXPECT_EQ(box(u"c").left(), 30) << p.dump();
  html::element* row = p.doc->find_by_id(tool::ustring(u"row"));
  ASSERT_TRUE(row);
  tool::handle<html::element> b = html::create_element(html::tag_id(html::tag::T_DIV));
  row->insert_child(1, b, p.v);
  html::set_attribute(p.v, b, html::symbol_v(html::ATTR_STYLE), tool::ustring(u"width:45px; height:10px"));
  p.doc->drop_layout_tree(p.v, false);
  p.lay_out(p.doc);
  const gool::geom::rect_t<int> in = b->ldata->border_box_at(b->position_in(nullptr));
  EXPECT_EQ(in.left(), 0) << p.dump();
  EXPECT_EQ(in.top(), 10) << p.dump();
  EXPECT_EQ(box(u"c").left(), 45) << p.dump();
}

// White space that collapses before an empty inline element (no content,
// no edges: the zero-width piece that gives it a place in its line) is
// still its line's trailing white space: a float and a cell sized by their
// text, and a line aligned to the right, stand as they do without the
// element. Text given to the element after the first layout makes the
// space one between words, which counts.
TEST_F(LayoutDump, WhiteSpaceBeforeAnEmptyInlineElementEndsTheLine) {
  struct row {
    const char* why;
    const char* with_empty;  // #b holds the empty span #s
    const char* without;     // the same without the span
    const char* filled;      // the span holding "cd"
  } rows[] = {
      {"a float shrinks to its text", "<div id=b style='float: left'>ab <span id=s></span></div>",
       "<div id=b style='float: left'>ab</div>", "<div id=b style='float: left'>ab <span id=s>cd</span></div>"},
      {"a cell takes its text's width", "<table><tr><td id=b>ab <span id=s></span></td><td>x</td></tr></table>",
       "<table><tr><td id=b>ab</td><td>x</td></tr></table>",
       "<table><tr><td id=b>ab <span id=s>cd</span></td><td>x</td></tr></table>"},
      {"a line aligned right ends at its box's edge",
       "<p id=b style='width: 200px; text-align: right'>ab <span id=s></span></p>",
       "<p id=b style='width: 200px; text-align: right'>ab</p>",
       "<p id=b style='width: 200px; text-align: right'>ab <span id=s>cd</span></p>"},
  };
  auto page = [](const char* body) {
    return "<html><body style='margin:0; font:16px/20px \"DejaVu Sans\"'><style>table { border-spacing: 0 }"
           " td { padding: 0 }</style>" +
           std::string(body) + "</body></html>";
  };
  // The border box of #b and the rectangle of its first line.
  auto box = [](laid_out_page& p) {
    html::element* e = p.doc->find_by_id(tool::ustring(u"b"));
    if (!e) return std::string("none");
    const gool::geom::rect_t<int> r = e->ldata->border_box_at(e->position_in(nullptr));
    const std::string dump = p.dump();
    const size_t line = dump.find("line ");
    const size_t from = line == std::string::npos ? line : dump.find('(', line);
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + " line " +
           (from == std::string::npos ? "none" : dump.substr(from, dump.find(')', from) + 1 - from));
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string with_empty = page(r.with_empty), without = page(r.without), filled = page(r.filled);
    laid_out_page p(with_empty.c_str(), true);
    laid_out_page plain(without.c_str(), true);
    laid_out_page full(filled.c_str(), true);
    ASSERT_NE(p.doc, nullptr);
    EXPECT_EQ(box(p), box(plain)) << p.dump();
    EXPECT_NE(box(full), box(plain)) << full.dump();
    html::element* s = p.doc->find_by_id(tool::ustring(u"s"));
    ASSERT_TRUE(s);
    s->append_child(new html::text(tool::make_slice(u"cd")), p.v);
    p.doc->drop_layout_tree(p.v, false);
    p.lay_out(p.doc);
    EXPECT_EQ(box(p), box(full)) << p.dump();
  }
}

// A generated box given a table part's display stands in the anonymous
// table made around it as that part: its text lies in one cell, as wide as
// the text, so it takes one line (20 px) and the element's own text the
// next; laid out anew, it stays so.
TEST_F(LayoutDump, AGeneratedTablePartHoldsItsTextInACell) {
  struct part_case {
    const char* display;
    int height;  // of the generated box: one line
  };
  const part_case cases[] = {{"table-row-group", 20}, {"table-row", 20}, {"table-cell", 20}};
  for (const part_case& k : cases) {
    SCOPED_TRACE(k.display);
    const std::string markup =
        "<html><head><style>div:before{content:'Filler text'; display:" + std::string(k.display) +
        "}</style></head><body style='margin:0; font:16px/20px \"DejaVu Sans\"'>"
        "<div id=d>Filler text</div></body></html>";
    laid_out_page p(markup.c_str(), true);
    ASSERT_NE(p.doc, nullptr);
    html::element* d = p.doc->find_by_id(tool::ustring(u"d"));
    ASSERT_TRUE(d);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass ? "laid out anew" : "first layout");
      EXPECT_EQ(d->ldata->dim.y, k.height + 20) << p.dump();
      if (pass == 0) {
        p.doc->drop_layout_tree(p.v, false);
        p.lay_out(p.doc);
      }
    }
  }
}

// An inline table stands in its line on its first row's baseline: a cell
// holding a 30 px inline block (whose baseline is its bottom) puts the
// table's content top where a 30 px inline block beside it has its top,
// whatever stands below the first row or around the table's content.
TEST_F(LayoutDump, AnInlineTableStandsOnItsFirstRowsBaseline) {
  struct table_case {
    const char* why;
    const char* table_style;
    const char* rows_after;  // rows below the first
    int above;               // the table's border and padding above its row
  };
  const table_case cases[] = {
      {"one row", "", "", 0},
      {"a taller row below", "",
       "<span style='display:table-row'><span style='display:table-cell; height:50px'></span></span>", 0},
      {"a border and padding", "border:3px solid; padding:4px", "", 7},
  };
  for (const table_case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string markup =
        "<html><body style='margin:0; font:16px/20px \"DejaVu Sans\"'><div>x"
        "<span id=r style='display:inline-block; width:10px; height:30px'></span>"
        "<span id=t style='display:inline-table; border-spacing:0; " +
        std::string(k.table_style) +
        "'><span style='display:table-row'><span style='display:table-cell; vertical-align:baseline'>"
        "<span style='display:inline-block; width:10px; height:30px'></span></span></span>" +
        k.rows_after + "</span></div></body></html>";
    const laid_out_page p(markup.c_str(), true);
    ASSERT_NE(p.doc, nullptr);
    html::element* r = p.doc->find_by_id(tool::ustring(u"r"));
    html::element* t = p.doc->find_by_id(tool::ustring(u"t"));
    ASSERT_TRUE(r && t);
    const int ref_top = r->ldata->border_box_at(r->position_in(nullptr)).top();
    const int table_top = t->ldata->border_box_at(t->position_in(nullptr)).top();
    EXPECT_EQ(table_top + k.above, ref_top) << p.dump();
  }
}

// The dump only reads: dumping again gives the same text, and the tree
// keeps a valid layout that nothing asks to redo.
TEST_F(LayoutDump, DumpingChangesNoLayout) {
  for (const std::string& page : page_names()) {
    SCOPED_TRACE(page);
    const laid_out_page p(page);
    ASSERT_NE(p.doc, nullptr);
    p.v->take_updates();
    const std::string first = p.dump();
    EXPECT_EQ(p.dump(), first);
    EXPECT_EQ(p.v->queued_updates(), 0);
    EXPECT_TRUE(p.doc->has_valid_layout());
  }
}

// The parts of the format that the corpus pages show seldom: names, what
// makes no line, and the escapes and the cut of a line's text.
TEST_F(LayoutDump, NamesAndLineText) {
  const laid_out_page p(
      "<html style='margin:0'><body style='margin:0; font:16px/20px \"DejaVu Sans\"'>"
      "<div class='  first second' style='height:5px'></div>"
      "<div id='' class='c' style='height:5px'></div>"
      "<div id='gone' style='display:none'><p id='inside'>hidden</p></div>"
      "<p id='q' style='white-space:pre'>a\"b\\c&#x200B;d&#x1D400;e&#9;f&#xA0;g&#x202E;</p>"
      "<p id='cut'>xxxxxxxxxxxxxxx&#x1D400;yz</p>"
      "<p id='inline'>a <span id='plain'>span <span id='inner' style='display:inline-block'>box</span></span></p>"
      "</body></html>",
      true);
  ASSERT_NE(p.doc, nullptr);
  const std::vector<std::string> lines = lines_of(p.dump());
  auto has = [&](const std::string& text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  struct row {
    const char* text;
    bool present;
    const char* why;
  } rows[] = {
      {"    div.first (0, 0, 800, 5)", true, "the first word of the class, white space skipped"},
      {"    div.c (0, 5, 800, 5)", true, "an empty id gives way to the class"},
      {"#gone", false, "display none makes no box"},
      {"#inside", false, "nor does anything inside it"},
      {"\"a\\\"b\\\\c\\u200bd\xf0\x9d\x90\x80"
       "e\\tf\\u00a0g\\u202e\"",
       true, "quote and backslash escaped, the pair whole, tab, spaces and format characters as escapes"},
      {"\"xxxxxxxxxxxxxxx\xf0\x9d\x90\x80\"", true, "sixteen characters, the pair counting as one"},
      {"#plain", false, "a span flows as text"},
      {"      span#inner (", true, "the inline block inside it is the paragraph's"},
  };
  for (const row& r : rows) EXPECT_EQ(has(r.text), r.present) << r.why << ": " << r.text << "\n" << p.dump();
}

// A face a style sheet installs lays text out as the file it names: a copy
// of DejaVu Sans Mono under a name of its own, declared without a weight,
// measures as the installed DejaVu Sans Mono does, and unlike the page's
// DejaVu Sans; a bold copy of DejaVu Sans declared at 700 in the same
// family serves bold text, so the first face took weight 400.
TEST_F(LayoutDump, AFontFaceFamilyLaysOutAsItsFile) {
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const std::string bytes = dravin_test::read_text_file(mono);
  if (bytes.empty()) GTEST_SKIP() << mono << " is not installed";
  const std::string bold_bytes = dravin_test::read_text_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  if (bold_bytes.empty()) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  const std::string dir = dravin_test::temp_dir("font_face");
  const std::string copy = dir + "/lettering.bin", bold_copy = dir + "/lettering-bold.bin";
  ASSERT_TRUE(dravin_test::write_text_file(copy, bytes));
  ASSERT_TRUE(dravin_test::write_text_file(bold_copy, bold_bytes));
  const std::string text = "Wide words, narrow iiii and MMMM";
  const std::string markup =
      "<html style='margin:0'><head><style>@font-face { font-family: Lettering; src: url(file://" + copy +
      ") } @font-face { font-family: Lettering; font-weight: 700; src: url(file://" + bold_copy +
      ") }</style></head><body style='margin:0; font:16px/20px \"DejaVu Sans\"'>"
      "<p><span id='face' style='display:inline-block; font-family:Lettering'>" +
      text +
      "</span></p>"
      "<p><span id='normal' style='display:inline-block; font-family:Lettering; font-weight:400'>" +
      text +
      "</span></p>"
      "<p><span id='file' style='display:inline-block; font-family:\"DejaVu Sans Mono\"'>" +
      text +
      "</span></p>"
      "<p><span id='plain' style='display:inline-block'>" +
      text +
      "</span></p>"
      "<p><span id='bold' style='display:inline-block; font-family:Lettering; font-weight:bold'>" +
      text +
      "</span></p>"
      "<p><span id='sans-bold' style='display:inline-block; font-weight:bold'>" +
      text +
      "</span></p>"
      "</body></html>";
  const laid_out_page p(markup.c_str(), true, dir);
  ASSERT_NE(p.doc, nullptr);
  const std::string dump = p.dump();
  // The width and height of the box "span#<id> (x, y, w, h)".
  auto size_of = [&](const std::string& id) {
    const size_t at = dump.find("span#" + id + " (");
    if (at == std::string::npos) return std::string("no box");
    const size_t open = dump.find('(', at), close = dump.find(')', open);
    const std::string box = dump.substr(open + 1, close - open - 1);
    const size_t second_comma = box.find(',', box.find(',') + 1);
    return box.substr(second_comma + 2);
  };
  EXPECT_EQ(size_of("face"), size_of("file")) << dump;
  EXPECT_EQ(size_of("normal"), size_of("file")) << dump;
  EXPECT_EQ(size_of("bold"), size_of("sans-bold")) << "the 700 face serves bold: the first is 400\n" << dump;
  EXPECT_NE(size_of("face"), size_of("plain")) << "the page's own face measures otherwise\n" << dump;
  EXPECT_NE(size_of("face"), "no box") << dump;
}

// The line height a face gives "line-height: normal" at a size, read from
// the font file itself: its ascent, descent and line gap (the typographic
// ones where the OS/2 table says to use them), each rounded to pixels; 0
// when the file cannot be read.
int own_line_height(const std::string& file, double size) {
  const std::string d = dravin_test::read_text_file(file);
  auto u16 = [&](size_t at) { return at + 2 <= d.size() ? (uint8_t(d[at]) << 8) | uint8_t(d[at + 1]) : 0; };
  auto s16 = [&](size_t at) { return int(int16_t(uint16_t(u16(at)))); };
  auto table = [&](const char* tag) -> size_t {
    const int count = u16(4);
    for (int i = 0; i < count; ++i) {
      const size_t rec = 12 + 16 * size_t(i);
      if (rec + 16 <= d.size() && d.compare(rec, 4, tag) == 0)
        return (size_t(u16(rec + 8)) << 16) | size_t(u16(rec + 10));
    }
    return 0;
  };
  const size_t head = table("head"), hhea = table("hhea"), os2 = table("OS/2");
  if (!head || !hhea) return 0;
  const double em = u16(head + 18);
  int ascent = s16(hhea + 4), descent = -s16(hhea + 6), gap = s16(hhea + 8);
  if (os2 && (u16(os2 + 62) & 0x80)) ascent = s16(os2 + 68), descent = -s16(os2 + 70), gap = s16(os2 + 72);
  auto px = [&](int units) { return int(std::lround(units * size / em)); };
  return em > 0 ? px(ascent) + px(descent) + px(gap) : 0;
}

// A document's text is as tall as its font's own lines (line-height
// normal: the master sheet sets none on the root), while a control keeps
// lines of 1.2 times its font size, what its look is drawn for, whatever
// the text around it takes; a page's rule for the control still sets it.
TEST_F(LayoutDump, TextTakesItsFontsLineHeightAndControlsTheirOwn) {
  const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const int normal = own_line_height(face, 100);
  if (!normal) GTEST_SKIP() << face << " is not installed";
  const int controls = 120;  // 1.2 x 100 px
  ASSERT_NE(normal, controls) << "the face must tell the two apart at this size";
  struct row {
    const char* body_style;  // the body's declarations besides its font
    const char* content;     // the body's content: the element measured is #m
    const char* box;         // the dump's name of #m's box
    int height;              // of #m's first line
    const char* why;
  } rows[] = {
      {"", "<div id='m'>Xg</div>", "div#m", normal, "text nothing styles: the font's own line height"},
      {"", "<p>Xg <span>x</span></p><div id='m'><b>Xg</b> text</div>", "div#m", normal,
       "the same after other text and inside a bold run of the same size"},
      {"line-height: 0.5", "<div id='m'>Xg</div>", "div#m", 50, "a page's line height inherits as before"},
      {"", "<button id='m'>Xg</button>", "button#m", controls, "a button's lines are 1.2 times its font size"},
      {"line-height: 0.5", "<button id='m'>Xg</button>", "button#m", controls,
       "the button keeps its own whatever the page's text takes"},
      {"", "<button id='m' style='line-height: 30px'>Xg</button>", "button#m", 30,
       "a page's rule for the control sets it"},
  };
  // The body names its family and size apart: the font shorthand would set
  // its line height itself.
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string markup =
        std::string("<html><body style='margin:0; font-family: \"DejaVu Sans\"; font-size: 100px; ") + r.body_style +
        "'>" + r.content + "</body></html>";
    const laid_out_page p(markup.c_str(), true);
    ASSERT_NE(p.doc, nullptr);
    const std::string dump = p.dump();
    // The first line under the box "<box> (...)": "line a-b (x, y, w, h)".
    const size_t at = dump.find(std::string(r.box) + " (");
    ASSERT_NE(at, std::string::npos) << dump;
    const size_t line = dump.find("line ", at);
    ASSERT_NE(line, std::string::npos) << dump;
    int from = 0, to = 0, x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(dump.c_str() + line, "line %d-%d (%d, %d, %d, %d)", &from, &to, &x, &y, &w, &h), 6) << dump;
    EXPECT_NEAR(h, r.height, 1) << dump;
  }
}

// A box placed by its top offset in a containing block that stands a
// fraction of a pixel below a whole row ends on the row its content's exact
// bottom rounds to, as the block's child in the flow with the same line
// does: both stand from round(T) to round(T + H), T the block's exact top
// (below a padding given in em) and H the line's exact height (a
// percentage of the 16-pixel font).
TEST_F(LayoutDump, AnAbsoluteBoxRoundsItsLinesFromTheBlocksExactTop) {
  struct row {
    double top, line;
    const char* why;
  } rows[] = {
      {41.67, 66.67, "two thirds above and below: one row less than the rounded line"},
      {10.4, 20.4, "fractions that add up past a half: one row more"},
      {5.75, 18.5, "a top rounded up"},
      {12, 20.4, "a whole top: the line rounds alone"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string markup =
        "<html><body style='margin:0; font-family: \"DejaVu Sans\"; font-size: 16px'><div style='padding-top:" +
        std::to_string(r.top / 16) +
        "em'></div><div id=w style='position:relative; line-height:" + std::to_string(r.line / 16 * 100) +
        "%'><div id=a>x</div><div id=b style='position:absolute; left:0; top:0; width:100%'>x</div></div>"
        "</body></html>";
    const laid_out_page p(markup.c_str(), true);
    ASSERT_NE(p.doc, nullptr);
    const int top = int(r.top + 0.5), bottom = int(r.top + r.line + 0.5);
    for (const char* id : {"a", "b"}) {
      html::element* e = p.doc->find_by_id(tool::ustring(tool::string(id)));
      ASSERT_NE(e, nullptr);
      const gool::geom::rect_t<int> box = e->box_pos_in(p.v, html::SPACE_VIEW);
      EXPECT_EQ(box.p1.y, top) << id;
      EXPECT_EQ(box.p2.y - box.p1.y, bottom - top) << id;
    }
  }
}

// The diff the corpus prints: a changed, a removed and an added line, each
// with the lines around it.
TEST(LayoutDumpDiff, UnifiedHunks) {
  const std::vector<std::string> a = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  std::vector<std::string> b = a;
  b[1] = "B";
  b.erase(b.begin() + 10);
  EXPECT_EQ(unified_diff(a, a, "x", "y"), "");
  EXPECT_EQ(unified_diff(a, b, "x", "y"),
            "--- x\n+++ y\n"
            "@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n"
            "@@ -8,5 +8,4 @@\n h\n i\n j\n-k\n l\n");
  EXPECT_EQ(unified_diff({"a"}, {"a", "z"}, "x", "y"), "--- x\n+++ y\n@@ -1,1 +1,2 @@\n a\n+z\n");
  EXPECT_EQ(unified_diff({}, {"z"}, "x", "y"), "--- x\n+++ y\n@@ -0,0 +1,1 @@\n+z\n");
}

}  // namespace

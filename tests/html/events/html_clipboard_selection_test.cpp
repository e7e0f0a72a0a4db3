// Copying a selection: the text and the payload of a selection as it runs
// from its anchor to its caret (either way round), with its owner as the
// context of the markup, a range of the document, an empty selection, and
// both placed on the clipboard (the store of this process) together. The
// fragment is checked against the range writer's own output for the same
// range; the text against hand-written expectations. The payload's
// diagnostic dump is written only while it is on.
#include "engine/html/events/html_clipboard_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_clipboard_format.h"
#include "engine/html/markup/html_range_writers.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_ustring.h"
#include "platform/window/pl_window.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::bookmark;
namespace clip = html::clipboard;

std::string str(const tool::array<uint8_t>& a) {
  return a.length() ? std::string(reinterpret_cast<const char*>(a.head()), a.length()) : std::string();
}
std::string u8(tool::slice<char16_t> s) { return std::string(tool::to_utf8(s).c_str()); }

class ClipboardSelection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::set_headless(true); }
  void SetUp() override {
    html::names_and_styles_init(true);
    static const char sheet[] = "p, div { display: block } .hidden { visibility: hidden }";
    html::set_master_css(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(sheet), sizeof sheet - 1),
                         false);
    v = new dravin_test::test_view;
    doc = dravin_test::parse(
        "<div id=area><p id=p1>first &amp; para</p><p id=p2>second <b id=b>bold</b> end</p></div>"
        "<p id=out>outside</p>",
        v, "file:///docs/page.htm");
    doc->set_view(v);
    v->root_doc = doc;
    clip::empty();
  }
  void TearDown() override {
    doc->set_view(nullptr);
    html::release_stock_styles();
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  html::node* first_of(const char* id) { return el(id)->children[0]; }
  tool::handle<html::selection_ctx> select(const bookmark& anchor, const bookmark& caret, html::element* owner) {
    tool::handle<html::selection_ctx> s = new html::selection_ctx;
    s->anchor = anchor;
    s->caret = caret;
    if (owner) s->set_owner(owner);
    return s;
  }
  // What the range writer makes of the range with that root: the fragment
  // a payload must carry between its offsets, markers included.
  std::string written(const bookmark& from, const bookmark& to, html::element* root) {
    html::ostream_8 os;
    html::emit_range_html(os, from, to, root);
    return std::string(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size()));
  }
  // The payload's document part, from StartHTML to EndHTML, and its URL.
  static std::string document_of(const tool::array<uint8_t>& payload, std::string* url = nullptr) {
    clip::html_format_header h;
    EXPECT_TRUE(clip::parse_html_format(tool::slice<uint8_t>(payload), h));
    if (url) *url = h.source_url.c_str();
    return str(payload).substr(size_t(h.start_html), size_t(h.end_html - h.start_html));
  }
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc;
};

// Across two paragraphs of the owner: the markup reopens what encloses the
// start inside the owner and marks the covered part; caret before anchor
// gives the same payload; the source is the document's URL.
TEST_F(ClipboardSelection, PayloadOfASelection) {
  const bookmark a(first_of("p1"), 2, false), c(el("b")->children[0], 2, false);
  tool::array<uint8_t> forward, backward;
  clip::html_of_selection(v, select(a, c, el("area")), forward);
  clip::html_of_selection(v, select(c, a, el("area")), backward);
  ASSERT_TRUE(forward.length());
  EXPECT_EQ(str(forward), str(backward));
  std::string url;
  EXPECT_EQ(document_of(forward, &url), "<html>" + written(a, c, el("area")) + "</html>");
  EXPECT_EQ(url, "file:///docs/page.htm");
  EXPECT_EQ(str(clip::fragment_of_payload(tool::slice<uint8_t>(forward))),
            "rst &amp; para</p><p id=\"p2\">second <b id=\"b\">bo");
}

// Without a living owner the element holding the start is the context: a
// selection inside one paragraph gives the bare run.
TEST_F(ClipboardSelection, ContextWithoutOwner) {
  const bookmark a(first_of("p1"), 0, false), c(first_of("p1"), 5, false);
  tool::array<uint8_t> payload;
  clip::html_of_selection(v, select(a, c, nullptr), payload);
  EXPECT_EQ(str(clip::fragment_of_payload(tool::slice<uint8_t>(payload))), "first");
  {
    tool::handle<html::element> gone = new html::element(html::tag_id(html::tag::T_DIV));
    tool::handle<html::selection_ctx> s = select(a, c, gone);
    gone = nullptr;
    clip::html_of_selection(v, s, payload);
  }
  EXPECT_EQ(str(clip::fragment_of_payload(tool::slice<uint8_t>(payload))), "first");
}

TEST_F(ClipboardSelection, TextOfASelection) {
  const struct row {
    const char* what;
    bookmark anchor, caret;
    const char* expect;
  } rows[] = {
      {"across paragraphs", bookmark(first_of("p1"), 6, false), bookmark(el("b")->children[0], 2, false),
       "& para\r\nsecond bo"},
      {"backwards", bookmark(el("p2")->children[2], 4, false), bookmark(first_of("p2"), 3, false), "ond bold end"},
      {"empty", bookmark(first_of("p1"), 3, false), bookmark(first_of("p1"), 3, false), ""},
      {"no caret", bookmark(first_of("p1"), 3, false), bookmark(), ""},
  };
  for (const row& r : rows) {
    tool::array<char16_t> out;
    out.push(u'x');  // replaced, not appended to
    clip::text_of_selection(v, select(r.anchor, r.caret, el("area")), out);
    EXPECT_EQ(u8(tool::slice<char16_t>(out)), r.expect) << r.what;
  }
  tool::array<char16_t> none;
  clip::text_of_selection(v, nullptr, none);
  EXPECT_EQ(none.length(), 0);
}

// A range of the document: the document is the context, so every element
// enclosing the start is reopened; either order; invalid ends give nothing.
TEST_F(ClipboardSelection, PayloadOfARange) {
  const bookmark a(first_of("p2"), 0, false), b(first_of("out"), 3, false);
  tool::array<uint8_t> forward, backward;
  clip::html_of_range(v, a, b, forward);
  clip::html_of_range(v, b, a, backward);
  EXPECT_EQ(str(forward), str(backward));
  EXPECT_EQ(document_of(forward), "<html>" + written(a, b, doc) + "</html>");
  const std::string fragment = str(clip::fragment_of_payload(tool::slice<uint8_t>(forward)));
  // From the very start of the paragraph: its tags and those around it
  // belong to what was copied.
  EXPECT_EQ(fragment, "<div id=\"area\"><p id=\"p2\">second <b id=\"b\">bold</b> end</p></div><p id=\"out\">out");
  tool::array<uint8_t> none;
  none.push(1);
  clip::html_of_range(v, bookmark(), b, none);
  EXPECT_EQ(none.length(), 0);
}

// A drag across table cells selects a block of them: the payload is a
// table of those cells only, one row per table row, and the text is each
// cell's in turn. A drop position shown over the selection leaves the
// markup out but not the text of the range.
TEST_F(ClipboardSelection, CellBlockCopiesAsATableOfItsCells) {
  tool::handle<html::document> grid = dravin_test::parse(
      "<table><tbody id=tb><tr><td id=c00>a</td><td id=c01>b</td><td id=c02>c</td></tr>"
      "<tr><td id=c10>d</td><td id=c11>e</td><td id=c12>f</td></tr>"
      "<tr><td id=c20>g</td><td id=c21>h</td><td id=c22>i</td></tr></tbody></table>",
      v, "file:///docs/grid.htm");
  grid->set_view(v);
  auto cell = [&](const char* id) {
    return bookmark(grid->find_by_id(tool::ustring(tool::string(id)))->children[0], 0, false);
  };
  tool::handle<html::selection_ctx> s = select(cell("c12"), cell("c01"), nullptr);
  ASSERT_EQ(s->update_kind(v), html::SELECTION_CELLS);
  tool::array<uint8_t> payload;
  clip::html_of_selection(v, s, payload);
  std::string url;
  EXPECT_EQ(document_of(payload, &url),
            "<html><table><!--StartFragment--><tr><td id=\"c01\">b</td><td id=\"c02\">c</td></tr>"
            "<tr><td id=\"c11\">e</td><td id=\"c12\">f</td></tr><!--EndFragment--></table></html>");
  EXPECT_EQ(url, "file:///docs/grid.htm");
  tool::array<char16_t> text;
  clip::text_of_selection(v, s, text);
  // The cells of a row joined by a tab, the rows by a line end, none
  // after the last; d, between the ends in the document, is not in the
  // block.
  EXPECT_EQ(u8(tool::slice<char16_t>(text)), "b\tc\r\ne\tf");

  clip::put_selection(v, s);
  tool::array<uint8_t> fragment;
  tool::string source;
  ASSERT_TRUE(clip::get_html_fragment(fragment, source));
  EXPECT_EQ(str(fragment),
            "<tr><td id=\"c01\">b</td><td id=\"c02\">c</td></tr>"
            "<tr><td id=\"c11\">e</td><td id=\"c12\">f</td></tr>");

  s->drop_pos = cell("c00");
  payload.push(1);
  clip::html_of_selection(v, s, payload);
  EXPECT_EQ(payload.length(), 0) << "a selection hidden by a drop position gives no markup";
  clip::text_of_selection(v, s, text);
  EXPECT_NE(u8(tool::slice<char16_t>(text)), "") << "the text is still that of the range";
  grid->set_view(nullptr);
}

// Both formats go on the clipboard; an empty selection places its empty
// text and no payload, wiping what was there.
TEST_F(ClipboardSelection, PutSelection) {
  clip::put_selection(v, select(bookmark(first_of("p1"), 0, false), bookmark(first_of("p2"), 6, false), el("area")));
  tool::ustring text;
  ASSERT_TRUE(clip::get_text(text));
  EXPECT_EQ(u8(text.chars()), "first & para\r\nsecond");
  tool::array<uint8_t> fragment;
  tool::string url;
  ASSERT_TRUE(clip::get_html_fragment(fragment, url));
  EXPECT_EQ(str(fragment), "<p id=\"p1\">first &amp; para</p><p id=\"p2\">second");
  EXPECT_EQ(std::string(url.c_str()), "file:///docs/page.htm");

  clip::put_selection(v, select(bookmark(first_of("p1"), 2, false), bookmark(first_of("p1"), 2, false), el("area")));
  EXPECT_EQ(clip::available_formats() & clip::FORMAT_HTML, 0u);
  ASSERT_TRUE(clip::get_text(text));
  EXPECT_EQ(text.length(), 0);
}

// The dump holds the last payload while it is on, and is not touched
// while it is off; a file that cannot be opened is skipped.
TEST_F(ClipboardSelection, DiagnosticDump) {
  EXPECT_FALSE(clip::html_format_dump_on());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "dravin_html_dump_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "dump.txt").string();
  auto read = [&] {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  auto make = [](const std::string& m) {
    tool::array<uint8_t> out;
    clip::make_html_format(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(m.data()), uint32_t(m.size())),
                           tool::slice<char>(), out);
    return out;
  };
  make("<b>off</b>");
  EXPECT_FALSE(std::filesystem::exists(path));
  clip::set_html_format_dump(true, tool::string(path.c_str()));
  const tool::array<uint8_t> longer = make("<b>a longer first one</b>");
  EXPECT_EQ(read(), str(longer));
  const tool::array<uint8_t> second = make("<i>b</i>");
  EXPECT_EQ(read(), str(second)) << "the file's content is replaced";
  make("<!--StartFragment-->no end");
  EXPECT_EQ(read(), str(second)) << "a refused payload is not dumped";
  clip::set_html_format_dump(true, tool::string((dir / "missing" / "dump.txt").string().c_str()));
  EXPECT_GT(make("<i>c</i>").length(), 0);
  clip::set_html_format_dump(false);
  EXPECT_FALSE(clip::html_format_dump_on());
  const std::string tmp = getenv("TMPDIR") && *getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  EXPECT_EQ(std::string(clip::html_format_dump_path().c_str()), tmp + "/htmlarea.html.txt");
  std::filesystem::remove_all(dir);
}

}  // namespace

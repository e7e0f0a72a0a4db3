// The range and selection writers: one golden table of ranges written as
// HTML (each output read back through the parser, which must neither repair
// nor change it), the plain text of ranges with folding, line breaks,
// invisible content, BR and image alt text, and the table cells.
#include "engine/html/markup/html_range_writers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_node_model.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using html::bookmark;

std::string utf8(const html::ostream_8& os) {
  return std::string(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size()));
}

// The markup parsed into a holder outside any document, and written back.
struct read_back {
  explicit read_back(const std::string& markup) {
    html::istream in(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
        tool::ustring(u"file:///clip.htm"));
    tool::handle<html::element> at = holder;
    html::insert_markup(nullptr, in, doc, at, html::replace_content);
  }
  tool::handle<html::document> doc = dravin_test::new_document();
  tool::handle<html::element> holder = new html::detached_element(html::tag_id(html::tag::T_DIV));
};

class RangeWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    html::names_and_styles_init(true);
    static const char sheet[] = "pre { white-space: pre } .hidden { visibility: hidden }";
    html::set_master_css(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(sheet), sizeof sheet - 1),
                         false);
    v = new dravin_test::test_view;
  }
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    html::release_stock_styles();
  }
  void load(const std::string& markup) {
    doc = dravin_test::parse(markup, v);
    doc->set_view(v);
    v->root_doc = doc;
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // The first child of the element with that id (a text, mostly).
  html::node* first_of(const char* id) { return el(id)->children[0]; }
  std::string html(const bookmark& from, const bookmark& to, html::element* root) {
    html::ostream_8 os;
    html::emit_range_html(os, from, to, root);
    return utf8(os);
  }
  std::string text(const bookmark& from, const bookmark& to) {
    html::ostream_8 os;
    html::emit_range_text(v, os, from, to);
    return utf8(os);
  }
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc;
};

TEST_F(RangeWriters, HtmlFragments) {
  load(
      "<div id=root><div id=d><p id=p1>first &amp; para</p><p id=p2>second <b id=b>bold</b> "
      "para<br id=br>x</p></div><p id=p3><img id=i src=x.png>after<!--note--></p></div>");
  html::node* t1 = first_of("p1");
  html::node* t2 = first_of("p2");
  html::node* tb = first_of("b");
  html::node* after = el("p3")->children[1];
  html::node* note = el("p3")->children[2];
  html::element* root = el("root");
  html::element* p1 = el("p1");
  const struct row {
    const char* what;
    bookmark from, to;
    html::element* root;
    const char* expect;
  } rows[] = {
      {"one text, with a root", bookmark(t1, 2, false), bookmark(t1, 7, false), root,
       "<!--StartFragment-->rst &amp;<!--EndFragment-->"},
      {"one text", bookmark(t1, 2, false), bookmark(t1, 7, false), nullptr, "rst &amp;"},
      {"across paragraphs, with a root", bookmark(t1, 2, false), bookmark(t2, 3, false), root,
       "<div id=\"d\"><p id=\"p1\"><!--StartFragment-->rst &amp; para</p><p id=\"p2\">sec<!--EndFragment--></p></div>"},
      {"across paragraphs", bookmark(t1, 2, false), bookmark(t2, 3, false), nullptr,
       "<p id=\"p1\">rst &amp; para</p><p id=\"p2\">sec</p>"},
      {"into an inline element", bookmark(t2, 3, false), bookmark(tb, 2, false), nullptr, "ond <b id=\"b\">bo</b>"},
      {"out of an inline element", bookmark(tb, 2, false), bookmark(el("p2")->children[2], 3, false), nullptr,
       "<b id=\"b\">ld</b> pa"},
      // The start of an element: its start tag once.
      {"from an element's start", p1->first_position(), bookmark(t2, 3, false), nullptr,
       "<p id=\"p1\">first &amp; para</p><p id=\"p2\">sec</p>"},
      {"from an element's start, with a root", p1->first_position(), bookmark(t2, 3, false), root,
       "<div id=\"d\"><!--StartFragment--><p id=\"p1\">first &amp; para</p><p "
       "id=\"p2\">sec<!--EndFragment--></p></div>"},
      // A range that starts at its enclosing element's start and ends inside
      // it closes the element; one that ends at its end opens it.
      {"from the enclosing element's start", p1->first_position(), bookmark(t1, 5, false), nullptr,
       "<p id=\"p1\">first</p>"},
      {"to the enclosing element's end", bookmark(t1, 6, false), p1->last_position(), nullptr,
       "<p id=\"p1\">&amp; para</p>"},
      {"to the enclosing element's end, with a root", bookmark(t1, 6, false), p1->last_position(), root,
       "<p id=\"p1\"><!--StartFragment-->&amp; para</p><!--EndFragment-->"},
      {"a whole element", p1->first_position(), p1->last_position(), root,
       "<!--StartFragment--><p id=\"p1\">first &amp; para</p><!--EndFragment-->"},
      {"to an element's end", bookmark(t2, 5, false), el("b")->last_position(), nullptr, "d <b id=\"b\">bold</b>"},
      // An empty element writes its start tag alone.
      {"over a line break", bookmark(el("p2")->children[2], 1, false), el("p2")->last_position(), nullptr,
       "<p id=\"p2\">para<br id=\"br\"/>x</p>"},
      // A picture at the start: what encloses it is opened, it is written once.
      {"from a picture", el("i")->first_position(), bookmark(after, 2, false), nullptr,
       "<img id=\"i\" src=\"x.png\"/>af"},
      // Comments: whole, or cut by an end of the range.
      {"over a comment", bookmark(after, 3, false), el("p3")->last_position(), nullptr,
       "<p id=\"p3\">er<!--note--></p>"},
      {"into a comment", bookmark(after, 3, false), bookmark(note, 2, false), nullptr, "er<!--no-->"},
      {"out of a comment", bookmark(note, 2, false), el("p3")->last_position(), nullptr, "<p id=\"p3\"><!--te--></p>"},
  };
  for (const row& r : rows) {
    const std::string out = html(r.from, r.to, r.root);
    EXPECT_EQ(out, r.expect) << r.what;
    // What the writer wrote is well nested: the parser reads it back as it
    // stands.
    read_back once(out);
    EXPECT_EQ(dravin_test::inner_markup(once.holder), out) << r.what;
    read_back twice(dravin_test::inner_markup(once.holder));
    EXPECT_TRUE(html::node_match(once.holder, twice.holder)) << r.what;
  }
}

TEST_F(RangeWriters, AncestorChains) {
  load("<div id=a><div id=b><p id=c>x</p></div></div>");
  html::ostream_8 open, close;
  html::open_ancestors(first_of("c"), el("a"), open);
  html::close_ancestors(first_of("c"), el("a"), close);
  EXPECT_EQ(utf8(open), "<div id=\"b\"><p id=\"c\">");
  EXPECT_EQ(utf8(close), "</p></div>");
  // The document ends the chain, and a null node writes nothing.
  html::ostream_8 whole, none;
  html::open_ancestors(first_of("c"), nullptr, whole);
  html::open_ancestors(nullptr, nullptr, none);
  const std::string chain = utf8(whole), tail = "<div id=\"a\"><div id=\"b\"><p id=\"c\">";
  ASSERT_GE(chain.size(), tail.size());
  EXPECT_EQ(chain.substr(chain.size() - tail.size()), tail);
  EXPECT_EQ(chain.find("<html"), std::string::npos);
  EXPECT_EQ(utf8(none), "");
}

TEST_F(RangeWriters, PlainText) {
  load(
      "<div id=r><p id=p1>one  two\n three</p>\n  <p id=p2>four <span class=hidden>hidden</span>five<br>six"
      "<img id=i alt=\"[pic]\" src=x.png></p><pre id=pre>a\n b</pre><p id=p4 class=hidden>x<br>y</p></div>");
  html::node* t1 = first_of("p1");
  const struct row {
    const char* what;
    bookmark from, to;
    const char* expect;
  } rows[] = {
      // Runs of white space fold to one space; between the paragraphs
      // nothing but the line break.
      {"two paragraphs", el("p1")->first_position(), bookmark(first_of("p2"), 3, false), "one two three\r\nfou"},
      // Hidden content writes nothing; BR a line break, a picture its alt.
      {"hidden, a break, a picture", bookmark(first_of("p2"), 0, false), el("p2")->last_position(),
       "four five\r\nsix[pic]\r\n"},
      // Inside PRE a line break is CRLF and spaces stay; a range that takes
      // in the end of a block ends with its line break.
      {"preformatted", el("pre")->first_position(), el("pre")->last_position(), "a\r\n b\r\n"},
      // A BR inside an invisible element still breaks the line.
      {"invisible break", el("p4")->first_position(), el("p4")->last_position(), "\r\n"},
      // The first white space a sink is offered is written as it is.
      {"starting with space", bookmark(t1, 3, false), bookmark(t1, 8, false), " two"},
      {"one text", bookmark(t1, 8, false), bookmark(t1, 15, false), "\nthree"},
  };
  // Pictures answer their control type once they have their layout.
  el("i")->ensure_layout(v);
  for (const row& r : rows) EXPECT_EQ(text(r.from, r.to), r.expect) << r.what;
  // Invalid ends write nothing.
  tool::handle<html::text> lone = new html::text(tool::make_slice(u"zz"));
  EXPECT_EQ(text(bookmark(lone, 0, false), bookmark(t1, 2, false)), "");
}

// The sink folds with the engine's own White_Space set, whatever the C
// library's locale says: a no-break space or an ideographic space folds,
// a zero-width joiner does not.
TEST_F(RangeWriters, SinkFoldsUnicodeWhiteSpace) {
  html::ostream_w os;
  os.escape = false;
  html::text_sink sink(os);
  sink.put_string(tool::make_slice(u"a\u00a0\u3000\u2003b\u200dc  \u0085d"));
  EXPECT_EQ(std::u16string(os.units.head(), size_t(os.units.size())), u"a b\u200dc d");
  EXPECT_EQ(sink.count, 11);
  // Disabled, nothing is written or counted.
  sink.enabled = false;
  sink.put(u'x');
  EXPECT_EQ(sink.count, 11);
}

TEST_F(RangeWriters, TableCells) {
  load(
      "<table id=t><tr><td id=a>1</td><td id=b>2</td></tr><tr><td id=x>3</td></tr>"
      "<tr><td id=c>4</td></tr></table>");
  html::ostream_8 os;
  tool::array<tool::handle<html::element>> cells;
  for (const char* id : {"a", "b", "c", "a"}) cells.push(el(id));
  html::cells_input in;
  in.v = v;
  in.os = &os;
  in.holder = el("t");
  in.cells = cells;
  html::emit_cells_html(in);
  EXPECT_EQ(utf8(os),
            "<table><!--StartFragment--><tr><td id=\"a\">1</td><td id=\"b\">2</td></tr>"
            "<tr><td id=\"c\">4</td></tr><tr><td id=\"a\">1</td></tr><!--EndFragment--></table>");
  html::ostream_8 plain;
  in.os = &plain;
  html::emit_cells_text(in);
  // The cells of a row joined by a tab, a new row (also one that comes
  // back) after a line end, none after the last.
  EXPECT_EQ(utf8(plain), "1\t2\r\n4\r\n1");
}

// A range across a table: a tab between the cells of a row, one line end
// after each row (the row group and the table add none), a cell's own
// blocks inside it no line end of their own (the last paragraph and the
// DIV around it end a line each, as any two nested blocks do); a range
// that ends after a cell ends with its text.
TEST_F(RangeWriters, PlainTextOfATable) {
  load(
      "<div id=r><p id=before>Before</p><table id=t><tbody><tr><td id=a>a1</td><td>b1</td></tr>"
      "<tr><td><p>a2</p></td><td id=b2>b2 <b>x</b></td></tr></tbody></table><p id=after>After</p></div>");
  EXPECT_EQ(text(el("r")->first_position(), el("r")->last_position()), "Before\r\na1\tb1\r\na2\tb2 x\r\nAfter\r\n\r\n");
  EXPECT_EQ(text(el("a")->first_position(), bookmark(el("b2")->children[0], 2, false)), "a1\tb1\r\na2\tb2");
}

}  // namespace

/*
 * Parses markup into documents and compares the resulting trees, written out as text, with
 * expected ones, along with the diagnostics written on the way. Most tests go through build() or
 * the helpers in markup_support, which read a whole text at once; the slicing test drives
 * html::document_parse step by step and requires the same result. A test_view stands in for the
 * host: it serves included resources and media values and records the refreshes, loads and updates
 * asked of it. Tag names live in a process-wide registry, so what one test adds is still there for
 * the next.
 */
#include "engine/html/markup/html_tree_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using dravin_test::diagnostics;
using dravin_test::dump_children;

// The two results of one parse: the document's children as dump_children() writes them, and the
// text of the diagnostics. Keeping both lets a row check that a repair was made and that it was
// reported, or was silent.
struct built {
  std::string tree;
  std::string messages;
};

built build(const std::string& markup, html::view* v = nullptr, const std::string& url = "file:///t.htm") {
  // Created before the parse, because it collects what is written during its lifetime.
  diagnostics diag;
  tool::handle<html::document> d = dravin_test::parse(markup, v, url);
  return built{dump_children(d), diag.text()};
}

// The expected message ends in a line feed, so a row with several repairs can simply join these
// strings in the order in which the repairs happen.
std::string not_allowed(const char* tag, int line = 1) {
  return "<" + std::string(tag) + "> element is not allowed at (file:///t.htm(" + std::to_string(line) + "))\n";
}

std::string misnested(const char* tag) {
  return "</" + std::string(tag) + "> end tag is misnested at (file:///t.htm(1))\n";
}

std::string stray_p() { return "</p> end tag closes no paragraph at (file:///t.htm(1))\n"; }

// The content-model repairs, each with the trees and messages it gives.
TEST(TreeBuilder, ContentModelGoldens) {
  // In the expected trees "tbody*" is a row group the engine made itself, while a plain "tbody"
  // came from the markup. Text stands in quotes, so neighbouring text nodes show as separate
  // strings, as in "a""b". As an example, "<b><p>x</b>y</p>" leaves an empty B, then a P that
  // holds a copy of the B around "x" and the plain text "y", because the end tag of B came while
  // the P was still open.
  const struct {
    const char* why;
    const char* markup;
    const char* tree;
    // A std::string and not a const char pointer, because the helpers above build the messages at
    // run time and a pointer into their temporary results would dangle.
    std::string messages;
  } rows[] = {
      {"a paragraph closes an open one", "<p>a<p>b", "<p>\"a\"</p><p>\"b\"</p>", not_allowed("p")},
      {"a block closes an open paragraph", "<p>a<div>b</div>", "<p>\"a\"</p><div>\"b\"</div>", not_allowed("div")},
      {"inline elements are passed over and stay pending until content comes", "<p><b>a<div>",
       "<p><b>\"a\"</b></p><div></div>", not_allowed("div")},
      {"pending inline elements re-open for text inside the block", "<p><b>a<div>c",
       "<p><b>\"a\"</b></p><div><b>\"c\"</b></div>", not_allowed("div")},
      {"blank text re-opens nothing", "<p><b>a<div> ", "<p><b>\"a\"</b></p><div>\" \"</div>", not_allowed("div")},
      {"a list item closes the previous one", "<ul><li>a<li>b</ul>", "<ul><li>\"a\"</li><li>\"b\"</li></ul>",
       not_allowed("li")},
      {"a nested list stops the walk", "<ol><li><ul><li>", "<ol><li><ul><li></li></ul></li></ol>", ""},
      {"definition terms and descriptions close each other", "<dl><dt>t<dd>d<dt>u</dl>",
       "<dl><dt>\"t\"</dt><dd>\"d\"</dd><dt>\"u\"</dt></dl>", not_allowed("dd") + not_allowed("dt")},
      {"a cell outside a table gets a table and a row", "<div><td>x</div>",
       "<div><table><tr><td>\"x\"</td></tr></table></div>", ""},
      {"a row directly in a table gets an engine-made row group", "<table><tr><td>1</table>",
       "<table><tbody*><tr><td>\"1\"</td></tr></tbody></table>", ""},
      {"a row group outside a table gets a table", "<thead><tr><th>h",
       "<table><thead><tr><th>\"h\"</th></tr></thead></table>", ""},
      {"a row closes the open row", "<table><tbody><tr><td>a</td><tr><td>b</table>",
       "<table><tbody><tr><td>\"a\"</td></tr><tr><td>\"b\"</td></tr></tbody></table>", ""},
      {"a section after rows of the made row group is the table's next one, and what follows the table is not in "
       "it",
       "<table><tr><td>a</td></tr><tbody><tr><td>b</td></tr></tbody></table><p>c",
       "<table><tbody*><tr><td>\"a\"</td></tr></tbody><tbody><tr><td>\"b\"</td></tr></tbody></table><p>\"c\"</p>", ""},
      {"a caption after the rows is the table's", "<table><tr><td>a</td></tr><caption>c</caption></table>",
       "<table><tbody*><tr><td>\"a\"</td></tr></tbody><caption>\"c\"</caption></table>", ""},
      {"a row closes the open cell and row", "<table><tr><td>a<tr><td>b</table>",
       "<table><tbody*><tr><td>\"a\"</td></tr><tr><td>\"b\"</td></tr></tbody></table>", ""},
      {"a section closes the open cell, row and section", "<table><thead><tr><th>h<tbody><tr><td>b</table>",
       "<table><thead><tr><th>\"h\"</th></tr></thead><tbody><tr><td>\"b\"</td></tr></tbody></table>", ""},
      {"text goes before the table; white space stays inside", "<table>x \n<tr>",
       "\"x \n\"<table><tbody*><tr></tr></tbody></table>", ""},
      {"white-space text stays in the table", "<table> <tr>", "<table>\" \"<tbody*><tr></tr></tbody></table>", ""},
      {"a second body closes the first and is dropped", "<body>a<body>b", "<body>\"a\"</body>\"b\"",
       not_allowed("body")},
      {"an end tag that closes nothing keeps inline elements pending", "<b>x</i>y", "<b>\"x\"<b>\"y\"</b></b>", ""},
      // the line feed right after a PRE start tag is the markup's, once, and only before any other content
      {"the line feed after a PRE start tag is dropped", "<pre>\nab\n</pre>", "<pre>\"ab\n\"</pre>", ""},
      {"one line feed after a PRE start tag is dropped", "<pre>\r\n\nab</pre>", "<pre>\"\nab\"</pre>", ""},
      {"a PRE's later line feeds and its spaces stay", "<pre> \nab</pre><pre><b>x</b>\ny</pre>",
       "<pre>\" \nab\"</pre><pre><b>\"x\"</b>\"\ny\"</pre>", ""},
      {"a PRE of one line feed is empty", "<pre>\n</pre>", "<pre></pre>", ""},
      {"plaintext lines become TEXT elements", "<plaintext>\nl1\nl2\r\nl3</plaintext>",
       "<plaintext><text>\"l1\"</text><text>\"l2\"</text><text>\"l3\"</text></plaintext>", ""},
      {"charset declarations are not kept", "<meta charset=utf-8><meta http-equiv=Content-Type content='text/html'>x",
       "\"x\"", ""},
      {"other META elements stay", "<meta name=a>", "<meta name=\"a\"></meta>", ""},
      {"an INCLUDE end tag closes a fallback INCLUDE; any other is ignored", "</include><include>f</include>g",
       "<include>\"f\"</include>\"g\"", ""},
      {"an empty INCLUDE without a view leaves nothing", "a<include src=x.htm />b", "\"a\"\"b\"", ""},
      {"comments are kept after the prologue", "<p><!--c-->", "<p><!--c--></p>", ""},
      // The end tags HTML lets authors leave out.
      {"an option ends the open one", "<select><option>First<option>Second<option>Third</select>",
       "<select><option>\"First\"</option><option>\"Second\"</option><option>\"Third\"</option></select>", ""},
      {"an option group ends the open option and group",
       "<select><optgroup label=a><option>1<optgroup label=b><option>2</select>",
       "<select><optgroup label=\"a\"><option>\"1\"</option></optgroup><optgroup label=\"b\"><option>\"2\"</option>"
       "</optgroup></select>",
       ""},
      {"an option without text of its own, or with a caption, is a tree node holding what follows",
       "<select><option><caption>n</caption><option>a<option>b</option></option><option><option>c</select>",
       "<select><option><caption>\"n\"</caption><option>\"a\"</option><option>\"b\"</option></option><option>"
       "<option>\"c\"</option></option></select>",
       ""},
      {"a separator between options ends the open option", "<select><option>1<hr><option>2</select>",
       "<select><option>\"1\"</option><hr></hr><option>\"2\"</option></select>", ""},
      {"ruby bases and texts end the open ones", "<ruby><rb>x<rb>y<rt>1<rp>(<rt>2</ruby>",
       "<ruby><rb>\"x\"</rb><rb>\"y\"</rb><rt>\"1\"</rt><rp>\"(\"</rp><rt>\"2\"</rt></ruby>", ""},
      {"a ruby text stays in its container; a container ends the open one", "<ruby>x<rtc><rt>1<rt>2<rtc>3<rb>y</ruby>",
       "<ruby>\"x\"<rtc><rt>\"1\"</rt><rt>\"2\"</rt></rtc><rtc>\"3\"</rtc><rb>\"y\"</rb></ruby>", ""},
      {"a heading ends an open heading", "<h1>a<h2>b", "<h1>\"a\"</h1><h2>\"b\"</h2>", not_allowed("h2")},
      {"a link ends an open link", "<a href=1>x<a href=2>y", "<a href=\"1\">\"x\"</a><a href=\"2\">\"y\"</a>",
       not_allowed("a")},
      {"a link in a cell leaves the link around the table open", "<a href=1><table><tr><td><a href=2>y</table>z",
       "<a href=\"1\"><table><tbody*><tr><td><a href=\"2\">\"y\"</a></td></tr></tbody></table>\"z\"</a>", ""},
      {"a cell ends the open cell through what is open in it; its inline elements end with it",
       "<table><tr><td><b>a<td>b</table>",
       "<table><tbody*><tr><td><b>\"a\"</b></td><td>\"b\"</td></tr></tbody></table>", ""},
      {"a row ends a cell with a block open in it", "<table><tr><td><div>a<tr><td>b</table>",
       "<table><tbody*><tr><td><div>\"a\"</div></td></tr><tr><td>\"b\"</td></tr></tbody></table>", ""},
      {"the inline elements of a cell closed by its end tag are not re-opened in the next",
       "<table><tr><td><i>x</td><td>y</table>z",
       "<table><tbody*><tr><td><i>\"x\"</i></td><td>\"y\"</td></tr></tbody></table>\"z\"", ""},
      {"a caption in a cell is a control's, not the table's: the cell stays open",
       "<table><tr><td><select><option><caption>n</caption><option>a</select>b</table>",
       "<table><tbody*><tr><td><select><option><caption>\"n\"</caption><option>\"a\"</option></option></select>"
       "\"b\"</td></tr></tbody></table>",
       ""},
      {"a row ends the open caption", "<table><caption>t<tr><td>a</table>",
       "<table><caption>\"t\"</caption><tbody*><tr><td>\"a\"</td></tr></tbody></table>", ""},
      {"anything but a column ends a column group", "<table><colgroup><col><col><tr><td>a</table>",
       "<table><colgroup><col></col><col></col></colgroup><tbody*><tr><td>\"a\"</td></tr></tbody></table>", ""},
      {"a list item in a cell starts a list there", "<ul><li><table><tr><td><li>x</table></ul>",
       "<ul><li><table><tbody*><tr><td><li>\"x\"</li></td></tr></tbody></table></li></ul>", ""},
      // Misnested formatting: the block leaves the formatting element and
      // takes a copy of it around its content.
      {"a block opened in a formatting element leaves it when it ends", "<b><p>x</b>y</p>",
       "<b></b><p><b>\"x\"</b>\"y\"</p>", misnested("b")},
      {"what is open in the block ends with the copy and re-opens for text", "<a href=1><div><i>x</a>y",
       "<a href=\"1\"></a><div><a href=\"1\"><i>\"x\"</i></a><i>\"y\"</i></div>", misnested("a")},
      {"inline elements between the two are copied around the block", "<b>1<em>2<p>x</b>y",
       "<b>\"1\"<em>\"2\"</em></b><em><p><b>\"x\"</b>\"y\"</p></em>", misnested("b")},
      {"an end tag with no block opened inside keeps the plain rule", "<b><i>x</b>y", "<b><i>\"x\"</i></b><i>\"y\"</i>",
       ""},
      // Elements that table structure cannot hold go before the table.
      {"a paragraph between rows goes before the table", "<table><tr><td>a</td></tr><p>x</table>",
       "<p>\"x\"</p><table><tbody*><tr><td>\"a\"</td></tr></tbody></table>", not_allowed("p")},
      {"the table goes on after the element put before it", "<table><tr><td>a</td></tr><p>x</p>y<tr><td>b</table>",
       "<p>\"x\"</p>\"y\"<table><tbody*><tr><td>\"a\"</td></tr><tr><td>\"b\"</td></tr></tbody></table>",
       not_allowed("p")},
      {"an inline element and a row after it", "<table><b>x<tr><td>a</table>",
       "<b>\"x\"</b><table><tbody*><tr><td>\"a\"</td></tr></tbody></table>", not_allowed("b")},
      {"what shows nothing stays in the table", "<table><script>s</script><tr><td>a</table>",
       "<table><script>\"s\"</script><tbody*><tr><td>\"a\"</td></tr></tbody></table>", ""},
      // A paragraph end tag with no paragraph open.
      {"a stray paragraph end tag makes an empty paragraph", "a</p>b", "\"a\"<p></p>\"b\"", stray_p()},
      {"a paragraph beyond a button is not open inside it", "<p><button></p>x</button>",
       "<p><button><p></p>\"x\"</button></p>", stray_p()},
      // Ruby parts end each other only inside a ruby.
      {"a ruby text outside a ruby stays in the base", "<rb>a<rt>b", "<rb>\"a\"<rt>\"b\"</rt></rb>", ""},
  };
  for (const auto& r : rows) {
    const built b = build(r.markup);
    EXPECT_EQ(b.tree, r.tree) << r.why;
    // Compared for rows without a message too, so a repair that starts to report itself fails
    // here.
    EXPECT_EQ(b.messages, r.messages) << r.why;
  }
}

TEST(TreeBuilder, Prologue) {
  dravin_test::diagnostics diag;
  tool::handle<html::document> d = dravin_test::new_document();
  // Marks the document as synthetic first, so that the later check shows the root start tag
  // cleared the flag.
  d->flags.bits |= html::EF_IS_SYNTHETIC;
  const html::parse_result r =
      dravin_test::parse_into(d, "<!DOCTYPE html>\n<!--lost--> </x>\n<html lang=en><head></head>x");
  // The root start tag gives the document its attributes and makes it a
  // parsed document; what comes before the content is dropped.
  EXPECT_TRUE(r.has_root);
  EXPECT_FALSE(d->is_synthetic());
  EXPECT_EQ(dravin_test::dump(d), "<html lang=\"en\"><head></head>\"x\"</html>");
  // With a root tag the result lists one node, the document itself. The size is asserted because
  // the next line indexes into the list.
  ASSERT_EQ(r.nodes.size(), 1);
  EXPECT_EQ(r.nodes[0].ptr(), static_cast<html::node*>(d.ptr()));
  // Without a root tag the result lists the document's children.
  tool::handle<html::document> frag = dravin_test::new_document();
  // The leading white space yields no node of its own, so the result counts the P and the I.
  const html::parse_result r2 = dravin_test::parse_into(frag, "  <p>a</p><i>b</i>");
  EXPECT_FALSE(r2.has_root);
  EXPECT_EQ(r2.nodes.size(), 2);
  // An SVG document takes <svg> as its root tag.
  tool::handle<html::document> svg = dravin_test::new_document("file:///i.svg", true);
  // Attribute names are stored in lower case, so viewBox is dumped as viewbox, and "<rect/>"
  // closes at once.
  EXPECT_TRUE(dravin_test::parse_into(svg, "<svg viewBox='0 0 1 1'><rect/></svg>").has_root);
  EXPECT_EQ(dravin_test::dump(svg), "<svg viewbox=\"0 0 1 1\"><rect></rect></svg>");
}

TEST(TreeBuilder, LongTextsAreSplit) {
  // 40,000 units without a '.': 32,767 and 7,233.
  const built plain = build(std::string(40000, 'a'));
  // A text longer than one chunk becomes a row of TEXT elements. 32,767 and 7,233 add up to the
  // 40,000 units given, so nothing is lost at the cut.
  EXPECT_EQ(plain.tree,
            "<text>\"" + std::string(32767, 'a') + "\"</text><text>\"" + std::string(7233, 'a') + "\"</text>");
  // A chunk ends after its last '.'.
  std::string dotted = std::string(100, 'a') + "." + std::string(39899, 'b');
  // The first chunk ends after 101 units although it could hold 32,767, since the '.' at unit 101
  // is the last one in reach. Just this start of the tree is compared, because the 39,899 units
  // that remain are themselves longer than a chunk.
  const built d = build(dotted);
  const std::string first = "<text>\"" + std::string(100, 'a') + ".\"</text>";
  EXPECT_EQ(d.tree.substr(0, first.size()), first);
  // A surrogate pair is never cut: the chunk ends before it.
  std::string pair = std::string(32766, 'a') + "\xf0\x9f\x98\x80" + std::string(10, 'b');
  // The emoji takes two UTF-16 units, here the 32,767th and 32,768th, so a full chunk would end
  // between them. The first chunk therefore stops at 32,766 and the pair opens the second.
  const built p = build(pair);
  EXPECT_EQ(p.tree, "<text>\"" + std::string(32766, 'a') + "\"</text><text>\"\xf0\x9f\x98\x80" + std::string(10, 'b') +
                        "\"</text>");
}

TEST(TreeBuilder, NestingIsBounded) {
  std::string markup;
  // One hundred start tags more than the limit allows, and no end tags, so the depth only grows.
  for (int i = 0; i < html::max_nesting_depth + 100; ++i) markup += "<div>";
  markup += "x";
  diagnostics diag;
  tool::handle<html::document> d = dravin_test::parse(markup, nullptr, "file:///t.htm");
  int depth = 0;
  // Follows the last child down from the document and counts the nodes that have children. The
  // document counts as one and the nested elements as 512, which makes 513; the text "x" ends the
  // walk.
  for (html::node* n = d; n && n->is_element() && static_cast<html::element*>(n)->children.size();
       n = static_cast<html::element*>(n)->children.last())
    ++depth;
  // The deepest element stands at the limit (the document is level 0).
  EXPECT_EQ(depth, html::max_nesting_depth + 1);
  // The whole diagnostic text is compared, so the hundred surplus elements together give a single
  // message.
  EXPECT_EQ(diag.text(), "markup nested deeper than 512 levels is flattened at (file:///t.htm(1))\n");

  // Each paragraph re-opens the B elements that the previous one closed,
  // one more each time, up to the bound of waiting inline elements: the
  // tree grows with the markup, not with its square.
  std::string reopened;
  // Each P closes the one before it and with it the B elements open inside, which then wait to be
  // opened again in the new P. Without a bound the fortieth paragraph would hold nearly forty of
  // them.
  for (int i = 0; i < 40; ++i) reopened += "<b><p>";
  tool::handle<html::document> r = dravin_test::parse(reopened + "x");
  const html::element* outer = r->first_element_child();
  // The first B holds all the paragraphs as its direct children. Asserted, because the checks
  // below index into them.
  ASSERT_TRUE(outer && outer->children.size() == 40);
  // Counts the B elements on the last-child path below n; n itself is not counted.
  auto chain = [](const html::node* n) {
    int bs = 0;
    while (n->is_element() && static_cast<const html::element*>(n)->children.size()) {
      n = static_cast<const html::element*>(n)->children.last();
      bs += n->is_element() && static_cast<const html::element*>(n)->tag.val() == html::tag::T_B;
    }
    return bs;
  };
  EXPECT_EQ(chain(outer->children[5]), 6);  // five re-opened and its own
  // The paragraph at index 38 has more closed B elements before it than the bound lets wait, so it
  // gets the bound's number and the one that follows it in the markup.
  EXPECT_EQ(chain(outer->children[38]), html::max_reopened_inline + 1);
  // No B follows the last P, so there is no own one to add.
  EXPECT_EQ(chain(outer->children.last()), html::max_reopened_inline);  // re-opened for the text
}

TEST(TreeBuilder, MetaAndEntities) {
  // The first declaration of a name wins, so &name; gives Ann and not Bob. References work in
  // attribute values as well as in text, a declared value may use earlier entities, and the
  // undeclared &none; stays as written.
  tool::handle<html::document> d = dravin_test::parse(
      "<meta alias=lib href='lib/'><!ENTITY name 'Ann'><!ENTITY name 'Bob'><!ENTITY greet 'Hi &name;'>"
      "<p title='&greet;'>&greet; &platform-cmd-mod; &none;</p>");
  EXPECT_EQ(dravin_test::dump_children(d),
            "<meta alias=\"lib\" href=\"lib/\"></meta><p title=\"Hi Ann\">\"Hi Ann Ctrl &none;\"</p>");
  tool::string alias;
  ASSERT_TRUE(d->url_aliases.find(tool::string("lib"), alias));
  EXPECT_STREQ(alias.c_str(), "file:///lib/");
}

TEST(TreeBuilder, EntityBombIsRefused) {
  // Ten declarations, each using the previous one ten times.
  std::string markup = "<!ENTITY e0 'xxxxxxxxxx'>";
  // The value grows tenfold with each declaration: e0 has 10 units, e1 100, e2 1,000, and e3 would
  // have 10,000, which is past the bound of 8,192. Expanded in full, e9 would be ten thousand
  // million units long.
  for (int i = 1; i < 10; ++i) {
    markup += "<!ENTITY e" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) markup += "&e" + std::to_string(i - 1) + ";";
    markup += "'>";
  }
  markup += "<p>&e9;</p>";
  diagnostics diag;
  tool::handle<html::document> d = dravin_test::parse(markup);
  tool::ustring v;
  // e2, with ten references to e1 of 100 units each, is the last value that fits.
  EXPECT_TRUE(d->resolve_entity(tool::string("e2"), v));
  EXPECT_EQ(v.length(), 1000);
  EXPECT_FALSE(d->resolve_entity(tool::string("e3"), v));  // 10,000 units: refused
  // What later declarations build on the refused one stays small.
  EXPECT_LT(d->get_text().length(), 10000);
  EXPECT_NE(diag.text().find("entity 'e3' refused: its value is longer than 8192 characters at (file:///test.htm(1))"),
            std::string::npos);
}

TEST(TreeBuilder, CompletionStepsNeedAView) {
  dravin_test::test_view v;
  tool::handle<html::document> d = dravin_test::parse("<template><i>t</i></template>\n<script>s()</script>", &v);
  html::element* tmpl = d->first_element_child();
  ASSERT_TRUE(tmpl);
  // With a view the finished template's children move into a separate fragment, so the element
  // itself ends up empty and fragment_of() holds the content.
  EXPECT_EQ(tmpl->children.size(), 0);
  ASSERT_TRUE(html::fragment_of(tmpl));
  EXPECT_EQ(dravin_test::dump_children(html::fragment_of(tmpl)), "<i>\"t\"</i>");
  EXPECT_EQ(html::line_no_of(tmpl->next_element_sibling()).val(), 2);
  // The view was told: a deep refresh of the document, then the parse.
  ASSERT_EQ(v.refreshes.size(), 1u);
  EXPECT_EQ(v.refreshes[0].e, static_cast<html::element*>(d.ptr()));
  EXPECT_EQ(v.refreshes[0].kind, html::UPDATE_RELAYOUT);
  ASSERT_EQ(v.parsed.size(), 1u);
  // Without a view the template keeps its children.
  tool::handle<html::document> plain = dravin_test::parse("<template><i>t</i></template>");
  EXPECT_EQ(dravin_test::dump_children(plain), "<template><i>\"t\"</i></template>");
}

TEST(TreeBuilder, Includes) {
  // The view answers a load from this map, keyed by the absolute URL; a URL that has no entry
  // counts as not found. The self.htm and a.htm/b.htm entries form cycles of one and of two
  // documents.
  dravin_test::test_view v;
  v.resources["file:///dir/part.htm"] = "<b>part</b><include src='sub/leaf.htm'/>";
  v.resources["file:///dir/sub/leaf.htm"] = "<i>leaf</i>";
  v.resources["file:///dir/self.htm"] = "S<include src=self.htm />";
  v.resources["file:///dir/a.htm"] = "A<include src=b.htm />";
  v.resources["file:///dir/b.htm"] = "B<include src=a.htm />";
  const struct {
    const char* why;
    const char* markup;
    const char* tree;
  } rows[] = {
      {"found: the fallback goes, the file's markup stands in its place, nested includes resolve from it",
       "<div><include src=part.htm>fallback<include>x</include></include>!</div>",
       "<div><b>\"part\"</b><i>\"leaf\"</i>\"!\"</div>"},
      {"missing: an INCLUDE element holds the fallback", "<include src=gone.htm>fallback</include>!",
       "<include src=\"gone.htm\">\"fallback\"</include>\"!\""},
      {"a document including itself is expanded once more, then stopped", "<include src=self.htm />",
       "\"S\"\"S\"<p style=\"color:red\">\"ERROR: cyclic INCLUDE of url file:///dir/self.htm\"</p>"},
      {"a cycle of two: stopped when an interrupted input repeats", "<include src=a.htm />",
       "\"A\"\"B\"<p style=\"color:red\">\"ERROR: cyclic INCLUDE of url file:///dir/a.htm\"</p>"},
  };
  for (const auto& r : rows) {
    v.loads.clear();
    const built b = build(r.markup, &v, "file:///dir/t.htm");
    // In the self-including row t.htm loads self.htm, which writes "S" and includes itself, which
    // writes "S" again; the third request finds the URL among the interrupted inputs and writes
    // the error paragraph instead.
    EXPECT_EQ(b.tree, r.tree) << r.why;
  }
  // The document itself: the error paragraph, once.
  v.resources["file:///dir/t.htm"] = "never read";
  EXPECT_EQ(build("<include src=t.htm />", &v, "file:///dir/t.htm").tree,
            "<p style=\"color:red\">\"ERROR: cyclic INCLUDE of url file:///dir/t.htm\"</p>");
}

TEST(TreeBuilder, IncludeMedia) {
  dravin_test::test_view v;
  v.resources["file:///dir/part.htm"] = "<b>part</b>";
  // The one media variable the view defines. With width at 800, "width > 600" holds, "width < 600"
  // fails, and height is undefined.
  v.media[tool::ustring(u"width")] = tool::value(800);
  const struct {
    const char* why;
    const char* media;
    const char* tree;
    const char* messages;
  } rows[] = {
      {"a condition that holds loads the document", "width > 600", "<b>\"part\"</b>", ""},
      {"a list holds when one alternative does", "width < 100, width > 600", "<b>\"part\"</b>", ""},
      {"a condition that fails keeps the fallback", "width < 600",
       "<include src=\"part.htm\" media=\"width < 600\">\"f\"</include>", ""},
      {"an unknown name is undefined, which fails", "height > 1",
       "<include src=\"part.htm\" media=\"height > 1\">\"f\"</include>", ""},
      {"text the compiler leaves over holds without evaluation", "width < 600 junk more", "<b>\"part\"</b>", ""},
      {"a condition that does not parse is reported and fails", "width <",
       "<include src=\"part.htm\" media=\"width <\">\"f\"</include>",
       "error parsing media section at (file:///dir/t.htm(1))\n"},
  };
  for (const auto& r : rows) {
    // The conditions contain ">" and "<", which is possible because a quoted attribute value keeps
    // them. The "f" is the fallback that shows when the condition fails.
    const std::string markup = std::string("<include src=part.htm media='") + r.media + "'>f</include>";
    const built b = build(markup, &v, "file:///dir/t.htm");
    EXPECT_EQ(b.tree, r.tree) << r.why;
    // A condition that is merely false is silent; one that does not parse writes a message as
    // well.
    EXPECT_EQ(b.messages, r.messages) << r.why;
  }
}

TEST(TreeBuilder, IncludeDepthIsBounded) {
  dravin_test::test_view v;
  // Every document includes the next one: distinct URLs without end.
  for (int i = 0; i < 40; ++i)
    v.resources["file:///c" + std::to_string(i) + ".htm"] = "<include src=c" + std::to_string(i + 1) + ".htm />";
  const built b = build("<include src=c0.htm />", &v, "file:///t.htm");
  // c0 to c31 are loaded, 32 documents deep, and c32 is refused. Each document holds nothing but
  // its INCLUDE, so the error paragraph is all that remains.
  EXPECT_EQ(b.tree, "<p style=\"color:red\">\"ERROR: INCLUDE of url file:///c32.htm nested too deep\"</p>");
}

TEST(TreeBuilder, RemoteDocumentsIncludeNoLocalResources) {
  dravin_test::test_view v;
  v.resources["file:///etc/secret"] = "secret";
  v.resources["this://app/x.htm"] = "app";
  v.resources["https://example.org/part.htm"] = "<include src='file:///etc/secret'>no</include>";
  // The page tries a file and an application resource directly, and then a remote part that tries
  // the file again. The rule has to hold for the nested include too, which is judged by the remote
  // document it stands in.
  const built remote = build(
      "<include src='file:///etc/secret'>f1</include><include src='this://app/x.htm'>f2</include>"
      "<include src=part.htm />",
      &v, "https://example.org/page.htm");
  // A refused INCLUDE ends like one that was not found: the element stays and holds its fallback.
  EXPECT_EQ(remote.tree,
            "<include src=\"file:///etc/secret\">\"f1\"</include><include src=\"this://app/x.htm\">\"f2\"</include>"
            "<include src=\"file:///etc/secret\">\"no\"</include>");
  EXPECT_NE(remote.messages.find("INCLUDE of file:///etc/secret refused: a remote document includes no local "
                                 "resource at (https://example.org/page.htm(1))"),
            std::string::npos);
  // The refusal comes before the view is asked: its record of loads has no request for the file.
  EXPECT_EQ(std::count(v.loads.begin(), v.loads.end(), std::string("file:///etc/secret")), 0);
  // A local document includes them.
  EXPECT_EQ(build("<include src='file:///etc/secret'/>", &v).tree, "\"secret\"");
}

TEST(TreeBuilder, CharsetDeclarationAgainstMark) {
  // A UTF-8 mark keeps UTF-8 against a later declaration.
  const built marked = build("\xef\xbb\xbf<meta charset=windows-1251>\xd0\x9f");
  EXPECT_EQ(marked.tree, "\"\xd0\x9f\"");
  // Without a mark the declaration switches the stream.
  const built declared = build("<meta http-equiv=Content-Type content='text/html; charset=KOI8-R'>\xf0\xd2\xc9");
  EXPECT_EQ(declared.tree, "\"\xd0\x9f\xd1\x80\xd0\xb8\"");
}

// What a parse built, for comparing two parses of one input: the tree
// with the document's own tag and attributes, every template's content,
// the style sheets taken and the diagnostics written.
struct parsed_state {
  std::string tree;
  std::string messages;
  bool has_root = false;
  // Covers all three fields. A field added to the struct has to be added here as well, or a
  // difference in it would go unnoticed by the slicing test.
  bool operator==(const parsed_state& o) const {
    return tree == o.tree && messages == o.messages && has_root == o.has_root;
  }
};

// GoogleTest finds this by argument-dependent lookup and uses it to show both states when a
// comparison fails, where it would otherwise print raw bytes.
void PrintTo(const parsed_state& s, std::ostream* os) {
  *os << (s.has_root ? "(root) " : "") << s.tree << " | " << s.messages;
}

// Collects the content of templates, which a dump of the tree does not show because it has moved
// out of the element. The walk is in document order, so equal trees with equal templates give
// equal strings.
std::string with_templates(html::element* e) {
  std::string out;
  for (int i = 0; i < e->children.size(); ++i) {
    html::node* n = e->children[i];
    if (!n->is_element()) continue;
    html::element* c = static_cast<html::element*>(n);
    // fragment_of() gives null for an element without separate content, and such an element adds
    // nothing of its own.
    if (const html::document_fragment* f = html::fragment_of(c))
      out += "[template " + dravin_test::dump_children(f) + "]";
    out += with_templates(c);
  }
  return out;
}

// Parses the bytes with a view (so that templates, style sheets and
// script lines take their completion steps): in one slice when `cut` is
// empty, else first up to each offset of `cut` in turn and then to the
// end, or, with `event_at_a_time`, a slice of one event after the other.
// `stopped_early` counts the slices that ended before the input did.
parsed_state parse_sliced(const std::string& bytes, const std::vector<uint32_t>& cut, bool event_at_a_time = false,
                          int* stopped_early = nullptr) {
  dravin_test::test_view v;
  diagnostics diag;
  tool::handle<html::document> d = dravin_test::new_document("file:///s.htm");
  // The view is attached before the first step, so completion steps that run in the middle of the
  // parse already find it.
  d->set_view(&v);
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size())),
      tool::ustring(u"file:///s.htm"));
  // Holds the state of the parse between steps. The stream and the document are shared by all
  // slices, so a step goes on where the one before it stopped.
  html::document_parse parse(&v, in, d);
  bool ended = false;
  // The offsets are absolute positions in the input, so a list has to be in rising order for each
  // of them to make a slice of its own.
  for (uint32_t at : cut) {
    html::parse_slice slice;
    slice.until_offset = at;
    ended = parse.step(slice);
    // A step that answers false stopped before the end of the input, and that is what is counted.
    if (!ended && stopped_early) ++*stopped_early;
  }
  while (event_at_a_time && !ended) {
    html::parse_slice slice;
    // A bound one past the current position is the smallest that still lets the parse move, so the
    // step handles one event and returns. The position is read anew each time because an event may
    // take many bytes.
    slice.until_offset = in.document_offset() + 1;
    ended = parse.step(slice);
    if (!ended && stopped_early) ++*stopped_early;
  }
  // A default slice sets no bound, so this reads the rest. It is skipped when an earlier step has
  // already reached the end.
  if (!ended) parse.step(html::parse_slice());
  // finish() comes after the last step and before the dump, so the tree is compared in its final
  // state.
  const html::parse_result r = parse.finish();
  parsed_state out;
  // Template contents and the number of style sheets are added to the string because the dump of
  // the tree alone would not reveal a difference in them.
  out.tree = dravin_test::dump(d) + with_templates(d) + " sheets=" + std::to_string(d->styles.sheets.size());
  out.messages = diag.text();
  out.has_root = r.has_root;
  return out;
}

// A document read a slice at a time builds the tree, the template
// contents, the style sheets and the diagnostics of the same document read
// whole, wherever the slices end: inside a tag, an attribute, a character
// reference, a script, a table being repaired, a template, a misnesting
// repair, the byte-order mark or a multi-byte character, before and after
// a charset declaration; cut once at every byte, cut twice at every pair
// of nearby bytes, and read one event at a time.
TEST(TreeBuilder, SlicesBuildTheWholeTree) {
  const struct {
    const char* why;
    // A std::string, since the UTF-16 row contains zero bytes at which a C string would end. That
    // row gives its length: 2 bytes for the mark and 8 characters of 2 bytes each make 18.
    std::string bytes;
  } rows[] = {
      {"tags, attributes and references",
       "<html lang=en dir=ltr><body><p class=a title=\"x &amp; y\" #i .c>a &lt; b &#x41;&eacute;&nosuch;</p>"
       "<img src=a.png alt='q'>tail</body></html>"},
      {"a script and a style sheet, whose raw text holds markup",
       "<head><script>if (a < b && c) x('</p><p>');</script><style>p{color:red}</style></head><p>after"},
      {"a table repaired around stray content", "<table><tr><td>a<td>b<p>x</p>y<tr><td>c</table>z<td>d"},
      {"templates", "<template><tr><td>1</td></tr><b>x</b></template><p>z<template>q</template>"},
      {"misnested formatting and implied ends", "<b>1<p>2<i>3</b>4</i>5<ul><li>a<li>b</ul><h1>h<h2>i"},
      {"a byte-order mark and UTF-8 characters", "\xef\xbb\xbf<p>\xd0\x9f\xe2\x82\xac\xf0\x9f\x98\x80</p>"},
      {"a charset declaration read in the middle", "<p>\xcf</p><meta charset=windows-1251><p>\xcf\xf0\xe8</p>"},
      {"UTF-16 with its mark", std::string("\xff\xfe<\0p\0>\0x\0<\0/\0p\0>\0", 18)},
      {"lines, comments and what the prologue drops",
       "<!DOCTYPE html>\r\n<!--c--> </x>\r\n<html><!--in-->\r\n<p>x<![CDATA[y]]><?pi?>\r\n<p><div>z"},
      {"entities the document declares", "<!ENTITY e \"val<b>\"><p>&e;&e;</p>"},
      {"raw text elements", "<title>a&amp;b</title><textarea>x</p>&lt;</textarea><plaintext>\nl1\nl2"},
      {"an SVG", "<p>a<svg viewBox='0 0 1 1'><rect/><g><circle r=1 /></g></svg>b"},
  };
  for (const auto& r : rows) {
    // The reference result: an empty cut list reads the input in one slice.
    const parsed_state whole = parse_sliced(r.bytes, {});
    const uint32_t n = uint32_t(r.bytes.size());
    // Adds up the early stops of the single cuts and of the run by events; the pairs below do not
    // count. If steps ignored their bound, each comparison would pass trivially because every
    // parse would be a whole one, and the check on this number at the end of the loop guards
    // against that.
    int stopped = 0;
    // Both ends are included: 0 stops before the first byte and n stops at the very end of the
    // input.
    for (uint32_t c = 0; c <= n; ++c)
      EXPECT_EQ(parse_sliced(r.bytes, {c}, false, &stopped), whole) << r.why << ", cut at " << c;
    // The second cut lies one to six bytes after the first, which puts a very short slice in the
    // middle of a tag, a reference or a multi-byte character.
    for (uint32_t c = 0; c + 1 < n; ++c)
      for (uint32_t k = c + 1; k < n && k <= c + 6; ++k)
        EXPECT_EQ(parse_sliced(r.bytes, {c, k}), whole) << r.why << ", cut at " << c << " and " << k;
    EXPECT_EQ(parse_sliced(r.bytes, {}, true, &stopped), whole) << r.why << ", an event at a time";
    // The slices did end early: the parse stopped inside the input.
    EXPECT_GT(stopped, int(n) / 8) << r.why;
  }
}

TEST(TreeBuilder, FragmentMarkers) {
  tool::handle<html::document> d = dravin_test::new_document();
  // The literal is split after each mark because the letters that follow, "c" and "e", are
  // hexadecimal digits and would be taken into the escape.
  const std::string markup =
      "<p>ab\xc2\x86"
      "cd\xc2\x87"
      "e</p>";
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"t"));
  html::bookmark s, e;
  // The two bookmarks are filled in during the parse, from the marks in the text.
  html::parse_document(nullptr, in, d, &s, &e);
  html::node* t = d->first_element_child()->first_child();
  // The marks are gone from the text "abcde", and the bookmarks point into that text: after "ab"
  // for the start and after "abcd" for the end.
  EXPECT_EQ(s, html::bookmark(t, 2, false));
  EXPECT_EQ(e, html::bookmark(t, 4, false));
}

std::string insert(int mode, const char* markup, std::string* named = nullptr) {
  tool::handle<html::document> d = dravin_test::parse("<div><i>1</i><b>2</b></div>");
  html::element* div = d->first_element_child();
  tool::handle<html::element> ref = div->last_element_child();  // the B
  // The modes up to append take the container as their reference, here the DIV; the later ones
  // take an element inside it, the B. This rests on the numeric order of the mode constants.
  if (mode <= html::append) ref = div;
  html::istream in(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup), uint32_t(strlen(markup))),
                   tool::ustring(u"t"));
  dravin_test::test_view v;
  EXPECT_TRUE(html::insert_markup(&v, in, d, ref, mode, tool::int_v(1)));
  // The handle can name another element after the call: append leaves it at the last new element,
  // insert_after at the first. It is dumped before div, and a null handle is written as "null".
  if (named) *named = ref ? dravin_test::dump(ref) : "null";
  EXPECT_EQ(v.requests.size(), 1u);
  EXPECT_EQ(v.updates.back().kind, html::UPDATE_RELAYOUT);
  return dravin_test::dump(div);
}

TEST(TreeBuilder, InsertMarkupModes) {
  const struct {
    int mode;
    const char* tree;
    const char* named;
  } rows[] = {
      {html::replace_content, "<div><u>\"n\"</u><s></s></div>", "<div><u>\"n\"</u><s></s></div>"},
      {html::insert_at, "<div><i>\"1\"</i><u>\"n\"</u><s></s><b>\"2\"</b></div>", "<i>\"1\"</i>"},
      {html::append, "<div><i>\"1\"</i><b>\"2\"</b><u>\"n\"</u><s></s></div>", "<s></s>"},
      {html::replace_element, "<div><i>\"1\"</i><u>\"n\"</u><s></s></div>", "<s></s>"},
      {html::insert_before, "<div><i>\"1\"</i><u>\"n\"</u><s></s><b>\"2\"</b></div>", "<s></s>"},
      {html::insert_after, "<div><i>\"1\"</i><b>\"2\"</b><u>\"n\"</u><s></s></div>", "<u>\"n\"</u>"},
  };
  // The inserted markup has two elements, so a tree shows their order and the named element shows
  // whether the first or the last of them was chosen.
  for (const auto& r : rows) {
    std::string named;
    EXPECT_EQ(insert(r.mode, "<u>n</u><s></s>", &named), r.tree) << r.mode;
    EXPECT_EQ(named, r.named) << r.mode;
  }
  tool::handle<html::document> d = dravin_test::parse("<p>");
  tool::handle<html::element> p = d->first_element_child();
  html::istream in(tool::slice<unsigned char>(), tool::ustring(u"t"));
  dravin_test::report_recorder rec;
  // 6 is no valid mode, so the call fails and a report is written.
  EXPECT_FALSE(html::insert_markup(nullptr, in, d, p, 6));
  // An element without a parent has no place beside it to insert into, so insert_after fails and
  // is reported as the second entry.
  tool::handle<html::element> lone = new html::element(html::tag_id(html::tag::T_P));
  EXPECT_FALSE(html::insert_markup(nullptr, in, d, lone, html::insert_after));
  EXPECT_EQ(rec.size(), 2u);
}

TEST(TreeBuilder, IsSvgMarkup) {
  const struct {
    const char* markup;
    bool svg;
  } rows[] = {
      {"<?xml version='1.0'?>\n<!-- c --><svg>", true},
      {"<!DOCTYPE svg PUBLIC \"x\">", true},
      {"<!DOCTYPE html><svg>", false},
      {"<html><svg>", false},
      {"", false},
  };
  for (const auto& r : rows) {
    html::istream in(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(r.markup), uint32_t(strlen(r.markup))),
        tool::ustring(u"t"));
    // The check looks past an XML declaration and comments to the first thing that decides. A
    // DOCTYPE settles it by its name, so "<!DOCTYPE html><svg>" is not SVG although an svg tag
    // follows.
    EXPECT_EQ(html::is_svg_markup(in), r.svg) << r.markup;
    // The remaining input is as long as at the start, so a caller can test a stream and then parse
    // it from the beginning.
    EXPECT_EQ(in.current.length, in.start.length) << "rewound";
  }
}

// A page from the network adds new tag names to the process-wide registry
// only up to a fixed limit: 10,000 distinct unknown tags leave the
// registry at most max_untrusted_tags larger, later names are built as the
// unknown tag, and the limit is reported once. A local page is not
// limited.
TEST(TreeBuilder, UntrustedMarkupAddsBoundedTagNames) {
  // The built-in names have to be registered before the first count, or they would be taken for
  // names the page added.
  html::names_and_styles_init(true);
  auto page = [](const char* prefix, int n) {
    std::string s;
    // Each element has a name of its own and is closed at once, so the elements become siblings
    // and the nesting limit plays no part.
    for (int i = 0; i < n; ++i)
      s += std::string("<") + prefix + std::to_string(i) + "></" + prefix + std::to_string(i) + ">";
    return s;
  };
  const int before = html::tag::count();
  dravin_test::report_recorder rec;
  dravin_test::debug_capture diag;  // one line for the limit, none per refused name
  tool::handle<html::document> remote = dravin_test::new_document("http://127.0.0.1:8080/page.htm");
  // The limit applies to untrusted documents alone, so the test would prove nothing if this
  // document counted as trusted.
  ASSERT_EQ(html::document_trust(remote), html::trust::untrusted);
  dravin_test::parse_into(remote, "<body><div id=w>" + page("x-remote-", 10000) + "</div></body>");
  const int after = html::tag::count();
  // Some names must have been added, which shows that the page is limited and not shut out of the
  // registry altogether.
  EXPECT_GT(after, before);
  EXPECT_LE(after - before, html::tag::max_untrusted_tags);
  EXPECT_EQ(rec.count("untrusted markup passed the limit of new tag names"), 1u);
  EXPECT_LT(diag.lines.size(), 5u);
  // The elements are all there; those past the limit carry the unknown tag.
  html::element* body = remote->find_by_id(u"w");
  ASSERT_NE(body, nullptr);
  // Passing the limit costs an element its name but not its place: all 10,000 are in the tree.
  EXPECT_EQ(body->element_count(), 10000);
  EXPECT_EQ(body->last_element_child()->tag.val(), html::tag::T_UNKNOWN);
  // Names are taken in document order until the limit is reached, so the first element keeps its
  // name while the last has become the unknown tag.
  EXPECT_EQ(html::tag::symbol_name(body->first_element_child()->tag), tool::string("x-remote-0"));
  // A second page adds nothing more and reports nothing more; known names
  // still read as themselves.
  tool::handle<html::document> again = dravin_test::new_document("http://127.0.0.1:8080/again.htm");
  dravin_test::parse_into(again, page("x-again-", 2000) + "<section id=s></section>");
  // The allowance belongs to the process and not to a document. The first page used it up, so the
  // 2,000 new names here add nothing.
  EXPECT_EQ(html::tag::count(), after);
  EXPECT_EQ(rec.count("untrusted markup passed the limit of new tag names"), 1u);
  EXPECT_EQ(again->find_by_id(u"s")->tag.val(), html::tag::symbol_of(tool::make_slice("section")).val());
  // A local (trusted) page still names its own tags.
  tool::handle<html::document> local = dravin_test::parse("<x-local-only></x-local-only>");
  // Exactly one name more, added after the limit was reached. This needs a tag name that nothing
  // in the process has registered before, since a known name would leave the count unchanged.
  EXPECT_EQ(html::tag::count(), after + 1);
  EXPECT_GT(html::tag::symbol_of(tool::make_slice("x-local-only")).val(), 0);
}

}  // namespace

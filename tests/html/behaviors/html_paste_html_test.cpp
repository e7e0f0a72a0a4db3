// Pasted markup: the part that fits the insertion point moves into the
// document with recorded edits, scripts, sheets and handlers never do.
#include "engine/html/behaviors/editing/html_paste_html.h"

#include <string>

#include "engine/html/events/html_clipboard.h"
#include "engine/html/resources/html_trust.h"
#include "tests/html/behaviors/editing_fixture.h"

namespace {

using namespace html;
using namespace html::behavior;

// The tests share this way in: each loads a small document, places a caret or a range, pastes, and
// compares the serialised markup with a literal. The document, selection context and undo stack
// come from the fixture.
class PasteHtml : public dravin_test::editing_fixture {
 public:
  // A test that leaves the place out has to set a selection first, since the default bookmark
  // names no position. Markup is handed on without a clipboard item, so nothing is offered to the
  // page before the insertion.
  bool paste(const std::string& markup, bookmark at = bookmark()) {
    return step(u"insert html", [&](action& a) {
      // The slice points into the string's own buffer and takes its length from size(), not from a
      // terminator. The string therefore has to stay alive and unchanged until the insertion
      // returns.
      return insert_html(
          v, stack, a,
          tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
          at, nullptr);
    });
  }
};

TEST_F(PasteHtml, FitsTheInsertionPoint) {
  struct row {
    const char* what;
    const char* markup;
    // Inline markup lands between "ab" and "cd" inside the paragraph, while blocks split it: the
    // first half keeps the id and the second half becomes a new paragraph without one, so that no
    // id appears twice.
    const char* pasted;
    // The expected content leaves out the enclosing div and follows the serialiser's spelling,
    // with quoted attribute values.
    const char* after;
  } rows[] = {
      {"inline content into a paragraph", "<div id=r><p id=a>abcd</p></div>", "<b>pasted</b>",
       "<p id=\"a\">ab<b>pasted</b>cd</p>"},
      {"blocks into a paragraph", "<div id=r><p id=a>abcd</p></div>", "<p>one</p><p>two</p>",
       "<p id=\"a\">ab</p><p>one</p><p>two</p><p>cd</p>"},
      {"the clipboard's fragment only", "<div id=r><p id=a>abcd</p></div>",
       "<html><body>x<!--StartFragment--><i>y</i><!--EndFragment-->z</body></html>", "<p id=\"a\">ab<i>y</i>cd</p>"},
      {"no scripts, sheets or handlers", "<div id=r><p id=a>abcd</p></div>",
       "<script>alert(1)</script><b onclick=\"steal()\" class=k>a</b><style>p{color:red}</style>",
       "<p id=\"a\">ab<b class=\"k\">a</b>cd</p>"},
  };
  // Each row loads its document anew, so neither the markup nor the undo count of one row reaches
  // the next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    // Taken from the serialiser and not from the row's markup, because the two differ in spelling:
    // id=a is written back as id="a".
    const std::string before = content();
    // An empty second bookmark makes this a caret and not a range. Offset 2 in "abcd" puts it
    // between "b" and "c".
    ctx.set_selection(v, bookmark(text_in("a"), 2, false), bookmark());
    ASSERT_TRUE(paste(r.pasted));
    EXPECT_EQ(content(), r.after);
    // Splitting the paragraph, inserting several nodes and dropping what may not come in must
    // together count as one step, so that a single undo takes the whole paste back.
    EXPECT_EQ(stack.undo_count(), 1);
    stack.undo(v);
    EXPECT_EQ(content(), before);
    // Redo has to rebuild the pasted nodes from what was recorded, and must give the same markup
    // as the first insertion did.
    stack.redo(v);
    EXPECT_EQ(content(), r.after);
  }
}

// Nothing a paste carries runs code, loads a document or attaches a
// behavior, in a trusted editor's document as in an untrusted one: frames,
// objects and script components go (what a reader would see in their place
// stays), handlers go, and
// each style attribute loses the declarations that attach code however
// they are spelt, keeping the rest.
TEST_F(PasteHtml, APasteCarriesNoCode) {
  // No row carries a document of its own here: all of them paste into the same "abcd" paragraph,
  // so the differences lie in the pasted markup alone.
  struct row {
    const char* what;
    const char* pasted;
    // A style attribute that loses a declaration is written anew from what remains, so "color:
    // red" comes back as "color: rgb(255,0,0);". One that loses nothing keeps its original
    // spelling, and one left with no declaration disappears altogether.
    const char* after;
  } rows[] = {
      {"an inline frame of a local page", "<iframe src=\"file:///tmp/page.htm\">fallback</iframe><i>k</i>",
       "<p id=\"a\">ab<i>k</i>cd</p>"},
      {"frames over http and data:",
       "<i>k</i><frame src=\"http://127.0.0.1:9/f.htm\"><iframe src=\"data:text/html,<script>x()</script>\">"
       "</iframe><frameset><frame src=\"f.htm\"></frameset>",
       "<p id=\"a\">ab<i>k</i>cd</p>"},
      {"objects, embeds and applets",
       "<object data=\"http://127.0.0.1:9/o\"><param name=m value=n>o</object><i>k</i><embed "
       "src=\"http://127.0.0.1:9/e\"><applet code=\"a.class\"></applet>",
       "<p id=\"a\">abo<i>k</i>cd</p>"},
      {"what follows a frame or an embed, and an object's fallback",
       "<frame src=\"http://127.0.0.1:9/f.htm\"><b>after</b><embed src=\"http://127.0.0.1:9/e\"><u>more</u>"
       "<object data=\"http://127.0.0.1:9/o\"><param name=m value=n><s>instead</s></object>",
       "<p id=\"a\">ab<b>after</b><u>more</u><s>instead</s>cd</p>"},
      {"script components and includes",
       "<reactor src=\"http://127.0.0.1:9/m.js\"></reactor><component type=\"Main\"></component><i>k</i>"
       "<include src=\"http://127.0.0.1:9/i.htm\">fallback</include>",
       "<p id=\"a\">ab<i>k</i>cd</p>"},
      {"a script inside SVG and handlers in any case",
       "<svg><script>x()</script></svg><i ONCLICK=\"x()\" onMouseOver=\"x()\" title=t>k</i>",
       "<p id=\"a\">ab<svg></svg><i title=\"t\">k</i>cd</p>"},
      {"an aspect that calls a page's function", "<i style=\"aspect: f(w: 'x'); color: red\">k</i>",
       "<p id=\"a\">ab<i style=\"color: rgb(255,0,0);\">k</i>cd</p>"},
      {"a prototype that fetches its module", "<i style=\"prototype: url(http://127.0.0.1:9/x.js) Name\">k</i>",
       "<p id=\"a\">ab<i>k</i>cd</p>"},
      {"a behavior spelt in capitals, escaped and important",
       "<i src=\"http://127.0.0.1:9/b.htm\" style=\"BEHAVIOR: frame !important; beh\\61vior: frame; "
       "width: 10px\">k</i>",
       "<p id=\"a\">ab<i src=\"http://127.0.0.1:9/b.htm\" style=\"width: 10px;\">k</i>cd</p>"},
      {"style sets and a menu document",
       "<i style=\"style-set: std-plaintext-base; style-set-base: x; context-menu: url(http://127.0.0.1:9/m.htm)\">"
       "k</i>",
       "<p id=\"a\">ab<i>k</i>cd</p>"},
      {"a style that attaches nothing stays as written", "<i style=\"font-family: 'aspect'; color:red\">k</i>",
       "<p id=\"a\">ab<i style=\"font-family: 'aspect'; color:red\">k</i>cd</p>"},
  };
  // The expected markup does not depend on the trust level. Running every row under both levels
  // catches a filter that is relaxed for a trusted host.
  for (const trust host : {trust::trusted, trust::untrusted})
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (host == trust::trusted ? ", trusted" : ", untrusted"));
      load("<div id=r><p id=a>abcd</p></div>");
      // Set after the load and before the paste, so that the insertion meets a document that
      // already has this level.
      doc->trust_level = host;
      ctx.set_selection(v, bookmark(text_in("a"), 2, false), bookmark());
      ASSERT_TRUE(paste(r.pasted));
      EXPECT_EQ(content(), r.after);
    }
}

// A paste reads no local file, in a trusted editor's document as in an
// untrusted one: an attribute that names what an element loads stays only
// when each of its URLs, read against the editor document's URL (here a
// local file), is a network or "data:" URL, and so does a style
// declaration whose value names one; links keep their targets (the editor
// follows none); includes are not read at all.
TEST_F(PasteHtml, APasteReadsNoLocalFile) {
  struct row {
    const char* what;
    // The character references are decoded by the markup reader, so "fi&#9;le:" reaches the URL
    // check with a tab inside its scheme and must still lose its source. The line break in the
    // base64 data is decoded the same way, yet that URL stays.
    const char* pasted;
    const char* after;
  } rows[] = {
      {"pictures of local files, paths and the application's own",
       "<img src=\"file:///etc/passwd\"><img src=\"../outside/secret.png\"><img src=\"/etc/hosts\">"
       "<img src=\"home://x.png\"><img src=\"THIS://app/x.png\"><img src=\"res:x.png\"><img src=\" file:///x\">"
       "<img src=\"fi&#9;le:///x\"><img src=\"fi&#1;le:///x\">",
       "<p id=\"a\">ab<img/><img/><img/><img/><img/><img/><img/><img/><img/>cd</p>"},
      {"pictures over the network and in data: stay, line breaks of base64 and all",
       "<img src=\"http://127.0.0.1:9/p.png\"><img src=\"HTTPS://127.0.0.1:9/p.png\">"
       "<img src=\"data:image/png;base64,AA&#10;AA\">",
       "<p id=\"a\">ab<img src=\"http://127.0.0.1:9/p.png\"/><img src=\"HTTPS://127.0.0.1:9/p.png\"/>"
       "<img src=\"data:image/png;base64,AA\nAA\"/>cd</p>"},
      {"candidate lists, posters and the sources of a picture element",
       "<img srcset=\"http://127.0.0.1:9/a.png 1x, file:///b.png 2x\"><img srcset=\"http://127.0.0.1:9/a.png 1x\">"
       "<video poster=\"/etc/x.png\" src=\"v.mp4\"></video><picture><source srcset=\"x.png\"></picture>",
       "<p id=\"a\">ab<img/><img srcset=\"http://127.0.0.1:9/a.png "
       "1x\"/></p><video></video><picture><source/></picture>"
       "<p>cd</p>"},
      {"a source on any element, SVG references and backgrounds",
       "<i src=\"file:///etc/passwd\">k</i><svg><image href=\"/etc/x.png\"></image><use href=\"#g\"></use></svg>"
       "<b background=\"x.png\">b</b>",
       "<p id=\"a\">ab<i>k</i><svg><image></image><use href=\"#g\"></use></svg><b>b</b>cd</p>"},
      {"links keep their targets", "<a href=\"file:///etc/passwd\">l</a>",
       "<p id=\"a\">ab<a href=\"file:///etc/passwd\">l</a>cd</p>"},
      {"style declarations that name a local resource",
       "<i style=\"background-image: url(file:///etc/x.png); color: red\">k</i>"
       "<i style=\"list-style-image: url('../x.png')\">l</i><i style=\"b\\61ckground-image: url(/x.png)\">m</i>"
       "<i style=\"background-image: url(http://127.0.0.1:9/ok.png)\">n</i>",
       "<p id=\"a\">ab<i style=\"color: rgb(255,0,0);\">k</i><i>l</i><i>m</i>"
       "<i style=\"background-image: url(http://127.0.0.1:9/ok.png)\">n</i>cd</p>"},
      {"an include is not read", "<include src=\"http://127.0.0.1:9/i.htm\">fallback</include><i>k</i>",
       "<p id=\"a\">ab<i>k</i>cd</p>"},
  };
  for (const trust host : {trust::trusted, trust::untrusted})
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (host == trust::trusted ? ", trusted" : ", untrusted"));
      load("<div id=r><p id=a>abcd</p></div>");
      doc->trust_level = host;
      // Forgets what was requested up to here, so that the checks below see only what this row's
      // paste and layout ask for.
      v->loads.clear();
      ctx.set_selection(v, bookmark(text_in("a"), 2, false), bookmark());
      ASSERT_TRUE(paste(r.pasted));
      EXPECT_EQ(content(), r.after);
      // Some resources, such as backgrounds, may be requested only once their elements are styled
      // and laid out, so the list of loads is read after this.
      lay_out();
      for (const std::string& url : v->loads) EXPECT_EQ(url.find("127.0.0.1:9/i.htm"), std::string::npos) << url;
      // With position 0, rfind can match only at the very start, so this tests for the scheme and
      // not for "file:" somewhere inside another URL.
      for (const std::string& url : v->loads) EXPECT_EQ(url.rfind("file:", 0), std::string::npos) << url;
    }
}

TEST_F(PasteHtml, BlocksTakeThePlaceOfAnEmptyParagraph) {
  load("<div id=r><p>x</p><p id=a>y</p></div>");
  // Emptying the text directly, outside any step, leaves a paragraph whose text node still exists,
  // which gives the caret a place at offset 0.
  ops::text_remove_chars(v, text_in("a"), 0, 1);
  ctx.set_selection(v, bookmark(text_in("a"), 0, false), bookmark());
  ASSERT_TRUE(paste("<h1>one</h1><p>two</p>"));
  // No empty paragraph is left before or after the blocks, unlike a paste into the middle of text,
  // where both halves survive.
  EXPECT_EQ(content(), "<p>x</p><h1>one</h1><p>two</p>");
}

TEST_F(PasteHtml, ASelectionIsReplaced) {
  load("<div id=r><p id=a>abcd</p></div>");
  // The ends are given backwards, 3 before 1, so the range is "bc" whichever end comes first.
  ctx.set_selection(v, bookmark(text_in("a"), 3, false), bookmark(text_in("a"), 1, false));
  ASSERT_TRUE(paste("<i>x</i>"));
  EXPECT_EQ(content(), "<p id=\"a\">a<i>x</i>d</p>");
}

TEST_F(PasteHtml, AClipboardItemIsOfferedFirst) {
  load("<div id=r><p id=a>abcd</p></div>");
  ctx.set_selection(v, bookmark(text_in("a"), 2, false), bookmark());
  const std::string markup = "<b>c</b>";
  // The item carries the same markup along with a source URL. The fixture's own helper passes no
  // item, which is why this test calls the insertion directly.
  clipboard::html_item item(tool::string(markup.c_str()), tool::string("file:///source.htm"));
  // Nobody takes "pastehtml" here: the paste goes on.
  ASSERT_TRUE(step(u"insert html", [&](action& a) {
    bookmark at;
    return insert_html(
        v, stack, a,
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())), at,
        &item);
  }));
  EXPECT_EQ(content(), "<p id=\"a\">ab<b>c</b>cd</p>");
}

TEST_F(PasteHtml, RowsGoBesideARow) {
  load("<div id=r><table><tbody id=t><tr id=x><td>a</td></tr></tbody></table></div>");
  element* tr = el("x");
  // The place is given as a bookmark on the row element itself, with no selection set. The pasted
  // table and its implied body are dropped, and only the two rows go in after the existing one.
  ASSERT_TRUE(paste("<table><tr><td>p1</td></tr><tr><td>p2</td></tr></table>", bookmark(tr, 0, true)));
  EXPECT_EQ(dravin_test::inner_markup(el("t")), "<tr id=\"x\"><td>a</td></tr><tr><td>p1</td></tr><tr><td>p2</td></tr>");
  stack.undo(v);
  EXPECT_EQ(dravin_test::inner_markup(el("t")), "<tr id=\"x\"><td>a</td></tr>");
}

// Hostile sizes: markup nested 10^5 deep (the reader flattens what lies
// below its nesting bound) and 20 MB of paragraphs arrive with every
// character, and one undo gives the document back byte for byte, one redo
// the pasted one.
TEST_F(PasteHtml, DeepAndHugeMarkupArrivesWhole) {
  const int deep = 100000;
  std::string nested;
  for (int i = 0; i < deep; ++i) nested += "<b>";
  nested += "core";
  for (int i = 0; i < deep; ++i) nested += "</b>";
  std::string paragraphs, last;
  // The size is tested before each addition, so the text ends just past 20 MB. The running number
  // makes the last paragraph unique, and finding it shows that the end of the paste arrived.
  for (int i = 0; paragraphs.size() < (size_t(20) << 20); ++i) {
    last = "<p>line " + std::to_string(i) + " of the paste</p>";
    paragraphs += last;
  }
  const struct {
    const char* what;
    // A reference, so that the table does not copy 20 MB. The strings it refers to are locals of
    // the test and outlive it.
    const std::string& markup;
    // The nested row asks only that "core" still sits in a B, not how many levels remain, because
    // the reader flattens the depth.
    std::string inner, end;
  } rows[] = {{"10^5 nested tags", nested, "core</b>", "</b>cd</p>"},
              {"20 MB of paragraphs", paragraphs, last, last + "<p>cd</p>"}};
  auto ends_with = [](const std::string& s, const std::string& end) {
    // The length comes first: for a string shorter than the ending, the unsigned subtraction would
    // wrap around.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    load("<div id=r><p id=a>abcd</p></div>");
    const std::string before = content();
    ctx.set_selection(v, bookmark(text_in("a"), 2, false), bookmark());
    ASSERT_TRUE(paste(r.markup));
    const std::string after = content();
    // Twelve characters are exactly the opening tag and "ab", the part before the caret that both
    // rows must leave alone.
    EXPECT_EQ(after.substr(0, 12), "<p id=\"a\">ab");
    EXPECT_NE(after.find(r.inner), std::string::npos);
    EXPECT_TRUE(ends_with(after, r.end)) << after.substr(after.size() > 200 ? after.size() - 200 : 0);
    EXPECT_EQ(stack.undo_count(), 1);
    stack.undo(v);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 20 MB.
    EXPECT_TRUE(content() == before);
    stack.redo(v);
    EXPECT_TRUE(content() == after);
  }
}

}  // namespace

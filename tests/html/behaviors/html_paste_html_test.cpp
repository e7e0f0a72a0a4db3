// Pasted markup: the part that fits the insertion point moves into the
// document with recorded edits, scripts, sheets and handlers never do.
#include "engine/html/behaviors/editing/html_paste_html.h"

#include "engine/html/events/html_clipboard.h"
#include "tests/html/behaviors/editing_fixture.h"

namespace {

using namespace html;
using namespace html::behavior;

class PasteHtml : public dravin_test::editing_fixture {
 public:
  bool paste(const std::string& markup, bookmark at = bookmark()) {
    return step(u"insert html", [&](action& a) {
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
    const char* pasted;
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
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    const std::string before = content();
    ctx.set_selection(v, bookmark(text_in("a"), 2, false), bookmark());
    ASSERT_TRUE(paste(r.pasted));
    EXPECT_EQ(content(), r.after);
    EXPECT_EQ(stack.undo_count(), 1);
    stack.undo(v);
    EXPECT_EQ(content(), before);
    stack.redo(v);
    EXPECT_EQ(content(), r.after);
  }
}

TEST_F(PasteHtml, BlocksTakeThePlaceOfAnEmptyParagraph) {
  load("<div id=r><p>x</p><p id=a>y</p></div>");
  ops::text_remove_chars(v, text_in("a"), 0, 1);
  ctx.set_selection(v, bookmark(text_in("a"), 0, false), bookmark());
  ASSERT_TRUE(paste("<h1>one</h1><p>two</p>"));
  EXPECT_EQ(content(), "<p>x</p><h1>one</h1><p>two</p>");
}

TEST_F(PasteHtml, ASelectionIsReplaced) {
  load("<div id=r><p id=a>abcd</p></div>");
  ctx.set_selection(v, bookmark(text_in("a"), 3, false), bookmark(text_in("a"), 1, false));
  ASSERT_TRUE(paste("<i>x</i>"));
  EXPECT_EQ(content(), "<p id=\"a\">a<i>x</i>d</p>");
}

TEST_F(PasteHtml, AClipboardItemIsOfferedFirst) {
  load("<div id=r><p id=a>abcd</p></div>");
  ctx.set_selection(v, bookmark(text_in("a"), 2, false), bookmark());
  const std::string markup = "<b>c</b>";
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
  ASSERT_TRUE(paste("<table><tr><td>p1</td></tr><tr><td>p2</td></tr></table>", bookmark(tr, 0, true)));
  EXPECT_EQ(dravin_test::inner_markup(el("t")), "<tr id=\"x\"><td>a</td></tr><tr><td>p1</td></tr><tr><td>p2</td></tr>");
  stack.undo(v);
  EXPECT_EQ(dravin_test::inner_markup(el("t")), "<tr id=\"x\"><td>a</td></tr>");
}

}  // namespace

// Typed text and plain-text pastes: lines become blocks (or stay in a
// preformatted text), rows, breaks and cells get a place to type into,
// pending formatting is applied, and one step holds it all.
#include "engine/html/behaviors/editing/html_typed_text.h"

#include "engine/html/behaviors/editing/html_span_format.h"
#include "tests/html/behaviors/editing_fixture.h"

namespace {

using namespace html;
using namespace html::behavior;

// Each test loads markup, puts a selection in it and calls type(), then compares the whole
// document as markup. Nodes are looked up by id after the load, since each load builds new ones.
class TypedText : public dravin_test::editing_fixture {
 public:
  // The empty second bookmark means there is no range, only a caret. `after` picks the far side of
  // the position.
  void caret_at(node* n, int pos, bool after = false) { ctx.set_selection(v, bookmark(n, pos, after), bookmark()); }
};

TEST_F(TypedText, LinesAndPlaces) {
  struct row {
    const char* what;
    const char* markup;
    // A function and not a bookmark, because the text or element it points into exists only once
    // the row's markup is loaded.
    std::function<bookmark(TypedText&)> caret;
    const char16_t* typed;
    const char* after;
  } rows[] = {
      {"three lines into a paragraph", "<div id=r><p id=a>xy</p></div>",
       [](TypedText& f) { return bookmark(f.text_in("a"), 1, false); }, u"one\r\ntwo\nthree",
       "<p id=\"a\">xone</p><p>two</p><p>threey</p>"},
      {"the same in preformatted text", "<div id=r><pre id=a>xy</pre></div>",
       [](TypedText& f) { return bookmark(f.text_in("a"), 1, false); }, u"one\r\ntwo\nthree",
       "<pre id=\"a\">xone\ntwo\nthreey</pre>"},
      {"a final line break adds nothing", "<div id=r><p id=a>xy</p></div>",
       [](TypedText& f) { return bookmark(f.text_in("a"), 2, false); }, u"a\n", "<p id=\"a\">xya</p>"},
      {"several lines into a cell of bare text",
       "<div id=r><table><tbody><tr><td id=c>xy</td></tr></tbody></table></div>",
       [](TypedText& f) { return bookmark(f.text_in("c"), 2, false); }, u"1\n2",
       "<table><tbody><tr><td id=\"c\"><p>xy1</p><p>2</p></td></tr></tbody></table>"},
      {"before a line break", "<div id=r><p id=a>x<br id=b>y</p></div>",
       [](TypedText& f) { return bookmark(f.el("b"), 0, false); }, u"t", "<p id=\"a\">xt<br id=\"b\"/>y</p>"},
      {"after a line break", "<div id=r><p id=a>x<br id=b><i>y</i></p></div>",
       [](TypedText& f) { return bookmark(f.el("b"), 0, true); }, u"t", "<p id=\"a\">x<br id=\"b\"/>t<i>y</i></p>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    // Read back after the load, because the written form differs from the row's literal: ids gain
    // quotes and the outer div is left out.
    const std::string before = content();
    ctx.set_selection(v, r.caret(*this), bookmark());
    ASSERT_TRUE(type(r.typed));
    // In the first row the caret splits "xy": x keeps the old paragraph and its id, y moves behind
    // the last line, and "\r\n" counts as one break, giving three paragraphs and not four.
    EXPECT_EQ(content(), r.after);
    EXPECT_EQ(stack.undo_count(), 1);
    stack.undo(v);
    EXPECT_EQ(content(), before);
  }
}

TEST_F(TypedText, TheCaretEndsAfterTheLastLine) {
  load("<div id=r><p id=a>xy</p></div>");
  caret_at(text_in("a"), 1);
  type(u"one\ntwo");
  const bookmark caret = ctx.caret();
  ASSERT_TRUE(caret.node->is_text());
  // Typing between x and y leaves "xone" and "twoy", so the caret belongs in the second paragraph,
  // three characters in and before the y.
  EXPECT_EQ(caret.node->parent_element(), el("r")->child_element(1));
  EXPECT_EQ(caret.linear_pos(), 3);
}

TEST_F(TypedText, TypingOverASelectionIsOneStep) {
  load("<div id=r><p id=a>abc</p><p id=b>def</p></div>");
  // The caret goes first and the other end second: the range runs from a|bc to d|ef, so "a", the
  // typed X and "ef" remain in the first paragraph.
  ctx.set_selection(v, bookmark(text_in("b"), 1, false), bookmark(text_in("a"), 1, false));
  ASSERT_TRUE(type(u"X"));
  EXPECT_EQ(content(), "<p id=\"a\">aXef</p>");
  EXPECT_EQ(stack.undo_count(), 1);
  stack.undo(v);
  EXPECT_EQ(content(), "<p id=\"a\">abc</p><p id=\"b\">def</p>");
}

TEST_F(TypedText, PendingFormattingGoesOnTheTypedText) {
  load("<div id=r><p id=a>xy</p></div>");
  caret_at(text_in("a"), 1);
  type(u"a");
  // Bold then italic chosen at the caret: the text gets both, the one
  // chosen last first (so it ends outside), and the typing does not fold
  // into the earlier step.
  step(u"apply span", [&](action& act) { return apply_span(v, stack, pending, act, tag_id(tag::T_B), {}); });
  step(u"apply span", [&](action& act) { return apply_span(v, stack, pending, act, tag_id(tag::T_I), {}); });
  ASSERT_TRUE(type(u"b"));
  EXPECT_EQ(content(), "<p id=\"a\">xa<i><b>b</b></i>y</p>");
  // One step for "a" and one for "b": choosing bold and italic at a bare caret adds none of its
  // own.
  EXPECT_EQ(stack.undo_count(), 2);
  EXPECT_TRUE(pending.is_empty());
}

TEST_F(TypedText, TypingOnARowMakesARow) {
  load("<div id=r><table><tbody id=t><tr id=x><td>a</td></tr></tbody></table></div>");
  lay_out();
  element* tr = el("x");
  // Position 0 with `after` set is behind the row's only cell, which is the row's end, so the new
  // row follows this one.
  ctx.set_selection(v, bookmark(tr, 0, true), bookmark());
  ASSERT_TRUE(type(u"z"));
  EXPECT_EQ(dravin_test::inner_markup(el("t")), "<tr id=\"x\"><td>a</td></tr><tr><td></td></tr>");
}

}  // namespace

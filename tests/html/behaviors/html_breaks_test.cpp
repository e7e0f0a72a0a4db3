// Breaks and element insertion recorded into the history: one table of
// markup before, the break at a caret or over a selection, markup after;
// each row undoes to the bytes before and redoes. Then the refusals, which
// leave bytes and history as they were even after removing a selection.
#include "engine/html/behaviors/editing/html_breaks.h"

#include "tests/html/behaviors/editing_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using namespace html::behavior;
using dravin_test::place;

// Selects the editing call that run() makes. The first three pass just the range, while the two
// INSERT values share insert_element and differ in the tag of the new element.
enum break_op { BREAK, SPLIT, SOFT, INSERT_BR, INSERT_TABLE };

class Breaks : public dravin_test::editing_fixture {
 public:
  // Makes the view's selection and the range given to the editing call the same, then returns that
  // call's own result. The tests read true as a recorded change and false as a refusal, so nothing
  // is asserted in here.
  bool run(break_op op, bookmark from, bookmark to) {
    // Layout comes before the selection and the edit, because each row has just loaded new markup.
    lay_out();
    ctx.set_selection(v, to, from);
    switch (op) {
      case BREAK: return insert_break(v, stack, from, to);
      case SPLIT: return split_paragraph(v, stack, from, to);
      case SOFT: return insert_soft_break(v, stack, from, to);
      case INSERT_BR: return insert_element(v, stack, from, to, new element(tag_id(tag::T_BR)));
      case INSERT_TABLE: return insert_element(v, stack, from, to, new element(tag_id(tag::T_TABLE)));
    }
    // Each enumerator returns inside the switch, so this is reached just for a value outside the
    // enum.
    return false;
  }
};

TEST_F(Breaks, BeforeBreakAfterUndoRedo) {
  struct row {
    const char* what;
    const char* markup;  // inside <div id=r>
    // Equal places make a caret, different ones a selection: 1 to 4 in "abcdef" removes "bcd" and
    // leaves "a" and "ef". A fourth value of true puts the place behind the character at that
    // index, so index 1 with true in "ab" is the end of the text.
    place from, to;
    break_op op;
    // Written as content() serializes it, without the outer div: id=a comes back with quotes and a
    // BR as <br/>.
    const char* after;
  } rows[] = {
      {"the middle of a paragraph splits it",
       "<p id=a>abcd</p>",
       {"a", 0, 2},
       {"a", 0, 2},
       BREAK,
       "<p id=\"a\">ab</p><p>cd</p>"},
      {"the end of a heading adds a P",
       "<h2 id=a>ab</h2>",
       {"a", 0, 1, true},
       {"a", 0, 1, true},
       BREAK,
       "<h2 id=\"a\">ab</h2><p></p>"},
      {"the start of a heading adds a P before it",
       "<h2 id=a>ab</h2>",
       {"a", 0, 0},
       {"a", 0, 0},
       BREAK,
       "<p></p><h2 id=\"a\">ab</h2>"},
      {"after a term a definition",
       "<dl><dt id=a>t</dt></dl>",
       {"a", 0, 0, true},
       {"a", 0, 0, true},
       BREAK,
       "<dl><dt id=\"a\">t</dt><dd></dd></dl>"},
      {"after an item an item",
       "<ul><li id=a>t</li></ul>",
       {"a", 0, 0, true},
       {"a", 0, 0, true},
       BREAK,
       "<ul><li id=\"a\">t</li><li></li></ul>"},
      {"a line feed inside pre", "<pre id=a>abcd</pre>", {"a", 0, 2}, {"a", 0, 2}, BREAK, "<pre id=\"a\">ab\ncd</pre>"},
      {"an item holding one space leaves its list",
       "<div><ul><li>x</li><li id=a> </li></ul></div>",
       {"a", 0, 0},
       {"a", 0, 0},
       BREAK,
       "<div><ul><li>x</li></ul><p id=\"a\"> </p></div>"},
      {"text directly in a cell: the rest moves into a P",
       "<table><tbody><tr><td id=a>abcd<p>x</p></td></tr></tbody></table>",
       {"a", 0, 2},
       {"a", 0, 2},
       BREAK,
       "<table><tbody><tr><td id=\"a\">ab<p>cd</p><p>x</p></td></tr></tbody></table>"},
      {"a selection goes first, in the same step",
       "<p id=a>abcdef</p>",
       {"a", 0, 1},
       {"a", 0, 4},
       BREAK,
       "<p id=\"a\">a</p><p>ef</p>"},
      {"a block break in a paragraph splits it",
       "<p id=a>abcd</p>",
       {"a", 0, 2},
       {"a", 0, 2},
       SPLIT,
       "<p id=\"a\">ab</p><p>cd</p>"},
      {"a block break in a cell's text",
       "<table><tbody><tr><td id=a>abcd</td></tr></tbody></table>",
       {"a", 0, 2},
       {"a", 0, 2},
       SPLIT,
       "<table><tbody><tr><td id=\"a\">ab<p>cd</p></td></tr></tbody></table>"},
      {"a soft break is a BR", "<p id=a>abcd</p>", {"a", 0, 2}, {"a", 0, 2}, SOFT, "<p id=\"a\">ab<br/>cd</p>"},
      {"a soft break in pre is a line feed",
       "<pre id=a>abcd</pre>",
       {"a", 0, 2},
       {"a", 0, 2},
       SOFT,
       "<pre id=\"a\">ab\ncd</pre>"},
      {"a BR between the halves of a text",
       "<p id=a>abcd</p>",
       {"a", 0, 1},
       {"a", 0, 1},
       INSERT_BR,
       "<p id=\"a\">a<br/>bcd</p>"},
      {"a table between the halves of a paragraph",
       "<p id=a>abcd</p>",
       {"a", 0, 2},
       {"a", 0, 2},
       INSERT_TABLE,
       "<p id=\"a\">ab</p><table></table><p>cd</p>"},
      {"an element replaces the selection",
       "<p id=a>abcd</p>",
       {"a", 0, 1},
       {"a", 0, 3},
       INSERT_BR,
       "<p id=\"a\">a<br/>d</p>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Created before the load, so that reports from loading, breaking, undoing and redoing all
    // count against the zero expected at the end of the row.
    dravin_test::report_recorder reports;
    load(std::string("<div id=r>") + r.markup + "</div>");
    // The undo is compared with this serialized text and not with r.markup, whose unquoted
    // attributes would never match.
    const std::string before = content();
    ASSERT_TRUE(run(r.op, at(r.from), at(r.to)));
    EXPECT_EQ(content(), r.after);
    // Removing a selection and breaking at the caret must share one step, otherwise the single
    // undo below would bring back half of the change.
    EXPECT_EQ(stack.undo_count(), 1) << "one step";
    ASSERT_TRUE(stack.undo(v));
    EXPECT_EQ(content(), before);
    ASSERT_TRUE(stack.redo(v));
    EXPECT_EQ(content(), r.after);
    EXPECT_EQ(reports.size(), 0u);
  }
}

// The step is named after the change really made, not after the call: a soft break is "insert
// element" in a paragraph, where it puts a BR, and "insert text" in pre, where it puts a line
// feed.
TEST_F(Breaks, StepNames) {
  struct row {
    break_op op;
    const char* markup;
    const char16_t* name;
  } rows[] = {
      {BREAK, "<p id=a>abcd</p>", u"insert break"},
      {SPLIT, "<table><tbody><tr><td id=a>abcd</td></tr></tbody></table>", u"split paragraph"},
      {SOFT, "<p id=a>abcd</p>", u"insert element"},
      {SOFT, "<pre id=a>abcd</pre>", u"insert text"},
  };
  for (const row& r : rows) {
    load(std::string("<div id=r>") + r.markup + "</div>");
    ASSERT_TRUE(run(r.op, at({"a", 0, 2}), at({"a", 0, 2})));
    // Stops the test when no step was recorded, since the next line dereferences the action.
    ASSERT_TRUE(stack.top_action());
    EXPECT_EQ(stack.top_action()->name, tool::ustring(r.name));
  }
}

// A break inside an open step joins it: the step's rollback takes it back.
TEST_F(Breaks, ABreakJoinsTheOpenStep) {
  load("<div id=r><p id=a>abcd</p></div>");
  const std::string before = content();
  // The callback returns false although the break inside it succeeds. That makes step() roll back
  // and return false itself, and the break must leave no undo entry of its own.
  EXPECT_FALSE(step(u"script", [&](action&) {
    EXPECT_TRUE(run(BREAK, at({"a", 0, 2}), at({"a", 0, 2})));
    return false;
  }));
  EXPECT_EQ(content(), before);
  EXPECT_EQ(stack.undo_count(), 0);
}

TEST_F(Breaks, RefusalsLeaveBytesAndHistory) {
  // An inline element at a position of the editing root itself has no
  // target inside the root.
  load("<div id=r><p id=a>ab</p></div>");
  const std::string before = content();
  // A child index of -1 addresses the element itself and not one of its texts.
  EXPECT_FALSE(run(INSERT_BR, at({"r", -1, 0}), at({"r", -1, 0})));
  EXPECT_EQ(content(), before);
  EXPECT_EQ(stack.undo_count(), 0);
  // Between the rows of a section nothing breaks.
  load("<div id=r><table><tbody id=s><tr><td id=a>a</td></tr><tr><td>b</td></tr></tbody></table></div>");
  const std::string rows = content();
  // Offset 1 in the section lies after its first row and before its second.
  EXPECT_FALSE(run(BREAK, at({"s", -1, 1}), at({"s", -1, 1})));
  EXPECT_EQ(content(), rows);
  EXPECT_EQ(stack.undo_count(), 0);
}

}  // namespace

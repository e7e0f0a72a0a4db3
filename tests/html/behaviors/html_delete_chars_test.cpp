// Delete and Backspace, range deletion and the deletion of the selection:
// runs of presses, joins of blocks, the ends of the content and ranges the
// editor refuses.
#include "engine/html/behaviors/editing/html_delete_chars.h"

#include "tests/html/behaviors/editing_fixture.h"

namespace {

using namespace html;
using namespace html::behavior;

class DeleteChars : public dravin_test::editing_fixture {
 public:
  void caret_at(const char* id, int pos) { ctx.set_selection(v, bookmark(text_in(id), pos, false), bookmark()); }
};

TEST_F(DeleteChars, ThreeDeletesAtOneCaretAreOneStep) {
  load("<div id=r><p id=a>abcdef</p></div>");
  caret_at("a", 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(erase(true));
  EXPECT_EQ(content(), "<p id=\"a\">aef</p>");
  EXPECT_EQ(stack.undo_count(), 1);
  stack.undo(v);
  EXPECT_EQ(content(), "<p id=\"a\">abcdef</p>");
}

TEST_F(DeleteChars, DeleteAtAParagraphEndJoinsTheNext) {
  load("<div id=r><p id=a>abc</p><p id=b>def</p></div>");
  caret_at("a", 3);
  const bookmark caret = delete_char(v, stack, ctx.caret(), true);
  EXPECT_EQ(content(), "<p id=\"a\">abcdef</p>");
  EXPECT_EQ(caret, bookmark(text_in("a"), 2, true));
  EXPECT_EQ(stack.undo_count(), 1);
  EXPECT_EQ(stack.top_action()->name, tool::ustring(u"delete range"));
  stack.undo(v);
  EXPECT_EQ(content(), "<p id=\"a\">abc</p><p id=\"b\">def</p>");
}

TEST_F(DeleteChars, NothingBeyondTheEndsOfTheContent) {
  struct row {
    const char* what;
    int at;
    bool forward;
  } rows[] = {{"Delete at the very end", 3, true}, {"Backspace at the very start", 0, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load("<div id=r><p id=a>abc</p></div>");
    caret_at("a", r.at);
    EXPECT_FALSE(delete_char(v, stack, ctx.caret(), r.forward).valid());
    EXPECT_EQ(content(), "<p id=\"a\">abc</p>");
    EXPECT_EQ(stack.undo_count(), 0);
  }
}

TEST_F(DeleteChars, RangesAcrossCellsAreRefusedWithABeep) {
  load("<div id=r><table><tbody><tr><td id=c1>ab</td><td id=c2>cd</td></tr></tbody></table></div>");
  const std::string before = content();
  EXPECT_FALSE(
      delete_range(v, stack, bookmark(text_in("c1"), 1, false), bookmark(text_in("c2"), 1, false), true).valid());
  caret_at("c1", 2);
  EXPECT_FALSE(delete_char(v, stack, ctx.caret(), true).valid()) << "the step leads into the next cell";
  EXPECT_EQ(content(), before);
  EXPECT_EQ(v->beeps, (std::vector<uint32_t>{refused_deletion_beep, refused_deletion_beep}));
  EXPECT_EQ(stack.undo_count(), 0);
}

TEST_F(DeleteChars, TheSelectionGoesAsOneStep) {
  load("<div id=r><p id=a>abc</p><p id=b>def</p></div>");
  ctx.set_selection(v, bookmark(text_in("b"), 1, false), bookmark(text_in("a"), 1, false));
  ASSERT_TRUE(delete_selection(v, stack));
  EXPECT_EQ(content(), "<p id=\"a\">aef</p>");
  EXPECT_EQ(ctx.caret(), ctx.anchor());
  EXPECT_FALSE(delete_selection(v, stack)) << "a collapsed selection deletes nothing";
  stack.undo(v);
  EXPECT_EQ(content(), "<p id=\"a\">abc</p><p id=\"b\">def</p>");
  EXPECT_EQ(ctx.caret(), bookmark(text_in("b"), 1, false)) << "the selection comes back with the caret at its end";
  EXPECT_EQ(ctx.anchor(), bookmark(text_in("a"), 1, false));
}

}  // namespace

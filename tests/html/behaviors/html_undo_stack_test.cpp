// The undo history: commits, undo and redo, the modified state, the
// events each posts, folded typing and deletions, steps that join an open
// one, and failures that must leave the document and the history sound.
#include "engine/html/behaviors/editing/html_undo_stack.h"

#include "engine/html/behaviors/editing/html_node_action.h"
#include "tests/html/behaviors/editing_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using namespace html::behavior;
using events = std::vector<std::pair<int, int>>;

// Events are compared as pairs of code and value. For a modification the value is 1 when the
// document leaves its saved state and 0 when it comes back to it.
constexpr int input = EVENT_EDIT_CHANGED;
constexpr int modification = EVENT_CONTENT_MODIFICATION;

// Most tests here change the document through type(), erase() or step(), and then check three
// things together: the markup, the undo and redo counts, and the events posted.
class UndoStack : public dravin_test::editing_fixture {
 public:
  void caret_at(const char* id, int pos) { ctx.set_selection(v, bookmark(text_in(id), pos, false), bookmark()); }
};

// A record that fails when replayed one way: the failures a history must
// survive.
class failing_record : public atomic_action {
 public:
  // Keeps pointers and not values, so a test can commit the step while the record still works and
  // make it fail later. The flags must outlive each undo or redo that reaches the record.
  explicit failing_record(bool* fail_undo, bool* fail_redo) : fail_undo_(fail_undo), fail_redo_(fail_redo) {}
  // Neither direction touches the document, so any change in the markup during a replay comes from
  // the other records of the step.
  void undo(view*, editing_ctx&) override { EDIT_CHECK(!*fail_undo_); }
  void redo(view*, editing_ctx&) override { EDIT_CHECK(!*fail_redo_); }

 private:
  bool* fail_undo_;
  bool* fail_redo_;
};

TEST_F(UndoStack, TypingARunIsOneRecord) {
  load("<p id=p>x</p>");
  stack.mark_saved();
  caret_at("p", 1);
  // The view delivers each key's events before the next key (an equal
  // queued event is replaced).
  events seen;
  for (const char16_t* key : {u"a", u"b", u"c"}) {
    ASSERT_TRUE(type(key));
    for (const auto& e : take_events()) seen.push_back(e);
  }
  // The first key posts the modification and an input event with value 0. The two keys folded into
  // its step post only an input event, with value 5, as the document is already modified.
  EXPECT_EQ(seen, (events{{modification, 1}, {input, 0}, {input, 5}, {input, 5}}));
  ASSERT_EQ(stack.undo_count(), 1);
  // The count of steps alone would not show this: the later letters extend the first record and
  // add none to the action.
  EXPECT_EQ(stack.top_action()->record_count(), 1);
  EXPECT_EQ(content(), "<p id=\"p\">xabc</p>");
  ASSERT_TRUE(stack.undo(v));
  EXPECT_EQ(content(), "<p id=\"p\">x</p>");
  EXPECT_EQ(ctx.caret(), bookmark(text_in("p"), 1, false)) << "where the first letter was typed";
  EXPECT_EQ(take_events(), (events{{modification, 0}, {input, 4}}));
  ASSERT_TRUE(stack.redo(v));
  EXPECT_EQ(content(), "<p id=\"p\">xabc</p>");
  // The c has index 3 in "xabc", so position 3 with the after flag is the place behind it.
  EXPECT_EQ(ctx.caret(), bookmark(text_in("p"), 3, true)) << "redo ends after the last letter";
  EXPECT_EQ(take_events(), (events{{modification, 1}, {input, 4}}));
}

// The move of the caret from 5 to 1 ends the run, although both steps are typing.
TEST_F(UndoStack, TypingElsewhereStartsANewStep) {
  load("<p id=p>hello</p>");
  caret_at("p", 5);
  type(u"a");
  caret_at("p", 1);
  type(u"b");
  EXPECT_EQ(stack.undo_count(), 2);
  EXPECT_EQ(content(), "<p id=\"p\">hbelloa</p>");
}

TEST_F(UndoStack, BackspacesAreOneRunAndDeleteStartsAnother) {
  load("<p id=p>abcdefg</p>");
  caret_at("p", 7);
  // Drops whatever is queued so far, so that `seen` holds the events of the three presses and
  // nothing else.
  take_events();
  events seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(erase(false));
    for (const auto& e : take_events()) seen.push_back(e);
  }
  EXPECT_EQ(seen, (events{{modification, 1}, {input, 2}, {input, 6}, {input, 6}}));
  EXPECT_EQ(stack.undo_count(), 1);
  EXPECT_EQ(content(), "<p id=\"p\">abcd</p>");
  caret_at("p", 1);
  // An argument of true deletes forward: from position 1 of "abcd" the two presses take b and c,
  // and fold into one step of their own.
  ASSERT_TRUE(erase(true));
  ASSERT_TRUE(erase(true));
  EXPECT_EQ(stack.undo_count(), 2);
  EXPECT_EQ(content(), "<p id=\"p\">ad</p>");
  stack.undo(v);
  EXPECT_EQ(content(), "<p id=\"p\">abcd</p>");
  stack.undo(v);
  EXPECT_EQ(content(), "<p id=\"p\">abcdefg</p>");
}

TEST_F(UndoStack, ARunThatLeftANoBreakSpaceEndsThere) {
  load("<p id=p>ab cd</p>");
  caret_at("p", 5);
  erase(false);
  erase(false);
  // Backspace took d and c. A plain space left at the end of the paragraph would collapse, so it
  // has become a no-break space, still within the first step.
  EXPECT_EQ(text_in("p")->get_text(), tool::ustring(u"ab\u00a0"));
  EXPECT_EQ(stack.undo_count(), 1);
  erase(false);
  EXPECT_EQ(stack.undo_count(), 2) << "the next press records a new step";
  stack.undo(v);
  stack.undo(v);
  EXPECT_EQ(content(), "<p id=\"p\">ab cd</p>");
}

TEST_F(UndoStack, CommitReasonsFollowTheName) {
  struct row {
    const char16_t* name;
    // With -1 the new action keeps its initial reason and the name decides. A reason set by hand
    // wins over the name: the last row is called "delete range" too, yet gives EDIT_REASON_NONE.
    int reason;
    int expected;
  } rows[] = {
      {u"delete range", -1, EDIT_REASON_DELETE_RANGE}, {u"delete character", -1, EDIT_REASON_DELETE_CHAR},
      {u"insert text", -1, EDIT_REASON_INSERT_TEXT},   {u"insert plaintext", -1, EDIT_REASON_INSERT_TEXT},
      {u"apply span", -1, EDIT_REASON_OTHER},          {u"delete range", EDIT_REASON_NONE, EDIT_REASON_NONE},
  };
  for (const row& r : rows) {
    tool::handle<action> a = new action(ctx, tool::make_slice(r.name));
    if (r.reason >= 0) a->reason = r.reason;
    EXPECT_EQ(undo_stack::commit_reason(*a), r.expected);
  }
}

TEST_F(UndoStack, AnEmptyCommitChangesNothing) {
  load("<p id=p>a</p>");
  stack.mark_saved();
  // The step itself succeeds, but it recorded nothing, so no entry is made that a later undo would
  // appear to ignore.
  EXPECT_TRUE(step(u"nothing", [](action&) { return true; }));
  EXPECT_EQ(stack.undo_count(), 0);
  EXPECT_FALSE(stack.is_modified());
  EXPECT_TRUE(take_events().empty());
  EXPECT_FALSE(stack.undo(v));
  EXPECT_FALSE(stack.redo(v));
}

TEST_F(UndoStack, ANewEditDropsTheRedoTail) {
  load("<p id=p>a</p>");
  caret_at("p", 1);
  type(u"b");
  // The move to 0 keeps c out of the step of b. That gives two steps to undo, and both are gone
  // from the redo side once d is typed.
  caret_at("p", 0);
  type(u"c");
  stack.undo(v);
  stack.undo(v);
  EXPECT_EQ(stack.redo_count(), 2);
  caret_at("p", 1);
  type(u"d");
  EXPECT_EQ(stack.redo_count(), 0);
  EXPECT_EQ(stack.undo_count(), 1);
}

TEST_F(UndoStack, TheSavedStateIsKnownEvenAfterItsActionWasReleased) {
  load("<p id=p>a</p>");
  caret_at("p", 1);
  type(u"b");
  stack.mark_saved();
  EXPECT_FALSE(stack.is_modified());
  stack.undo(v);
  // The saved state is the one after b, so undoing b moves away from it even though the document
  // is back to what was loaded.
  EXPECT_TRUE(stack.is_modified());
  // The saved action leaves with the redo tail; actions made afterwards
  // may reuse its memory but never its identity.
  for (int i = 0; i < 8; ++i) {
    caret_at("p", 0);
    type(u"x");
    // The first x drops the saved action with the redo tail, and each later x drops the one before
    // it. A check by address could then take one of these for the saved step.
    EXPECT_TRUE(stack.is_modified()) << i;
    stack.undo(v);
  }
}

TEST_F(UndoStack, TypingNeverFoldsIntoTheSavedStep) {
  load("<p id=p>a</p>");
  caret_at("p", 1);
  type(u"b");
  stack.mark_saved();
  // The caret still stands right behind b, so this key would normally extend that step. Folded in,
  // it would leave no undo position that matches the saved document.
  type(u"c");
  EXPECT_EQ(stack.undo_count(), 2);
  EXPECT_TRUE(stack.is_modified());
  stack.undo(v);
  EXPECT_FALSE(stack.is_modified());
  EXPECT_EQ(content(), "<p id=\"p\">ab</p>");
}

TEST_F(UndoStack, ARefusedStepIsTakenBack) {
  load("<p id=p>abc</p>");
  const std::string before = content();
  EXPECT_FALSE(step(u"refused", [&](action& a) {
    // The deletion is really made before the step answers false, so the unchanged markup below
    // shows a rollback and not a step that never began.
    ops::delete_text(v, ctx, a, text_in("p"), 0, 2);
    return false;
  }));
  EXPECT_EQ(content(), before);
  EXPECT_EQ(stack.undo_count(), 0);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(UndoStack, AFailingStepIsTakenBack) {
  load("<p id=p>abc</p>");
  dravin_test::report_recorder reports;
  EXPECT_FALSE(step(u"failing", [&](action& a) {
    ops::delete_text(v, ctx, a, text_in("p"), 0, 2);
    // The text is the only child of its paragraph, so there is no next text to join and the check
    // inside fails after the deletion was made.
    ops::join_next(v, text_in("p"));
    return true;
  }));
  EXPECT_TRUE(reports.only("nn && nn->is_text()"));
  EXPECT_EQ(content(), "<p id=\"p\">abc</p>");
  EXPECT_EQ(stack.undo_count(), 0);
}

TEST_F(UndoStack, AStepInsideAnotherJoinsIt) {
  load("<p id=p>abc</p>");
  caret_at("p", 3);
  EXPECT_FALSE(step(u"outer", [&](action& outer) {
    ops::delete_text(v, ctx, outer, text_in("p"), 0, 1);
    // Typing and a deletion inside the open step record into it: neither
    // commits on its own nor folds into an earlier step.
    EXPECT_TRUE(type(u"x"));
    EXPECT_TRUE(erase(false));
    EXPECT_TRUE(type(u"y"));
    return false;
  }));
  EXPECT_EQ(content(), "<p id=\"p\">abc</p>") << "the outer rollback takes back the joined steps";
  EXPECT_EQ(stack.undo_count(), 0);
}

TEST_F(UndoStack, AFailedUndoPutsBackWhatItReplayed) {
  load("<p id=p>abc</p>");
  bool fail_undo = false, fail_redo = false;
  step(u"step", [&](action& a) {
    // Added before the deletion, so undo, which replays the newest record first, restores the "a"
    // and only then fails. To get back to "bc" the deletion must be redone.
    a.add(new failing_record(&fail_undo, &fail_redo));
    ops::delete_text(v, ctx, a, text_in("p"), 0, 1);
    return true;
  });
  const std::string after = content();
  fail_undo = true;
  dravin_test::report_recorder reports;
  EXPECT_FALSE(stack.undo(v));
  EXPECT_EQ(content(), after) << "the deletion undone before the failure is redone";
  EXPECT_EQ(stack.undo_count(), 1);
  fail_undo = false;
  ASSERT_TRUE(stack.undo(v));
  EXPECT_EQ(content(), "<p id=\"p\">abc</p>");
  // Redo replays the oldest record first, so this one fails before the deletion is reached. The
  // text stays "abc" and the step stays on the redo side.
  fail_redo = true;
  EXPECT_FALSE(stack.redo(v)) << "a failing redo is caught too";
  EXPECT_EQ(content(), "<p id=\"p\">abc</p>");
  EXPECT_EQ(stack.redo_count(), 1);
}

TEST_F(UndoStack, AReplayThatCannotBePutBackEmptiesTheHistory) {
  load("<p id=p>abc</p>");
  bool yes = false, no = false;
  stack.mark_saved();
  step(u"step", [&](action& a) {
    ops::delete_text(v, ctx, a, text_in("p"), 0, 1);
    // Undone second, failing; the newer one cannot be redone on the way
    // back.
    a.add(new failing_record(&yes, &no));
    // Undo passes this record, fails at the one before it, and then has to redo this one, which
    // fails as well. The document now matches neither end of the step, so no step can be replayed
    // on it.
    a.add(new failing_record(&no, &yes));
    return true;
  });
  yes = true;
  dravin_test::report_recorder reports;
  EXPECT_FALSE(stack.undo(v));
  EXPECT_EQ(stack.undo_count(), 0);
  EXPECT_EQ(stack.redo_count(), 0);
  // With the history emptied there is no way back to the saved state, so the document counts as
  // modified from here on.
  EXPECT_TRUE(stack.is_modified());
}

}  // namespace

// The recording toolkit and the atomic actions under it: every change is
// made once, then undone and redone exactly, and the editing rules (caret
// after removals, joined texts, no-break spaces) hold after each.
#include "engine/html/behaviors/editing/html_edit_ops.h"

#include <functional>

#include "engine/html/behaviors/editing/html_node_action.h"
#include "tests/html/behaviors/editing_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using namespace html::behavior;

class EditOps : public dravin_test::editing_fixture {
 protected:
  // The action a row records into.
  tool::handle<action> begin() { return new range_action(ctx, tool::make_slice(u"test")); }
};

TEST_F(EditOps, EachChangeUndoesAndRedoesExactly) {
  struct row {
    const char* what;
    const char* markup;
    std::function<void(EditOps&, action&)> change;
    const char* after;
  };
  const row rows[] = {
      {"insert a node, then set an attribute on it", "<p id=p>ab</p>",
       [](EditOps& f, action& a) {
         tool::handle<element> b = new element(tag::T_B);
         ops::insert_node(f.v, f.ctx, a, f.el("p"), 1, b);
         ops::set_attribute(f.v, f.ctx, a, b, ATTR_CLASS, u"x");
       },
       "<p id=\"p\">ab<b class=\"x\"></b></p>"},
      {"text typed after an image whose next sibling is an element", "<p id=p><img id=i><b>x</b></p>",
       [](EditOps& f, action& a) {
         bookmark at(f.el("i"), 0, true);
         ops::insert_text(f.v, f.ctx, a, at, tool::make_slice(u"new"));
       },
       "<p id=\"p\"><img id=\"i\"/>new<b>x</b></p>"},
      {"text typed before the lone BR of a paragraph", "<p id=p><br id=br></p>",
       [](EditOps& f, action& a) {
         bookmark at(f.el("br"), 0, false);
         ops::insert_text(f.v, f.ctx, a, at, tool::make_slice(u"t"));
       },
       "<p id=\"p\">t</p>"},
      {"a node between two texts removed", "<p id=p>ab<b>x</b>cd</p>",
       [](EditOps& f, action& a) { ops::delete_node(f.v, f.ctx, a, f.el("p")->children[1]); }, "<p id=\"p\">abcd</p>"},
      {"three children removed as a range", "<div id=d><i>1</i><i>2</i><i>3</i><i>4</i></div>",
       [](EditOps& f, action& a) { ops::delete_nodes(f.v, f.ctx, a, f.el("d"), 1, 4); },
       "<div id=\"d\"><i>1</i></div>"},
      {"children wrapped", "<p id=p>a<i>b</i>c</p>",
       [](EditOps& f, action& a) { ops::wrap_nodes_in(f.v, f.ctx, a, f.el("p"), 0, 2, tag::T_B, attribute_bag()); },
       "<p id=\"p\"><b>a<i>b</i></b>c</p>"},
      {"an element unwrapped", "<p id=p>a<b id=b>x<i>y</i></b>c</p>",
       [](EditOps& f, action& a) { ops::unwrap_element(f.v, f.ctx, a, f.el("b")); }, "<p id=\"p\">ax<i>y</i>c</p>"},
      {"an attribute that did not exist", "<p id=p>a</p>",
       [](EditOps& f, action& a) { ops::set_attribute(f.v, f.ctx, a, f.el("p"), ATTR_TITLE, u""); },
       "<p id=\"p\" title>a</p>"},
      {"an attribute removed", "<p id=p title=t>a</p>",
       [](EditOps& f, action& a) { ops::remove_attribute(f.v, f.ctx, a, f.el("p"), ATTR_TITLE); }, "<p id=\"p\">a</p>"},
      {"a whole attribute list", "<p id=p class=c>a</p>",
       [](EditOps& f, action& a) {
         attribute_bag next;
         next.set(ATTR_TITLE, u"n");
         ops::set_attributes(f.v, f.ctx, a, f.el("p"), f.el("p")->attributes, next);
       },
       "<p title=\"n\">a</p>"},
      {"a text split at 3", "<p id=p>abcdef</p>",
       [](EditOps& f, action& a) { ops::split_node(f.v, f.ctx, a, bookmark(f.text_in("p"), 3, false)); },
       "<p id=\"p\">abcdef</p>"},
      {"an element split, keeping all but its id", "<div id=d class=c><i>1</i><i>2</i></div>",
       [](EditOps& f, action& a) { ops::split_node(f.v, f.ctx, a, bookmark(f.el("d"), 1, false)); },
       "<div id=\"d\" class=\"c\"><i>1</i></div><div class=\"c\"><i>2</i></div>"},
      {"a DIV holding a paragraph becomes a P", "<div id=d>a<p>inner</p>b</div>",
       [](EditOps& f, action& a) { ops::change_tag(f.v, f.ctx, a, f.el("d"), tag::T_P); },
       "<p id=\"d\">ab</p><p>inner</p>"},
      {"a text's characters replaced", "<p id=p>old</p>",
       [](EditOps& f, action& a) { ops::replace_text(f.v, f.ctx, a, f.text_in("p"), tool::make_slice(u"new one")); },
       "<p id=\"p\">new one</p>"},
      {"characters deleted from the middle", "<p id=p>abcdef</p>",
       [](EditOps& f, action& a) { ops::delete_text(f.v, f.ctx, a, f.text_in("p"), 1, 4); }, "<p id=\"p\">aef</p>"},
      {"a list of nodes inserted", "<p id=p>ab</p>",
       [](EditOps& f, action& a) {
         html::behavior::node_list nodes;
         nodes.push(new element(tag_id(tag::T_B)));
         nodes.push(new text(tool::make_slice(u"t")));
         ops::insert_nodes_at(f.v, f.ctx, a, f.el("p"), 0, nodes);
       },
       "<p id=\"p\"><b></b>tab</p>"},
      {"a Delete run swallowing the spaces after it", "<p id=p>ab   cd</p>",
       [](EditOps& f, action& a) { ops::remove_chars_forward(f.v, f.ctx, a, f.text_in("p"), 1, 2); },
       "<p id=\"p\">a&nbsp;cd</p>"},
      {"a text's last letter of an inline element with nothing else", "<p id=p><b>x</b></p>",
       [](EditOps& f, action& a) {
         ops::remove_chars_backward(f.v, f.ctx, a, static_cast<text*>(f.el("p")->children[0]->first_child()), 0, 1);
       },
       "<p id=\"p\"></p>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    const std::string before = content();
    tool::handle<action> a = begin();
    r.change(*this, *a);
    const std::string after = content();
    EXPECT_EQ(after, r.after);
    for (int round = 0; round < 2; ++round) {
      a->undo(v, ctx);
      EXPECT_EQ(content(), before);
      a->redo(v, ctx);
      EXPECT_EQ(content(), after);
    }
  }
}

TEST_F(EditOps, RemovedNodeBetweenTextsComesBackAsTheSameThreeNodes) {
  load("<p id=p>ab<b id=b>x</b>cd</p>");
  element* p = el("p");
  const tool::handle<node> left = p->children[0], mid = p->children[1], right = p->children[2];
  tool::handle<action> a = begin();
  const bookmark caret = ops::delete_node(v, ctx, *a, mid);
  ASSERT_EQ(p->children.size(), 1);
  EXPECT_EQ(caret, bookmark(left, 2, false)) << "the caret stands at the join";
  a->undo(v, ctx);
  ASSERT_EQ(p->children.size(), 3);
  EXPECT_EQ(p->children[0].ptr(), left.ptr());
  EXPECT_EQ(p->children[1].ptr(), mid.ptr());
  EXPECT_EQ(p->children[2].ptr(), right.ptr()) << "the absorbed text itself is put back";
  EXPECT_EQ(content(), "<p id=\"p\">ab<b id=\"b\">x</b>cd</p>");
}

TEST_F(EditOps, ReplaysKeepTheNodesLaterRecordsChanged) {
  // A split, then typing into its right part: redo must type into the same
  // right part the split makes again.
  load("<p id=p>abcd</p>");
  tool::handle<action> a = begin();
  const tool::handle<node> right = ops::split_node(v, ctx, *a, bookmark(text_in("p"), 2, false));
  ASSERT_TRUE(right);
  bookmark at(right, 0, false);
  ops::insert_text(v, ctx, *a, at, tool::make_slice(u"X"));
  const std::string after = content();
  a->undo(v, ctx);
  EXPECT_EQ(content(), "<p id=\"p\">abcd</p>");
  a->redo(v, ctx);
  EXPECT_EQ(content(), after);
  EXPECT_EQ(el("p")->children[1].ptr(), right.ptr());
}

TEST_F(EditOps, WrapperAndWrappedNodesKeepTheirIdentity) {
  load("<p id=p>a<i>b</i>c</p>");
  const tool::handle<node> i = el("p")->children[1];
  tool::handle<action> a = begin();
  element* w = ops::wrap_nodes_in(v, ctx, *a, el("p"), 1, 3, tag::T_B, attribute_bag());
  const tool::handle<element> wrapper(w);
  a->undo(v, ctx);
  EXPECT_EQ(el("p")->children[1].ptr(), i.ptr());
  a->redo(v, ctx);
  EXPECT_EQ(el("p")->children[1].ptr(), wrapper.ptr());
  EXPECT_EQ(wrapper->children[0].ptr(), i.ptr());
}

TEST_F(EditOps, TagChangePostsOneContentChangePerReplay) {
  load("<div id=d>a</div>");
  tool::handle<action> a = begin();
  ops::change_tag(v, ctx, *a, el("d"), tag::T_P);
  using ev = std::vector<std::pair<int, int>>;
  EXPECT_EQ(take_events(), (ev{{EVENT_CONTENT_CHANGE, content_change_tag_reason}}));
  a->undo(v, ctx);
  EXPECT_EQ(el("d")->tag.val(), tag::T_DIV);
  EXPECT_EQ(take_events(), (ev{{EVENT_CONTENT_CHANGE, content_change_tag_reason}}));
  a->redo(v, ctx);
  EXPECT_EQ(take_events(), (ev{{EVENT_CONTENT_CHANGE, content_change_tag_reason}}));
}

TEST_F(EditOps, SpacesStayVisibleInCollapsingWhiteSpace) {
  struct row {
    const char* what;
    const char* markup;
    int at;
    const char16_t* typed;
    const char16_t* text_after;
  } rows[] = {
      {"a second space after a space", "<p id=p>a b</p>", 2, u" ", u"a \u00a0b"},
      {"a space at the end of the block", "<p id=p>ab</p>", 2, u" ", u"ab\u00a0"},
      {"a space at the start of the block", "<p id=p>ab</p>", 0, u" ", u"\u00a0ab"},
      {"spaces typed in preformatted text", "<pre id=p>ab</pre>", 1, u"  ", u"a  b"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    tool::handle<action> a = begin();
    bookmark at(text_in("p"), r.at, false);
    ops::insert_text(v, ctx, *a, at, tool::make_slice(r.typed));
    EXPECT_EQ(text_in("p")->get_text(), tool::ustring(r.text_after));
  }
}

TEST_F(EditOps, BackspaceOverALetterAfterSpacesLeavesANoBreakSpace) {
  load("<p id=p>a   b</p>");
  tool::handle<action> a = begin();
  text* t = text_in("p");
  const bookmark caret = ops::remove_chars_backward(v, ctx, *a, t, 4, 5);
  EXPECT_EQ(t->get_text(), tool::ustring(u"a\u00a0"));
  EXPECT_EQ(caret, bookmark(t, 1, true));
  auto* run = static_cast<remove_chars*>(a->newest());
  EXPECT_TRUE(run->nbsp_injection);
  EXPECT_FALSE(run->can_extend(t, 0, 1)) << "a run that left a no-break space grows no more";
  a->undo(v, ctx);
  EXPECT_EQ(t->get_text(), tool::ustring(u"a   b"));
}

TEST_F(EditOps, RemovalRunsGrowOnlyWhileTheyContinue) {
  load("<p id=p>abcde</p>");
  text* t = text_in("p");
  tool::handle<action> a = begin();
  ops::remove_chars_backward(v, ctx, *a, t, 4, 5);
  auto* back = static_cast<remove_chars*>(a->newest());
  bookmark caret;
  EXPECT_FALSE(back->extend(v, ctx, *a, t, 2, 3, caret)) << "not adjoining the run";
  ASSERT_TRUE(back->extend(v, ctx, *a, t, 3, 4, caret));
  ASSERT_TRUE(back->extend(v, ctx, *a, t, 2, 3, caret));
  EXPECT_EQ(back->position, 2);
  EXPECT_EQ(tool::ustring(back->chars), tool::ustring(u"cde"));
  EXPECT_FALSE(back->extend(v, ctx, *a, t, 0, 2, caret)) << "a run never takes the whole text";
  EXPECT_EQ(a->record_count(), 1);
  a->undo(v, ctx);
  EXPECT_EQ(t->get_text(), tool::ustring(u"abcde"));
}

TEST_F(EditOps, SplittingAtATextStartRecordsNothing) {
  load("<p id=p><b id=b>ab</b>cd</p>");
  tool::handle<action> a = begin();
  bookmark pos(el("b")->children[0], 0, false);
  bool split = false;
  ops::split_up_to(v, ctx, *a, pos, el("p"), false, &split, nullptr, false);
  EXPECT_FALSE(split);
  EXPECT_TRUE(a->is_empty());
  EXPECT_EQ(pos, bookmark(el("p"), 0, false));
}

TEST_F(EditOps, JoiningUnlikeNodesIsAFailedCheck) {
  load("<div id=d><i>a</i>text</div>");
  dravin_test::report_recorder reports;
  EXPECT_THROW(ops::join_next(v, el("d")->children[0]), edit_failure);
  EXPECT_TRUE(reports.only("nn && nn->is_element()"));
  EXPECT_EQ(content(), "<div id=\"d\"><i>a</i>text</div>");
}

TEST_F(EditOps, TheContextHearsOfInsertionsAndRemovals) {
  load("<p id=p>ab</p>");
  tool::handle<action> a = begin();
  bookmark at(text_in("p"), 2, false);
  ops::insert_text(v, ctx, *a, at, tool::make_slice(u"cd"));
  ops::delete_nodes(v, ctx, *a, el("p"), 0, 1);
  ASSERT_EQ(ctx.inserted.size(), 1u);
  EXPECT_EQ(ctx.inserted[0].index, 2);
  EXPECT_EQ(ctx.inserted[0].count, 2);
  ASSERT_EQ(ctx.removed.size(), 1u);
  EXPECT_EQ(ctx.removed[0].n, el("p"));
  EXPECT_EQ(ctx.removed[0].count, 1);
}

}  // namespace

namespace {

TEST_F(EditOps, ASpaceRuleOverALongTextKeepsOnlyTheChangedRun) {
  load("<p id=p>" + std::string(5000, 'x') + "</p>");
  text* t = text_in("p");
  tool::handle<action> a = begin();
  bookmark at(t, t->length(), false);
  ops::insert_text(v, ctx, *a, at, tool::make_slice(u" "));
  // The trailing space became a no-break space through the space rule.
  ASSERT_EQ(t->chars.last(), u'\u00a0');
  EXPECT_LE(a->payload_bytes(), 8);
  a->undo(v, ctx);
  EXPECT_EQ(t->length(), 5000);
  a->redo(v, ctx);
  EXPECT_EQ(t->chars.last(), u'\u00a0');
}

}  // namespace

namespace {

TEST_F(EditOps, CaretsAtTheStartOfATextNeverStandBeforeIt) {
  load("<p id=p>ab</p>");
  text* t = text_in("p");
  tool::handle<action> a = begin();
  bookmark at(t, 0, false);
  ops::insert_text(v, ctx, *a, at, tool::make_slice(u"x"));
  // The record's own caret (the action then restores the one it began
  // with).
  a->newest()->undo(v, ctx);
  EXPECT_EQ(ctx.caret(), bookmark(t, 0, false)) << "the undone run began the text";
  tool::handle<action> b = begin();
  EXPECT_EQ(ops::delete_text(v, ctx, *b, t, 0, -1), bookmark(t, 0, false)) << "the text is empty now";
}

}  // namespace

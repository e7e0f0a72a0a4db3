// Block, list and indentation operations of the rich-text editor: one
// table of markup before, the operation over a selection, markup after;
// every row also undoes to the bytes before and redoes to the bytes after.
// Then the refusals and failures that must leave no edit applied outside
// the history, and the availability checks.
#include "engine/html/behaviors/editing/html_block_format.h"

#include "engine/html/behaviors/editing/html_block_walk.h"
#include "engine/html/behaviors/editing/html_indent.h"
#include "engine/html/behaviors/editing/html_list_format.h"
#include "engine/html/behaviors/editing/html_pre_format.h"
#include "tests/html/behaviors/editing_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using namespace html::behavior;
using dravin_test::place;

enum block_op {
  APPLY_BLOCK,
  RESET_BLOCK,
  MORPH,
  PULL,
  APPLY_LIST,
  REMOVE_LIST,
  INDENT,
  UNINDENT,
  APPLY_PRE,
  REMOVE_PRE,
};

class BlockFormat : public dravin_test::editing_fixture {
 public:
  tag_id tag_of(const char* name) { return tag::symbol_of(tool::make_slice(name), true); }
  bool run(block_op op, const char* tag, bookmark from, bookmark to) {
    lay_out();
    ctx.set_selection(v, to, from);
    const tag_id t = tag ? tag_of(tag) : tag_id();
    switch (op) {
      case APPLY_BLOCK: return apply_block(v, stack, from, to, t);
      case RESET_BLOCK: return reset_block(v, stack, from, to, t);
      case MORPH: return morph_blocks_step(v, stack, t);
      case PULL: return pull_element(v, stack, el(tag));
      case APPLY_LIST: return apply_list(v, stack, from, to, t, attribute_bag());
      case REMOVE_LIST: return remove_list(v, stack, from, to, t);
      case INDENT: return indent_range(v, stack, from, to);
      case UNINDENT: return unindent_range(v, stack, from, to);
      case APPLY_PRE: return apply_pre(v, stack);
      case REMOVE_PRE: return remove_pre(v, stack);
    }
    return false;
  }
};

TEST_F(BlockFormat, BeforeCommandAfterUndoRedo) {
  struct row {
    const char* what;
    const char* markup;  // inside <div id=r>
    place from, to;
    block_op op;
    const char* tag;  // the tag, or the id of the element to pull
    const char* after;
  } rows[] = {
      {"one text block in a div is given the tag",
       "<div><p id=a>abc</p></div>",
       {"a", 0, 1},
       {"a", 0, 2},
       APPLY_BLOCK,
       "h1",
       "<div><h1 id=\"a\">abc</h1></div>"},
      {"adjacent paragraphs go into one new element",
       "<p id=a>a</p><p>b</p><p id=c>c</p>",
       {"a", 0, 0},
       {"c", 0, 1},
       APPLY_BLOCK,
       "blockquote",
       "<blockquote><p id=\"a\">a</p><p>b</p><p id=\"c\">c</p></blockquote>"},
      {"text directly in a cell is wrapped",
       "<table><tbody><tr><td id=a>abc</td></tr></tbody></table>",
       {"a", 0, 1},
       {"a", 0, 2},
       APPLY_BLOCK,
       "div",
       "<table><tbody><tr><td id=\"a\">a<div>b</div>c</td></tr></tbody></table>"},
      {"a text-block quote becomes a P",
       "<blockquote id=q>abc</blockquote>",
       {"q", 0, 1},
       {"q", 0, 1},
       RESET_BLOCK,
       "blockquote",
       "<p id=\"q\">abc</p>"},
      {"a quote touched from two paragraphs is reset once",
       "<blockquote id=q><p id=a>a</p><p id=b>b</p></blockquote>",
       {"a", 0, 0},
       {"b", 0, 1},
       RESET_BLOCK,
       "blockquote",
       "<p id=\"q\"></p><p id=\"a\">a</p><p id=\"b\">b</p>"},
      {"morph: text blocks change, a div and a block of the tag stay",
       "<p id=a>a</p><h2>b</h2><div><p>c</p><p id=d>d</p></div>",
       {"a", 0, 0},
       {"d", 0, 1},
       MORPH,
       "h2",
       "<h2 id=\"a\">a</h2><h2>b</h2><div><h2>c</h2><h2 id=\"d\">d</h2></div>"},
      {"morph: a cell gets one child around its content",
       "<table><tbody><tr><td id=a>ab<b>c</b></td></tr></tbody></table>",
       {"a", 0, 1},
       {"a", 0, 1},
       MORPH,
       "h3",
       "<table><tbody><tr><td id=\"a\"><h3>ab<b>c</b></h3></td></tr></tbody></table>"},
      {"morph: loose text among blocks becomes an element",
       "<div id=m>loose<p>x</p></div>",
       {"m", 0, 1},
       {"m", 0, 2},
       MORPH,
       "h4",
       "<div id=\"m\"><h4>loose</h4><p>x</p></div>"},
      {"pull: the quote's paragraphs take its place",
       "<blockquote id=q><p>a</p><p>b</p></blockquote>",
       {"q", -1, 0},
       {"q", -1, 0},
       PULL,
       "q",
       "<p>a</p><p>b</p>"},
      {"three paragraphs become a list",
       "<p id=a>a</p><p>b</p><p id=c>c</p>",
       {"a", 0, 0},
       {"c", 0, 1},
       APPLY_LIST,
       "ul",
       "<ul><li id=\"a\">a</li><li>b</li><li id=\"c\">c</li></ul>"},
      {"a definition list alternates terms and definitions",
       "<p id=a>a</p><p>b</p><p>c</p><p id=d>d</p>",
       {"a", 0, 0},
       {"d", 0, 1},
       APPLY_LIST,
       "dl",
       "<dl><dt id=\"a\">a</dt><dd>b</dd><dt>c</dt><dd id=\"d\">d</dd></dl>"},
      {"paragraphs after a list of the tag join it",
       "<ul><li>x</li></ul><p id=a>a</p>",
       {"a", 0, 0},
       {"a", 0, 1},
       APPLY_LIST,
       "ul",
       "<ul><li>x</li><li id=\"a\">a</li></ul>"},
      {"paragraphs before a list of the tag go to its front",
       "<p id=a>a</p><ul><li>x</li></ul>",
       {"a", 0, 0},
       {"a", 0, 1},
       APPLY_LIST,
       "ul",
       "<ul><li id=\"a\">a</li><li>x</li></ul>"},
      {"the items of a ul move into a new ol",
       "<ul><li id=a>a</li><li id=b>b</li></ul>",
       {"a", 0, 0},
       {"b", 0, 1},
       APPLY_LIST,
       "ol",
       "<ol><li id=\"a\">a</li><li id=\"b\">b</li></ol>"},
      {"cells alone: each content wrapped in a P first",
       "<table><tbody><tr><td id=a>x</td></tr></tbody></table>",
       {"a", 0, 0},
       {"a", 0, 1},
       APPLY_LIST,
       "ul",
       "<table><tbody><tr><td id=\"a\"><ul><li>x</li></ul></td></tr></tbody></table>"},
      {"removing the middle item splits the list",
       "<ul><li>a</li><li id=b>b</li><li>c</li></ul>",
       {"b", 0, 0},
       {"b", 0, 1},
       REMOVE_LIST,
       "ul",
       "<ul><li>a</li></ul><p id=\"b\">b</p><ul><li>c</li></ul>"},
      {"removing the only item removes the list",
       "<ul><li id=a>a</li></ul>",
       {"a", 0, 0},
       {"a", 0, 1},
       REMOVE_LIST,
       "ul",
       "<p id=\"a\">a</p>"},
      {"an item holding blocks leaves as a div",
       "<ul><li id=a><p>a</p></li></ul>",
       {"a", -1, 0},
       {"a", -1, 0},
       REMOVE_LIST,
       "ul",
       "<div id=\"a\"><p>a</p></div>"},
      {"the second item is indented under the first",
       "<ul><li>a</li><li id=b>b</li><li id=c>c</li></ul>",
       {"b", 0, 0},
       {"b", 0, 1},
       INDENT,
       nullptr,
       "<ul><li>a<ul><li id=\"b\">b</li></ul></li><li id=\"c\">c</li></ul>"},
      {"the next item joins the nested list",
       "<ul><li>a<ul><li>b</li></ul></li><li id=c>c</li></ul>",
       {"c", 0, 0},
       {"c", 0, 1},
       INDENT,
       nullptr,
       "<ul><li>a<ul><li>b</li><li id=\"c\">c</li></ul></li></ul>"},
      {"one paragraph becomes a quote",
       "<p id=a>a</p>",
       {"a", 0, 0},
       {"a", 0, 1},
       INDENT,
       nullptr,
       "<blockquote id=\"a\">a</blockquote>"},
      {"two paragraphs are quoted each",
       "<p id=a>a</p><p id=b>b</p>",
       {"a", 0, 0},
       {"b", 0, 1},
       INDENT,
       nullptr,
       "<blockquote><p id=\"a\">a</p></blockquote><blockquote><p id=\"b\">b</p></blockquote>"},
      {"a term becomes a definition",
       "<dl><dt id=a>a</dt></dl>",
       {"a", 0, 0},
       {"a", 0, 1},
       INDENT,
       nullptr,
       "<dl><dd id=\"a\">a</dd></dl>"},
      {"an item of a nested list moves into the outer list",
       "<ul><li>o<ul><li>1</li><li id=b>2</li><li>3</li></ul></li></ul>",
       {"b", 0, 0},
       {"b", 0, 1},
       UNINDENT,
       nullptr,
       "<ul><li>o<ul><li>1</li></ul></li><li id=\"b\">2<ul><li>3</li></ul></li></ul>"},
      {"a middle paragraph leaves its quote between the halves",
       "<blockquote><p>a</p><p id=b>b</p><p>c</p></blockquote>",
       {"b", 0, 0},
       {"b", 0, 1},
       UNINDENT,
       nullptr,
       "<blockquote><p>a</p></blockquote><p id=\"b\">b</p><blockquote><p>c</p></blockquote>"},
      {"the last paragraph of a quote follows it, the emptied quote goes",
       "<div><blockquote><p id=b>b</p></blockquote></div>",
       {"b", 0, 0},
       {"b", 0, 1},
       UNINDENT,
       nullptr,
       "<div><p id=\"b\">b</p></div>"},
      {"a selected text-block quote becomes a P in place",
       "<div><blockquote id=q>abc</blockquote></div>",
       {"q", -1, 0},
       {"q", -1, 0, true},
       UNINDENT,
       nullptr,
       "<div><p id=\"q\">abc</p></div>"},
      {"a selected quote of blocks gives way to them",
       "<div><blockquote id=q><p>a</p><p>b</p></blockquote></div>",
       {"q", -1, 0},
       {"q", -1, 1, true},
       UNINDENT,
       nullptr,
       "<div><p>a</p><p>b</p></div>"},
      {"paragraphs in a div become one pre, runs of spaces shrunk",
       "<div><p id=a>one   two</p><p id=b>three</p><p>rest</p></div>",
       {"a", 0, 0},
       {"b", 0, 1},
       APPLY_PRE,
       nullptr,
       "<div><pre>one two\nthree</pre><p>rest</p></div>"},
      {"all paragraphs of a quote: the pre replaces the quote",
       "<blockquote><p id=a>a</p><p id=b>b</p></blockquote>",
       {"a", 0, 0},
       {"b", 0, 1},
       APPLY_PRE,
       nullptr,
       "<pre>a\nb</pre>"},
      {"text directly in a cell",
       "<table><tbody><tr><td id=a>ab<b>c</b></td></tr></tbody></table>",
       {"a", 0, 1},
       {"a", 0, 1},
       APPLY_PRE,
       nullptr,
       "<table><tbody><tr><td id=\"a\"><pre>abc</pre></td></tr></tbody></table>"},
      {"a break gives one space", "<p id=a>a<br>b</p>", {"a", 0, 0}, {"a", 0, 0}, APPLY_PRE, nullptr, "<pre>a b</pre>"},
      {"a no-break space and a space stay two",
       "<p id=a>a&nbsp; b</p>",
       {"a", 0, 0},
       {"a", 0, 0},
       APPLY_PRE,
       nullptr,
       "<pre>a  b</pre>"},
      {"lines become paragraphs, two line feeds an empty one",
       "<pre id=a>one\n\n  two  \n</pre>",
       {"a", 0, 0},
       {"a", 0, 0},
       REMOVE_PRE,
       nullptr,
       "<p>one</p><p></p><p>two</p>"},
      {"two pres in the selection",
       "<pre id=a>a\nb</pre><pre id=b>c</pre>",
       {"a", 0, 0},
       {"b", 0, 1},
       REMOVE_PRE,
       nullptr,
       "<p>a</p><p>b</p><p>c</p>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    dravin_test::report_recorder reports;
    load(std::string("<div id=r>") + r.markup + "</div>");
    const std::string before = content();
    const int undo_before = stack.undo_count();
    ASSERT_TRUE(run(r.op, r.tag, at(r.from), at(r.to)));
    EXPECT_EQ(content(), r.after);
    EXPECT_EQ(stack.undo_count(), undo_before + 1) << "one step";
    ASSERT_TRUE(stack.undo(v));
    EXPECT_EQ(content(), before);
    ASSERT_TRUE(stack.redo(v));
    EXPECT_EQ(content(), r.after);
    EXPECT_EQ(reports.size(), 0u);
  }
}

TEST_F(BlockFormat, StepNames) {
  struct row {
    const char* markup;
    place from, to;
    block_op op;
    const char* tag;
    const char16_t* name;
  } rows[] = {
      {"<p id=a>a</p><p id=b>b</p>", {"a", 0, 0}, {"b", 0, 1}, APPLY_BLOCK, "div", u"apply block"},
      {"<table><tbody><tr><td id=a>abc</td></tr></tbody></table>",
       {"a", 0, 1},
       {"a", 0, 2},
       APPLY_BLOCK,
       "div",
       u"wrap block"},
      {"<blockquote id=q>abc</blockquote>", {"q", 0, 1}, {"q", 0, 1}, RESET_BLOCK, "blockquote", u"reset block"},
      {"<p id=a>a</p>", {"a", 0, 0}, {"a", 0, 0}, MORPH, "h1", u"morph blocks"},
      {"<blockquote id=q><p>a</p></blockquote>", {"q", -1, 0}, {"q", -1, 0}, PULL, "q", u"pull <blockquote> element"},
      {"<p id=a>a</p>", {"a", 0, 0}, {"a", 0, 0}, APPLY_LIST, "ol", u"apply list"},
      {"<ol><li id=a>a</li></ol>", {"a", 0, 0}, {"a", 0, 0}, REMOVE_LIST, "ol", u"remove list"},
      {"<p id=a>a</p>", {"a", 0, 0}, {"a", 0, 0}, INDENT, nullptr, u"indent"},
      {"<div><p id=a>a</p></div>", {"a", 0, 0}, {"a", 0, 0}, UNINDENT, nullptr, u"unindent"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.markup);
    load(std::string("<div id=r>") + r.markup + "</div>");
    ASSERT_TRUE(run(r.op, r.tag, at(r.from), at(r.to)));
    ASSERT_TRUE(stack.top_action());
    EXPECT_EQ(stack.top_action()->name, tool::ustring(r.name));
  }
}

TEST_F(BlockFormat, TheWrappedRangeIsSelected) {
  load("<div id=r><table><tbody><tr><td id=a>abc</td></tr></tbody></table></div>");
  ASSERT_TRUE(run(APPLY_BLOCK, "div", at({"a", 0, 1}), at({"a", 0, 2})));
  element* wrapper = el("a")->child_element(0);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(ctx.anchor().node.ptr(), wrapper->children[0].ptr());
  EXPECT_EQ(ctx.caret().node.ptr(), wrapper->children[0].ptr());
  EXPECT_EQ(ctx.anchor().linear_pos(), 0);
  EXPECT_EQ(ctx.caret().linear_pos(), 1);
}

// Refused and failed operations change nothing and leave the history as it
// was, even where they recorded splits before refusing.
TEST_F(BlockFormat, RefusalsLeaveBytesAndHistory) {
  struct row {
    const char* what;
    const char* markup;
    place from, to;
    block_op op;
    const char* tag;
  } rows[] = {
      {"a range across two cells",
       "<table><tbody><tr><td id=a>x</td><td id=b>y</td></tr></tbody></table>",
       {"a", 0, 0},
       {"b", 0, 1},
       APPLY_BLOCK,
       "div"},
      {"a wrap whose end does not come down to whole children",
       "<table><tbody><tr><td id=a>ab<i id=i>cd</i></td></tr></tbody></table>",
       {"a", 0, 1},
       {"i", 0, 0},
       APPLY_BLOCK,
       "div"},
      {"no element of the tag to reset", "<p id=a>a</p>", {"a", 0, 0}, {"a", 0, 1}, RESET_BLOCK, "blockquote"},
      {"no list item to remove", "<p id=a>a</p>", {"a", 0, 0}, {"a", 0, 1}, REMOVE_LIST, "ul"},
      {"a paragraph directly under the root is not unindented",
       "<p id=a>a</p>",
       {"a", 0, 0},
       {"a", 0, 1},
       UNINDENT,
       nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(std::string("<div id=r>") + r.markup + "</div>");
    const std::string before = content();
    const int children = el("a")->children.size();
    EXPECT_FALSE(run(r.op, r.tag, at(r.from), at(r.to)));
    EXPECT_EQ(content(), before);
    EXPECT_EQ(el("a")->children.size(), children) << "a split stayed applied";
    EXPECT_EQ(stack.undo_count(), 0);
  }
}

TEST_F(BlockFormat, IndentingTheFirstItemRecordsNothing) {
  load("<div id=r><ul><li id=a>a</li><li>b</li></ul></div>");
  const std::string before = content();
  EXPECT_TRUE(run(INDENT, nullptr, at({"a", 0, 0}), at({"a", 0, 1})));
  EXPECT_EQ(content(), before);
  EXPECT_EQ(stack.undo_count(), 0);
}

// Inside an open step the operations join it: the step's rollback takes
// them back with everything else it recorded.
TEST_F(BlockFormat, OperationsJoinTheOpenStep) {
  const block_op ops[] = {APPLY_BLOCK, MORPH, APPLY_LIST, INDENT};
  for (block_op op : ops) {
    load("<div id=r><p id=a>a</p><p id=b>b</p></div>");
    const std::string before = content();
    lay_out();
    const bool committed = step(u"script", [&](action&) {
      EXPECT_TRUE(run(op,
                      op == APPLY_LIST ? "ul"
                      : op == MORPH    ? "h1"
                                       : "blockquote",
                      at({"a", 0, 0}), at({"b", 0, 1})));
      EXPECT_NE(content(), before);
      return false;
    });
    EXPECT_FALSE(committed);
    EXPECT_EQ(content(), before) << int(op);
    EXPECT_EQ(stack.undo_count(), 0);
  }
}

TEST_F(BlockFormat, Availability) {
  struct row {
    const char* what;
    const char* markup;
    place from, to;
    bool indent, unindent, share;
  } rows[] = {
      {"the first item", "<ul><li id=a>a</li><li id=b>b</li></ul>", {"a", 0, 0}, {"a", 0, 1}, false, true, true},
      {"the second item", "<ul><li id=a>a</li><li id=b>b</li></ul>", {"b", 0, 0}, {"b", 0, 1}, true, true, true},
      {"an item and a paragraph",
       "<ul><li>x</li><li id=a>a</li></ul><p id=b>b</p>",
       {"a", 0, 0},
       {"b", 0, 1},
       false,
       false,
       false},
      {"a paragraph under the root", "<p id=a>a</p>", {"a", 0, 0}, {"a", 0, 1}, false, false, true},
      {"two paragraphs of one parent", "<p id=a>a</p><p id=b>b</p>", {"a", 0, 0}, {"b", 0, 1}, false, false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(std::string("<div id=r>") + r.markup + "</div>");
    lay_out();
    EXPECT_EQ(can_indent(v, ctx, at(r.from), at(r.to)), r.indent);
    EXPECT_EQ(can_unindent(v, ctx, at(r.from), at(r.to)), r.unindent);
    EXPECT_EQ(blocks_share_parent(v, ctx, at(r.from), at(r.to)), r.share);
  }
  EXPECT_FALSE(can_indent(v, ctx, bookmark(), bookmark()));
}

TEST_F(BlockFormat, NestedEntriesAreDropped) {
  load("<div id=r><div id=o><p id=a>a</p></div><p id=b>b</p></div>");
  element_list list;
  for (const char* id : {"a", "o", "o", "b", "a"}) list.push(el(id));
  drop_nested_elements(list);
  ASSERT_EQ(list.size(), 2) << "an inner block met before its container goes too";
  EXPECT_EQ(list[0].ptr(), el("o"));
  EXPECT_EQ(list[1].ptr(), el("b"));
}

}  // namespace

// Inline spans put around the selection and taken away again, per text
// block, and the pending choices at a collapsed caret.
#include "engine/html/behaviors/editing/html_span_format.h"

#include "tests/html/behaviors/editing_fixture.h"

namespace {

using namespace html;
using namespace html::behavior;

// The two helpers run apply_span and remove_spans as labelled steps of the fixture, both on the
// same undo stack and the same pending choices. With a range selected the markup changes and the
// step can be undone; with a collapsed caret only the pending choices change, and the document and
// the stack stay as they were. The tests set a selection, call a helper, and compare markup,
// selection, events or pending state.
class SpanFormat : public dravin_test::editing_fixture {
 public:
  // Position counts from the start of the given child, which is reached by its index among all
  // children, text nodes included.
  bookmark in(const char* id, int child, int pos) { return bookmark(el(id)->children[child], pos, false); }
  bool apply(tag_id t, const span_attributes& atts = span_attributes()) {
    return step(u"apply span", [&](action& a) { return apply_span(v, stack, pending, a, t, atts); });
  }
  bool remove(std::initializer_list<tag_id> tags, const span_attributes& atts = span_attributes()) {
    const tool::array<tag_id> list(tool::slice<tag_id>(tags.begin(), uint32_t(tags.size())));
    return step(u"remove spans", [&](action& a) { return remove_spans(v, stack, pending, a, list, atts); });
  }
};

const tag_id b = tag_id(tag::T_B), strong = tag::symbol_of(tool::make_slice("strong")), i_tag = tag_id(tag::T_I);

TEST_F(SpanFormat, AppliedPerTextBlock) {
  struct row {
    const char* what;
    const char* markup;
    const char* from;
    // The positions bound a half-open range: 1 to 4 of "abcdef" wraps "bcd".
    int from_pos;
    const char* to;
    int to_pos;
    const char* after;
  } rows[] = {
      {"inside one text", "<div id=r><p id=a>abcdef</p></div>", "a", 1, "a", 4, "<p id=\"a\">a<b>bcd</b>ef</p>"},
      {"from the middle of one paragraph to the middle of the next", "<div id=r><p id=a>abc</p><p id=c>def</p></div>",
       "a", 1, "c", 2, "<p id=\"a\">a<b>bc</b></p><p id=\"c\"><b>de</b>f</p>"},
      {"across three paragraphs", "<div id=r><p id=a>abc</p><p>mid</p><p id=c>def</p></div>", "a", 1, "c", 2,
       "<p id=\"a\">a<b>bc</b></p><p><b>mid</b></p><p id=\"c\"><b>de</b>f</p>"},
      {"over text that carries the tag", "<div id=r><p id=a><b id=x>abc</b></p></div>", "x", 0, "x", 3,
       "<p id=\"a\"><b id=\"x\"><b>abc</b></b></p>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    const std::string before = content();
    // The caret comes first and the anchor second, so the row's "to" end is the caret.
    ctx.set_selection(v, in(r.to, 0, r.to_pos), in(r.from, 0, r.from_pos));
    ASSERT_TRUE(apply(b));
    EXPECT_EQ(content(), r.after);
    // A single undo takes back the spans of all the paragraphs, so one application is one step
    // however many blocks it touches.
    stack.undo(v);
    EXPECT_EQ(content(), before);
    stack.redo(v);
    EXPECT_EQ(content(), r.after);
  }
}

TEST_F(SpanFormat, TheSelectionCoversTheNewSpan) {
  load("<div id=r><p id=a>abcdef</p></div>");
  ctx.set_selection(v, in("a", 0, 4), in("a", 0, 1));
  apply(b);
  // Counts elements only, so the text "a" before the span is passed over.
  element* span = el("a")->child_element(0);
  ASSERT_TRUE(span);
  EXPECT_EQ(ctx.anchor(), bookmark(span->children[0], 0, false));
  // The new text is "bcd": the caret sits behind its character 2, the "d", while the anchor sits
  // before its character 0.
  EXPECT_EQ(ctx.caret(), bookmark(span->children[0], 2, true));
}

TEST_F(SpanFormat, Removed) {
  struct row {
    const char* what;
    const char* markup;
    const char* from;
    // In the first row the range starts at 2 in "abcd" and ends at 1 in "ef". The b is cut and not
    // dropped whole: "ab" stays bold and "cd" comes out of it.
    int from_child, from_pos;
    const char* to;
    int to_child, to_pos;
    std::initializer_list<tag_id> tags;
    // A "class" the span must carry (null: none; empty: any value).
    const char16_t* cls;
    const char* after;
  } rows[] = {
      {"from inside a b into plain text after it",
       "<div id=r><p id=a><b id=x>abcd</b>ef</p></div>",
       "x",
       0,
       2,
       "a",
       1,
       1,
       {b, strong},
       nullptr,
       "<p id=\"a\"><b id=\"x\">ab</b>cdef</p>"},
      {"no span touches the selection",
       "<div id=r><p id=a>ab<i>cd</i></p></div>",
       "a",
       0,
       0,
       "a",
       0,
       2,
       {b},
       nullptr,
       "<p id=\"a\">ab<i>cd</i></p>"},
      {"nested below the selected children",
       "<div id=r><p id=a>x<u>a<i>b</i>c</u>y</p></div>",
       "a",
       0,
       0,
       "a",
       2,
       1,
       {i_tag},
       nullptr,
       "<p id=\"a\">x<u>abc</u>y</p>"},
      {"an attribute with its value",
       "<div id=r><p id=a>x<span class=k>a</span><span class=m>b</span>y</p></div>",
       "a",
       0,
       0,
       "a",
       3,
       1,
       {tag_id(tag::T_SPAN)},
       u"k",
       "<p id=\"a\">xa<span class=\"m\">b</span>y</p>"},
      {"an attribute with any value",
       "<div id=r><p id=a>x<span class=k>a</span><span class=m>b</span>y</p></div>",
       "a",
       0,
       0,
       "a",
       3,
       1,
       {tag_id(tag::T_SPAN)},
       u"",
       "<p id=\"a\">xaby</p>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    const std::string before = content();
    ctx.set_selection(v, in(r.to, r.to_child, r.to_pos), in(r.from, r.from_child, r.from_pos));
    span_attributes atts;
    // The last field says whether the value has to match. With u"k" only the span of class k goes,
    // with u"" it is false and the spans of class k and m both go, and with null no attribute is
    // asked for.
    if (r.cls) atts.push(span_attribute{ATTR_CLASS, r.cls, *r.cls != 0});
    // True is expected even of the row where no span touches the selection, unlike a repeated
    // removal at a collapsed caret.
    ASSERT_TRUE(remove(r.tags, atts));
    EXPECT_EQ(content(), r.after);
    // The spans around the caret may have been taken away, so it must have been moved to a place
    // that still exists.
    EXPECT_TRUE(ctx.caret().valid());
    stack.undo(v);
    EXPECT_EQ(content(), before);
  }
}

TEST_F(SpanFormat, ChoicesAtACollapsedCaret) {
  load("<div id=r><p id=a>abc</p></div>");
  // An empty bookmark as the anchor makes the selection collapsed.
  ctx.set_selection(v, in("a", 0, 1), bookmark());
  // Drops the events of the setup, so that the later comparison sees only those of the two
  // applications.
  take_events();
  EXPECT_TRUE(apply(b));
  EXPECT_FALSE(apply(b)) << "already pending";
  // One event for two calls: the application that was refused as already pending sends none.
  EXPECT_EQ(take_events(), (std::vector<std::pair<int, int>>{{int(EVENT_STATE_CHANGE), 0}}));
  EXPECT_TRUE(remove({b, strong})) << "cancels the pending application";
  EXPECT_TRUE(pending.is_empty());
  // With nothing left to cancel, the same call now records a pending removal, and repeating it is
  // refused.
  EXPECT_TRUE(remove({b, strong}));
  EXPECT_FALSE(remove({b, strong}));
  // The pending removal lists both b and strong, yet applying strong alone leaves nothing pending.
  EXPECT_TRUE(apply(strong)) << "cancels the pending removal";
  EXPECT_TRUE(pending.is_empty());
  EXPECT_EQ(content(), "<p id=\"a\">abc</p>");
  EXPECT_EQ(stack.undo_count(), 0);
}

}  // namespace

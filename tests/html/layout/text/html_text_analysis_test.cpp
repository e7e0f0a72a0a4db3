// The shared part of the paragraph analysis: content collected into pieces
// (white space at node boundaries, BR, text-transform, inline boxes), the
// preserving and collapsing splits into runs, character classes, and the
// run list the back ends split and annotate.
#include "engine/html/layout/text/html_text_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using html::tflow::text_analysis;
using html::tflow::text_mark;

std::string narrow(tool::slice<char16_t> s) {
  std::string out;
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F)
      out += char(c);
    else {
      char buf[12];
      snprintf(buf, sizeof buf, "<%X>", unsigned(c));
      out += buf;
    }
  }
  return out;
}

// "text@source" for every run in linked order, "|" between runs.
std::string runs_of(const text_analysis& a, tool::slice<char16_t> paragraph) {
  std::string out;
  for (uint32_t i = 0; a.runs.size() && i != text_analysis::none_next; i = a.runs[int(i)].next) {
    const gool::tflow::text_run& r = a.runs[int(i)].run;
    if (!out.empty()) out += "|";
    out += narrow(r.chars(paragraph)) + "@" + std::to_string(r.node_offset);
    if (r.source_length() != r.length) out += "/" + std::to_string(r.source_length());
  }
  return out;
}

struct paragraph_fixture {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* p = dom.el("p", html::tag::T_P);

  html::style& ps = dravin_test::own_style(p);

  paragraph_fixture() { ps.display = 3; }

  html::text* text(const char16_t* chars) {
    html::text* t = dom.tx("t" + std::to_string(dom.held.size()), chars);
    p->append_child(t, nullptr);
    return t;
  }
  html::element* inline_el(int tag, int display, int white_space = 0) {
    html::element* e = dom.el("e" + std::to_string(dom.held.size()), tag);
    p->append_child(e, nullptr);
    html::style& s = dravin_test::own_style(e);
    s.display = display;
    s.white_space = white_space;
    return e;
  }
  // Collects the paragraph: its text and its runs.
  std::string collect(const char16_t* language = u"en") {
    tool::slice<tool::handle<html::node>> content;
    p->get_children(content);
    analysis = new text_analysis;
    analysis->collect_paragraph(&v, p, content, tool::make_slice(language), paragraph);
    return narrow(paragraph) + " = " + runs_of(*analysis, paragraph);
  }

  tool::array<char16_t> paragraph;
  tool::handle<text_analysis> analysis;
};

// Content collection end to end, one paragraph per row.
TEST(TextAnalysis, CollectsParagraphs) {
  enum : int { NONE, BR, INLINE_BLOCK, SPACES_AFTER_BR };
  struct row {
    const char* why;
    std::vector<const char16_t*> texts;  // text nodes; a null entry is the element below
    int element = NONE;
    int white_space = 0;
    int transform = 0;
    const char* expected;
  } rows[] = {
      // leading spaces make no run, inner ones collapse (a run of its own
      // that the text after it goes on), trailing ones are trimmed
      {"collapse", {u"  a  b  "}, NONE, 0, 0, "a b = a@2| b@4"},
      // words between single spaces are one run
      {"single spaces", {u"ab cd ef"}, NONE, 0, 0, "ab cd ef = ab cd ef@0"},
      // nowrap collapses as well
      {"nowrap", {u" a  b"}, NONE, 1, 0, "a b = a@1| b@3"},
      // a text after BR loses its leading spaces
      {"after br", {u"a", nullptr, u"  b"}, BR, 0, 0, "a<0>b = a@0|<0>@0|b@2"},
      // a text of spaces only after BR gives nothing at all
      {"spaces after br", {u"a", nullptr, u"   ", u"b"}, BR, 0, 0, "a<0>b = a@0|<0>@0|b@0"},
      // U+00A0 is neither collapsed nor trimmed, at either end
      {"nbsp", {u" \u00A0 a \u00A0"}, NONE, 0, 0, "<A0> a <A0> = <A0> a <A0>@1"},
      // an inline-block is one U+0000 run between the texts
      {"inline-block", {u"a ", nullptr, u" b"}, INLINE_BLOCK, 0, 0, "a <0> b = a @0|<0>@0| b@0"},
      // pre keeps the spaces, CR LF becomes one line feed ending the run
      {"pre", {u" a\r\nb  "}, NONE, 2, 0, " a<A>b   =  a<A>@0|b  @4"},
      // a transformed copy reports positions in the node (the copy has its
      // length); it is never trimmed, so its last space stays
      {"uppercase", {u"  ab cd  "}, NONE, 0, 2, "AB CD  = AB CD@2| @8"},
      {"lowercase", {u"AbC"}, NONE, 0, 3, "abc = abc@0"},
      // a character whose upper case is longer is a run of its own that
      // stands for that one character ("@4/1"), the text after it going on
      // from the next one; a ligature's capitals alike
      {"uppercase longer", {u"straße ist"}, NONE, 0, 2, "STRASSE IST = STRA@0|SS@4/1|E IST@5"},
      {"uppercase ligatures", {u"\uFB01x \uFB03"}, NONE, 0, 2, "FIX FFI = FI@0/1|X @1|FFI@3/1"},
      // capitalize: hyphen and space start words, a digit is a word character
      {"capitalize", {u"jean-luc 3rd (x)"}, NONE, 0, 1, "Jean-Luc 3rd (X) = Jean-Luc 3rd (X)@0"},
      // a word goes on across texts, its first letter comes after the
      // punctuation before it, and a no-break space ends it
      {"capitalize across texts", {u"t", u"his is"}, NONE, 0, 1, "This Is = T@0|his Is@0"},
      {"capitalize after quotes",
       {u"say \"quote\" '", u"x'"},
       NONE,
       0,
       1,
       "Say \"Quote\" 'X' = Say \"Quote\" '@0|X'@0"},
      {"capitalize after nbsp", {u"a\u00A0b"}, NONE, 0, 1, "A<A0>B = A<A0>B@0"},
  };
  for (const row& r : rows) {
    paragraph_fixture f;
    f.ps.white_space = r.white_space;
    f.ps.text_transform = r.transform;
    for (const char16_t* t : r.texts) {
      if (t) {
        f.text(t);
      } else if (r.element == BR) {
        f.inline_el(html::tag::T_BR, 1);
      } else {
        f.inline_el(html::tag::T_SPAN, 2);
      }
    }
    EXPECT_EQ(f.collect(), r.expected) << r.why;
    EXPECT_EQ(f.analysis->positions.size(), f.paragraph.size()) << r.why;
  }
}

// An inline box is laid out by the paragraph that holds it. An inline
// element's content is collected and split under its own style (here pre:
// nothing is trimmed or collapsed).
TEST(TextAnalysis, InlineContentUsesItsOwnStyle) {
  paragraph_fixture f;
  f.text(u"a  ");
  html::element* span = f.inline_el(html::tag::T_SPAN, 1, 2);
  html::text* inner = f.dom.tx("inner", u"  x");
  span->append_child(inner, nullptr);
  html::element* box = f.inline_el(html::tag::T_SPAN, 2);
  // The paragraph collapses "a  " to one space; the span's pre spaces
  // are kept after it.
  EXPECT_EQ(f.collect(), "a   x<0> = a@0| @2|  x@0|<0>@0");
  EXPECT_EQ(box->layout_parent(), f.p);
}

// Each text keeps or collapses its white space as its own element's
// white-space says, whatever the paragraph's: spaces and line feeds of a
// collapsing span inside a pre paragraph become single spaces, and a pre
// span keeps its spaces inside a collapsing paragraph, and the collapsible
// space after them.
TEST(TextAnalysis, EachTextSplitsByItsElementsWhiteSpace) {
  enum : int { NORMAL = 0, NOWRAP = 1, PRE = 2 };
  struct row {
    int paragraph, span;
    const char16_t* before;
    const char16_t* inside;
    const char16_t* after;  // null: the span ends the paragraph
    const char* expected;
  } rows[] = {
      {PRE, NORMAL, u"a  ", u"b   c\n d", nullptr, "a  b c d = a  @0|b@0| c@3| d@6"},
      {PRE, NORMAL, u"a", u"\n  b", u"\nc", "a b<A>c = a@0| b@2|<A>@0|c@1"},
      {NORMAL, PRE, u"a ", u"  b", u" c", "a   b c = a @0|  b@0| c@0"},
      {NORMAL, PRE, u"a", u"b\nc", nullptr, "ab<A>c = a@0|b<A>@0|c@2"},
      // a collapsible space after a preserved one stays: only a collapsible space takes the ones after it
      {NORMAL, PRE, u"a", u" ", u" b", "a  b = a@0| @0| b@0"},
      {NORMAL, PRE, u"a ", u" ", u"  b", "a   b = a @0| @0| b@1"},
      {NORMAL, NOWRAP, u"a ", u" b  c", nullptr, "a b c = a @0|b@1| c@3"},
      // a line feed a pre span keeps breaks the line: the collapsible space after it goes, as after a BR
      {NORMAL, PRE, u"", u"x\n", u" x", "x<A>x = x<A>@0|x@1"},
  };
  for (const row& r : rows) {
    paragraph_fixture f;
    f.ps.white_space = r.paragraph;
    f.text(r.before);
    html::element* span = f.inline_el(html::tag::T_SPAN, 1, r.span);
    span->append_child(f.dom.tx("inner", r.inside), nullptr);
    if (r.after) f.text(r.after);
    EXPECT_EQ(f.collect(), r.expected) << r.paragraph << " " << r.span << " " << narrow(tool::make_slice(r.inside));
  }
}

// White space where inline elements meet: the last text of an element that
// more content follows keeps its trailing space (only the paragraph's end
// is trimmed), spaces on both sides of an element's edge collapse into one,
// and the leading spaces after a line break go whether the break ends an
// element or not, but not past an inline box.
TEST(TextAnalysis, SpacesAtInlineElementEdges) {
  struct row {
    const char16_t* before;
    const char16_t* inside;
    const char16_t* after;  // null: the span ends the paragraph
    const char* expected;
  } rows[] = {
      {u"x ", u"bold ", u"text", "x bold text = x @0|bold @0|text@0"},
      {u"x ", u" bold", u" text", "x bold text = x @0|bold@1| text@0"},
      {u"x ", u"end  ", nullptr, "x end = x @0|end@0"},
  };
  for (const row& r : rows) {
    paragraph_fixture f;
    f.text(r.before);
    html::element* span = f.inline_el(html::tag::T_SPAN, 1);
    span->append_child(f.dom.tx("inner", r.inside), nullptr);
    if (r.after) f.text(r.after);
    EXPECT_EQ(f.collect(), r.expected) << narrow(tool::make_slice(r.inside));
  }
  // A line break that ends an element's content: the text after the
  // element loses its leading spaces too.
  paragraph_fixture f;
  f.text(u"a");
  html::element* span = f.inline_el(html::tag::T_SPAN, 1);
  span->append_child(f.dom.tx("x", u"x"), nullptr);
  html::element* br = f.dom.el("br", html::tag::T_BR);
  span->append_child(br, nullptr);
  dravin_test::own_style(br).display = 1;
  f.text(u"  b");
  EXPECT_EQ(f.collect(), "ax<0>b = a@0|x@0|<0>@0|b@2");
  // The spaces after a line break go inside the element that follows it too.
  paragraph_fixture h;
  h.text(u"a");
  html::element* hbr = h.dom.el("hbr", html::tag::T_BR);
  h.p->append_child(hbr, nullptr);
  dravin_test::own_style(hbr).display = 1;
  html::element* after = h.inline_el(html::tag::T_SPAN, 1);
  after->append_child(h.dom.tx("hb", u"  b"), nullptr);
  EXPECT_EQ(h.collect(), "a<0>b = a@0|<0>@0|b@2");
  // An inline box after a line break is taken: the space after it stays.
  // (The BR itself stands in the text as the box the line breaks after.)
  paragraph_fixture g;
  g.text(u"a");
  g.inline_el(html::tag::T_BR, 1);
  g.inline_el(html::tag::T_SPAN, 2);
  g.text(u" b");
  EXPECT_EQ(g.collect(), "a<0><0> b = a@0|<0>@0|<0>@0| b@0");
}

// An inline element with no content stands in its paragraph as one
// zero-width joiner run of its own node, so that its line-height and its
// edges reach the line: an element with side edges always, one without
// only where its line holds something more than collapsible spaces. Spaces
// on both sides of it collapse into one.
TEST(TextAnalysis, EmptyInlineElements) {
  enum : int { PLAIN, SIDE_MARGIN, SIDE_PADDING, TOP_PADDING };
  struct row {
    const char* why;
    const char16_t* before;  // null: no text
    int edges;
    const char16_t* after;   // null: no text
    bool br_before = false;  // a line break before the element
    const char* expected;
  } rows[] = {
      {"beside text", nullptr, PLAIN, u"X", false, "<200D>X = <200D>@0|X@0"},
      {"after text", u"X", PLAIN, nullptr, false, "X<200D> = X@0|<200D>@0"},
      {"alone: no line", nullptr, PLAIN, nullptr, false, " = "},
      {"among spaces alone: no line", u"  ", PLAIN, u" ", false, " = "},
      {"alone after a break: no line", u"a", PLAIN, nullptr, true, "a<0> = a@0|<0>@0"},
      {"alone with a side margin", nullptr, SIDE_MARGIN, nullptr, false, "<200D> = <200D>@0"},
      {"alone with a side padding", nullptr, SIDE_PADDING, nullptr, false, "<200D> = <200D>@0"},
      {"a top padding is no side edge", nullptr, TOP_PADDING, nullptr, false, " = "},
      {"between spaces: one space", u"a ", PLAIN, u" b", false, "a <200D>b = a @0|<200D>@0|b@1"},
      {"between words: no space", u"a", PLAIN, u"b", false, "a<200D>b = a@0|<200D>@0|b@0"},
  };
  for (const row& r : rows) {
    paragraph_fixture f;
    if (r.before) f.text(r.before);
    if (r.br_before) f.inline_el(html::tag::T_BR, 1);
    html::element* span = f.inline_el(html::tag::T_SPAN, 1);
    html::style& s = dravin_test::own_style(span);
    s.display = 1;
    if (r.edges == SIDE_MARGIN) s.margin[0] = dravin_test::len("10px");
    if (r.edges == SIDE_PADDING) s.padding[2] = dravin_test::len("4px");
    if (r.edges == TOP_PADDING) s.padding[1] = dravin_test::len("4px");
    if (r.after) f.text(r.after);
    EXPECT_EQ(f.collect(), r.expected) << r.why;
    // The element's own run is its node's.
    for (const text_analysis::linked_run& l : f.analysis->runs)
      if (narrow(l.run.chars(f.paragraph)) == "<200D>") EXPECT_EQ(l.run.node.ptr(), span) << r.why;
  }
}

// A float or an absolutely placed box stands in its paragraph as an object
// character, but out of the flow it parts no spaces: a space after it
// collapses with the one before it, and one after a box that opens the
// paragraph goes; after a word it stays. A box of the line (an inline
// block, a relatively moved one) keeps the spaces on both of its sides.
// An inline element that holds only such a box is empty: one with side
// edges gets its own character, one without stands as its box does.
TEST(TextAnalysis, OutOfFlowBoxesPartNoSpaces) {
  enum : int { FLOAT_LEFT, FLOAT_RIGHT, ABSOLUTE, FIXED, INLINE_BLOCK, RELATIVE_INLINE_BLOCK };
  struct row {
    const char* why;
    int box;
    int display;             // 2 inline block, 3 block
    const char16_t* before;  // null: the box opens the paragraph
    const char* expected;
  } rows[] = {
      {"left float between spaces", FLOAT_LEFT, 3, u"a ", "a <0>b = a @0|<0>@0|b@1"},
      {"right float between spaces", FLOAT_RIGHT, 3, u"a ", "a <0>b = a @0|<0>@0|b@1"},
      {"inline-block float between spaces", FLOAT_LEFT, 2, u"a ", "a <0>b = a @0|<0>@0|b@1"},
      {"absolute box between spaces", ABSOLUTE, 3, u"a ", "a <0>b = a @0|<0>@0|b@1"},
      {"fixed box between spaces", FIXED, 2, u"a ", "a <0>b = a @0|<0>@0|b@1"},
      {"float opening the paragraph", FLOAT_LEFT, 3, nullptr, "<0>b = <0>@0|b@1"},
      {"absolute box after a word", ABSOLUTE, 3, u"a", "a<0> b = a@0|<0>@0| b@0"},
      {"inline block between spaces", INLINE_BLOCK, 2, u"a ", "a <0> b = a @0|<0>@0| b@0"},
      {"relative inline block between spaces", RELATIVE_INLINE_BLOCK, 2, u"a ", "a <0> b = a @0|<0>@0| b@0"},
  };
  for (const row& r : rows) {
    paragraph_fixture f;
    if (r.before) f.text(r.before);
    html::element* box = f.inline_el(html::tag::T_DIV, r.display);
    html::style& s = dravin_test::own_style(box);
    if (r.box == FLOAT_LEFT) s.float_value = tool::value(1);
    if (r.box == FLOAT_RIGHT) s.float_value = tool::value(2);
    if (r.box == ABSOLUTE) s.position = 2;
    if (r.box == FIXED) s.position = 3;
    if (r.box == RELATIVE_INLINE_BLOCK) s.position = 1;
    f.text(u" b");
    EXPECT_EQ(f.collect(), r.expected) << r.why;
  }
  struct inline_row {
    const char* why;
    bool side_margin;
    const char* expected;
  } inline_rows[] = {
      {"with a side margin: empty", true, "a <0><200D>b = a @0|<0>@0|<200D>@0|b@1"},
      {"without side edges: the float alone", false, "a <0>b = a @0|<0>@0|b@1"},
  };
  for (const inline_row& r : inline_rows) {
    paragraph_fixture f;
    f.text(u"a ");
    html::element* span = f.inline_el(html::tag::T_SPAN, 1);
    html::style& ss = dravin_test::own_style(span);
    ss.display = 1;
    if (r.side_margin) ss.margin[0] = dravin_test::len("40px");
    html::element* box = f.dom.el("float", html::tag::T_DIV);
    span->append_child(box, nullptr);
    html::style& s = dravin_test::own_style(box);
    s.display = 3;
    s.float_value = tool::value(1);
    f.text(u" b");
    EXPECT_EQ(f.collect(), r.expected) << r.why;
  }
}

// The preserving split ends a run at a line feed and at a change of mark,
// and keeps the marks in step after a CR LF pair.
TEST(TextAnalysis, SplitPreservingFollowsMarks) {
  int a = 0, b = 0;
  const text_mark A{reinterpret_cast<tool::resource*>(&a), 1}, B{reinterpret_cast<tool::resource*>(&b), 2};
  struct row {
    const char16_t* text;
    std::vector<text_mark> marks;
    const char* expected;  // runs as text@source:mark
  } rows[] = {
      {u"a\r\nbc", {A, A, A, A, B}, "a<A>@0:A|b@3:A|c@4:B"},
      {u"a\rb", {}, "a<A>@0:-|b@2:-"},  // a lone CR is a line feed too
      {u"ab\n\ncd", {}, "ab<A>@0:-|<A>@3:-|cd@4:-"},
      {u"abcd", {A, A, B, B}, "ab@0:A|cd@2:B"},  // a change of mark ends a run
  };
  for (const row& r : rows) {
    text_analysis an;
    tool::array<char16_t> p;
    std::string out;
    an.split_preserving(
        nullptr, tool::make_slice(r.text), tool::slice<text_mark>(r.marks.data(), uint32_t(r.marks.size())), p,
        [&](html::node*, uint32_t start, uint32_t length, uint32_t src, text_mark m) {
          if (!out.empty()) out += "|";
          out += narrow(tool::slice<char16_t>(p.head() + start, length)) + "@" + std::to_string(src) + ":" +
                 (m.node == nullptr ? "-"
                  : m.value == 1    ? "A"
                                    : "B");
        },
        tool::make_slice(u"en"));
    EXPECT_EQ(out, r.expected) << narrow(tool::make_slice(r.text));
  }
}

TEST(TextAnalysis, SplitCollapsingEndsRunsAtMarkChanges) {
  int a = 0;
  const text_mark A{reinterpret_cast<tool::resource*>(&a), 1};
  const std::vector<text_mark> marks = {{}, {}, A, A, {}};
  text_analysis an;
  tool::array<char16_t> p;
  std::string out;
  an.split_collapsing(
      nullptr, tool::make_slice(u"abcd e"), tool::slice<text_mark>(marks.data(), 5), p,
      [&](html::node*, uint32_t start, uint32_t length, uint32_t src, text_mark) {
        out += narrow(tool::slice<char16_t>(p.head() + start, length)) + "@" + std::to_string(src) + ";";
      },
      tool::make_slice(u"en"));
  EXPECT_EQ(out, "ab@0;cd@2; e@4;");
}

// The backslash is a currency sign in Japanese and Korean text only, in
// both splits.
TEST(TextAnalysis, BackslashByLanguage) {
  struct row {
    const char16_t* language;
    char16_t expected;
  } rows[] = {{u"ja", 0xA5}, {u"ja-JP", 0xA5}, {u"ko", 0x20A9}, {u"en", u'\\'}, {u"j", u'\\'}, {u"", u'\\'}};
  for (const row& r : rows) {
    for (int ws : {0, 2}) {
      paragraph_fixture f;
      f.ps.white_space = ws;
      f.text(u"a\\b");
      f.collect(r.language);
      ASSERT_EQ(f.paragraph.size(), 3);
      EXPECT_EQ(f.paragraph[1], r.expected) << narrow(tool::make_slice(r.language)) << ws;
    }
  }
}

TEST(TextAnalysis, CharacterClasses) {
  struct row {
    char16_t c;
    int k;
  } rows[] = {
      {0x00, 0},    {0x09, 0},    {0x0B, 0},    {0x1F, 0},    {u' ', 0},    {u'A', 1},    {u'@', 1},
      {u'_', 1},    {u'`', 1},    {u'~', 1},    {0x7F, 1},    {0xE9, 1},    {0xFF21, 1},  {u'0', 2},
      {0xFF19, 2},  {u'"', 3},    {u'(', 3},    {u'}', 3},    {u'!', 4},    {u'\\', 4},   {u'|', 4},
      {u'-', 4},    {u'\r', 5},   {u'\n', 6},   {0xAD, 7},    {0x3000, 8},  {0x4E00, 8},  {0xFF3B, 8},
      {0x05D0, 9},  {0x07FF, 9},  {0x2004, 10}, {0x2009, 10}, {0x200B, 10}, {0x2008, 1},  {0xA0, 11},
      {0x200E, 12}, {0x200F, 13}, {0x1100, 14}, {0xAC00, 14}, {0xD7AF, 14}, {0xD800, 15}, {0xDFFF, 15},
  };
  for (const row& r : rows) EXPECT_EQ(html::tflow::char_class(r.c), r.k) << std::hex << unsigned(r.c);
}

// The run list: a reported range over three runs splits only at its two
// ends; splitting at a run's own start changes nothing; following `next`
// visits the text once in order whatever the array order.
TEST(TextAnalysis, RunListSplitsAtRangeEnds) {
  struct row {
    uint32_t from, length;
    const char* runs;  // start+length in text order
    int annotated;     // runs the range fetched
  } rows[] = {
      {2, 8, "0+2|2+2|4+3|7+3|10+2", 3},  // spans three runs, cut at 2 and 10
      {4, 3, "0+4|4+3|7+5", 1},           // exactly one run: no split
      {0, 12, "0+4|4+3|7+5", 3},
      {5, 1, "0+4|4+1|5+1|6+1|7+5", 1},
  };
  for (const row& r : rows) {
    text_analysis an;
    an.append_run(nullptr, 0, 4, 0, {});
    an.append_run(nullptr, 4, 3, 0, {});
    an.append_run(nullptr, 7, 5, 0, {});
    an.set_current_run(r.from);
    an.split_current_run(r.from);
    uint32_t n = r.length;
    int fetched = 0;
    while (n) {
      an.fetch_next_run(n).set_level(1);
      ++fetched;
    }
    std::string out;
    int levels = 0;
    for (uint32_t i = 0; i != text_analysis::none_next; i = an.runs[int(i)].next) {
      const gool::tflow::text_run& run = an.runs[int(i)].run;
      if (!out.empty()) out += "|";
      out += std::to_string(run.start) + "+" + std::to_string(run.length);
      levels += run.level();
    }
    EXPECT_EQ(out, r.runs) << r.from;
    EXPECT_EQ(fetched, r.annotated) << r.from;
    EXPECT_EQ(levels, r.annotated) << r.from;
  }
}

// A split at the run's start, or past its end, changes nothing; a
// position no run covers is reported and run 0 becomes current.
TEST(TextAnalysis, RunListEdges) {
  text_analysis an;
  an.append_run(nullptr, 0, 4, 0, {});
  an.set_current_run(0);
  an.split_current_run(0);
  an.split_current_run(9);
  EXPECT_EQ(an.runs.size(), 1);
  an.split_current_run(1);
  EXPECT_EQ(an.runs.size(), 2);
  EXPECT_EQ(an.current_run, 1u);
  EXPECT_EQ(an.runs[1].run.node_offset, 1u);
  dravin_test::report_recorder rec;
  an.set_current_run(7);
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(an.current_run, 0u);
}

// Blank text that opens an inline element (spans nested `depth` deep, the
// innermost holding only a space) stands after what the paragraph took
// before the element: after a word it is the word's space, which a space
// after the element then joins, and the element's content; at the
// paragraph's start or after a line break (blank text trimmed after it too)
// it is nothing, and each element holding it is an empty one, whose own
// character stands before the content after it.
TEST(TextAnalysis, BlankTextOpeningInlineElements) {
  enum : int { TEXT, START, AFTER_BR, AFTER_BR_AND_BLANK };
  struct row {
    int before;
    int depth;
    const char16_t* after;
    const char* expected;
  } rows[] = {
      {TEXT, 1, u"y", "x y = x@0| @0|y@0"},
      {TEXT, 3, u"y", "x y = x@0| @0|y@0"},
      {TEXT, 1, u" y", "x y = x@0| @0|y@1"},
      {TEXT, 2, u"  y", "x y = x@0| @0|y@2"},
      {START, 1, u"y", "<200D>y = <200D>@0|y@0"},
      {START, 2, u" y", "<200D><200D>y = <200D>@0|<200D>@0|y@1"},
      {AFTER_BR, 1, u"y", "x<0><200D>y = x@0|<0>@0|<200D>@0|y@0"},
      {AFTER_BR_AND_BLANK, 1, u"y", "x<0><200D>y = x@0|<0>@0|<200D>@0|y@0"},
      // The element ends the paragraph: its space is its content, which the
      // line's end trims, and no empty element's character stands after it.
      {TEXT, 1, u"\n", "x  = x@0| @0"},
      {TEXT, 3, u"\n", "x  = x@0| @0"},
  };
  for (const row& r : rows) {
    paragraph_fixture f;
    if (r.before != START) f.text(u"x");
    if (r.before == AFTER_BR || r.before == AFTER_BR_AND_BLANK) {
      // A BR that ends an element's content, and blank text after it.
      html::element* holder = f.inline_el(html::tag::T_SPAN, 1);
      html::element* br = f.dom.el("br", html::tag::T_BR);
      holder->append_child(br, nullptr);
      dravin_test::own_style(br).display = 1;
      if (r.before == AFTER_BR_AND_BLANK) f.text(u"\n  ");
    }
    html::element* outer = f.inline_el(html::tag::T_SPAN, 1);
    html::element* inner = outer;
    for (int k = 1; k < r.depth; ++k) {
      html::element* e = f.dom.el("nested" + std::to_string(k), html::tag::T_SPAN);
      inner->append_child(e, nullptr);
      dravin_test::own_style(e).display = 1;
      inner = e;
    }
    inner->append_child(f.dom.tx("blank", u" "), nullptr);
    f.text(r.after);
    EXPECT_EQ(f.collect(), r.expected) << "depth " << r.depth << " after " << narrow(tool::make_slice(r.after));
  }
}

}  // namespace

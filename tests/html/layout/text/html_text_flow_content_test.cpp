// Filling a text flow from its element: owners, the analysis through the
// view, letter spacing on the shaped advances, inline elements under a
// cursor, and the flow's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using html::tflow::text_flow;
using html::tflow::text_pos;

struct flow_fixture {
  dravin_test::fixed_analyzer_scope analyzer;
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* p = dom.el("p", html::tag::T_P);
  html::style& ps = dravin_test::own_style(p);
  tool::handle<text_flow> flow = new text_flow;

  flow_fixture() { ps.display = 3; }

  html::text* text(html::element* parent, const char16_t* chars) {
    html::text* t = dom.tx("t" + std::to_string(dom.held.size()), chars);
    parent->append_child(t, nullptr);
    return t;
  }
  html::element* span(int display, const char* letter_spacing = "") {
    html::element* e = dom.el("s" + std::to_string(dom.held.size()), html::tag::T_SPAN);
    p->append_child(e, nullptr);
    html::style& s = dravin_test::own_style(e);
    s.display = display;
    if (*letter_spacing) s.letter_spacing = dravin_test::len(letter_spacing);
    return e;
  }
  void fill(bool letter_spacing) {
    if (letter_spacing) p->flags.bits |= html::EF_LETTER_SPACING_USED;
    tool::slice<tool::handle<html::node>> content;
    p->get_children(content);
    flow->is_initializing = true;
    flow->init_content(&v, p, content);
    flow->is_initializing = false;
  }
  std::string advances() const {
    std::string out;
    for (float a : flow->advances) out += (out.empty() ? "" : " ") + std::to_string(int(a));
    return out;
  }
};

// Letter spacing goes after every cluster but the text's last and never on
// an inline element; where runs meet it follows the next run's style.
TEST(TextFlowContent, LetterSpacing) {
  enum : int { PLAIN, WITH_OBJECT, TWO_SPANS_UNDEFINED, TWO_SPANS_ZERO, COMBINING, NO_FLAG, FORMAT_CONTROLS };
  struct row {
    const char* why;
    int kind;
    const char* expected;
  } rows[] = {
      {"the last cluster gets none", PLAIN, "12 12 10"},
      // b is followed by a box whose style defines no spacing; the box
      // itself is skipped; d ends the text
      {"inline box", WITH_OBJECT, "12 10 30 12 10"},
      {"next style without spacing", TWO_SPANS_UNDEFINED, "12 10 10 10"},
      {"next style with its own spacing", TWO_SPANS_ZERO, "12 12 10 10"},
      // e + combining acute is one cluster: the mark's glyph takes it
      {"combining sequence", COMBINING, "12 10 2 10"},
      {"element without the flag", NO_FLAG, "10 10 10"},
      // a bidi override and a zero-width space are no letters
      {"invisible format controls", FORMAT_CONTROLS, "12 10 12 10 10"},
  };
  for (const row& r : rows) {
    flow_fixture f;
    f.ps.letter_spacing = dravin_test::len("2px");
    switch (r.kind) {
      case PLAIN:
      case NO_FLAG: f.text(f.p, u"abc"); break;
      case WITH_OBJECT:
        f.text(f.p, u"ab");
        f.span(2);
        f.text(f.p, u"cd");
        break;
      case TWO_SPANS_UNDEFINED:
      case TWO_SPANS_ZERO:
        f.text(f.span(1, "2px"), u"ab");
        f.text(f.span(1, r.kind == TWO_SPANS_ZERO ? "0px" : ""), u"cd");
        break;
      case COMBINING: f.text(f.p, u"ae\u0301b"); break;
      case FORMAT_CONTROLS: f.text(f.p, u"a\u202Eb\u200Bc"); break;
    }
    f.fill(r.kind != NO_FLAG);
    EXPECT_EQ(f.advances(), r.expected) << r.why;
  }
}

// The flow takes the nodes and becomes their owner's layout; the children
// of the element let go of an owner they had.
TEST(TextFlowContent, InitContentTakesNodes) {
  flow_fixture f;
  html::text* a = f.text(f.p, u"ab");
  html::element* other = f.dom.el("other");
  a->set_owner(other);
  f.fill(false);
  ASSERT_EQ(f.flow->nodes.size(), 1);
  EXPECT_EQ(f.flow->nodes[0].ptr(), a);
  EXPECT_EQ(a->layout_parent(), f.p);
  EXPECT_EQ(f.flow->runs.size(), 1);
  EXPECT_EQ(f.flow->glyph_indices.size(), 2);
}

// init_content outside the build, or on a locked flow, is reported and done.
TEST(TextFlowContent, InitContentGuards) {
  struct row {
    bool initializing, locked;
    const char* report;
  } rows[] = {{false, false, "is_initializing"}, {true, true, "!is_locked"}};
  for (const row& r : rows) {
    flow_fixture f;
    f.text(f.p, u"ab");
    tool::slice<tool::handle<html::node>> content;
    f.p->get_children(content);
    dravin_test::report_recorder rec;
    f.flow->is_initializing = r.initializing;
    f.flow->is_locked = r.locked;
    f.flow->init_content(&f.v, f.p, content);
    f.flow->is_initializing = false;
    f.flow->is_locked = false;
    EXPECT_TRUE(rec.only(r.report)) << r.report;
    EXPECT_EQ(f.flow->text.size(), 2) << r.report;
  }
}

// An empty paragraph is the placeholder; an inline element is one position
// holding 0, one run of length 1 and one glyph.
TEST(TextFlowContent, PlaceholderAndInlineElement) {
  flow_fixture empty;
  empty.text(empty.p, u"");
  empty.fill(false);
  EXPECT_TRUE(empty.flow->is_placeholder());

  flow_fixture f;
  f.text(f.p, u"a");
  html::element* box = f.span(2);
  f.fill(false);
  ASSERT_EQ(f.flow->runs.size(), 2);
  const gool::tflow::text_run& r = f.flow->runs[1];
  EXPECT_TRUE(r.is_object(f.flow->text));
  EXPECT_EQ(r.glyph_count, 1u);
  EXPECT_EQ(html::tflow::run_element(r), box);
}

// A cursor stands on an inline element only at its run's last position,
// and only on an element that does not flow as plain inline text.
TEST(TextFlowContent, InlineElementAt) {
  flow_fixture f;
  f.text(f.p, u"ab");
  html::element* box = f.span(2);
  html::element* plain = f.span(1);
  f.text(plain, u"cd");
  f.fill(false);
  // text: a b <0> c d
  struct row {
    uint32_t pos;
    html::element* expected;
  } rows[] = {{0, nullptr}, {1, nullptr}, {2, box}, {3, nullptr}, {4, nullptr}};
  for (const row& r : rows) {
    text_pos c;
    f.flow->seek(c, r.pos);
    EXPECT_EQ(f.flow->inline_element_at(&f.v, c), r.expected) << r.pos;
  }
  EXPECT_TRUE(box->has_layout());
}

// The flow's text gives an inline element's own text in its place.
TEST(TextFlowContent, AppendText) {
  flow_fixture f;
  f.text(f.p, u"ab ");
  html::element* box = f.span(2);
  f.text(box, u"XY");
  f.text(f.p, u" c");
  f.fill(false);
  tool::array<char16_t> out;
  EXPECT_EQ(f.flow->append_text(&f.v, out), 3);  // "ab ", box, " c"
  EXPECT_EQ(tool::ustring(tool::slice<char16_t>(out)), tool::ustring(u"ab XY c"));
}

}  // namespace

namespace {

// Without a back end the flow still gets the paragraph's text and runs,
// each position its own cluster, and no glyphs.
TEST(TextFlowContent, WithoutBackEnd) {
  flow_fixture f;
  const html::tflow::text_flow_analyzer previous = html::tflow::set_text_flow_analyzer(nullptr);
  f.text(f.p, u" a  b ");
  f.fill(true);
  html::tflow::set_text_flow_analyzer(previous);
  EXPECT_EQ(tool::ustring(tool::slice<char16_t>(f.flow->text)), tool::ustring(u"a b"));
  EXPECT_EQ(f.flow->runs.size(), 2);  // "a", then " b" going on after the collapsed spaces
  EXPECT_EQ(f.flow->breakpoints.size(), 3);
  EXPECT_EQ(f.flow->cluster_map.size(), 3);
  EXPECT_EQ(f.flow->glyph_indices.size(), 0);
}

}  // namespace

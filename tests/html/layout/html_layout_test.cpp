// Layout objects: the flow dispatch with its fall-back, setup routines and
// the layout children an element's content becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/layout/html_block.h"
#include "platform/display/pl_display.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_line_text.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::own_style;

enum { D_INLINE = 1, D_INLINE_BLOCK = 2, D_BLOCK = 3, D_CONTENTS = 4 };

struct LayoutCreationTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  dravin_test::fixed_line_text_scope text_layout;

  // An element with a used style of the display (and flow, when not 0),
  // appended to `parent` first when one is given (attaching a node lets go
  // of its computed style).
  html::element* styled(const std::string& name, int display, int flow = 0, int tag = html::tag::T_DIV,
                        html::element* parent = nullptr) {
    html::element* e = dom.el(name, tag);
    if (parent) parent->append_child(e, nullptr);
    html::style& s = own_style(e);
    s.display = display;
    if (flow) s.flow.code = flow;
    return e;
  }
  // The layout children of e as "TEXT p TEXT" (tags for wrappers, names
  // for the rest).
  std::string layout_kids(html::element* e) {
    std::string out;
    for (int i = 0; i < e->layout_child_count(); ++i) {
      html::element* c = e->layout_child_at(i);
      if (!out.empty()) out += ' ';
      out += c->is_synthetic() ? "TEXT" : dom.name_of(c);
    }
    return out;
  }
  bool has_block_record(html::element* e) { return e->ldata->is_of_type(html::block::layout_data::class_id()); }
};

TEST_F(LayoutCreationTest, ContentBecomesLayoutChildren) {
  // Each row: the content of a block E (t: text, b: blank text, p: a block
  // child, i: an inline-block, s: an inline span) and the layout children.
  struct row {
    const char* content;
    int flow;
    const char* expected;
    const char* why;
  };
  const row rows[] = {
      {"t p t", 0, "TEXT p TEXT", "text mixed with blocks is wrapped run by run"},
      {"p b p", 0, "p p", "white space between blocks makes no wrapper"},
      {"p i p", 0, "p i p", "a lone inline-block is its own layout child"},
      {"p i t p", 0, "p TEXT p", "an inline-block with text is wrapped with it"},
      {"b p", 0, "p", "a blank run before a block makes no wrapper"},
      {"t s p", 1, "TEXT s p", "with an explicit flow an inline element stands alone"},
      {"t", 1, "TEXT", "text alone under an explicit flow is one wrapper"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* e = styled("e", D_BLOCK, r.flow);
    std::string s = r.content;
    for (size_t i = 0; i < s.size(); i += 2) {
      const std::string name(1, s[i]);
      switch (s[i]) {
        case 't': e->append_child(dom.tx("t", u"some words"), nullptr); break;
        case 'b': e->append_child(dom.tx("b", u"  \n "), nullptr); break;
        case 'p': styled("p", D_BLOCK, 0, html::tag::T_DIV, e); break;
        case 'i': styled("i", D_INLINE_BLOCK, 0, html::tag::T_DIV, e); break;
        case 's': styled("s", D_INLINE, 0, html::tag::T_SPAN, e); break;
      }
    }
    e->ensure_layout(&v);
    EXPECT_EQ(layout_kids(e), r.expected);
    EXPECT_EQ(e->layout_type(), r.flow);
    for (int i = 0; i < e->layout_child_count(); ++i) {
      html::element* c = e->layout_child_at(i);
      EXPECT_EQ(c->layout_parent(), e);
      EXPECT_EQ(c->flags.layout_index, i);
      if (c->is_synthetic()) {
        EXPECT_EQ(c->parent_element(), e);  // wrappers hang off E
      }
    }
  }
}

TEST_F(LayoutCreationTest, WrappedTextStaysInTheDocumentTree) {
  html::element* e = styled("e", D_BLOCK);
  html::text* t = dom.tx("t", u"words");
  e->append_child(t, nullptr);
  styled("p", D_BLOCK, 0, html::tag::T_DIV, e);
  e->ensure_layout(&v);
  html::element* w = e->layout_child_at(0);
  ASSERT_TRUE(w->is_synthetic());
  EXPECT_EQ(w->tag.val(), html::tag::T_TEXT);
  EXPECT_EQ(t->parent_element(), e);
  ASSERT_EQ(w->children.size(), 1);
  EXPECT_EQ(w->children[0].ptr(), t);
  // The wrapper's content is laid out as text.
  EXPECT_EQ(w->ldata->valid, 1);
}

TEST_F(LayoutCreationTest, ElementsWithoutABoxOfTheirOwn) {
  struct row {
    int display;
    int float_side;
    bool made;
    const char* why;
  };
  const row rows[] = {
      {D_CONTENTS, 0, false, "display contents makes no layout object"},
      {D_INLINE, 0, false, "a plain inline is laid out by its parent's text"},
      {D_INLINE, 1, true, "a floated inline becomes an inline-block"},
      {0, 0, false, "display none makes none"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* e = styled("e", r.display, 0, html::tag::T_SPAN);
    if (r.float_side) e->c_style->float_value = tool::value(r.float_side);
    styled("p", D_BLOCK, 0, html::tag::T_DIV, e);
    e->ensure_layout(&v);
    EXPECT_EQ(has_block_record(e), r.made);
    EXPECT_EQ(e->layout_type(), r.made ? 0 : 14);
  }
}

TEST_F(LayoutCreationTest, InlineContentMakesATextBlock) {
  const int before = dravin_test::fixed_line_text::setups;
  html::element* e = styled("e", D_BLOCK);
  e->append_child(dom.tx("t", u"only text"), nullptr);
  e->ensure_layout(&v);
  EXPECT_EQ(dravin_test::fixed_line_text::setups, before + 1);
  EXPECT_EQ(e->layout_child_count(), 0);

  // With the flow "text" a block child and all after it are not laid out.
  html::element* f = styled("f", D_BLOCK, html::flow_text);
  f->append_child(dom.tx("t", u"text"), nullptr);
  html::element* p = styled("p", D_BLOCK, 0, html::tag::T_DIV, f);
  f->ensure_layout(&v);
  EXPECT_EQ(dravin_test::fixed_line_text::setups, before + 2);
  EXPECT_FALSE(p->has_layout());
}

TEST_F(LayoutCreationTest, ExplicitFlowWithOnlyWhiteSpaceIsAPlainBlock) {
  html::element* e = styled("e", D_BLOCK, html::flow_vertical);
  e->append_child(dom.tx("b", u"   "), nullptr);
  e->ensure_layout(&v);
  EXPECT_EQ(e->layout_type(), html::flow_default);
  EXPECT_EQ(e->layout_child_count(), 0);
}

TEST_F(LayoutCreationTest, UnsupportedFlowsFallBackToTheBlock) {
  // "columns" and the flows whose classes the engine does not build are
  // laid out as the default block, each time with a style warning on the
  // view's debug output and the view's default beep (tables reach here, so
  // no check reports it).
  for (int flow : {int(html::flow_columns), 6, 99, -1}) {
    SCOPED_TRACE(flow);
    html::element* e = styled("e", D_BLOCK);
    html::layout_data* d = nullptr;
    v.beeps.clear();
    v.debug_lines->lines.clear();
    html::element* r = html::make_layout(&v, e, flow, d);
    EXPECT_EQ(r, e);
    EXPECT_EQ(r->layout_type(), html::flow_default);
    EXPECT_EQ(d, r->ldata.ptr());
    EXPECT_TRUE(r->has_layout());
    ASSERT_EQ(v.debug_lines->lines.size(), 1);
    EXPECT_EQ(std::string(v.debug_lines->text().c_str()), "UNSUPPORTED FLOW TYPE on element div!\n");
    EXPECT_EQ(v.debug_lines->lines[0].subsystem, uint32_t(html::DEBUG_STYLES));
    EXPECT_EQ(v.debug_lines->lines[0].severity, 1u);
    EXPECT_EQ(v.beeps, std::vector<uint32_t>{MB_DEFAULT_BEEP});
  }
}

TEST_F(LayoutCreationTest, ATableRowOutsideARowGroupIsAPlainBlock) {
  // A row whose layout parent is no row group (a script may put one
  // straight into any element) is laid out as a block of its own, with a
  // style warning naming the parent on the view's debug output.
  html::element* p = styled("p", D_BLOCK);
  p->attributes.set(html::ATTR_ID, tool::ustring(u"rows"));
  html::element* r = styled("r", D_BLOCK, html::flow_table_row, html::tag::T_DIV, p);
  v.debug_lines->lines.clear();
  p->ensure_layout(&v);
  r->ensure_layout(&v);
  EXPECT_EQ(r->layout_type(), html::flow_default);
  EXPECT_TRUE(has_block_record(r));
  ASSERT_EQ(v.debug_lines->lines.size(), 1);
  EXPECT_EQ(std::string(v.debug_lines->text().c_str()), "wrong table row parent <div[-1] #rows>\n");
  EXPECT_EQ(v.debug_lines->lines[0].subsystem, uint32_t(html::DEBUG_STYLES));
}

TEST_F(LayoutCreationTest, SetupKeepsOrReplacesTheRecord) {
  html::element* e = styled("e", D_BLOCK);
  html::element* b = html::block::setup(e);
  ASSERT_EQ(b, e);
  html::layout_data* first = e->ldata.ptr();
  EXPECT_EQ(html::block::setup(e), e);
  EXPECT_EQ(e->ldata.ptr(), first);  // the same flow keeps the record
  html::block_vertical::setup(e);
  EXPECT_EQ(e->layout_type(), html::flow_vertical);  // another flow re-classes
  EXPECT_NE(e->ldata.ptr(), first);
  EXPECT_TRUE(tool::is_of_class<html::block_vertical>(e));
  // Handles to the element stay valid: it is the same object.
  EXPECT_EQ(dom.name_of(e), "e");
}

TEST_F(LayoutCreationTest, NestedContentListsStayApart) {
  // Making a layout makes its children's layouts while it still reads its
  // own content list; the lists of the first levels are kept for reuse.
  // Each row: the depth of a chain whose every level holds text, the next
  // level and text again.
  struct row {
    int depth;
    const char* why;
  };
  const row rows[] = {
      {2, "a child's list beside its parent's"},
      {32, "as deep as the kept lists go"},
      {33, "one level past them: a list of its own"},
      {45, "several levels past them, the kept lists still in use above"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    std::vector<html::element*> chain;
    html::element* top = styled("e", D_BLOCK);
    chain.push_back(top);
    for (int i = 1; i < r.depth; ++i) {
      html::element* parent = chain.back();
      parent->append_child(dom.tx("t", u"before"), nullptr);
      chain.push_back(styled("p", D_BLOCK, 0, html::tag::T_DIV, parent));
      parent->append_child(dom.tx("t", u"after"), nullptr);
    }
    top->ensure_layout(&v);
    for (int i = 0; i + 1 < r.depth; ++i) {
      EXPECT_EQ(layout_kids(chain[size_t(i)]), "TEXT p TEXT") << "level " << i;
      EXPECT_EQ(chain[size_t(i)]->layout_child_at(1), chain[size_t(i) + 1]) << "level " << i;
    }
    // A second tree made after the first reuses the lists: nothing of the
    // first shows through.
    html::element* other = styled("o", D_BLOCK);
    styled("p", D_BLOCK, 0, html::tag::T_DIV, other);
    other->ensure_layout(&v);
    EXPECT_EQ(layout_kids(other), "p");
  }
}

TEST_F(LayoutCreationTest, DetachedElementsReportTheirOwnFlow) {
  tool::handle<html::detached_element> d = new html::detached_element(html::tag_id(html::tag::T_DIV));
  EXPECT_EQ(d->layout_type(), html::flow_detached);
}

TEST_F(LayoutCreationTest, CreationIsNotReentered) {
  html::element* e = styled("e", D_BLOCK);
  e->flags.bits |= html::EF_CREATING_LAYOUT;
  EXPECT_EQ(e->ensure_layout(&v), 0);
  EXPECT_FALSE(has_block_record(e));
  e->flags.bits &= ~html::EF_CREATING_LAYOUT;
  EXPECT_EQ(e->ensure_layout(&v), 0);
  EXPECT_TRUE(has_block_record(e));
  EXPECT_EQ(e->ldata->valid, 1);
}

TEST(CollapseMarginPair, AdjoiningMargins) {
  struct row {
    int a, b, expected;
    const char* why;
  };
  const row rows[] = {
      {20, 30, 30, "the larger positive margin wins"},
      {20, -5, 15, "a negative margin is taken off"},
      {-10, -4, -10, "the most negative of two negatives"},
      {0, 0, 0, "nothing meets nothing"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(html::collapse_margin_pair(r.a, r.b), r.expected) << r.why;
    EXPECT_EQ(html::collapse_margin_pair(r.b, r.a), r.expected) << r.why << " (either order)";
  }
}

}  // namespace

// What kind of box an element makes, read from its used style.
#include <gtest/gtest.h>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::own_style;

struct box_style {
  int display = -100;  // -100: not set
  int position = -100;
  int floated = 0;
  int overflow_x = -100, overflow_y = -100;
  void apply(html::style& s) const {
    if (display != -100) s.display = display;
    if (position != -100) s.position = position;
    if (floated) s.float_value = tool::value(floated);
    if (overflow_x != -100) s.overflow_x = overflow_x;
    if (overflow_y != -100) s.overflow_y = overflow_y;
  }
};

struct ElementDisplayTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* parent = dom.el("parent");
  html::element* e = dom.el("e", html::tag::T_SPAN);
  void SetUp() override {
    parent->append_child(e, nullptr);
    own_style(parent);
  }
};

TEST_F(ElementDisplayTest, BoxPredicates) {
  struct row {
    box_style s;
    bool inline_level, block_level, block_box, formatting_root;
    const char* why;
  };
  const row rows[] = {
      {{1, 0}, true, false, false, false, "a plain inline box"},
      {{1, 1}, true, false, false, true, "relative stays inline but roots its content"},
      {{1, 2}, false, true, true, true, "absolute leaves the inline flow"},
      {{1, 0, 1}, true, true, true, true, "a floated span is block-level and a root"},
      {{2}, true, false, true, true, "inline-block is atomic and a root"},
      {{7}, true, false, true, false, "inline-table is inline-level"},
      {{3}, false, true, true, false, "a block"},
      {{5}, false, true, true, false, "list-item"},
      {{10}, false, true, true, false, "display table-cell alone: a cell's tag or row parent makes the root"},
      {{0}, false, false, false, false, "display none is no block box"},
      {{0, 3}, false, true, true, true, "unless it is out of flow"},
      {{0, 0, 2}, false, true, true, true, "or floated"},
      {{3, 0, 0, 1, 0}, false, true, true, true, "overflow-x hidden alone makes a root"},
      {{3, 0, 0, -1, -1}, false, true, true, false, "overflow none on both axes does not"},
  };
  for (const row& r : rows) {
    html::style& s = own_style(e);
    r.s.apply(s);
    EXPECT_EQ(e->is_inline_level(&v), r.inline_level) << r.why;
    EXPECT_EQ(e->is_block_level(&v), r.block_level) << r.why;
    EXPECT_EQ(e->is_block_box(&v), r.block_box) << r.why;
    EXPECT_EQ(e->is_formatting_root(&v), r.formatting_root) << r.why;
  }
}

TEST_F(ElementDisplayTest, TableDisplays) {
  struct row {
    int display;
    int flow;
    bool row_, table, inline_table, cell;
  };
  const row rows[] = {
      {9, 0, true, false, false, false}, {3, 11, true, false, false, false}, {6, 0, false, true, false, false},
      {7, 0, false, true, true, false},  {10, 0, false, false, false, true},
  };
  for (const row& r : rows) {
    html::style& s = own_style(e);
    s.display = r.display;
    if (r.flow) s.flow.code = r.flow;
    EXPECT_EQ(e->is_table_row_display(&v), r.row_) << r.display;
    EXPECT_EQ(e->is_table_display(&v), r.table) << r.display;
    EXPECT_EQ(e->is_inline_table_display(&v), r.inline_table) << r.display;
    EXPECT_EQ(e->is_table_cell_display(&v), r.cell) << r.display;
  }
}

TEST_F(ElementDisplayTest, FormattingRootsByTagAndParentFlow) {
  own_style(e).display = 1;
  parent->c_style->flow.code = 2;  // horizontal
  EXPECT_TRUE(e->is_formatting_root(&v));
  parent->c_style->flow.code = 10;  // text
  parent->c_style->refresh_layout();
  EXPECT_FALSE(e->is_formatting_root(&v));
  html::element* body = dom.el("body", html::tag::T_BODY);
  own_style(body).display = 3;
  EXPECT_TRUE(body->is_formatting_root(&v));
  html::element* td = dom.el("td", html::tag::T_TD);
  parent->append_child(td, nullptr);
  own_style(td).display = 3;
  EXPECT_TRUE(td->is_formatting_root(&v));  // a table cell by its tag
}

TEST_F(ElementDisplayTest, VisibilityWalks) {
  // root > popup > parent > e, with the parent hidden.
  html::element* root = dom.el("root");
  html::element* popup = dom.el("popup");
  root->append_child(popup, nullptr);
  popup->append_child(parent, nullptr);
  own_style(root).visibility = 1;
  own_style(popup).visibility = 1;
  own_style(e).visibility = 0;
  // Moving the parent let go of its style: it gets one of its own again
  // (the shared null style is never edited).
  own_style(parent).visibility = 1;
  EXPECT_TRUE(e->is_visible_to(&v, parent));  // the ancestor itself is not tested
  EXPECT_FALSE(e->is_visible_to(&v, nullptr));
  parent->c_style->visibility = 0;
  parent->c_style->refresh_layout();
  EXPECT_FALSE(e->is_visible_to(&v, nullptr));  // the hidden popup and root
  popup->set_state(html::ui_state(html::STATE_POPUP));
  EXPECT_TRUE(e->is_visible_to(&v, nullptr));  // a popup ends the walk, whatever lies above
  // Transparent but visible.
  e->c_style->opacity = 0;
  EXPECT_TRUE(e->is_visible_to(&v, nullptr));
  EXPECT_FALSE(e->is_opaque_to(&v, nullptr));
  html::element::set_current_layer_root(e);
  EXPECT_TRUE(e->is_opaque_to(&v, nullptr));  // the layer being drawn ends the opacity walk
  html::element::set_current_layer_root(nullptr);
  // Displayed up to the root: a collapsed parent breaks it.
  EXPECT_TRUE(e->is_displayed_to(&v, nullptr));
  parent->c_style->display = 0;
  parent->c_style->refresh_layout();
  EXPECT_FALSE(e->is_displayed_to(&v, nullptr));
  EXPECT_TRUE(e->is_displayed_to(&v, parent));
}

TEST_F(ElementDisplayTest, UnstyledElementsAnswerByTag) {
  html::element* div = dom.el("div", html::tag::T_DIV);
  EXPECT_TRUE(div->is_block_level(&v));
  EXPECT_FALSE(div->is_inline_level(&v));
  html::element* span = dom.el("span", html::tag::T_SPAN);
  EXPECT_FALSE(span->is_block_level(&v));
  EXPECT_TRUE(span->is_inline_level(&v));
}

}  // namespace

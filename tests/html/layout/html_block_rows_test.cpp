// The block's row model for caret navigation: one row per layout child,
// on a block of three children stacked at 0, 30 and 60, each 100 x 20
// with a margin of 5.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "tests/support/floats_fixture.h"

namespace {

using dravin_test::own_style;

std::string span(gool::geom::range_t<int> r) { return std::to_string(r.start) + ".." + std::to_string(r.end); }

struct BlockRowsTest : ::testing::Test {
  dravin_test::floats_fixture f{100};
  tool::handle<html::document> doc = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  html::element* kids[3];
  BlockRowsTest() {
    doc->set_view(&f.v);
    doc->append_child(f.owner, nullptr);
    for (int i = 0; i < 3; ++i) kids[i] = f.box(f.owner, "k" + std::to_string(i), 100, 20, 5, {0, 30 * i});
    f.owner->drop_layout(&f.v);
    f.owner->ensure_layout(&f.v);
    f.owner->ldata->dim = {100, 90};
  }
};

TEST_F(BlockRowsTest, RowsAreTheLayoutChildren) {
  ASSERT_TRUE(f.owner->is_block_class());
  EXPECT_EQ(f.owner->row_count(), 3);
  EXPECT_EQ(f.owner->rows_are_children(), 1);
  struct row {
    int row, column;
    const char* cell;
    const char* why;
  };
  const row rows[] = {
      {1, 0, "k1", "the row's only cell"},
      {1, -1, "k1", "a column below 0 still names the cell"},
      {1, 1, "", "a column above 0: no cell even for a valid row"},
      {3, 0, "", "a row past the list: no cell"},
  };
  for (const row& r : rows) {
    html::element* got = f.owner->item_at(r.row, r.column);
    EXPECT_EQ(got ? f.dom.name_of(got) : std::string(), r.cell) << r.why;
  }
  tool::array<tool::handle<html::element>> out;
  out.push(f.owner);
  f.owner->all_row_elements(out);
  ASSERT_EQ(out.size(), 3);  // replaced, not appended
  f.owner->row_elements(2, out);
  EXPECT_EQ(out.last().ptr(), kids[2]);
}

TEST_F(BlockRowsTest, RowRanges) {
  gool::geom::range_t<int> r;
  ASSERT_TRUE(f.owner->row_x_range(&f.v, r));
  EXPECT_EQ(span(r), "0..100");
  // Narrower than its min-content width, the row spans the content.
  f.owner->ldata->dim_min.x = 140;
  ASSERT_TRUE(f.owner->row_x_range(&f.v, r));
  EXPECT_EQ(span(r), "0..140");
  // A row's vertical range is its child's margin box.
  ASSERT_TRUE(f.owner->row_y_range(1, r));
  EXPECT_EQ(span(r), "25..55");
  EXPECT_FALSE(f.owner->row_y_range(7, r));
  // Without a view no row has a range.
  doc->set_view(nullptr);
  EXPECT_FALSE(f.owner->row_y_range(1, r));
}

// One column: any x is column 0 once there are children; a plain element
// has no rows or columns at all.
TEST_F(BlockRowsTest, ColumnAtAndAPlainElement) {
  EXPECT_EQ(f.owner->column_count(), 1);
  for (int x : {-50, 0, 99, 500}) {
    int column = -7;
    EXPECT_TRUE(f.owner->column_at(&f.v, x, column)) << x;
    EXPECT_EQ(column, 0) << x;
  }
  html::element* empty = html::block::setup(f.box(kids[0], "empty", 10, 10));
  int column = -7;
  EXPECT_FALSE(empty->column_at(&f.v, 0, column)) << "a block without children";
  EXPECT_EQ(column, -7);
  tool::handle<html::element> plain = new html::element(html::tag_id(html::tag::T_SPAN));
  gool::geom::range_t<int> r;
  int row = -7;
  EXPECT_EQ(plain->row_count(), 0);
  EXPECT_EQ(plain->column_count(), 0);
  EXPECT_FALSE(plain->row_at(&f.v, 0, row));
  EXPECT_FALSE(plain->column_at(&f.v, 0, column));
  EXPECT_FALSE(plain->row_y_range(0, r));
  EXPECT_FALSE(plain->row_x_range(&f.v, r));
  EXPECT_EQ(row, -7);
  EXPECT_EQ(column, -7);
}

TEST_F(BlockRowsTest, RowAtAndFirstRow) {
  struct row {
    int y;
    bool found;
    int expected;
    const char* why;
  };
  const row rows[] = {
      {10, true, 0, "inside the first child"},
      {45, true, 1, "inside the second child"},
      {25, false, -1, "in the gap between two children"},
  };
  for (const row& r : rows) {
    int got = -1;
    EXPECT_EQ(f.owner->row_at(&f.v, r.y, got), r.found) << r.why;
    EXPECT_EQ(got, r.expected) << r.why;
  }
  int first = -7;
  EXPECT_TRUE(f.owner->first_row(&f.v, 0, first));
  EXPECT_EQ(first, 0);
  html::element* empty = f.box(kids[0], "empty", 10, 10);
  html::element* as_block = html::block::setup(empty);
  first = -7;
  EXPECT_FALSE(as_block->first_row(&f.v, 0, first));
  EXPECT_EQ(first, -7);  // untouched
}

}  // namespace

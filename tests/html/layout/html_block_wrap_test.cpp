// The wrap flows: rows of "horizontal-wrap" and columns of "vertical-wrap"
// (where they break, clear, right to left, gaps) and their navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/layout/html_block_horizontal_wrap.h"
#include "engine/html/layout/html_block_vertical_wrap.h"
#include "tests/support/flow_fixture.h"

namespace {

using dravin_test::len;
using dravin_test::px;

// Lays out fixed-size children in wrapping row and column flows and checks where the groups break,
// where children land and what the navigation queries answer. A case builds a container, sets the
// styles and only then calls lay_out, because the checks read the rows, columns and positions
// which that pass leaves behind. kids creates equal children in list order, so an index into its
// result is also the child's place in the flow, and groups turns the resulting rows or columns
// into one comparable string of sizes.
struct WrapFlowTest : dravin_test::flow_fixture, ::testing::Test {
  std::vector<html::element*> kids(html::element* p, int n, const char* w, const char* h) {
    std::vector<html::element*> out;
    for (int i = 0; i < n; ++i) out.push_back(child(p, w, h, "c" + std::to_string(i)));
    return out;
  }
  // The rows (or columns) as lengths: "2 2 1".
  template <class D> static std::string groups(const tool::array<D>& list) {
    std::string s;
    // first and last are both inclusive, hence the + 1: a row from child 2 to child 3 counts 2.
    for (const D& g : list) s += (s.empty() ? "" : " ") + std::to_string(g.last - g.first + 1);
    return s;
  }
};

TEST_F(WrapFlowTest, RowsBreakWhereTheNextChildDoesNotFit) {
  struct row {
    // clear_at is the child that carries clear, -1 for none. prev_clear goes on the child before
    // it, so it needs a clear_at of at least 1.
    int clear_at, clear, prev_clear, direction, spacing;
    const char* want_rows;
    const char* why;
  };
  // Two children take 200 of the 250 and a third would need 300, which gives 2 2 1 without a
  // clear.
  const row rows[] = {
      {-1, 0, 0, 0, 0, "2 2 1", "five 100-wide children in 250"},
      {2, 3, 0, 0, 0, "2 1 2", "clear both on the third child breaks before and after it"},
      {1, 1, 0, 0, 0, "1 2 2", "clear left on the second child starts a row before it"},
      {1, 0, 2, 0, 0, "1 2 2", "clear right on the first child breaks after it"},
      {-1, 0, 0, 1, 10, "2 2 1", "right to left, with a row gap of 10"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_horizontal_wrap);
    if (r.direction) p->c_style->direction = r.direction;
    if (r.spacing) p->c_style->border_spacing_y = px(r.spacing);
    std::vector<html::element*> c = kids(p, 5, "100px", "20px");
    if (r.clear_at >= 0) {
      if (r.clear) c[r.clear_at]->c_style->clear = r.clear;
      if (r.prev_clear) c[r.clear_at - 1]->c_style->clear = r.prev_clear;
    }
    lay_out(p, 250);
    auto* w = static_cast<html::block_horizontal_wrap*>(p);
    EXPECT_EQ(groups(w->wrap_data().rows), r.want_rows);
    // Every case ends in three rows of 20 with two gaps between them: 60, or 80 with a spacing of
    // 10.
    EXPECT_EQ(p->ldata->dim.y, 60 + 2 * r.spacing);
    if (r.direction == 1) {
      EXPECT_EQ(c[1]->ldata->pos.x, 50);  // the last child first, the row aligned right
      EXPECT_EQ(c[0]->ldata->pos.x, 150);
      EXPECT_EQ(c[2]->ldata->pos.y, 30);
    } else if (r.clear_at < 0) {
      EXPECT_EQ(c[1]->ldata->pos.x, 100);
      EXPECT_EQ(c[4]->ldata->pos.y, 40);
    }
  }
}

TEST_F(WrapFlowTest, AWideFirstChildStaysAloneAndRowsNavigate) {
  html::element* p = container(html::flow_horizontal_wrap);
  child(p, "300px", "20px", "wide");
  html::element* b = child(p, "100px", "20px", "b");
  html::element* c = child(p, "100px", "20px", "c");
  lay_out(p, 250);
  EXPECT_EQ(p->row_count(), 2);
  // The longest row decides: the rows hold 1 and 2 children, so there are 2 columns.
  EXPECT_EQ(p->column_count(), 2);
  EXPECT_EQ(p->item_at(1, 1), c);
  EXPECT_EQ(p->item_at(0, 1), b);  // the index runs on through the list
  EXPECT_EQ(p->item_at(2, 0), nullptr);
  int row = -1;
  // The rows are 20 high and cover y 0 to 19 and 20 to 39, end included, so 25 falls into row 1.
  EXPECT_TRUE(p->row_at(&v, 25, row));
  EXPECT_EQ(row, 1);
  gool::geom::range_t<int> r;
  EXPECT_TRUE(p->row_y_range(1, r));
  EXPECT_EQ(r.start, 20);
  EXPECT_EQ(r.end, 39);
}

TEST_F(WrapFlowTest, ColumnsBreakByShareOrByHeight) {
  struct row {
    const char* height;
    int overflow_x, clear_at, direction, spacing;
    const char* want;
    const char* why;
  };
  // Without a height the width sets the number of columns: 350 / 100 gives 3, and ten children
  // over 3 round up to 4 each. With a height of 200, five children of 40 fill a column.
  const row rows[] = {
      {"", 0, -1, 0, 0, "4 4 2", "ten 100-wide children in 350 without a height: three columns of four"},
      {"", 0, 3, 0, 0, "3 1 4 2", "clear left on the fourth child starts a column; the shares still break at 4 and 8"},
      {"200px", 3, -1, 0, 0, "5 5", "a scrolling column flow of height 200 breaks by height"},
      {"", 0, -1, 0, 10, "4 4 2", "columns stand the horizontal spacing apart"},
      {"", 0, -1, 1, 10, "4 4 2", "right to left: the first column at the right edge"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_vertical_wrap);
    p->c_style->height = len(r.height);
    if (r.overflow_x) p->c_style->overflow_x = r.overflow_x;
    if (r.direction) p->c_style->direction = r.direction;
    if (r.spacing) p->c_style->border_spacing_x = px(r.spacing);
    std::vector<html::element*> c = kids(p, 10, "100px", "40px");
    if (r.clear_at >= 0) c[r.clear_at]->c_style->clear = 1;
    // The height passed here repeats the one in the table, so a row with a height other than 200px
    // needs this argument changed too; -1 goes with the rows that set none.
    lay_out(p, 350, *r.height ? 200 : -1);
    auto* w = static_cast<html::block_vertical_wrap*>(p);
    EXPECT_EQ(groups(w->wrap_data().columns), r.want);
    if (r.spacing && !r.direction) {
      // A column is 100 wide with a gap of 10, so the columns start at 0, 110 and 220.
      EXPECT_EQ(c[4]->ldata->pos.x, 110);
      EXPECT_EQ(c[8]->ldata->pos.x, 220);  // the last one as well
    }
    if (r.direction) {
      EXPECT_EQ(c[0]->ldata->pos.x, 251);  // 350 - 100, one pixel in
      EXPECT_EQ(c[4]->ldata->pos.x, 141);
    }
    if (r.overflow_x) {
      EXPECT_EQ(p->ldata->dim_min.x.val(), 200);  // the columns' extent
    }
  }
}

TEST_F(WrapFlowTest, ColumnNavigationAndAnEmptyFlow) {
  html::element* p = container(html::flow_vertical_wrap);
  std::vector<html::element*> c = kids(p, 10, "100px", "40px");
  lay_out(p, 350);
  EXPECT_EQ(p->column_count(), 3);
  EXPECT_EQ(p->row_count(), 4);
  // The columns start at children 0, 4 and 8, so row 1 of column 2 is child 8 + 1. Row 3 there
  // would be child 11, past the end of the list.
  EXPECT_EQ(p->item_at(1, 2), c[9]);
  EXPECT_EQ(p->item_at(3, 2), nullptr);
  tool::array<tool::handle<html::element>> row;
  p->row_elements(3, row);
  EXPECT_EQ(row.size(), 2);  // the short column has no fourth child
  EXPECT_EQ(c[5]->ldata->pos.y, 40);
  EXPECT_EQ(p->preferred_height(&v), 150);  // unmeasured and without a height

  // An empty flow is laid out as a plain block.
  html::element* empty = container(html::flow_vertical_wrap, "empty");
  empty->ensure_layout(&v);
  EXPECT_EQ(empty->set_width(&v, 300), 0);
  EXPECT_EQ(empty->row_count(), 0);
}

}  // namespace

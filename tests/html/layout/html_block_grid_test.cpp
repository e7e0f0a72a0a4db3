// The flow "grid": the three cell set-ups (explicit places, a template of
// areas, row definitions by tag), repeat() in track lists, the navigation
// answers, and the measuring, width and height passes over the tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_block_grid.h"
#include "tests/support/flow_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::px;

tool::value ints(std::vector<int> v) {
  tool::array<tool::value> items;
  for (int i : v) items.push(tool::value::make_int(i));
  return tool::value::make_array(items);
}
tool::value names(std::vector<const char*> v) {
  tool::array<tool::value> items;
  for (const char* n : v) items.push(tool::value::make_string(n));
  return tool::value::make_array(items);
}
tool::value call(const char* name, std::vector<tool::value> args) {
  tool::value f = tool::value::make_function(tool::ustring(name));
  for (const tool::value& a : args) f.get_function()->params.push(a);
  return f;
}
html::length_v number(int n) { return html::length_v(double(n), html::unit_type::number); }

struct GridFlowTest : dravin_test::flow_fixture, ::testing::Test {
  html::element* grid(const tool::value& form = tool::value()) {
    html::element* g = container(html::flow_grid, "grid");
    if (form.is_function()) g->c_style->flow.params = form.get_function();
    return g;
  }
  html::block_grid::layout_data& data(html::element* g) {
    html::block_grid* b = static_cast<html::block_grid*>(g);
    EXPECT_NE(b->grid_data(), nullptr);
    return *b->grid_data();
  }
  // Each cell as "name:c0-c1,r0-r1" in cell order ("-" for an empty cell).
  std::string cells(html::element* g) {
    std::string out;
    for (const html::grid_cell& c : data(g).cells) {
      if (!out.empty()) out += " ";
      out += (c.child ? dom.name_of(c.child) : "-") + ":" + std::to_string(c.col_first) + "-" +
             std::to_string(c.col_last) + "," + std::to_string(c.row_first) + "-" + std::to_string(c.row_last);
    }
    return out;
  }
  html::element* kid(html::element* g, const std::string& name, int tag = html::tag::T_DIV) {
    html::element* c = dom.block(name, g, tag);
    c->c_style->width = px(20);
    c->c_style->height = px(10);
    return c;
  }
};

TEST_F(GridFlowTest, ExplicitPlacement) {
  struct row {
    const char* why;
    int left, right, top, bottom;
    const char* cells;
    int columns, rows;
  };
  const row rows[] = {
      {"no positions: column 0, a new row each", 0, 0, 0, 0, "a:0-0,0-0 b:0-0,1-1 x:0-0,2-2", 1, 3},
      {"left 3 alone: column 2 of a new row", 3, 0, 0, 0, "a:0-0,0-0 b:0-0,1-1 x:2-2,2-2", 3, 3},
      {"left 0 is not given", 0, 0, 0, 0, "a:0-0,0-0 b:0-0,1-1 x:0-0,2-2", 1, 3},
      {"a negative top is not given", 0, 0, -1, 0, "a:0-0,0-0 b:0-0,1-1 x:0-0,2-2", 1, 3},
      {"right 10000 is not given", 0, 10000, 0, 0, "a:0-0,0-0 b:0-0,1-1 x:0-0,2-2", 1, 3},
      {"a reversed range is empty: column 0", 3, 1, 0, 0, "a:0-0,0-0 b:0-0,1-1 x:0-0,2-2", 1, 3},
      {"a child may share a cell", 1, 0, 1, 0, "a:0-0,0-0 b:0-0,1-1 x:0-0,0-0", 1, 2},
      {"both ranges given", 2, 3, 4, 5, "a:0-0,0-0 b:0-0,1-1 x:1-2,3-4", 3, 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* g = grid();
    kid(g, "a");
    kid(g, "b");
    html::element* x = kid(g, "x");
    if (r.left) x->c_style->left = number(r.left);
    if (r.right) x->c_style->right = number(r.right);
    if (r.top) x->c_style->top = number(r.top);
    if (r.bottom) x->c_style->bottom = number(r.bottom);
    lay_out(g, 300);
    EXPECT_EQ(cells(g), r.cells);
    EXPECT_EQ(g->column_count(), r.columns);
    EXPECT_EQ(g->row_count(), r.rows);
  }
}

TEST_F(GridFlowTest, Templates) {
  struct row {
    const char* why;
    tool::value form;
    int children;
    const char* cells;
    int columns, rows;
  };
  const row rows[] = {
      {"grid(1 1 2, 1 1 3)", call("grid", {ints({1, 1, 2}), ints({1, 1, 3})}), 3, "a:0-1,0-1 b:2-2,0-0 c:2-2,1-1", 3,
       2},
      {"grid(1 2 1): the 1s are no neighbours", call("grid", {ints({1, 2, 1})}), 2, "a:0-0,0-0 b:1-1,0-0 -:2-2,0-0", 3,
       1},
      {"grid(1 1, 1 2): the area swallows the 2", call("grid", {ints({1, 1}), ints({1, 2})}), 2, "a:0-1,0-1 b:0-1,2-2",
       2, 3},
      {"a plain integer row and a skipped argument",
       call("grid", {tool::value::make_int(1), tool::value::make_string("x"), ints({2, 3})}), 3,
       "a:0-0,0-0 b:0-0,2-2 c:1-1,2-2", 2, 3},
      {"grid(): every child a row of no columns", call("grid", {}), 2, "a:0--1,0-0 b:0--1,1-1", 0, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* g = grid(r.form);
    const char* n[] = {"a", "b", "c"};
    for (int i = 0; i < r.children; ++i) kid(g, n[i]);
    lay_out(g, 300);
    EXPECT_EQ(cells(g), r.cells);
    EXPECT_EQ(g->column_count(), r.columns);
    EXPECT_EQ(g->row_count(), r.rows);
  }
}

TEST_F(GridFlowTest, TemplateNamesAndTheLaterChild) {
  html::element* g = grid(call("grid", {names({"head", "head"}), names({"side", "main"})}));
  html::element* a = kid(g, "a");
  html::element* b = kid(g, "b");
  html::element* c = kid(g, "c");
  a->c_style->float_value = tool::value::make_string("main");
  b->c_style->float_value = tool::value::make_string("head");
  c->c_style->float_value = tool::value::make_string("main");
  lay_out(g, 300);
  // c takes "main" over from a, which no cell holds any more.
  EXPECT_EQ(cells(g), "b:0-1,0-0 -:0-0,1-1 c:1-1,1-1");
  EXPECT_EQ(g->item_at(1, 1), c);
  EXPECT_EQ(g->item_at(0, 1), b);
  EXPECT_EQ(g->item_at(1, 0), nullptr);
}

TEST_F(GridFlowTest, RowTemplates) {
  struct row {
    const char* why;
    tool::value form;
    bool rtl;
    const char* cells;
    int columns, rows;
  };
  const row rows[] = {
      {"row(label, input)", call("row", {tool::value::make_string("label"), tool::value::make_string("input")}), false,
       "l1:0-0,0-0 i1:1-1,0-0 l2:0-0,1-1 i2:1-1,1-1 p:0-1,2-2", 2, 3},
      {"right to left", call("row", {tool::value::make_string("label"), tool::value::make_string("input")}), true,
       "l1:1-1,0-0 i1:0-0,0-0 l2:1-1,1-1 i2:0-0,1-1 p:0-1,2-2", 2, 3},
      {"a list of names for one column", call("row", {names({"label", "p"}), tool::value::make_string("input")}), false,
       "l1:0-0,0-0 i1:1-1,0-0 l2:0-0,1-1 i2:1-1,1-1 p:0-0,2-2", 2, 3},
      {"row(): one column that accepts nothing", call("row", {}), false,
       "l1:0-0,0-0 i1:0-0,1-1 l2:0-0,2-2 i2:0-0,3-3 p:0-0,4-4", 1, 5},
      {"an unknown name accepts nothing", call("row", {tool::value::make_string("no-such-tag-here")}), false,
       "l1:0-0,0-0 i1:0-0,1-1 l2:0-0,2-2 i2:0-0,3-3 p:0-0,4-4", 1, 5},
      {"_unknown accepts any", call("row", {tool::value::make_string("_unknown")}), false,
       "l1:0-0,0-0 i1:0-0,1-1 l2:0-0,2-2 i2:0-0,3-3 p:0-0,4-4", 1, 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* g = grid(r.form);
    if (r.rtl) g->c_style->direction = 1;
    kid(g, "l1", html::tag::T_LABEL);
    kid(g, "i1", html::tag::T_INPUT);
    kid(g, "l2", html::tag::T_LABEL);
    kid(g, "i2", html::tag::T_INPUT);
    kid(g, "p", html::tag::T_P);
    lay_out(g, 300);
    EXPECT_EQ(cells(g), r.cells);
    EXPECT_EQ(g->column_count(), r.columns);
    EXPECT_EQ(g->row_count(), r.rows);
  }
}

// Looking a name up must not register it as a tag.
TEST_F(GridFlowTest, RowTemplateNamesAreNotRegistered) {
  const char* name = "grid-row-name-never-registered";
  ASSERT_EQ(html::tag::symbol_of(tool::string(name)).val(), 0);
  html::element* g = grid(call("row", {tool::value::make_string(name)}));
  kid(g, "a");
  lay_out(g, 300);
  EXPECT_EQ(html::tag::symbol_of(tool::string(name)).val(), 0);
}

TEST_F(GridFlowTest, ExpandRepeat) {
  tool::array<tool::value> list;
  list.push(call("repeat", {tool::value::make_int(3), px(7).to_value()}));
  list.push(call("repeat", {tool::value::make_int(0), px(100).to_value()}));
  list.push(call("repeat", {tool::value::make_int(-1), px(100).to_value()}));
  list.push(call("repeat", {tool::value::make_int(2)}));
  list.push(call("repeat", {tool::value::make_string("a"), px(100).to_value()}));
  list.push(px(9).to_value());
  list.push(call("repeat", {tool::value::make_int(2000000000), px(5).to_value()}));
  struct row {
    int limit;
    const char* sizes;  // the copies' widths in px
  };
  // The copies stop at the limit, inside a repeat or between entries.
  const row rows[] = {{0, ""}, {2, "7 7"}, {4, "7 7 7 9"}, {6, "7 7 7 9 5 5"}, {100000, nullptr}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.limit);
    const tool::array<tool::value> out = html::block_grid::expand_repeat(list, r.limit);
    ASSERT_EQ(out.size(), r.limit);
    if (!r.sizes) {
      EXPECT_EQ(out.last(), px(5).to_value());
      continue;
    }
    std::string sizes;
    for (const tool::value& v : out) sizes += (sizes.empty() ? "" : " ") + std::to_string(int(v.get_double()));
    EXPECT_EQ(sizes, r.sizes);
  }
}

// A repeat of a billion copies on a grid of two columns and two rows: only
// the copies the tracks take are made (a copy of each would take gigabytes).
TEST_F(GridFlowTest, AHugeRepeatCostsTheTracksItSizes) {
  html::element* g = grid();
  tool::array<tool::value> cols, rows;
  cols.push(call("repeat", {tool::value::make_int(1000000000), px(10).to_value()}));
  rows.push(call("repeat", {tool::value::make_int(2147483647), px(30).to_value()}));
  g->c_style->flow_columns = tool::value::make_array(cols);
  g->c_style->flow_rows = tool::value::make_array(rows);
  html::element* a = kid(g, "a");
  html::element* b = kid(g, "b");
  a->c_style->width = html::length_v(1, html::unit_type::sp);
  b->c_style->width = html::length_v(1, html::unit_type::sp);
  b->c_style->left = number(2);
  b->c_style->top = number(2);
  lay_out(g, 300);
  EXPECT_EQ(g->column_count(), 2);
  EXPECT_EQ(g->row_count(), 2);
  EXPECT_EQ(b->ldata->pos.x, 10);
  EXPECT_EQ(b->ldata->pos.y, 30);
}

// A template of one row of 20,000 values and 20,000 rows of one value each
// (about 200 KB of style text): padding every row to the widest would make
// 400 million slots. It costs the values it has, and every child still
// finds its cell.
TEST_F(GridFlowTest, ATemplateCostsTheValuesItHas) {
  const int wide = 20000;
  std::vector<int> first(wide);
  for (int i = 0; i < wide; ++i) first[i] = i + 1;
  std::vector<tool::value> args = {ints(first)};
  for (int i = 0; i < wide; ++i) args.push_back(tool::value::make_int(wide + 1 + i));
  html::element* g = grid(call("grid", args));
  html::element* a = kid(g, "a");
  html::element* b = kid(g, "b");
  html::element* c = kid(g, "c");
  c->c_style->float_value = tool::value::make_string("nowhere");
  lay_out(g, 300);
  EXPECT_EQ(g->column_count(), wide);
  EXPECT_EQ(g->row_count(), wide + 2) << "the template's rows and one for the child no cell takes";
  EXPECT_EQ(data(g).cells.size(), 2 * wide + 1);
  EXPECT_EQ(g->item_at(0, 0), a);
  EXPECT_EQ(g->item_at(0, 1), b);
  EXPECT_EQ(g->item_at(wide + 1, wide - 1), c) << "a full-width row below";
  EXPECT_EQ(g->item_at(5, 0), nullptr);
}

// (An element without content keeps the plain block whatever its flow, so
// the grid class is set up by hand here.)
TEST_F(GridFlowTest, EmptyGrid) {
  html::element* g = html::block_grid::setup(grid());
  g->calc_intrinsic_widths(&v);
  EXPECT_EQ(g->layout_width(&v, 300), 0);
  EXPECT_EQ(g->layout_height(&v, 50), 300);  // answers the dimension width
  EXPECT_EQ(g->row_count(), 0);
  EXPECT_EQ(g->column_count(), 0);
  EXPECT_EQ(g->ldata->dim_min.x.val(), 0);
  EXPECT_EQ(g->ldata->dim_max.x.val(), 0);
  // Its heights are known too: a grid without tracks is laid out, not left
  // incomplete to be drawn.
  EXPECT_EQ(g->ldata->dim_min.y.val(), 0);
  EXPECT_EQ(g->ldata->dim_max.y.val(), 0);
  int row = -1;
  EXPECT_FALSE(g->row_at(&v, 0, row));
  gool::geom::range_t<int> r;
  EXPECT_FALSE(g->row_y_range(0, r));
}

// Three block children, one per column, minimums 50, 80 and 20 with a
// column gap of 10: the min-content width has gaps only between columns.
TEST_F(GridFlowTest, MinContentWidthCountsGapsBetweenColumns) {
  html::element* g = grid(call("grid", {ints({1, 2, 3})}));
  g->c_style->border_spacing_x = px(10);
  const int widths[] = {50, 80, 20};
  const char* n[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) kid(g, n[i])->c_style->width = px(widths[i]);
  lay_out(g, 400);
  EXPECT_EQ(g->ldata->dim_min.x.val(), 50 + 10 + 80 + 10 + 20);
}

// The column gap against a middle child's margins: the larger wins.
TEST_F(GridFlowTest, ColumnGapCollapsesWithMargins) {
  struct row {
    int left, right, before, after;
  };
  for (const row& r : {row{4, 6, 10, 10}, row{15, 15, 15, 15}}) {
    html::element* g = grid(call("grid", {ints({1, 2, 3})}));
    g->c_style->border_spacing_x = px(10);
    kid(g, "a");
    html::element* b = kid(g, "b");
    kid(g, "c");
    b->c_style->margin[0] = px(r.left);
    b->c_style->margin[2] = px(r.right);
    lay_out(g, 400);
    const html::grid_track_list& cols = data(g).columns;
    EXPECT_EQ(cols.track(1)->gap.val(), r.before) << r.left;
    EXPECT_EQ(cols.track(2)->gap.val(), r.after) << r.right;
    EXPECT_EQ(cols.track(0)->gap.val(), 0);  // no column gap before the first
  }
}

TEST_F(GridFlowTest, HiddenOverflowKeepsTheColumnAtItsMinimum) {
  html::element* g = grid(call("grid", {ints({1, 2})}));
  html::element* a = kid(g, "a");
  a->c_style->width = html::length_v();
  a->c_style->min_width = px(30);
  html::element* inner = dom.block("wide", a);
  inner->c_style->width = px(500);
  inner->c_style->height = px(5);
  kid(g, "b");
  lay_out(g, 400);
  const html::grid_track_list& cols = data(g).columns;
  EXPECT_GE(cols.track(0)->max_content, 500);
  a->c_style->overflow_x = 2;
  a->reset_style();
  g->drop_layout(&v);
  lay_out(g, 400);
  EXPECT_LE(data(g).columns.track(0)->max_content, data(g).columns.track(0)->min);
}

// A block child is stretched to its columns; the tracks' start goes to the
// child's position with the grid's inner edges.
TEST_F(GridFlowTest, BlockChildrenFillTheirSpanAndArePlaced) {
  html::element* g = grid(call("grid", {ints({1, 2}), ints({3, 3})}));
  g->c_style->border_spacing_x = px(10);
  g->c_style->border_spacing_y = px(4);
  html::element* a = kid(g, "a");
  html::element* b = kid(g, "b");
  html::element* c = kid(g, "c");
  a->c_style->width = html::length_v(1, html::unit_type::sp);
  b->c_style->width = html::length_v(1, html::unit_type::sp);
  lay_out(g, 210);
  // Two "1*" columns share 210 less the gap of 10.
  EXPECT_EQ(a->ldata->dim.x, 100);
  EXPECT_EQ(b->ldata->dim.x, 100);
  EXPECT_EQ(c->ldata->dim.x, 210);  // spans both columns and the gap
  EXPECT_EQ(a->ldata->pos.x, 0);
  EXPECT_EQ(b->ldata->pos.x, 110);
  EXPECT_EQ(c->ldata->pos.y, 14);  // below the first row and the row gap
  // Navigation: the column gap belongs to the column on its left, the row
  // gap to the row below.
  int column = -1, row = -1;
  EXPECT_TRUE(g->first_row(&v, 105, column));
  EXPECT_EQ(column, 0);
  EXPECT_TRUE(g->row_at(&v, 11, row));
  EXPECT_EQ(row, 1);
  EXPECT_FALSE(g->row_at(&v, 1000, row));
  gool::geom::range_t<int> range;
  EXPECT_TRUE(g->column_x_range(&v, 1, range));
  EXPECT_EQ(range.start, 110);
  EXPECT_EQ(range.end, 210);
  EXPECT_FALSE(g->column_x_range(&v, 2, range));
  tool::array<tool::handle<html::element>> in_row;
  g->row_elements(0, in_row);
  EXPECT_EQ(in_row.size(), 2);
  EXPECT_EQ(g->item_at(1, 1), c);
}

// An inline-level child of a fixed width in a cell wider than itself is
// placed by its own alignment; a block child is stretched to the span.
TEST_F(GridFlowTest, InlineChildrenAlignAndBlocksStretch) {
  struct row {
    int align, x;
  };
  for (const row& r : {row{1, 0}, row{2, 80}, row{3, 160}}) {
    html::element* g = grid(call("grid", {ints({1}), ints({2})}));
    tool::array<tool::value> cols;
    cols.push(px(200).to_value());
    g->c_style->flow_columns = tool::value::make_array(cols);
    html::element* s = kid(g, "s");
    s->c_style->width = px(40);
    s->c_style->display = 2;  // inline-block
    s->c_style->horizontal_align = r.align;
    html::element* b = kid(g, "b");
    b->c_style->width = html::length_v();
    lay_out(g, 300);
    EXPECT_EQ(s->ldata->dim.x, 40) << r.align;
    EXPECT_EQ(s->ldata->pos.x, r.x) << r.align;
    EXPECT_EQ(b->ldata->dim.x, 200) << r.align;
  }
}

// A grid whose content scrolls takes the bottom of its box as its baseline.
TEST_F(GridFlowTest, ScrollingGridBaselineIsItsBottom) {
  html::element* g = grid(call("grid", {ints({1})}));
  g->c_style->overflow_y = 2;
  g->c_style->height = px(50);
  kid(g, "a");
  lay_out(g, 300, 50);
  EXPECT_EQ(g->baseline(&v), float(g->ldata->outer_top() + g->ldata->dim.y));
}

// Two baseline-aligned inline children in one row, ascents 12 and 16 and
// descents 4 and 3: the row's record is 16 / 4 and its minimum 20.
TEST_F(GridFlowTest, RowBaselines) {
  html::element* g = grid(call("grid", {ints({1, 2})}));
  auto* a = stand_in(g, new dravin_test::metrics_stand_in(20, 20, 200, 12, 4), "a");
  auto* b = stand_in(g, new dravin_test::metrics_stand_in(20, 20, 200, 16, 3), "b");
  dravin_test::own_style(a).display = 2;
  dravin_test::own_style(b).display = 2;
  lay_out(g, 100);
  ASSERT_GE(data(g).row_baselines.size(), 1);
  EXPECT_EQ(data(g).row_baselines[0].ascent, 16);
  EXPECT_EQ(data(g).row_baselines[0].descent, 4);
  EXPECT_GE(data(g).rows.track(0)->min, 20);
}

// A second width pass at the same width returns the cached height without
// measuring again.
TEST_F(GridFlowTest, WidthPassIsCached) {
  html::element* g = grid();
  auto* s = stand_in(g, new dravin_test::layout_stand_in(40, 200, 4000), "s");
  g->ensure_layout(&v);
  const int first = g->set_width(&v, 100);
  const size_t widths = s->widths.size();
  EXPECT_EQ(g->layout_width(&v, 100), first);
  EXPECT_EQ(s->widths.size(), widths);
}

// The alignment of the columns and rows is the grid's content offset: the
// children keep their track positions, and they are hit (and drawn) where
// the offset moves them.
TEST_F(GridFlowTest, TrackAlignmentIsTheContentOffset) {
  struct row {
    int align, shift;
  };
  for (const row& r : {row{1, 0}, row{2, 50}, row{3, 100}}) {
    SCOPED_TRACE(r.align);
    html::element* g = grid(call("grid", {ints({1, 2})}));
    tool::array<tool::value> cols;
    cols.push(px(100).to_value());
    cols.push(px(100).to_value());
    g->c_style->flow_columns = tool::value::make_array(cols);
    g->c_style->horizontal_align = r.align;
    html::element* a = kid(g, "a");
    html::element* b = kid(g, "b");
    a->c_style->width = html::length_v();
    b->c_style->width = html::length_v();
    lay_out(g, 300);
    EXPECT_EQ(a->ldata->pos.x, 0);
    EXPECT_EQ(b->ldata->pos.x, 100);
    EXPECT_EQ(g->ldata->scroll_pos.x, -r.shift);
    EXPECT_EQ(g->find_element_at(&v, {r.shift + 5, 5}, html::HIT_ANY, html::HIT_EXACT), a);
    EXPECT_EQ(g->find_element_at(&v, {r.shift + 105, 5}, html::HIT_ANY, html::HIT_EXACT), b);
    // A repeated pass keeps the offset rather than adding it again.
    g->drop_layout(&v);
    lay_out(g, 300);
    EXPECT_EQ(g->ldata->scroll_pos.x, -r.shift);
    EXPECT_EQ(b->ldata->pos.x, 100);
  }
}

// Children with explicit places need not follow the rows: the hit test
// walks them all, the last one first.
TEST_F(GridFlowTest, HitTestingWalksEveryChild) {
  html::element* g = grid();
  html::element* a = kid(g, "a");
  html::element* b = kid(g, "b");
  a->c_style->top = number(2);
  b->c_style->top = number(1);
  lay_out(g, 100);
  ASSERT_GT(a->ldata->pos.y, b->ldata->pos.y);
  EXPECT_EQ(g->find_element_at(&v, {5, a->ldata->pos.y + 2}, html::HIT_ANY, html::HIT_EXACT), a);
  EXPECT_EQ(g->find_element_at(&v, {5, b->ldata->pos.y + 2}, html::HIT_ANY, html::HIT_EXACT), b);
}

// Baseline-aligned inline boxes without lines stand on their bottom edges:
// the row's record is taken at the height they are placed with, so the
// first layout already aligns them and a second one agrees.
TEST_F(GridFlowTest, InlineBoxesWithoutLinesShareTheRowBaseline) {
  html::element* g = grid(call("grid", {ints({1, 2})}));
  html::element* a = kid(g, "a");
  html::element* b = kid(g, "b");
  a->c_style->display = 2;  // inline-block
  b->c_style->display = 2;
  b->c_style->height = px(26);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    if (pass) g->drop_layout(&v);
    lay_out(g, 100);
    EXPECT_EQ(a->ldata->dim.y, 10);
    EXPECT_EQ(b->ldata->dim.y, 26);
    EXPECT_EQ(a->ldata->pos.y + 10, b->ldata->pos.y + 26);
    EXPECT_EQ(b->ldata->pos.y, 0);
  }
  // vertical-align top puts the short one at the top of its row.
  a->c_style->vertical_align = 1;
  a->reset_style();
  g->drop_layout(&v);
  lay_out(g, 100);
  EXPECT_EQ(a->ldata->pos.y, 0);
}

// A grid that is the base of a descendant's percentages measures its
// intrinsic widths on every width pass; any other keeps them.
TEST_F(GridFlowTest, PercentBaseMeasuresAgain) {
  for (bool base : {false, true}) {
    SCOPED_TRACE(base);
    html::element* g = grid();
    auto* s = stand_in(g, new dravin_test::layout_stand_in(50, 60, 4000), "s");
    lay_out(g, 200);
    EXPECT_EQ(g->ldata->dim_min.x.val(), 50);
    s->min_w = 80;
    s->max_w = 90;
    s->ldata->reset_intrinsics();
    if (base) g->flags.layout_bits |= html::LF_PERCENT_WIDTH_BASE;
    g->set_width(&v, 210);
    EXPECT_EQ(g->ldata->dim_min.x.val(), base ? 80 : 50);
  }
}

}  // namespace

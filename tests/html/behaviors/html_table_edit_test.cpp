// Table rows and columns inserted and deleted over the laid-out cell grid:
// one table of sections before, the operation at a caret's cell, markup
// after; each row undoes to the bytes before, redoes, and the result laid
// out anew covers every slot of every section exactly once. A section with
// a hole makes the deletions fail with the check "cell", the table as it
// was.
#include "engine/html/behaviors/editing/html_table_edit.h"

#include <set>

#include "engine/html/layout/html_block_table_body.h"
#include "tests/html/behaviors/editing_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using namespace html::behavior;
using dravin_test::place;

// These values name the operations that TableEdit::run performs at the cell of a given id, each
// through a table function working on the laid-out grid and the undo stack. The tests compare the
// markup after the operation, after one undo and after one redo, and watch the recorder for
// reports. The result is then loaded again, and coverage checks the grid that its written spans
// produce. Merging and splitting skip run and take a rectangle of slots directly, and a last test
// gives run a table with a hole.
enum table_op { ROW_BEFORE, ROW_AFTER, COLUMN_BEFORE, COLUMN_AFTER, DELETE_ROWS, DELETE_COLUMNS };

class TableEdit : public dravin_test::editing_fixture {
 public:
  // The layout has to come first, because the cell rectangle is read from the laid-out grid. False
  // means either that no cell was found at the caret or that the operation refused, so a test that
  // expects false needs a further check to tell which.
  bool run(table_op op, const char* id) {
    lay_out();
    cell_rect rect;
    if (!caret_cell_rect(at({id, 0, 0}), rect)) return false;
    // The last argument of the insertions chooses the side: false puts the new row or column
    // before the caret's cell, true after it.
    switch (op) {
      case ROW_BEFORE: return insert_table_row(v, stack, rect, false);
      case ROW_AFTER: return insert_table_row(v, stack, rect, true);
      case COLUMN_BEFORE: return insert_table_column(v, stack, rect, false);
      case COLUMN_AFTER: return insert_table_column(v, stack, rect, true);
      case DELETE_ROWS: return delete_table_rows(v, stack, rect);
      case DELETE_COLUMNS: return delete_table_columns(v, stack, rect);
    }
    return false;
  }
  // Every section of the document's tables: each slot covered by one cell,
  // the cells' extents adding up to the grid.
  std::string coverage() {
    // Called on freshly loaded markup, so the grid must be laid out before its dimensions are
    // read.
    lay_out();
    std::string out;
    std::vector<node*> pending{ctx.root()};
    while (!pending.empty()) {
      node* n = pending.back();
      pending.pop_back();
      if (!n->is_element()) continue;
      element* e = static_cast<element*>(n);
      // Children are pushed before the test for a section, so tables nested in cells are checked
      // as well.
      for (const tool::handle<node>& c : e->children) pending.push_back(c);
      if (!e->is_table_body()) continue;
      const block_table_body* s = static_cast<block_table_body*>(e);
      int rows = 0, columns = 0;
      s->get_dimensions(rows, columns);
      std::set<element*> cells;
      int area = 0;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
          // First and last row and column of the cell found, both inclusive, hence the + 1 in the
          // area: a cell with colspan 2 in one row counts 1 * 2.
          int r0, r1, c0, c1;
          // A spanning cell is found once for each slot it covers; the set lets its area be added
          // only the first time.
          element* cell = s->find_cell(r, c, r0, r1, c0, c1);
          if (!cell)
            out += "hole at " + std::to_string(r) + "," + std::to_string(c) + " ";
          else if (cells.insert(cell).second)
            area += (r1 - r0 + 1) * (c1 - c0 + 1);
        }
      // Cells that share a slot add up to more than the grid. A hole makes the sum fall short, so
      // it gives this message too: three single cells in a 2x2 grid make 3 and not 4.
      if (area != rows * columns) out += "extents overlap ";
    }
    return out;
  }
};

// Both macros join adjacent string literals, so their arguments must be literals themselves;
// grid3, a pointer, cannot be passed to them.
#define TR(x) "<tr>" x "</tr>"
#define TABLE(x) "<table><tbody>" x "</tbody></table>"
const char* const grid3 = TABLE(TR("<td>a</td><td>b</td><td>c</td>") TR("<td>d</td><td id=e>e</td><td>f</td>")
                                    TR("<td>g</td><td>h</td><td>i</td>"));

// Spans are where the rows differ most. A rowspan of 2 that starts above the new row grows to 3,
// and the new row gets cells only for the two other columns. Before a cell with rowspan 2 the new
// column gets one cell with rowspan 2, and nothing is added to the row below. A cell with rowspan
// 2 whose first row is deleted moves to the next row in its own column, and its span of 1 is no
// longer written.
TEST_F(TableEdit, BeforeOperationAfterUndoRedo) {
  struct row {
    const char* what;
    const char* markup;  // inside <div id=r>
    // This cell needs some content, as the caret is placed in its first child.
    const char* caret;   // the id of the caret's cell
    table_op op;
    const char* after;
  } rows[] = {
      {"a row after the middle row of 3x3", grid3, "e", ROW_AFTER,
       TABLE(TR("<td>a</td><td>b</td><td>c</td>") TR("<td>d</td><td id=\"e\">e</td><td>f</td>")
                 TR("<td></td><td></td><td></td>") TR("<td>g</td><td>h</td><td>i</td>"))},
      {"a row before the first of 2x2", TABLE(TR("<td id=a>a</td><td>b</td>") TR("<td>c</td><td>d</td>")), "a",
       ROW_BEFORE, TABLE(TR("<td></td><td></td>") TR("<td id=\"a\">a</td><td>b</td>") TR("<td>c</td><td>d</td>"))},
      {"a cell spanning into the new row grows",
       TABLE(TR("<td rowspan=2>a</td><td>b</td><td>c</td>") TR("<td id=e>e</td><td>f</td>")
                 TR("<td>g</td><td>h</td><td>i</td>")),
       "e", ROW_BEFORE,
       TABLE(TR("<td rowspan=\"3\">a</td><td>b</td><td>c</td>") TR("<td></td><td></td>")
                 TR("<td id=\"e\">e</td><td>f</td>") TR("<td>g</td><td>h</td><td>i</td>"))},
      {"a column before the middle of 3x3", grid3, "e", COLUMN_BEFORE,
       TABLE(TR("<td>a</td><td></td><td>b</td><td>c</td>") TR("<td>d</td><td></td><td id=\"e\">e</td><td>f</td>")
                 TR("<td>g</td><td></td><td>h</td><td>i</td>"))},
      {"a column after the last of 2x2", TABLE(TR("<td>a</td><td id=b>b</td>") TR("<td>c</td><td>d</td>")), "b",
       COLUMN_AFTER, TABLE(TR("<td>a</td><td id=\"b\">b</td><td></td>") TR("<td>c</td><td>d</td><td></td>"))},
      {"a cell spanning across the new column grows",
       TABLE(TR("<td colspan=2>a</td><td>b</td>") TR("<td>c</td><td id=d>d</td><td>e</td>")), "d", COLUMN_BEFORE,
       TABLE(TR("<td colspan=\"3\">a</td><td>b</td>") TR("<td>c</td><td></td><td id=\"d\">d</td><td>e</td>"))},
      {"beside a row-spanning cell at the new column the new cell spans too",
       TABLE(TR("<td>a</td><td id=b rowspan=2>b</td>") TR("<td>c</td>")), "b", COLUMN_BEFORE,
       TABLE(TR("<td>a</td><td rowspan=\"2\"></td><td id=\"b\" rowspan=\"2\">b</td>") TR("<td>c</td>"))},
      {"deleting a row a cell spans lowers its rowspan",
       TABLE(TR("<td rowspan=3>a</td><td>b</td>") TR("<td id=c>c</td>") TR("<td>d</td>")), "c", DELETE_ROWS,
       TABLE(TR("<td rowspan=\"2\">a</td><td>b</td>") TR("<td>d</td>"))},
      {"a spanning cell of a deleted row moves into the next",
       TABLE(TR("<td>a</td><td>b</td>") TR("<td id=c rowspan=2>c</td><td>d</td>") TR("<td>f</td>")), "c", DELETE_ROWS,
       TABLE(TR("<td>a</td><td>b</td>") TR("<td id=\"c\">c</td><td>f</td>"))},
      {"deleting a column a cell spans lowers its colspan",
       TABLE(TR("<td colspan=3>a</td>") TR("<td>b</td><td>c</td><td id=d>d</td>")), "d", DELETE_COLUMNS,
       TABLE(TR("<td colspan=\"2\">a</td>") TR("<td>b</td><td>c</td>"))},
      {"the middle column of 3x3", grid3, "e", DELETE_COLUMNS,
       TABLE(TR("<td>a</td><td>c</td>") TR("<td>d</td><td>f</td>") TR("<td>g</td><td>i</td>"))},
      {"the only row of the only section takes the table", "<p>x</p>" TABLE(TR("<td id=a>a</td><td>b</td>")), "a",
       DELETE_ROWS, "<p>x</p>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Made anew for each row and before the operation, so the count at the end covers this row
    // alone.
    dravin_test::report_recorder reports;
    load(std::string("<div id=r>") + r.markup + "</div>");
    const std::string before = content();
    ASSERT_TRUE(run(r.op, r.caret));
    EXPECT_EQ(content(), r.after);
    // The row before left its own step on the stack, so this also relies on load starting with an
    // empty one.
    EXPECT_EQ(stack.undo_count(), 1);
    ASSERT_TRUE(stack.undo(v));
    EXPECT_EQ(content(), before);
    ASSERT_TRUE(stack.redo(v));
    EXPECT_EQ(content(), r.after);
    EXPECT_EQ(reports.size(), 0u);
    // Loading the markup again builds the grid from the rowspan and colspan values as written, and
    // not from the tree that the operation edited.
    load(std::string("<div id=r>") + content() + "</div>");
    // Holds trivially for the row that removes the whole table, as no section is left to visit.
    EXPECT_EQ(coverage(), "");
  }
}

// Merging and splitting over a rectangle of slots of the first section.
TEST_F(TableEdit, MergeAndSplit) {
  struct row {
    const char* what;
    const char* markup;
    // Counted from 0 with both ends included: 0, 1, 0, 1 in grid3 covers a, b, d and e.
    int row_first, row_last, col_first, col_last;
    bool merge;
    // In the row with rowspan 3 the rectangle ends at row 1, so the cell is split there first: an
    // empty cell takes its place in row 2, and the merged cell leaves row 1 without cells.
    const char* after;
  } rows[] = {
      {"2x2 into one cell, the contents in row order", grid3, 0, 1, 0, 1, true,
       TABLE(TR("<td colspan=\"2\" rowspan=\"2\">abde</td><td>c</td>") TR("<td>f</td>")
                 TR("<td>g</td><td>h</td><td>i</td>"))},
      {"1x3: rowspan 1 written", grid3, 2, 2, 0, 2, true,
       TABLE(TR("<td>a</td><td>b</td><td>c</td>") TR("<td>d</td><td id=\"e\">e</td><td>f</td>")
                 TR("<td colspan=\"3\" rowspan=\"1\">ghi</td>"))},
      {"a cell reaching out is split first",
       TABLE(TR("<td rowspan=3>a</td><td>b</td>") TR("<td>c</td>") TR("<td>d</td>")), 0, 1, 0, 1, true,
       TABLE(TR("<td colspan=\"2\" rowspan=\"2\">abc</td>") TR("") TR("<td></td><td>d</td>"))},
      {"a header cell of the first row splits into header cells",
       "<table><thead><tr><th colspan=2>h</th></tr></thead><tbody><tr><td>a</td><td>b</td></tr></tbody></table>", 0, 0,
       0, 1, false,
       "<table><thead><tr><th>h</th><th></th></tr></thead><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"},
      {"a cell spanning rows below the first row splits into TD cells",
       TABLE(TR("<td>a</td><td>b</td>") TR("<td>c</td><td rowspan=2>d</td>") TR("<td>e</td>")), 1, 1, 1, 1, false,
       TABLE(TR("<td>a</td><td>b</td>") TR("<td>c</td><td>d</td>") TR("<td>e</td><td></td>"))},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    dravin_test::report_recorder reports;
    load(std::string("<div id=r>") + r.markup + "</div>");
    // Needed before the rectangle is used, since load alone gives no grid.
    lay_out();
    const std::string before = content();
    element* section = nullptr;
    std::vector<node*> pending{ctx.root()};
    while (!pending.empty() && !section) {
      node* n = pending.back();
      pending.pop_back();
      if (!n->is_element()) continue;
      element* e = static_cast<element*>(n);
      if (e->is_table_body()) section = e;
      // Pushed last to first so that they are popped in document order; the section found is then
      // the first one, which is the thead in the header row's case.
      for (int i = e->children.size() - 1; i >= 0; --i) pending.push_back(e->children[i]);
    }
    ASSERT_TRUE(section);
    // Built by hand and not from a caret, so it can cover several cells or only part of one.
    const cell_rect rect{static_cast<block_table_body*>(section), r.row_first, r.row_last, r.col_first, r.col_last};
    ASSERT_TRUE(r.merge ? merge_table_cells(v, stack, rect) : split_table_cells(v, stack, rect));
    EXPECT_EQ(content(), r.after);
    ASSERT_TRUE(stack.undo(v));
    EXPECT_EQ(content(), before);
    ASSERT_TRUE(stack.redo(v));
    EXPECT_EQ(content(), r.after);
    EXPECT_EQ(reports.size(), 0u);
  }
  // A single slot neither merges nor, without a span, splits.
  load(std::string("<div id=r>") + grid3 + "</div>");
  lay_out();
  cell_rect one;
  ASSERT_TRUE(caret_cell_rect(at({"e", 0, 0}), one));
  // The refusals must leave no step behind, which the count of 0 below checks.
  EXPECT_FALSE(merge_table_cells(v, stack, one));
  EXPECT_FALSE(can_split_cells(one));
  EXPECT_EQ(stack.undo_count(), 0);
}

TEST_F(TableEdit, AHoleFailsAndLeavesTheTable) {
  // The second row has one cell for two columns, so slot 1,1 belongs to no cell.
  const char* const holed = "<div id=r>" TABLE(TR("<td id=a>a</td><td>b</td>") TR("<td>c</td>")) "</div>";
  // Inserting a row fails here as well, but only the deletions are held to a report.
  for (table_op op : {DELETE_ROWS, DELETE_COLUMNS, ROW_AFTER}) {
    load(holed);
    const std::string before = content();
    // Inside the loop, so that exactly one report is expected of each deletion and none carries
    // over.
    dravin_test::report_recorder reports;
    EXPECT_FALSE(run(op, "a")) << int(op);
    EXPECT_EQ(content(), before) << int(op);
    EXPECT_EQ(stack.undo_count(), 0);
    if (op != ROW_AFTER) {
      // Must stop the test when nothing was reported, because the next line reads the first entry.
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports.reports()[0].expr, "cell");
    }
  }
}

}  // namespace

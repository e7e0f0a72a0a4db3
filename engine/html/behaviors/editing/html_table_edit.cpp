/*
 * Edits the rows, columns and cells of a table by reading the cell grid of a laid-out section and
 * writing the changes to the tree and to the rowspan and colspan attributes. Each editing function
 * ends a running composition, then works inside one undo_stack::transact step, which is refused
 * when the lambda answers false. The code goes on reading the same grid while the tree changes, so
 * child positions come from cell_insert_index rather than from column numbers. Merging shares
 * split_cell with splitting, and both deletions go through delete_cell_rect.
 */
#include "engine/html/behaviors/editing/html_table_edit.h"

#include <string>
#include <unordered_set>

#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_insert_row.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

struct extent {
  int row_first = 0, row_last = -1, col_first = 0, col_last = -1;
};

// Looks a slot up by coverage, not by origin: for a cell over rows 1-2, asking for row 2 answers
// that cell with row_first 1. Callers compare `x` with the slot to tell an origin from a covered
// slot; null means a hole.
element* covering(const block_table_body* s, int row, int column, extent& x) {
  return s->find_cell(row, column, x.row_first, x.row_last, x.col_first, x.col_last);
}

element* row_at(const block_table_body* s, int r) {
  const block_table_body::layout_data* d = s->body_data();
  return d && r >= 0 && r < d->rows.size() ? d->rows[r].row.ptr() : nullptr;
}

// Number of positions two inclusive ranges share, 0 when they are apart. Rows 1-3 against 2-5:
// min(3, 5) - max(1, 2) + 1 = 2.
int overlap(int a0, int a1, int b0, int b1) { return tool::max(0, tool::min(a1, b1) - tool::max(a0, b0) + 1); }

// A span of 1 is what a cell has without the attribute, so the attribute is removed rather than
// written. A count of 0 or less fails the step.
void set_span(view* v, editing_ctx& ctx, action& act, element* cell, int attr, int n) {
  EDIT_CHECK(n > 0);
  if (n == 1) {
    if (cell->attributes.value_of(symbol_v(attr))) ops::remove_attribute(v, ctx, act, cell, symbol_v(attr));
    return;
  }
  ops::set_attribute(v, ctx, act, cell, symbol_v(attr), tool::ustring(tool::string(std::to_string(n).c_str())));
}

tool::handle<element> empty_cell_like(const element* x) { return new element(x->tag); }

// The sections of the section's table, in order; the section alone when
// the table holds it anonymously.
tool::array<block_table_body*> sections_of(block_table_body* s) {
  tool::array<block_table_body*> out;
  element* table = s->find_table();
  if (table && s->parent_element() == table)
    for (const tool::handle<node>& c : table->children)
      if (c->is_element() && static_cast<element*>(c.ptr())->is_table_body())
        out.push(static_cast<block_table_body*>(static_cast<element*>(c.ptr())));
  if (!out.size()) out.push(s);
  return out;
}

}  // namespace

// Works on child indices, not columns, because slots covered by a rowspan from above have no child
// in this row. If column 0 is covered that way and the cell of column 1 is child 0, a new cell for
// column 2 goes to index 1.
int cell_insert_index(const block_table_body* section, int row, int column, const element* skip) {
  element* r = row_at(section, row);
  EDIT_CHECK(r);
  int at = 0;
  for (int k = 0; k < column; ++k) {
    element* c = section->get_cell(row, k);
    // spanned_cell() marks a covered slot and must be sorted out before the pointer is followed.
    // The parent test passes over cells that no longer belong to this row though the grid lists
    // them: their index would count in another parent.
    if (!c || c == block_table_body::spanned_cell() || c == skip || c->parent_element() != r) continue;
    at = c->index() + 1;
  }
  return at;
}

bool caret_cell_rect(const bookmark& caret, cell_rect& out) {
  if (!caret.valid()) return false;
  element* e = caret.node->nearest_element();
  element* cell = e ? e->find_table_cell() : nullptr;
  element* row = cell ? cell->layout_parent() : nullptr;
  element* section = row ? row->layout_parent() : nullptr;
  if (!section || !section->is_table_body()) return false;
  block_table_body* s = static_cast<block_table_body*>(section);
  int r = 0, c = 0;
  if (!s->get_cell_extent(cell, r, c)) return false;
  // One slot even for a spanning cell. With a cell over columns 1-2, inserting a column after it
  // therefore gives n = 2, which lies inside the cell, and its colspan grows to 3.
  out = cell_rect{s, r, r, c, c};
  return true;
}

bool insert_table_row(view* v, undo_stack& history, const cell_rect& at, bool after) {
  block_table_body* s = at.section;
  int rows = 0, columns = 0;
  if (!s || !s->get_dimensions(rows, columns) || !rows) return false;
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  return history.transact(v, tool::make_slice(u"insert row"), [&](action& act) {
    const int n = after ? at.row_last + 1 : at.row_first;
    element* first_row = row_at(s, 0);
    EDIT_CHECK(first_row);
    element* parent = first_row->parent_element();
    EDIT_CHECK(parent);
    const int place = n < rows && row_at(s, n) ? row_at(s, n)->index() : parent->children.size();
    const tool::handle<element> tr = new element(tag_id(tag::T_TR));
    std::unordered_set<const element*> grown;
    for (int c = 0; c < columns; ++c) {
      extent x;
      element* cell = covering(s, n < rows ? n : rows - 1, c, x);
      // A hole in the reference row: no row at all.
      if (!cell) return false;
      // Past the last row, that row only lends its tags. Its extent is replaced by the single slot
      // at `n`; otherwise the test below would take its cells as reaching into the new row and
      // grow them.
      if (n >= rows) x = extent{n, n, c, c};
      if (x.row_first < n) {
        // A cell with a colspan comes up once per column; `grown` lets its rowspan rise by 1 only
        // the first time.
        if (grown.insert(cell).second) set_span(v, ctx, act, cell, ATTR_ROWSPAN, span_of(cell, ATTR_ROWSPAN) + 1);
      } else {
        tr->append_child(empty_cell_like(cell), nullptr);
      }
    }
    if (!tr->children.size()) return false;
    ops::insert_node(v, ctx, act, parent, place, tr);
    // The caret goes to the last new cell and the anchor to the first, so the new row is selected.
    ctx.set_selection(v, ops::start_of(tr->children.last()), ops::start_of(tr->children.first()));
    return true;
  });
}

bool insert_table_column(view* v, undo_stack& history, const cell_rect& at, bool after) {
  if (!at.section) return false;
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  const int n = after ? at.col_last + 1 : at.col_first;
  return history.transact(v, tool::make_slice(u"insert column"), [&](action& act) {
    bookmark first, last;
    for (block_table_body* s : sections_of(at.section)) {
      int rows = 0, columns = 0;
      if (!s->get_dimensions(rows, columns)) continue;
      first = last = bookmark();
      for (int r = rows - 1; r >= 0; --r) {
        extent x;
        element* cell = covering(s, r, n < columns ? n : columns - 1, x);
        if (!cell) {
          if (r == 0) first = last = bookmark();
          continue;
        }
        // Beyond the last column no cell is cut through: the extent becomes the single slot (r,
        // n), so the row gets a cell of its own and no rowspan is taken over.
        if (n >= columns) x = extent{r, r, n, n};
        // A cell over several rows is dealt with at its first row only. For rows 1-3, the passes
        // for 3 and 2 stop here and the one for 1 does the work.
        if (x.row_first < r) continue;
        if (x.col_first < n) {
          set_span(v, ctx, act, cell, ATTR_COLSPAN, span_of(cell, ATTR_COLSPAN) + 1);
          continue;
        }
        element* row = row_at(s, r);
        EDIT_CHECK(row);
        const tool::handle<element> fresh = empty_cell_like(cell);
        // Beside a cell spanning rows from the new column on, the new cell
        // spans them too: the rows below would be left a cell short.
        if (x.row_last > x.row_first)
          fresh->attributes.set(symbol_v(ATTR_ROWSPAN),
                                tool::ustring(tool::string(std::to_string(x.row_last - x.row_first + 1).c_str())));
        ops::insert_node(v, ctx, act, row, cell_insert_index(s, r, n, nullptr), fresh);
        // Rows are walked upwards, so the first cell made is the lowest and stays `last`, while
        // `first` is overwritten until it holds the topmost.
        if (!last.valid()) last = ops::start_of(fresh);
        first = ops::start_of(fresh);
      }
    }
    if (!last.valid()) return false;
    ctx.set_selection(v, last, first);
    return true;
  });
}

namespace {

// Deletes the rectangle of one section (see the header); true when the
// whole table went.
bool delete_cell_rect(view* v, editing_ctx& ctx, action& act, block_table_body* s, int row_first, int row_last,
                      int col_first, int col_last) {
  int rows = 0, columns = 0;
  EDIT_CHECK(s->get_dimensions(rows, columns));
  if (row_first <= 0 && row_last >= rows - 1 && col_first <= 0 && col_last >= columns - 1) {
    element* table = s->find_table();
    EDIT_CHECK(table);
    ops::delete_node(v, ctx, act, table);
    return true;
  }
  std::unordered_set<const element*> seen;
  tool::array<tool::handle<element>> doomed;
  // The branches below rely on the callers: unless the full column range is given, the row range
  // must be the full one, as the column branch compares columns alone.
  const bool whole_rows = col_first <= 0 && col_last >= columns - 1;
  for (int r = rows - 1; r >= 0; --r)
    for (int c = columns - 1; c >= 0; --c) {
      extent x;
      element* cell = covering(s, r, c, x);
      EDIT_CHECK(cell);
      if (!seen.insert(cell).second) continue;
      // Keeps the cell alive between its removal from the old row and its insertion into the next
      // one.
      const tool::handle<element> hold(cell);
      if (whole_rows) {
        const int l = overlap(row_first, row_last, x.row_first, x.row_last);
        if (!l) continue;
        // Starts above the deleted rows: the cell stays and loses the rows that go. Over rows 0-3
        // with 1-2 deleted, l = 2 and rowspan 4 becomes 2.
        if (x.row_first < row_first) {
          set_span(v, ctx, act, cell, ATTR_ROWSPAN, span_of(cell, ATTR_ROWSPAN) - l);
        } else if (x.row_last > row_last) {
          // Starts in a deleted row but ends below: it moves to the first row kept. Over rows 1-3
          // with 0-1 deleted, l = 1, rowspan 3 becomes 2 and the cell goes to row 2.
          element* next = row_at(s, row_last + 1);
          EDIT_CHECK(next);
          const int at = cell_insert_index(s, row_last + 1, x.col_first, cell);
          set_span(v, ctx, act, cell, ATTR_ROWSPAN, span_of(cell, ATTR_ROWSPAN) - l);
          ops::delete_node(v, ctx, act, cell);
          ops::insert_node(v, ctx, act, next, tool::min(at, next->children.size()), cell);
        }
      } else {
        const int l = overlap(col_first, col_last, x.col_first, x.col_last);
        if (!l) continue;
        if (x.col_first < col_first || x.col_last > col_last)
          set_span(v, ctx, act, cell, ATTR_COLSPAN, span_of(cell, ATTR_COLSPAN) - l);
        else if (r == x.row_first && c == x.col_first)
          doomed.push(cell);
      }
    }
  if (whole_rows) {
    // Only now, after the walk has moved out the cells that go on below; removed earlier, a row
    // would take them with it.
    for (int r = row_last; r >= row_first; --r) {
      element* row = row_at(s, r);
      if (row && row->parent_element()) ops::delete_node(v, ctx, act, row);
    }
  } else {
    for (const tool::handle<element>& cell : doomed) ops::delete_node(v, ctx, act, cell);
  }
  return false;
}

}  // namespace

namespace {

struct made_cell {
  int row, column;
  element* cell;
};

// Splits a spanning cell into single cells: a new empty one for every
// slot of its extent but its origin (the tag of the cell in the section's
// first row or column, else TD), each row's new cells in column order;
// the cell loses its spans. Answers the cells made.
tool::array<made_cell> split_cell(view* v, editing_ctx& ctx, action& act, const block_table_body* s, element* x,
                                  const extent& e) {
  tool::array<made_cell> made;
  for (int i = e.row_first; i <= e.row_last; ++i) {
    element* row = row_at(s, i);
    EDIT_CHECK(row);
    int placed = 0;
    for (int j = e.col_first; j <= e.col_last; ++j) {
      if (i == e.row_first && j == e.col_first) continue;
      const tool::handle<element> fresh = new element(i == 0 || j == 0 ? x->tag : tag_id(tag::T_TD));
      // The grid does not show the cells just made, so cell_insert_index gives the same answer
      // along the row and `placed` counts on from it. For a cell at child 1 over columns 1-3,
      // column 2 goes to index 2 + 0 and column 3 to 2 + 1.
      const int at = cell_insert_index(s, i, j, nullptr) + placed++;
      ops::insert_node(v, ctx, act, row, tool::min(at, row->children.size()), fresh);
      made.push(made_cell{i, j, fresh});
    }
  }
  set_span(v, ctx, act, x, ATTR_COLSPAN, 1);
  set_span(v, ctx, act, x, ATTR_ROWSPAN, 1);
  return made;
}

bool spans(const element* cell) { return span_of(cell, ATTR_COLSPAN) > 1 || span_of(cell, ATTR_ROWSPAN) > 1; }

}  // namespace

bool can_split_cells(const cell_rect& at) {
  if (!at.section) return false;
  for (int r = at.row_first; r <= at.row_last; ++r)
    for (int c = at.col_first; c <= at.col_last; ++c) {
      element* cell = at.section->get_cell(r, c);
      if (cell && cell != block_table_body::spanned_cell() && spans(cell)) return true;
    }
  return false;
}

bool merge_table_cells(view* v, undo_stack& history, const cell_rect& at) {
  block_table_body* s = at.section;
  int rows = 0, columns = 0;
  if (!s || !s->get_dimensions(rows, columns)) return false;
  if (at.row_last <= at.row_first && at.col_last <= at.col_first) return false;
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  return history.transact(v, tool::make_slice(u"merge cells"), [&](action& act) {
    const int width = at.col_last - at.col_first + 1, height = at.row_last - at.row_first + 1;
    // Row-major table of the rectangle, holding a cell at its origin slot and null elsewhere. For
    // rows 1-2 and columns 2-4 the width is 3, so slot (2, 3) is index 1 * 3 + 1 = 4.
    tool::array<element*> slots;
    slots.size(width * height);
    for (element*& e : slots) e = nullptr;
    auto slot = [&](int r, int c) -> element** {
      if (r < at.row_first || r > at.row_last || c < at.col_first || c > at.col_last) return nullptr;
      return &slots[(r - at.row_first) * width + (c - at.col_first)];
    };
    std::unordered_set<const element*> seen;
    for (int r = rows - 1; r >= 0; --r)
      for (int c = columns - 1; c >= 0; --c) {
        extent x;
        element* cell = covering(s, r, c, x);
        if (!cell || !overlap(at.row_first, at.row_last, x.row_first, x.row_last) ||
            !overlap(at.col_first, at.col_last, x.col_first, x.col_last) || !seen.insert(cell).second)
          continue;
        const bool outside = x.row_first < at.row_first || x.row_last > at.row_last || x.col_first < at.col_first ||
                             x.col_last > at.col_last;
        // A cell reaching out of the rectangle goes to single cells first;
        // those inside join the merge.
        if (outside)
          for (const made_cell& m : split_cell(v, ctx, act, s, cell, x))
            if (element** to = slot(m.row, m.column)) *to = m.cell;
        if (element** to = slot(x.row_first, x.col_first)) *to = cell;
      }
    // The first filled slot in row order survives the merge; the others hand over their children
    // and are deleted.
    element* first = nullptr;
    for (element* cell : slots) {
      if (!cell) continue;
      if (!first) {
        first = cell;
        continue;
      }
      // A copy is needed because deleting the children empties the list being read; its handles
      // also keep the nodes alive until they are inserted again.
      const tool::array<tool::handle<node>> moved = cell->children.copy();
      if (moved.size()) {
        ops::delete_nodes(v, ctx, act, cell, 0, moved.size());
        ops::insert_nodes_at(v, ctx, act, first, first->children.size(), moved);
      }
      ops::delete_node(v, ctx, act, cell);
    }
    if (!first) return false;
    ops::set_attribute(v, ctx, act, first, symbol_v(ATTR_COLSPAN),
                       tool::ustring(tool::string(std::to_string(width).c_str())));
    ops::set_attribute(v, ctx, act, first, symbol_v(ATTR_ROWSPAN),
                       tool::ustring(tool::string(std::to_string(height).c_str())));
    ctx.set_selection(v, ops::end_of(first->children.size() ? first->children.last().ptr() : first),
                      ops::start_of(first->children.size() ? first->children.first().ptr() : first));
    return true;
  });
}

bool split_table_cells(view* v, undo_stack& history, const cell_rect& at) {
  block_table_body* s = at.section;
  if (!s || !can_split_cells(at)) return false;
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  return history.transact(v, tool::make_slice(u"split cells"), [&](action& act) {
    // Visited last first, so that the indices of earlier cells stay as the
    // grid has them.
    for (int r = at.row_last; r >= at.row_first; --r)
      for (int c = at.col_last; c >= at.col_first; --c) {
        extent x;
        element* cell = covering(s, r, c, x);
        EDIT_CHECK(cell);
        // Acting at the origin slot alone splits a cell once and leaves cells that start outside
        // the rectangle as they are.
        if (r == x.row_first && c == x.col_first && spans(cell)) split_cell(v, ctx, act, s, cell, x);
      }
    return true;
  });
}

bool delete_table_rows(view* v, undo_stack& history, const cell_rect& at) {
  block_table_body* s = at.section;
  int rows = 0, columns = 0;
  if (!s || !s->get_dimensions(rows, columns)) return false;
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  return history.transact(v, tool::make_slice(u"delete rows"), [&](action& act) {
    delete_cell_rect(v, ctx, act, s, at.row_first, at.row_last, 0, columns - 1);
    return true;
  });
}

bool delete_table_columns(view* v, undo_stack& history, const cell_rect& at) {
  if (!at.section) return false;
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  return history.transact(v, tool::make_slice(u"delete cols"), [&](action& act) {
    for (block_table_body* s : sections_of(at.section)) {
      int rows = 0, columns = 0;
      if (!s->get_dimensions(rows, columns)) continue;
      // True means the table itself was removed, and the remaining sections with it, so the walk
      // must end.
      if (delete_cell_rect(v, ctx, act, s, 0, rows - 1, at.col_first, at.col_last)) break;
    }
    return true;
  });
}

}  // namespace html::behavior

// Table editing in the rich-text editor: rows and columns inserted and
// deleted, cells merged and split, over the cell grid of a table section (html::block_table_body,
// as it was last laid out), spans kept.
//
// The rectangle an operation applies to is the slot where the caret's cell
// starts, or the selected block of cells. Insert row: a new row before the
// rectangle's first row or after its last, one empty cell per column
// (of the covering cell's tag); a cell reaching into it from above grows
// its rowspan. Insert column: in every section of the table a new empty
// cell per row at the column, a cell spanning across the column grows its
// colspan, and a new cell beside a cell that spans rows from the new
// column on takes that rowspan, so that no row is left short. Delete rows
// and delete columns lower the spans of cells that reach into the deleted
// part, move a cell that starts in deleted rows and goes on below into the
// first row left, and remove the whole table when every slot is deleted.
//
// Each is one history step ("insert row", "insert column", "delete rows",
// "delete cols"), joined to an open step when there is one. A slot no cell
// covers (a hole) makes insert row refuse and the deletions fail (the
// check "cell"); any refusal or failure takes the step back whole, so the
// table is as it was. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"

namespace html {

class block_table_body;
class element;
class view;

namespace behavior {

class undo_stack;

// A section's rows [row_first, row_last] and columns [col_first,
// col_last].
struct cell_rect {
  block_table_body* section = nullptr;
  int row_first = 0, row_last = -1, col_first = 0, col_last = -1;
};

// The rectangle of the caret's cell: its origin slot. False outside a
// laid-out table cell.
bool caret_cell_rect(const bookmark& caret, cell_rect& out);

bool insert_table_row(view* v, undo_stack& history, const cell_rect& at, bool after);
bool insert_table_column(view* v, undo_stack& history, const cell_rect& at, bool after);
bool delete_table_rows(view* v, undo_stack& history, const cell_rect& at);
bool delete_table_columns(view* v, undo_stack& history, const cell_rect& at);
// Merge: the cells of a rectangle of more than one slot become its
// top-left cell, their contents appended in row order, its colspan and
// rowspan the rectangle's (both written); a cell reaching out of the
// rectangle is first split into single cells. Split: every spanning cell
// starting in the rectangle becomes single cells. Steps "merge cells" and
// "split cells".
bool merge_table_cells(view* v, undo_stack& history, const cell_rect& at);
bool split_table_cells(view* v, undo_stack& history, const cell_rect& at);
// Whether a cell starting in the rectangle spans more than one slot.
bool can_split_cells(const cell_rect& at);

// The child index at which a new cell for the column goes into the row:
// after the last cell of the row starting at an earlier column (`skip`
// not counted).
int cell_insert_index(const block_table_body* section, int row, int column, const element* skip);

}  // namespace behavior
}  // namespace html

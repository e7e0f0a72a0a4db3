// The new table row the rich-text editor makes when text is typed or a
// break is inserted while the caret stands on a row itself (before its
// first cell or after its last): an empty TR before or after that row,
// holding a shallow copy of each cell that starts in the row and does not
// reach over the new row's line (attributes but "rowspan", no content),
// while each cell that reaches over the line grows its "rowspan" by one.
// The caret goes into the first new cell.
//
// One step named "insert row" (or part of the step that is open), recorded
// so that one undo removes the row and restores the spans. Nothing is done
// (false) for an invalid caret, a caret that is not on a row, or a row
// whose table section is not laid out (its grid is what the spans are
// read from). UI thread only.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_bookmark.h"

namespace html {

class element;
class view;

namespace behavior {

class undo_stack;

// The span a cell's "rowspan" ("colspan") gives: its number within
// 1..20000, 1 when absent or not a number.
int span_of(const element* cell, int attr);
inline int row_span_of(const element* cell) { return span_of(cell, ATTR_ROWSPAN); }
bool insert_row(view* v, undo_stack& history, bookmark caret);

}  // namespace behavior
}  // namespace html

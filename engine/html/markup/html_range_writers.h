// The range and selection writers: a stretch of the document between two
// bookmarks, or a set of selected table cells, written as an HTML fragment
// or as plain text, for the clipboard, drag and drop and the editors.
//
// emit_range_html writes a well-nested fragment: it reopens the elements
// that enclose the start of the range (below the nearest element holding
// both ends), writes everything the range covers as the forward range walk
// (html_range_walk.h) meets it - characters, and the tags of every element
// it enters and leaves - and closes what is still open at the end. With a
// root element it also marks the covered part with "<!--StartFragment-->"
// and "<!--EndFragment-->", as the clipboard's HTML format expects, and
// writes the enclosing element's own tags when that element lies inside
// the root. Characters are escaped as the stream's `escape` flag says
// (raw-text elements are not special here); an empty element writes its
// start tag alone ("/>"), and a range that starts or ends inside a comment
// gets the comment's opening or closing. What it writes reads back through
// the parser.
//
// emit_range_text writes the visible text: white space folded where the
// styles fold it, CRLF line breaks after block-level elements and for BR,
// the "alt" text of image elements, nothing of what is not visible. A
// table's cells are joined by a tab within their row and its rows by one
// CRLF (the ends of a row group or of the table add none of their own), so
// that a table pastes into a spreadsheet cell for cell.
//
// emit_cells_html writes the selected cells in a TABLE, one TR per run of
// consecutive cells from the same row; emit_cells_text the text of each
// cell in turn, a tab between cells of one row and a CRLF where the row
// changes.
//
// Preconditions: the bookmarks of emit_range_html are valid (invalid ones
// write nothing); the tree does not change while a writer runs. Costs: one
// step of the range walk per position, each comparing the position's path
// with the end's (O(depth)).
#pragma once

#include <cstdint>

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class element;
class node;
class view;

// Position tests of the writers; each is false for an invalid bookmark.
// An element's start is (e, 0, before) and its end the position after its
// last child (is_start_position, is_end_position); a text's or comment's
// the first and last positions of its characters.
bool at_element_start(const bookmark& bm);
bool at_element_end(const bookmark& bm);
bool at_text_start(const bookmark& bm);
bool at_text_end(const bookmark& bm);
bool at_comment_start(const bookmark& bm);
bool at_comment_end(const bookmark& bm);
// The node itself when it is an element, else its parent.
element* element_of(node* n);

// The state of the plain-text writer.
struct text_sink {
  explicit text_sink(ostream& out) : os(&out) {}
  // Offers one character: while `enabled`, written with folding when
  // `collapse` is set (the first white-space character of a sink is written
  // as it is, a later run of white space (the engine's Unicode White_Space
  // set) as one space), else unchanged with U+000A written as CRLF; counted.
  void put(char16_t c);
  // As put() for each character in turn, with the runs that need no
  // folding or line-break change written at once.
  void put_string(tool::slice<char16_t> s);

  bool enabled = true;
  bool collapse = true;
  int count = 0;
  ostream* os;
  bool last_space = true;
};

// The selected cells of a table, in selection order.
struct cells_input {
  view* v = nullptr;
  ostream* os = nullptr;
  // Held while a writer runs.
  tool::handle<element> holder;
  tool::slice<tool::handle<element>> cells;
};

void emit_range_html(ostream& os, const bookmark& start, const bookmark& end, element* root);
void emit_range_text(view* v, ostream& os, const bookmark& start, const bookmark& end);
void emit_cells_html(const cells_input& in);
void emit_cells_text(const cells_input& in);

// The start tags of n's ancestors below `stop`, outermost first, then n's
// own; and the end tags of n and then of its ancestors up to `stop`. Both
// stop at a null node, at a document and at `stop`, whose tags they never
// write.
void open_ancestors(node* n, const node* stop, ostream& os);
void close_ancestors(node* n, const node* stop, ostream& os);

}  // namespace html

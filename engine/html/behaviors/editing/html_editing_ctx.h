// html::behavior::editing_ctx: what the editing code asks of the editor
// that owns a document - the editing root, the content boundaries inside
// it, the caret and anchor, setting the selection and moving a position
// through the root's caret navigation - and the two hooks told after every
// recorded insertion and removal.
//
// Content boundary: the element itself or its nearest ancestor that closes
// off editable content (a table cell, the body), when that lies inside the
// editing root; the root otherwise. A range whose ends lie in different
// boundaries is never edited as one.
//
// Every atomic action, every recording operation and every undo action
// receives the context; it is owned by the editor and outlives the actions
// of the editor's undo history. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"

namespace html {

class element;
class node;
class view;

namespace behavior {

// Caret-movement kinds of move_caret.
enum edit_caret_move : int {
  CARET_PREV_CHAR = 0,
  CARET_NEXT_CHAR = 1,
  // Single steps forward to the next caret stop.
  CARET_FORWARD_STEP = 8,
  // The searches for the previous and the next caret stop other than the
  // start.
  CARET_PREV_STOP = 12,
  CARET_NEXT_STOP = 13,
};

class editing_ctx {
 public:
  virtual ~editing_ctx() = default;

  // The editing root: the element whose content is edited.
  virtual element* root() = 0;
  // The content boundary of an element (see above); null for null.
  virtual element* boundary_of(view* v, element* e);
  // The boundary of a valid bookmark's element (an element node itself, a
  // text's parent); the root for an invalid bookmark.
  virtual element* boundary_at(view* v, const bookmark& bm);
  // Places the selection: an anchor that is valid and differs from the
  // caret selects from it to the caret, else the selection collapses at
  // the caret; an invalid caret clears it.
  virtual bool set_selection(view* v, const bookmark& caret, const bookmark& anchor) = 0;
  // Moves a position by a edit_caret_move kind; true when it moved and still
  // lies inside the root, else the position is left unchanged.
  virtual bool move_caret(view* v, bookmark& bm, int kind) = 0;
  // Whether the caret may stand at the position; the node's own test
  // (node_caret_position) unless the editor's caret walk says otherwise.
  virtual bool is_caret_position(view* v, const bookmark& bm);
  virtual bookmark caret() = 0;
  virtual bookmark anchor() = 0;
  // Told after recorded insertions and removals: (parent, index, count)
  // for nodes, (text, offset, count) for characters.
  virtual void nodes_inserted(node* n, int index, int count) {}
  virtual void nodes_removed(node* n, int index, int count) {}
};

// The node's caret test: in a text an offset its text block accepts (an
// empty text at 0 always); at an element its start or end when it is one
// unit for editing.
bool node_caret_position(view* v, const bookmark& bm);

// Whether the element closes off editable content: a table cell or BODY.
bool is_content_boundary(const element* e);

}  // namespace behavior
}  // namespace html

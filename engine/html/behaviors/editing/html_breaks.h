// Breaks in the rich-text editor ("edit:insert-break", "edit:insert-block-
// break", "edit:insert-soft-break") and the insertion of one ready-made
// element at the caret.
//
// insert_break, by where the caret stands: a line feed inside
// preformatted text; an empty item leaves its list (definition list,
// quote); at the end or start of a block a new following block after or
// before it (a P after a heading, DD after DT, DT after DD, LI after LI);
// in a table cell, quote, list or other container that holds inline
// content directly the run after the caret (up to the next block) moves
// into a new P (break_block); otherwise the block is split in two at the
// caret. A caret on a table row inserts a row (html_insert_row.h); a caret
// between the rows of a section breaks nothing. A selection is removed
// first, in the same step. split_paragraph breaks a paragraph-like block
// as insert_break does (inside its own step, at the position the removal
// left) and puts a new P into any other container. insert_soft_break puts
// a line feed into preformatted text and a BR anywhere else.
//
// insert_element puts the element at the caret, replacing the selection:
// a block-level tag into the nearest container of blocks (the paragraph
// around the caret split), any other into the caret node's parent.
//
// Each is one history step ("insert break", "split paragraph", "insert
// element", "insert text"), joined to an open step when there is one; a
// refusal or failure after the removal of a selection takes that removal
// back too. Afterwards the caret stands one forward step on from where the
// break left it. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

namespace behavior {

class action;
class editing_ctx;
class undo_stack;

bool insert_break(view* v, undo_stack& history, bookmark start, bookmark end);
bool split_paragraph(view* v, undo_stack& history, bookmark start, bookmark end);
bool insert_soft_break(view* v, undo_stack& history, bookmark start, bookmark end);
bool insert_element(view* v, undo_stack& history, bookmark start, bookmark end, element* e);

// The parts.
// The break of insert_break recorded into an action; false when it cannot
// break there.
bool break_in_action(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end);
// Moves E's inline run after the position into a new P at its place;
// answers the P, the position at its start.
element* break_block(view* v, editing_ctx& ctx, action& act, element* e, bookmark& p);
// Where a break at p applies: beside an atomic element, or nothing
// between the rows of a table section.
bookmark break_position(view* v, element* root, const bookmark& p);
// The text block at p when it holds nothing but a BR, or one empty or
// one-space text.
element* empty_text_block_at(view* v, const bookmark& p);
bool is_pre_caret_position(view* v, editing_ctx& ctx, const bookmark& p);

}  // namespace behavior
}  // namespace html

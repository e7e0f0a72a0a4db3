// Delete and Backspace in the rich-text editor, range deletion inside a
// step, and the deletion of the selection, over an editor's undo history
// (html_undo_stack.h) and its editing context.
//
// A character is exactly one step of the context's caret walk: a step
// inside one text removes that run (one more press of a run when it
// continues the top action's newest removal, no new step then), a step
// that leaves the text turns into a range deletion, which joins the two
// blocks when both hold inline content. Every other deletion is one step
// named "delete character" or "delete range", committed once - or recorded
// into the open step when one is open, never committed on its own there.
// A step that recorded edits and then fails or finds no caret is taken back.
//
// A range whose ends lie in different content boundaries (two table
// cells, a cell and the text around its table) is refused with one
// exclamation beep and changes nothing. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"

namespace html {

class element;
class view;

namespace behavior {

class action;
class undo_stack;

// The exclamation sound a refused range deletion plays.
inline constexpr uint32_t refused_deletion_beep = 0x30;

// Delete (`forward`) or Backspace at a collapsed caret: the new caret, or
// an empty position when nothing was deleted.
bookmark delete_char(view* v, undo_stack& history, bookmark caret, bool forward);
// The range deletion as one "delete range" step (or inside the open one).
bookmark delete_range(view* v, undo_stack& history, bookmark first, bookmark second, bool forward);
// The body of a range deletion: the caret after it, or an empty position
// for a refused range.
bookmark delete_range_in_action(view* v, undo_stack& history, action& act, bookmark first, bookmark second,
                                bool forward);
// Deletes a non-empty selection and collapses it where it was.
bool delete_selection(view* v, undo_stack& history);
// Moves a range that spans two joinable blocks onto their facing edges.
void join_range_across_blocks(view* v, bookmark& first, bookmark& second);
// A block of inline content with something in it, not one unit for
// editing.
bool is_joinable_block(view* v, element* e);

}  // namespace behavior
}  // namespace html

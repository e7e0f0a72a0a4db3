// Block formatting in the rich-text editor: the blocks of a range put into
// a block element of a tag ("format:toggle-block:*") and taken out again,
// blocks given another tag in place ("format:morph-block:*"), and an
// element replaced by its own content ("format:pull-element:*").
//
// Each operation is one step of the editor's history (undo_stack::transact):
// inside an open step or script transaction it joins that step, whose
// rollback then takes it back too; otherwise it commits a range_action of
// its own, named "wrap block" (the range lies directly in its content
// boundary), "apply block", "reset block", "morph blocks" or
// "pull <tag> element". A step that refuses or fails after recording
// anything is taken back, so no edit stays applied outside the history.
//
// apply_block refuses a range whose ends lie in different content
// boundaries. A run of adjacent blocks goes into one new element (the
// first is wrapped, each following one joins it); one text block alone is
// given the tag instead. reset_block gives each selected element of the
// tag the tag P where it stands (a P keeps inline children only: its
// blocks move out after it) and removes the containers left empty.
// morph_blocks changes text blocks only: a boundary holding inline content
// gets one new child of the tag around that content, and a run of loose
// inline content among blocks becomes a real element of the tag.
// UI thread only.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/dom/html_bookmark.h"

namespace html {

class element;
class view;

namespace behavior {

class action;
class undo_stack;

bool apply_block(view* v, undo_stack& history, bookmark start, bookmark end, tag_id t);
bool reset_block(view* v, undo_stack& history, bookmark start, bookmark end, tag_id t);
// Whether a block of the range lies inside an element of the tag (below
// its content boundary): the state of "format:toggle-block:*".
bool range_in_block(view* v, editing_ctx& ctx, bookmark start, bookmark end, tag_id t);

// The parts, recording into the action given.
void apply_block_to_element(view* v, editing_ctx& ctx, action& act, element* e, tag_id t, bool single);
// Null (nothing changed) when e has no parent or no grandparent.
element* reset_block_element(view* v, editing_ctx& ctx, action& act, element* e, tag_id t);
// Splits the range's ends up to their common base and wraps the whole
// children between them into the element; start and end then are its
// first and last caret positions. False when the range does not come down
// to whole children of one element (the splits stay in the action).
bool wrap_range_in_element(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, element* wrapper);

// With `apply` false: whether the selection holds a text block to morph
// (nothing changes). With `apply` true the targets are morphed into the
// action; true.
bool morph_blocks(view* v, editing_ctx& ctx, action* act, tag_id t, bool apply);
bool morph_blocks_step(view* v, undo_stack& history, tag_id t);
bool pull_element(view* v, undo_stack& history, element* e);

}  // namespace behavior
}  // namespace html

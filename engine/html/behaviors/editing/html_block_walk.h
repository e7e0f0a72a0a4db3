// The walk over the blocks of a range that the block, list and indentation
// operations of the rich-text editor share, and the clean-up of the lists
// it fills.
//
// each_block visits, in document order: the nearest block-level element
// that holds the start (searched from the start node's element upwards,
// stopping at the editing root, which is answered when nothing below it is
// block-level); then every block-level element that begins before the end;
// last the block that holds the end unless it was the one visited last.
// A visitor that sets `skip` makes the walk jump over that block's content;
// a visitor answering true ends the walk at once, and that is the result.
// With `by_owner` blocks are found along layout parents, so a run of loose
// inline content met inside a block of mixed content yields the anonymous
// text block laid out around it (the run's first node met announces it).
// Positions that are not both valid visit nothing and answer false.
//
// Costs: one pass over the nodes of the range (skipped blocks are not
// entered), each step comparing its start with the end. drop_nested is
// linear in the entries times their depth.
//
// The walk reads the tree only; visitors must not change it (they collect,
// the operation then edits). UI thread only.
#pragma once

#include <functional>

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class node;
class view;

namespace behavior {

class editing_ctx;

using block_visitor = std::function<bool(element* block, bool& skip)>;
using element_list = tool::array<tool::handle<element>>;

bool each_block(view* v, editing_ctx& ctx, bookmark start, bookmark end, const block_visitor& visit, bool by_owner);

// The nearest element, the node itself included, that lays out blocks (a
// block or a text block), is collapsed, or has no parent; along layout
// parents with `by_owner`.
element* block_container_of(node* n, bool by_owner);

// Whether the range's ends lie in one content boundary: block steps never
// move content from one cell into another.
bool in_one_boundary(view* v, editing_ctx& ctx, const bookmark& start, const bookmark& end);
// A block the block steps may move or retag: neither a content boundary
// (a cell, the body, the editing root) nor a table, section or row.
bool is_movable_block(editing_ctx& ctx, const element* e);
// No child element is block-level: the content is inline only.
bool has_inline_content_only(view* v, const element* e);

// The start of the first text inside the node and the end of the last, or
// the node's own start and end without one. Positions for the selection
// right after an edit, before the new content is laid out (the caret
// walk's answers need the layout).
bookmark first_text_position(node* n);
bookmark last_text_position(node* n);

// Keeps the outermost distinct entries in their order: a repeated entry
// and one inside (parents or layout parents) any other entry go, whichever comes
// first - the walk can meet a container after a block inside it.
void drop_nested_elements(element_list& list);

}  // namespace behavior
}  // namespace html

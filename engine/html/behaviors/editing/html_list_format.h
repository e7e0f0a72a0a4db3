// Lists in the rich-text editor: the blocks of a range made the items of a
// list ("format:toggle-list:ul", "ol", "dl", "dir", "menu") and list items
// taken out of their lists again, and the one-level move out of a
// container that outdenting and line breaks share (outdent_block).
//
// apply_list: items of other lists leave them first (an item becomes a P,
// or a DIV when it holds blocks); the blocks then join a neighbouring list
// of the tag (appended to one before them, put in front of one after them)
// or a new list with the attributes given at the first block's place - or,
// for an item moved up from a nested list, at the end of the item before
// it. In a DL they alternate DT and DD. Text lying directly in table cells
// is first wrapped into a P per cell. remove_list moves each item of a list
// of the tag out one level; a list split by it stays in two parts.
//
// outdent_block moves an element from its parent into its grandparent -
// after the parent when it is the parent's last meaningful child, before it
// when it is the first, else between the parent's two halves - giving it
// the tag its new place asks for (table below), then removes the
// containers left blank. An item of a list nested in an outer item becomes
// an item of the outer list, the items after it a list nested in it.
// A selected BLOCKQUOTE takes its own content out one level instead: a
// text block becomes a P in its place, one holding blocks gives way to
// them. Null when the element has no parent or no grandparent.
//
// Each operation is one history step, "apply list" or "remove list",
// joined to an open step when there is one; a failure takes it back.
// UI thread only.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_bookmark.h"

namespace html {

class element;
class view;

namespace behavior {

class action;
class editing_ctx;
class undo_stack;

bool is_list_element(const element* e);
// Whether the range's blocks lie in items of a list of the tag (the
// choice between apply_list and remove_list).
bool range_in_list(view* v, editing_ctx& ctx, bookmark start, bookmark end, tag_id list);

bool apply_list(view* v, undo_stack& history, bookmark start, bookmark end, tag_id list, const attribute_bag& atts);
bool remove_list(view* v, undo_stack& history, bookmark start, bookmark end, tag_id list);
bool apply_list_to_selection(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end, tag_id list,
                             const attribute_bag& atts);
bool remove_list_from_selection(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end, tag_id list);

element* outdent_block(view* v, editing_ctx& ctx, action& act, element* e);
// Deletes x and each ancestor it leaves blank, up to the editing root.
void remove_blank_ancestors(view* v, editing_ctx& ctx, action& act, element* x);
// No element sibling on that side and no node but white-space text.
bool is_first_in_parent(const element* e);
bool is_last_in_parent(const element* e);
// A child element whose tag is not inline.
bool has_block_child(const element* e);

}  // namespace behavior
}  // namespace html

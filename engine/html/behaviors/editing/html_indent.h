// Indentation in the rich-text editor ("format:indent", "format:unindent")
// and the availability checks of indentation and preformatted blocks.
//
// Indenting puts a list item into a list nested under its previous item (a
// new one of the item's list tag, or the previous item's last child when
// that is a list already), turns a DT into a DD (a DD stays), gives one
// selected text block the tag BLOCKQUOTE and wraps each of several blocks
// into a BLOCKQUOTE of its own. The first item of a list is not indented.
// Unindenting moves each block out one level (outdent_block,
// html_list_format.h); it refuses when the first block lies directly in
// its content boundary.
//
// Each operation is one history step, "indent" or "unindent", joined to an
// open step when there is one; a failure takes it back.
//
// can_indent: every outermost block of the range is a list item with an
// item before it. can_unindent: all share one content boundary and each
// lies at least two levels below it. blocks_share_parent: the text blocks
// of the range have one layout parent. All three are false for invalid
// ends and change nothing. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"

namespace html {

class element;
class view;

namespace behavior {

class action;
class editing_ctx;
class undo_stack;

bool indent_range(view* v, undo_stack& history, bookmark start, bookmark end);
bool unindent_range(view* v, undo_stack& history, bookmark start, bookmark end);
bool indent_block(view* v, editing_ctx& ctx, action& act, element* e, bool single);
// The line-break handling's move of an item out of its list (or of a
// block out of a BLOCKQUOTE); null when the element is neither.
element* outdent_for_break(view* v, editing_ctx& ctx, action& act, element* e);

bool can_indent(view* v, editing_ctx& ctx, bookmark anchor, bookmark caret);
bool can_unindent(view* v, editing_ctx& ctx, bookmark anchor, bookmark caret);
bool blocks_share_parent(view* v, editing_ctx& ctx, bookmark anchor, bookmark caret);

}  // namespace behavior
}  // namespace html

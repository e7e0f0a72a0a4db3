// The rich-text editor's text input: typed characters, an input method's
// result and plain-text pastes replace a range by text while keeping the
// document's structure sound.
//
// Consecutive typing grows the top action's insertion (one undo removes a
// typed word); a caret standing on a table row makes a new row instead
// (html_insert_row.h); text never lands directly in a table, a section, a
// row or a list; a caret at element level gets a text or a paragraph to
// type into; text of several lines (separated by CR, LF or CR LF, a final
// separator opening no line) becomes one block per line, except in a
// preformatted block, where the lines stay in one text joined by LF; and
// the formatting pending at a collapsed caret is applied to the new text.
//
// Runs inside the "insert text" step it is given; a failed check raises
// edit_failure, which the step's rollback takes care of. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class element;
class view;

namespace behavior {

class action;
class pending_spans;
class undo_stack;

// True when the text (or a new row in its place) was inserted.
bool insert_typed_text(view* v, undo_stack& history, pending_spans& pending, action& act, bookmark start, bookmark end,
                       tool::slice<char16_t> text);
// The editor's text input as one step: the selection replaced by the text.
bool insert_text_action(view* v, undo_stack& history, pending_spans& pending, tool::slice<char16_t> text);

// The ancestor helpers of insertion, walking up from the element to
// `until`: the nearest block (a block or a cell), and the nearest element
// that takes inline content (null at a list).
element* nearest_block(element* e, element* until);
element* inline_container(element* e, element* until);
// A shallow copy for a new sibling block: DT for a DD, DD for a DT, LI for
// an LI, P for anything else; no attributes, no children.
tool::handle<element> sibling_block_for(const element* e);

}  // namespace behavior
}  // namespace html

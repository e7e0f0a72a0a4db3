// Pasting a piece of HTML markup into the rich-text editor: clipboard HTML,
// dropped HTML, markup of the "edit:insert-html" command. The markup is
// parsed into a fragment document of its own; the fragment between the
// clipboard's "StartFragment" and "EndFragment" comments is taken (the
// body, or the whole, without them); and the part that fits the insertion
// point - table rows at a row's edge, the inline content of one block, or
// whole blocks - moves into the editor's document with recorded edits,
// splitting the paragraph or list at the insertion point as needed.
//
// Pasted markup is untrusted: its fragment document runs no scripts, binds
// no script classes, reads no includes and is made inert before anything
// moves (html_paste_inert.h: no scripts, sheets, frames, objects, handlers,
// style that attaches code, nor resources other than network and data:
// URLs, read against the editor document's base), so a paste never brings
// code, documents, sheets or local files of its own into the editor's
// document. Nothing of the markup is written anywhere.
//
// With a clipboard item, "pastehtml" (143) goes to the target element
// first, its data the item's "url"; a handler that takes it ends the
// paste. Runs inside the "insert html" step it is given. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_slice.h"

namespace html {

class document;
class view;

namespace clipboard {
class html_item;
}

namespace behavior {

class action;
class editing_ctx;
class undo_stack;

// True when something was inserted or a handler took the paste; the
// position (may be invalid: the selection decides) ends behind what was
// inserted. The selection collapses where the caret may stand there (else
// at the end of the last text inserted, else at the side of the last
// element inserted that the caret steps over whole), also told in `caret_out`.
bool insert_html(view* v, undo_stack& history, action& act, tool::slice<unsigned char> markup, bookmark& position,
                 const clipboard::html_item* item, bookmark* caret_out = nullptr);
// The caret steps from `a` forward to `b` (negative when `b` comes first);
// the count so far when a step fails.
int caret_step_distance(view* v, editing_ctx& ctx, bookmark a, bookmark b);
// Moves a position n caret steps forward (back for n < 1); false when a
// step fails.
bool move_caret_steps(view* v, editing_ctx& ctx, bookmark& position, int n);
// The pasted range of a fragment document; false when there is none.
bool find_fragment_range(view* v, document* d, bookmark& start, bookmark& end);

}  // namespace behavior
}  // namespace html

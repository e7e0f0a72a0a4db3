// Preformatted blocks in the rich-text editor ("format:toggle-pre"): the
// text blocks of the selection become one PRE, their texts one line each,
// and PRE blocks become paragraphs again, one per line.
//
// apply_pre: each block's text (a BR gives a line break) has its runs of
// white space shrunk to their last character, line breaks turned into
// spaces and no-break spaces into plain ones; the blocks go and the PRE
// stands where the first one stood, or in place of a container they leave
// empty. Text lying directly in a content boundary is replaced whole.
// remove_pre: each line, trimmed of white space, becomes a P where the PRE
// stood; two line feeds give an empty P, a final one none. The selection
// then covers the new PRE, or the paragraphs from the first to the last.
//
// Each is one history step, "apply pre" or "remove pre", joined to an open
// step when there is one; a failure takes it back. remove_pre with no PRE
// in the selection records nothing and answers false, as does apply_pre
// over ends in different content boundaries. UI thread only.
#pragma once

#include <utility>

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

namespace behavior {

class action;
class editing_ctx;
class undo_stack;

bool apply_pre(view* v, undo_stack& history);
bool remove_pre(view* v, undo_stack& history);
// Whether the selection's caret stands inside a PRE (below the root).
bool caret_in_pre(editing_ctx& ctx);
// The paragraphs a PRE became, (null, null) for a PRE without text.
std::pair<tool::handle<element>, tool::handle<element>> pre_to_paragraphs(view* v, editing_ctx& ctx, action& act,
                                                                          element* pre);
// Shrinks the runs of white space from `from` on (see above).
void collapse_pre_whitespace(tool::array<char16_t>& text, int from);

}  // namespace behavior
}  // namespace html

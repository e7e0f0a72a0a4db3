// Inline span formatting in the rich-text editor: putting inline
// formatting elements ("b", "i", "code", a "span" with attributes ...)
// around the selected text, and taking the matching ones away again, one
// text block (a block of inline content) at a time. Every change is
// recorded into the action given, so one command undoes as a whole.
//
// A span matches a tag list and an attribute list when its tag is listed
// and it carries every listed attribute, with the listed value when one is
// given (string comparison); its other attributes do not matter. Spans are
// never merged: applying a tag over text that has it nests a second one.
//
// At a collapsed caret nothing in the document changes: the choice goes
// into the editor's pending state (html_pending_spans.h), and "statechange"
// (149) is posted for the editor's element when that state changes.
//
// The range forms move the two bookmarks they are given onto the new ends
// of the formatted text. The selection afterwards runs from the new start
// (anchor) to the new end (caret). Failed preconditions of the range forms
// throw edit_failure. UI thread only.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/behaviors/editing/html_pending_spans.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;
class node;
class view;

namespace behavior {

class action;
class undo_stack;

// An attribute a span must carry; without a value any value matches.
struct span_attribute {
  symbol_v name;
  tool::ustring value;
  bool has_value = true;
};
using span_attributes = tool::array<span_attribute>;

// The text block of a node: the block its text is laid out in (the
// layout's text block when the node is laid out), else its nearest
// block-level ancestor - for loose inline content among the blocks of a
// cell, that cell - or null without one.
element* text_block_of(view* v, node* n);
// Whether the element is a span of the list carrying the attributes.
bool is_matching_span(const element* e, tool::slice<tag_id> tags, const span_attributes& atts);

// The commands' work: the selection of the history's context formatted,
// or at a collapsed caret the pending state changed.
bool apply_span(view* v, undo_stack& history, pending_spans& pending, action& act, tag_id t,
                const span_attributes& atts);
bool remove_spans(view* v, undo_stack& history, pending_spans& pending, action& act, tool::slice<tag_id> tags,
                  const span_attributes& atts);

bool apply_span_to_range(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, tag_id t,
                         const span_attributes& atts);
bool wrap_span_in_text_block(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, tag_id t,
                             const span_attributes& atts);
bool remove_spans_from_range(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end,
                             tool::slice<tag_id> tags, const span_attributes& atts);
bool remove_spans_in_text_block(view* v, editing_ctx& ctx, action& act, element* block, bookmark& start, bookmark& end,
                                tool::slice<tag_id> tags, const span_attributes& atts);
void unwrap_matching_spans(view* v, editing_ctx& ctx, action& act, element* e, bookmark& start, bookmark& end,
                           tool::slice<tag_id> tags, const span_attributes& atts);

// The pending choices at a collapsed caret: false (nothing posted) when
// the tag, or a removal of any of the tags, is pending already.
bool apply_span_at_caret(view* v, element* owner, pending_spans& pending, tag_id t);
bool remove_spans_at_caret(view* v, element* owner, pending_spans& pending, tool::slice<tag_id> tags);

}  // namespace behavior
}  // namespace html

// html::behavior::ops: the recording toolkit. Every change the editors make
// to a document goes through one of these functions, each of which makes
// exactly one kind of change at one place and appends the matching atomic
// action (html_atomic_action.h, html_node_action.h) to the action being
// built, so that undo and redo replay the step exactly.
//
// Leading arguments are always (view, editing context, action); the view
// may be null (the tree changes, nothing is queued). After a structural
// change the affected element is queued with UPDATE_RELAYOUT; after a
// change of characters the text's enclosing block is.
//
// Positions (html::bookmark): in a text a UTF-16 offset, "after" putting
// the caret after that unit; in an element a child index; a leaf of the
// caret walk (an image, a BR) names itself, "after" giving the side. The
// start of a text is (t, 0, before), its end (t, length - 1, after) or
// (t, 0, before) when empty; the end of an element (e, max(0, count - 1),
// after).
//
// The editing rules that hold after every edit live here too: where the
// caret lands after a removal, how two texts that meet are joined, and
// how runs of spaces stay visible with no-break spaces (U+00A0) in text
// whose white space collapses: a run alternates space and U+00A0, and a
// space at the first or last place of its block becomes U+00A0.
//
// Preconditions are checked with EDIT_CHECK (thrown as edit_failure); a
// record pushed before a failing check stays in the chain, so the caller
// takes the action back as a whole. The toolkit keeps no state. UI thread
// only.
#pragma once

#include <utility>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class element;
class node;
class text;
class view;

namespace behavior {

class action;
class insert_nodes;

namespace ops {

inline constexpr char16_t nbsp = 0x00A0;

// --- helpers that record nothing ------------------------------------------------------------
// A code point below 256, not U+00A0, that is white space.
bool is_collapsible_space(char16_t c);
// Insert and remove characters of a text, keeping its per-character
// records at the text's length, and drop its parent's layout.
void text_insert_chars(view* v, html::text* t, int at, tool::slice<char16_t> chars);
void text_remove_chars(view* v, html::text* t, int at, int count);
void text_remove_char(view* v, html::text* t, int at);
// Queues the text's enclosing block (the nearest block-level ancestor, or
// the topmost) for a new measure.
void refresh_text_block(view* v, node* n);
// Takes the children [first, end) of `parent` out, the last first, each
// kept linked to the document (a move) or let go of (`clear_link`).
void take_out(element* parent, int first, int end, bool clear_link, view* v);
// Queues the node's parent element.
void update_parent(view* v, node* n);
node* next_text_sibling(node* n);
node* prev_text_sibling(node* n);
// The text's used white space keeps spaces (anything but the collapsing
// values); without a parent or a style, false.
bool preserves_spaces(const html::text* t, view* v);
// An empty list, or one of comments, white-space texts and BR elements.
bool is_blank(tool::slice<tool::handle<node>> nodes);
bool is_blank_element(const element* e);
// A text block, or an element none of whose children is block-level: a
// block of inline content.
bool holds_inline_content(view* v, const element* e);
// The start and end positions of a node (see above).
bookmark start_of(node* n);
bookmark end_of(node* n);

// The two primitives of structure: a node split in two at a position
// (text: a character offset; element: a child index), the right part
// placed after it; refused (null) at an edge without `force`, or without
// a parent. An element's right part has its tag (a P for an engine-made
// element) and its attributes but "id". And the join of a node with its
// next sibling (a text with a text, an element with an element of its
// tag; anything else is a failed check): answers the former length.
tool::handle<node> split_node_at(view* v, node* n, int at, bool force);
// The parts of a split: a new, empty right part for the node, and the
// move of the node's content from `at` on into a given right part, which
// is then placed after the node. Replays split into the right part they
// made first, so that later records still find the node they changed.
tool::handle<node> make_right_part(const node* n);
void split_into(view* v, node* n, int at, node* right);
int join_next(view* v, node* n);

// --- recording operations -------------------------------------------------------------------
// Inserts characters at a position, making a new text node where the
// position is not in one; `pos` ends after the last character.
bool insert_text(view* v, editing_ctx& ctx, action& act, bookmark& pos, tool::slice<char16_t> chars);
bool insert_node(view* v, editing_ctx& ctx, action& act, element* parent, int index, node* n);
// Answers the record, through which callers reach the inserted list.
insert_nodes* insert_nodes_at(view* v, editing_ctx& ctx, action& act, element* parent, int index,
                              tool::slice<tool::handle<node>> nodes);
// Removes a node; two texts that meet where it stood are joined. Answers
// where the caret belongs.
bookmark delete_node(view* v, editing_ctx& ctx, action& act, node* n);
// Removes the children [max(0, first), end); answers (parent, first).
bookmark delete_nodes(view* v, editing_ctx& ctx, action& act, element* parent, int first, int end);
// Removes the characters [first, end) (a negative end: the length).
bookmark delete_text(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int end);
// The removals of Backspace and Delete: nothing (an empty position) unless
// 0 <= first < end <= length; a run taking the whole text removes the text
// and its emptied ancestors (remove_emptied_text).
bookmark remove_chars_backward(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int end);
bookmark remove_chars_forward(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int end);
bookmark remove_emptied_text(view* v, editing_ctx& ctx, action& act, node* n, bool backward);
bool replace_text(view* v, editing_ctx& ctx, action& act, html::text* t, tool::slice<char16_t> chars);
// The no-break-space rule (see above) applied to a text; records a
// replace_text only when it changes anything.
bool normalize_spaces(view* v, editing_ctx& ctx, action& act, html::text* t);
// Splits the position's node there (the flag is the force flag); records
// only a split that happened.
tool::handle<node> split_node(view* v, editing_ctx& ctx, action& act, const bookmark& pos);
// Splits the position's node and each ancestor up to, not including,
// `ancestor`; `pos` ends in the ancestor (after the left part with `side`,
// before the right part otherwise); `tracked` follows the content it
// stood before; `split` is set when anything was split. Answers the last
// right part made.
tool::handle<node> split_up_to(view* v, editing_ctx& ctx, action& act, bookmark& pos, node* ancestor, bool side,
                               bool* split, bookmark* tracked, bool after);
// Splits everything from the position up to and including the element;
// answers the element's new right sibling.
tool::handle<node> split_element_at(view* v, editing_ctx& ctx, action& act, const bookmark& pos, element* e);
element* wrap_nodes(view* v, editing_ctx& ctx, action& act, element* parent, int first, int end, element* wrapper);
element* wrap_nodes_in(view* v, editing_ctx& ctx, action& act, element* parent, int first, int end, tag_id t,
                       const attribute_bag& atts);
// Replaces the element by its children: (start of the first, end of the
// last).
std::pair<bookmark, bookmark> unwrap_element(view* v, editing_ctx& ctx, action& act, element* e);
bool change_tag(view* v, editing_ctx& ctx, action& act, element* e, tag_id t);
bool set_attribute(view* v, editing_ctx& ctx, action& act, element* e, symbol_v name, const tool::ustring& value);
bool remove_attribute(view* v, editing_ctx& ctx, action& act, element* e, symbol_v name);
void set_attributes(view* v, editing_ctx& ctx, action& act, element* e, const attribute_bag& before,
                    const attribute_bag& after);

}  // namespace ops
}  // namespace behavior
}  // namespace html

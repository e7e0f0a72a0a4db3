#include "engine/html/behaviors/editing/html_atomic_action.h"

#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_undo_action.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

namespace {

// The parent of a replayed text is laid out again at once, so that the
// caret placed next finds the new characters.
void relayout_parent(view* v, html::text* t) {
  element* p = t->parent_element();
  EDIT_CHECK(p);
  p->drop_layout(v);
  if (v) {
    v->add_to_update(p, UPDATE_RELAYOUT);
    v->update(false);
  }
}

}  // namespace

// --- insert_text -----------------------------------------------------------------------------

void insert_text::redo(view* v, editing_ctx& ctx) {
  ops::text_insert_chars(v, text, position, chars);
  ctx.nodes_inserted(text, position, chars.size());
  relayout_parent(v, text);
  ctx.set_selection(v, bookmark(text, position + chars.size() - 1, true), bookmark());
}

void insert_text::undo(view* v, editing_ctx& ctx) {
  ops::text_remove_chars(v, text, position, chars.size());
  // The insertion point: after the character before the run, or the
  // text's start when the run began it.
  const bookmark caret = position > 0 ? bookmark(text, position - 1, true) : ops::start_of(text);
  ctx.nodes_removed(text, position, chars.size());
  relayout_parent(v, text);
  ctx.set_selection(v, caret, bookmark());
}

bool insert_text::append(view* v, editing_ctx& ctx, action& act, bookmark& caret, tool::slice<char16_t> more) {
  EDIT_CHECK(caret.valid());
  EDIT_CHECK(caret.node->is_text());
  if (caret.node.ptr() != text.ptr() || caret.linear_pos() != position + chars.size()) return false;
  const bool keep_spaces = ops::preserves_spaces(text, v);
  const int start = caret.linear_pos();
  chars.push(more);
  ops::text_insert_chars(v, text, start, more);
  const int last = start + int(more.length) - 1;
  if (!keep_spaces) ops::normalize_spaces(v, ctx, act, text);
  ctx.nodes_inserted(text, start, int(more.length));
  EDIT_CHECK(text->parent_element());
  ops::refresh_text_block(v, text);
  caret = bookmark(text, last, true);
  return true;
}

// --- replace_text, delete_text_range ---------------------------------------------------------

void replace_text::exchange(view* v) {
  // The run [first, first + current_length) and the other version trade
  // places.
  const tool::array<char16_t> now(text->chars(first, first + current_length));
  if (current_length > 0) text->chars.remove(first, current_length);
  if (chars.size()) text->chars.insert(first, tool::slice<char16_t>(chars));
  current_length = chars.size();
  chars = now;
  // The per-character records follow the characters' count.
  if (text->char_origins.size()) text->char_origins.size(text->chars.size());
  if (text->marks.size()) text->marks.size(text->chars.size());
  relayout_parent(v, text);
}

void delete_text_range::redo(view* v, editing_ctx& ctx) {
  ops::text_remove_chars(v, text, first, end - first);
  ctx.nodes_removed(text, first, end - first);
  ops::update_parent(v, text);
}

void delete_text_range::undo(view* v, editing_ctx& ctx) {
  ops::text_insert_chars(v, text, first, chars);
  ctx.nodes_inserted(text, first, chars.size());
  ops::update_parent(v, text);
}

// --- the removal runs ------------------------------------------------------------------------

void remove_chars::redo(view* v, editing_ctx& ctx) {
  ops::text_remove_chars(v, text, position, chars.size());
  if (nbsp_injection) ops::text_insert_chars(v, text, position, tool::slice<char16_t>(&ops::nbsp, 1));
  ctx.nodes_removed(text, position, chars.size());
  ops::update_parent(v, text);
}

void remove_chars::undo(view* v, editing_ctx& ctx) {
  if (nbsp_injection) ops::text_remove_char(v, text, position);
  ops::text_insert_chars(v, text, position, chars);
  ctx.nodes_inserted(text, position, chars.size());
  ops::update_parent(v, text);
}

bool remove_chars::refuses(const html::text* t, int first, int last) const {
  return first < 0 || first >= last || t->length() < last || t != text.ptr() || (first == 0 && last >= t->length());
}

bool remove_char_backward::can_extend(const html::text* t, int first, int last) const {
  return t == text.ptr() && last - first == 1 && !nbsp_injection && last == position;
}

bool remove_char_forward::can_extend(const html::text* t, int first, int last) const {
  return t == text.ptr() && last - first == 1 && !nbsp_injection && first == position;
}

bool remove_char_backward::extend(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int last,
                                  bookmark& caret) {
  if (refuses(t, first, last) || last != position) return false;
  if (!ops::preserves_spaces(t, v))
    while (first > 0 && ops::is_collapsible_space(t->chars[first - 1])) {
      --first;
      nbsp_injection = true;
    }
  position = first;
  chars.insert(0, t->chars(first, last));
  ops::text_remove_chars(v, t, first, last - first);
  if (nbsp_injection) ops::text_insert_chars(v, t, first, tool::slice<char16_t>(&ops::nbsp, 1));
  ctx.nodes_removed(t, first, last - first);
  ops::refresh_text_block(v, t);
  caret = first < t->length() ? bookmark(t, first, nbsp_injection) : ops::end_of(t);
  return true;
}

bool remove_char_forward::extend(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int last,
                                 bookmark& caret) {
  if (refuses(t, first, last) || first != position) return false;
  EDIT_CHECK(!nbsp_injection);
  if (!ops::preserves_spaces(t, v))
    while (last < t->length() && ops::is_collapsible_space(t->chars[last])) {
      ++last;
      nbsp_injection = true;
    }
  chars.push(t->chars(first, last));
  ops::text_remove_chars(v, t, first, last - first);
  if (nbsp_injection) ops::text_insert_chars(v, t, position, tool::slice<char16_t>(&ops::nbsp, 1));
  ctx.nodes_removed(t, first, last - first);
  ops::refresh_text_block(v, t);
  caret = first < t->length() ? bookmark(t, first, false) : ops::end_of(t);
  return true;
}

}  // namespace behavior
}  // namespace html

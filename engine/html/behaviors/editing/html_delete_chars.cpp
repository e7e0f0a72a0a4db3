/*
 * Deletes one caret step, a range or the selection. delete_char lets the caret walk find the two
 * ends of the step: a run inside one text is folded into earlier history or removed by the
 * character ops, and a wider step goes through delete_range. That wraps delete_range_in_action,
 * where the boundary check stands before any edit. An empty caret coming back means refusal and
 * makes the transaction fail.
 */
#include "engine/html/behaviors/editing/html_delete_chars.h"

#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

// An empty block is excluded because join_range_across_blocks needs a first and a last child.
bool is_joinable_block(view* v, element* e) {
  return e && e->children.size() > 0 && !e->is_caret_atomic() && ops::holds_inline_content(v, e);
}

void join_range_across_blocks(view* v, bookmark& first, bookmark& second) {
  element* a = first.node->nearest_block_level(v);
  element* b = second.node->nearest_block_level(v);
  if (first.node->is_element() && static_cast<element*>(first.node.ptr())->is_block_level(v))
    a = static_cast<element*>(first.node.ptr());
  if (second.node->is_element() && static_cast<element*>(second.node.ptr())->is_block_level(v))
    b = static_cast<element*>(second.node.ptr());
  // Unless both blocks qualify and differ, the range stays as the caret walk left it.
  if (a == b || !is_joinable_block(v, a) || !is_joinable_block(v, b)) return;
  // For blocks "ab" and "cd" the range now runs from the end of "ab" to the start of "cd", so it
  // covers no character of either. The first position must lie in the earlier block.
  first = ops::end_of(a->last_child());
  second = ops::start_of(b->first_child());
}

bookmark delete_range_in_action(view* v, undo_stack& history, action& act, bookmark first, bookmark second,
                                bool forward) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  if (ctx.boundary_at(v, first) != ctx.boundary_at(v, second)) {
    if (v) v->beep(refused_deletion_beep);
    return bookmark();
  }
  // Cleared before the removal, so that neither end of the selection is left on a node that goes.
  ctx.set_selection(v, bookmark(), bookmark());
  return remove_range(v, ctx, act, first, second, forward);
}

bookmark delete_range(view* v, undo_stack& history, bookmark first, bookmark second, bool forward) {
  bookmark caret;
  history.transact(v, tool::make_slice(u"delete range"), [&](action& act) {
    caret = delete_range_in_action(v, history, act, first, second, forward);
    if (caret.valid()) history.context().set_selection(v, caret, bookmark());
    return caret.valid();
  });
  return caret;
}

bookmark delete_char(view* v, undo_stack& history, bookmark caret, bool forward) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  // One copy is moved and the other stays, so first comes before second in either direction.
  bookmark first = caret, second = caret;
  const bool moved = forward ? ctx.move_caret(v, second, CARET_NEXT_CHAR) : ctx.move_caret(v, first, CARET_PREV_CHAR);
  if (!moved || !first.valid() || !second.valid()) {
    // Nothing on that side: when the caret can move the other way it
    // stands at an end and nothing happens; content without any reachable
    // caret stop is deleted whole.
    bookmark other = caret;
    if (ctx.move_caret(v, other, forward ? CARET_PREV_STOP : CARET_NEXT_STOP)) return bookmark();
    element* root = ctx.root();
    if (!root) return bookmark();
    return delete_range(v, history, root->start_position(v), root->end_position(v), forward);
  }
  if (first.node != second.node || !first.node->is_text()) {
    join_range_across_blocks(v, first, second);
    return delete_range(v, history, first, second, forward);
  }
  html::text* t = static_cast<html::text*>(first.node.ptr());
  // In "abc" with the caret after "b", Backspace gives the run 1 to 2 and Delete the run 2 to 3.
  const int f = first.linear_pos(), e = second.linear_pos();
  const bookmark before = t->this_position(false), after = t->this_position(true);
  bookmark result;
  const bool done = history.transact(
      v, tool::make_slice(u"delete character"),
      [&](action& act) {
        // Folding is tried first; when it succeeds it supplies the caret in result and nothing
        // more is recorded here.
        if (history.fold_deletion(v, t, f, e, forward, result)) return true;
        bookmark at = forward ? ops::remove_chars_forward(v, ctx, act, t, f, e)
                              : ops::remove_chars_backward(v, ctx, act, t, f, e);
        if (!at.valid()) at = forward ? after : before;
        at = finish_removal(v, ctx, act, at, false);
        if (!at.valid()) return false;
        ctx.set_selection(v, at, bookmark());
        result = at;
        return true;
      },
      true);
  return done ? result : before;
}

bool delete_selection(view* v, undo_stack& history) {
  editing_ctx& ctx = history.context();
  bookmark c = ctx.caret(), a = ctx.anchor();
  if (!c.valid() || !a.valid()) return false;
  // Compared in normalized form, because one place can be written as two different positions; such
  // a selection is empty.
  bookmark nc = c, na = a;
  nc.node->normalize_position(nc);
  na.node->normalize_position(na);
  if (nc == na) return false;
  const bookmark p = delete_range(v, history, a, c, true);
  if (!p.valid()) return false;
  ctx.set_selection(v, p, bookmark());
  return true;
}

}  // namespace behavior
}  // namespace html

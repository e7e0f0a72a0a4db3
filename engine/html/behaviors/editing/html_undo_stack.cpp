#include "engine/html/behaviors/editing/html_undo_stack.h"

#include "engine/html/behaviors/editing/html_node_action.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

int undo_stack::commit_reason(const action& act) {
  if (act.reason.is_defined()) return act.reason.val();
  if (act.name == tool::ustring(u"delete range")) return EDIT_REASON_DELETE_RANGE;
  if (act.name == tool::ustring(u"delete character")) return EDIT_REASON_DELETE_CHAR;
  if (act.name == tool::ustring(u"insert text") || act.name == tool::ustring(u"insert plaintext"))
    return EDIT_REASON_INSERT_TEXT;
  return EDIT_REASON_OTHER;
}

void undo_stack::post_input(view* v, int reason) {
  element* e = owner();
  if (!v || !e) return;
  event_behavior evt(e, e, EVENT_EDIT_CHANGED, reason);
  v->post_event(evt, true);
}

void undo_stack::notify_modified(view* v, bool state) {
  element* e = owner();
  if (!v || !e) return;
  e->refresh(v);
  event_behavior evt(e, e, EVENT_CONTENT_MODIFICATION, state ? 1 : 0);
  v->post_event(evt, true);
}

bool undo_stack::is_modified() const {
  const action* top = top_action();
  return (top ? top->serial : 0) != saved_serial;
}

void undo_stack::mark_saved() {
  const action* top = top_action();
  saved_serial = top ? top->serial : 0;
}

void undo_stack::clear() {
  // The state the history forgets can never come back by undo: the
  // document counts as modified unless nothing was ever applied.
  if (is_modified() || undo_top > 0) saved_serial = modified_always;
  undo_actions.clear();
  undo_top = 0;
}

void undo_stack::drop_redo_tail() {
  while (undo_actions.size() > undo_top) undo_actions.pop();
}

void undo_stack::commit_action(view* v, action* act) {
  if (!act || act->is_empty()) return;
  const tool::handle<action> hold(act);
  const bool was_modified = is_modified();
  drop_redo_tail();
  undo_actions.push(hold);
  undo_top = undo_actions.size();
  act->capture_after(ctx_);
  if (!was_modified) notify_modified(v, true);
  post_input(v, commit_reason(*act));
}

void undo_stack::replay_failed(bool broken) {
  if (!broken) return;
  // The document is in no state the history knows.
  clear();
  saved_serial = modified_always;
}

bool undo_stack::undo(view* v) {
  cancel_composition(v);
  const bool was_modified = is_modified();
  const tool::handle<action> act = top_action();
  if (!act) return false;
  --undo_top;
  try {
    act->undo(v, ctx_);
  } catch (const replay_broken&) {
    replay_failed(true);
    return false;
  } catch (const edit_failure&) {
    // The replay was put back: the action is still applied.
    ++undo_top;
    return false;
  }
  if (is_modified() != was_modified) notify_modified(v, !was_modified);
  post_input(v, EDIT_REASON_UNDO_REDO);
  return true;
}

bool undo_stack::redo(view* v) {
  cancel_composition(v);
  if (undo_top >= undo_actions.size()) return false;
  const bool was_modified = is_modified();
  const tool::handle<action> act = undo_actions[undo_top];
  ++undo_top;
  try {
    act->redo(v, ctx_);
  } catch (const replay_broken&) {
    replay_failed(true);
    return false;
  } catch (const edit_failure&) {
    --undo_top;
    return false;
  }
  if (is_modified() != was_modified) notify_modified(v, !was_modified);
  post_input(v, EDIT_REASON_UNDO_REDO);
  return true;
}

bool undo_stack::transact(view* v, tool::slice<char16_t> name, const step& body, bool caret_only) {
  if (open_action) {
    ++joined_;
    bool ok = false;
    try {
      ok = body(*open_action);
    } catch (...) {
      --joined_;
      throw;
    }
    --joined_;
    return ok;
  }
  const tool::handle<action> act = caret_only ? new action(ctx_, name) : new range_action(ctx_, name);
  open_action = act;
  bool ok = false;
  try {
    ok = body(*act);
  } catch (const edit_failure&) {
    ok = false;
  }
  open_action = nullptr;
  if (ok) {
    commit_action(v, act);
    if (v) v->update(false);
    return true;
  }
  // A step that recorded edits and then refused is taken back, so that no
  // applied change stays off the history.
  if (!act->is_empty()) {
    try {
      act->undo(v, ctx_);
    } catch (const replay_broken&) {
      replay_failed(true);
    } catch (const edit_failure&) {
      // The replay was put back: the step's edits stay applied and nothing
      // on the history knows them.
      replay_failed(true);
    }
  }
  return false;
}

void undo_stack::after_fold(view* v, const bookmark& caret, int reason) {
  ctx_.set_selection(v, caret, bookmark());
  top_action()->capture_after(ctx_);
  post_input(v, reason);
}

bool undo_stack::fold_typing(view* v, bookmark& caret, tool::slice<char16_t> chars) {
  action* top = top_action();
  if (!may_fold() || !top || top->serial == saved_serial || !caret.valid() || !caret.node->is_text()) return false;
  // Typing grows typing only: a break or a block step stays a step of its
  // own.
  if (commit_reason(*top) == EDIT_REASON_OTHER) return false;
  atomic_action* last = top->newest();
  if (!last || !last->is_insert_text()) return false;
  bookmark at = caret;
  try {
    if (!static_cast<insert_text*>(last)->append(v, ctx_, *top, at, chars)) return false;
  } catch (const edit_failure&) {
    return false;
  }
  caret = at;
  after_fold(v, caret, EDIT_REASON_TYPING_MERGED);
  return true;
}

bool undo_stack::fold_deletion(view* v, html::text* t, int first, int last, bool forward, bookmark& caret) {
  action* top = top_action();
  if (!may_fold() || !top || top->serial == saved_serial) return false;
  atomic_action* newest = top->newest();
  if (!newest || (forward ? !newest->is_remove_char_forward() : !newest->is_remove_char_backward())) return false;
  remove_chars* run = static_cast<remove_chars*>(newest);
  if (!run->can_extend(t, first, last)) return false;
  bookmark at;
  try {
    if (!run->extend(v, ctx_, *top, t, first, last, at)) return false;
  } catch (const edit_failure&) {
    return false;
  }
  caret = at;
  after_fold(v, caret, EDIT_REASON_DELETION_MERGED);
  return true;
}

}  // namespace behavior
}  // namespace html

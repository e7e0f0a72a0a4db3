// html::behavior::undo_stack: an editor's undo history - the committed
// actions (html_undo_action.h), how many of them are applied, which one
// was on top when the document was last saved, and the action of the
// editing step or script transaction now open.
//
// Entries [0, undo_top) are applied and can be undone, [undo_top, size)
// undone and can be redone; a commit drops the redo tail first. Nothing
// merges actions on the stack; consecutive typing and deletions grow the
// newest record of the top action instead (fold_typing, fold_deletion),
// never from inside an enclosing step and never into the saved action.
//
// Modified: the top action is not the saved one, compared by the actions'
// serial numbers, which are never reused, so a released action can never
// be mistaken for the saved one.
//
// Events, for the owner element as target and source, an equal queued
// event replaced: "input" (4) after each commit, fold, undo and redo, with
// the edit reason; "content-modification" (26) with the new state whenever
// the modified state flips, after the owner is refreshed.
//
// Steps: transact runs an editing step inside the open action when there
// is one (a step inside another joins it, and the outer one's rollback
// takes both back), else in a new range_action that is committed when the
// step answers true and taken back when it answers false or fails. A
// failed undo or redo puts back what it had replayed and leaves the stack
// as it was; when even that fails the history is emptied and the document
// counts as modified. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/behaviors/editing/html_undo_action.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class text;
class view;

namespace behavior {

class undo_stack {
 public:
  undo_stack(element* owner, editing_ctx& ctx) : owner_(owner), ctx_(ctx) {}
  virtual ~undo_stack() = default;
  undo_stack(const undo_stack&) = delete;
  undo_stack& operator=(const undo_stack&) = delete;

  // Pushes an action that recorded something (an empty one is dropped
  // silently), capturing the selection the step left.
  void commit_action(view* v, action* act);
  void drop_redo_tail();
  bool undo(view* v);
  bool redo(view* v);
  action* top_action() const { return undo_top > 0 ? undo_actions[undo_top - 1].ptr() : nullptr; }
  int undo_count() const { return undo_top; }
  int redo_count() const { return undo_actions.size() - undo_top; }
  void clear();

  bool is_modified() const;
  // The document as it stands counts as saved.
  void mark_saved();
  void notify_modified(view* v, bool state);

  using step = std::function<bool(action&)>;
  // Runs an editing step (see above); answers whether it was committed (or,
  // joined to an open step, what the step answered). A new step is a
  // range_action unless `caret_only` (a plain action, which brings back
  // only the caret).
  bool transact(view* v, tool::slice<char16_t> name, const step& body, bool caret_only = false);
  // Ends the editor's pending input-method composition, the first thing
  // of every editing operation and of undo and redo; nothing here.
  virtual void cancel_composition(view* v) {}
  action* open() const { return open_action.ptr(); }

  // Typed characters that continue the top action's newest insert_text at
  // the caret (which then stands after them); posts "input" with reason 5.
  bool fold_typing(view* v, bookmark& caret, tool::slice<char16_t> chars);
  // One more Backspace (Delete with `forward`) over [first, last) of a text
  // that continues the top action's newest removal run; posts "input" with
  // reason 6 and leaves the caret where the run ends.
  bool fold_deletion(view* v, html::text* t, int first, int last, bool forward, bookmark& caret);

  // The reason a commit reports for an action.
  static int commit_reason(const action& act);

  editing_ctx& context() { return ctx_; }
  element* owner() const { return owner_.ptr(); }
  // The element the events go to (the editor's, once it is attached).
  void set_owner(element* e) { owner_ = e; }

  tool::array<tool::handle<action>> undo_actions;
  int undo_top = 0;
  // The serial of the saved top action; 0 when the saved state had no
  // action on top; modified_always when no state of the history is saved.
  uint64_t saved_serial = 0;
  static constexpr uint64_t modified_always = ~uint64_t(0);
  tool::handle<action> open_action;

 protected:
  void post_input(view* v, int reason);
  // The selection after a fold is the caret; the top action's after-caret
  // follows, so that redo ends after the whole run.
  void after_fold(view* v, const bookmark& caret, int reason);
  // A failed replay: `broken` when it could not be put back.
  void replay_failed(bool broken);
  // A fold grows a step already on the history: only from a step of its
  // own that has recorded nothing yet (or from no step at all), never from
  // inside an enclosing one, whose rollback would miss it.
  bool may_fold() const { return joined_ == 0 && (!open_action || open_action->is_empty()); }

 private:
  tool::weak_handle<element> owner_;
  // How many steps run joined to the open one.
  int joined_ = 0;
  editing_ctx& ctx_;
};

}  // namespace behavior
}  // namespace html

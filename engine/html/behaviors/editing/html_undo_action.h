// html::behavior::action and range_action: one user-level editing step
// ("insert text", "delete range", a script transaction, a formatting
// command) as the editor's undo history holds it.
//
// An action owns the chain of the atomic actions its step recorded
// (html_atomic_action.h), newest first, and remembers the caret - a
// range_action also the anchor - before and after the step as position
// paths below the editing root, so the selection comes back even where undo
// and redo put other node objects. Undo replays the chain newest first, redo
// oldest first; each then restores the selection.
//
// Lifecycle: made open (capturing the before-positions at once), filled by
// the recording operations (html_edit_ops.h) through add, committed once by
// the undo history (which calls capture_after), then undone and redone in
// turn. The chain only grows. Each action has a serial number that no other
// action of the process ever gets, by which the history tells whether the
// document is modified even after the saved action was released.
//
// Failure: a record that throws edit_failure while the chain is replayed
// stops the replay; undo and redo then replay the records already replayed
// the other way, so the document is as it was before the call, and throw
// again. When that replay throws too, the document is in neither state and
// `broken` is answered through the exception kind (replay_broken). The
// selection is restored only after a complete replay. UI thread only.
#pragma once

#include <cstdint>

#include "engine/html/behaviors/editing/html_atomic_action.h"
#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/dom/html_position_path.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class view;

namespace behavior {

// A replay that failed and could not be taken back: the document is in
// neither state.
class replay_broken : public edit_failure {
 public:
  explicit replay_broken(const char* expression) : edit_failure(expression) {}
};

class action : public tool::resource {
 public:
  action(editing_ctx& ctx, tool::slice<char16_t> step_name);
  ~action() override;

  // Appends a new record to the chain and answers it, for the recording
  // operation to fill.
  template <class T> T* add(T* record) {
    record->next = atomic_actions;
    atomic_actions = record;
    return record;
  }
  bool is_empty() const { return atomic_actions.is_null(); }
  // The newest record, or null.
  atomic_action* newest() const { return atomic_actions.ptr(); }

  virtual void undo(view* v, editing_ctx& ctx);
  virtual void redo(view* v, editing_ctx& ctx);
  // Records the caret (and anchor) the step left.
  virtual void capture_after(editing_ctx& ctx);

  // The memory the records keep beyond their fixed fields, and the number
  // of records, for the accounting of the history.
  int payload_bytes() const;
  int record_count() const;

  tool::handle<atomic_action> atomic_actions;
  tool::ustring name;
  position_path caret_before;
  position_path caret_after;
  // An edit reason that overrides the one the name gives; unset is -1.
  tool::t_value<int, 0, -1, -1> reason;
  const uint64_t serial;

 protected:
  // Restores the selection from the two paths (the anchor path may be
  // empty: a collapsed caret).
  void restore(view* v, editing_ctx& ctx, const position_path& caret, const position_path* anchor);
  // The chain oldest first.
  tool::array<atomic_action*> oldest_first() const;
  void replay_undo(view* v, editing_ctx& ctx);
  void replay_redo(view* v, editing_ctx& ctx);
};

class range_action : public action {
 public:
  range_action(editing_ctx& ctx, tool::slice<char16_t> step_name);

  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  void capture_after(editing_ctx& ctx) override;

  position_path anchor_before;
  position_path anchor_after;
};

}  // namespace behavior
}  // namespace html

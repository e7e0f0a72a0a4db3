/*
 * Replays one editing step backwards or forwards and puts the caret back. An action keeps its
 * atomic records as a linked chain, newest first: undo walks it as it stands, redo walks the
 * reversed list from oldest_first. The caret is captured as a path from the root in the
 * constructor and again by capture_after, which has to run once the step's changes are done, as
 * redo ends there. range_action does the same and adds the anchor, so a selected range comes back
 * too.
 */
#include "engine/html/behaviors/editing/html_undo_action.h"

#include <atomic>

#include "engine/html/dom/html_element.h"

namespace html {
namespace behavior {

namespace {

// Incremented before it is read, so the first action gets 1.
std::atomic<uint64_t> action_serials{0};

void capture(position_path& path, const bookmark& bm, editing_ctx& ctx) { path.set(bm, ctx.root()); }

// Replays records in the given order, each by `step`; when one throws, the
// records already replayed are replayed back by `back`, newest first, and
// the failure goes on - as replay_broken when the way back failed too.
template <class Step, class Back> void replay(const tool::array<atomic_action*>& order, Step step, Back back) {
  // Declared outside the try so the handler knows how far the replay got: if record 2 throws, 1
  // and 0 are replayed back. The failing record is not, so it must leave nothing half done when it
  // throws.
  int done = 0;
  try {
    for (; done < order.size(); ++done) step(order[done]);
  } catch (const edit_failure& failure) {
    try {
      for (int i = done - 1; i >= 0; --i) back(order[i]);
    } catch (const edit_failure&) {
      throw replay_broken(failure.what());
    }
    throw;
  }
}

}  // namespace

action::action(editing_ctx& ctx, tool::slice<char16_t> step_name) : name(step_name), serial(++action_serials) {
  capture(caret_before, ctx.caret(), ctx);
}

action::~action() {
  // The chain is let go of link by link: a chain of any length costs no
  // stack.
  tool::handle<atomic_action> at = atomic_actions;
  atomic_actions = nullptr;
  while (at) {
    // Held before the link is cut; otherwise cutting it would free the rest of the chain
    // recursively.
    tool::handle<atomic_action> next = at->next;
    at->next = nullptr;
    at = next;
  }
}

tool::array<atomic_action*> action::oldest_first() const {
  tool::array<atomic_action*> out;
  for (atomic_action* a = atomic_actions.ptr(); a; a = a->next.ptr()) out.push(a);
  for (int i = 0, j = out.size() - 1; i < j; ++i, --j) {
    atomic_action* t = out[i];
    out[i] = out[j];
    out[j] = t;
  }
  return out;
}

void action::replay_undo(view* v, editing_ctx& ctx) {
  tool::array<atomic_action*> order;
  for (atomic_action* a = atomic_actions.ptr(); a; a = a->next.ptr()) order.push(a);
  replay(
      order, [&](atomic_action* a) { a->undo(v, ctx); }, [&](atomic_action* a) { a->redo(v, ctx); });
}

void action::replay_redo(view* v, editing_ctx& ctx) {
  replay(
      oldest_first(), [&](atomic_action* a) { a->redo(v, ctx); }, [&](atomic_action* a) { a->undo(v, ctx); });
}

void action::restore(view* v, editing_ctx& ctx, const position_path& caret, const position_path* anchor) {
  element* root = ctx.root();
  // Has to follow the replay, since the paths are meant for the tree as it was when they were
  // captured. No anchor path means a bare caret.
  const bookmark c = caret.resolve(root);
  const bookmark a = anchor ? anchor->resolve(root) : bookmark();
  ctx.set_selection(v, c, a);
}

void action::undo(view* v, editing_ctx& ctx) {
  replay_undo(v, ctx);
  restore(v, ctx, caret_before, nullptr);
}

void action::redo(view* v, editing_ctx& ctx) {
  replay_redo(v, ctx);
  restore(v, ctx, caret_after, nullptr);
}

void action::capture_after(editing_ctx& ctx) { capture(caret_after, ctx.caret(), ctx); }

int action::payload_bytes() const {
  int n = 0;
  for (const atomic_action* a = atomic_actions.ptr(); a; a = a->next.ptr()) n += a->payload_bytes();
  return n;
}

int action::record_count() const {
  int n = 0;
  for (const atomic_action* a = atomic_actions.ptr(); a; a = a->next.ptr()) ++n;
  return n;
}

range_action::range_action(editing_ctx& ctx, tool::slice<char16_t> step_name) : action(ctx, step_name) {
  capture(anchor_before, ctx.anchor(), ctx);
}

void range_action::undo(view* v, editing_ctx& ctx) {
  replay_undo(v, ctx);
  restore(v, ctx, caret_before, &anchor_before);
}

void range_action::redo(view* v, editing_ctx& ctx) {
  replay_redo(v, ctx);
  restore(v, ctx, caret_after, &anchor_after);
}

void range_action::capture_after(editing_ctx& ctx) {
  action::capture_after(ctx);
  capture(anchor_after, ctx.anchor(), ctx);
}

}  // namespace behavior
}  // namespace html

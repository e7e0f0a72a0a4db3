// The range walks: logical positions and caret stops between two
// bookmarks.
#include "engine/html/dom/html_range_walk.h"

#include <utility>

#include "engine/html/dom/html_node.h"

namespace html {

namespace {

enum : int32_t { NOT_STARTED = 0, GOING_FORWARD = 1, GOING_BACKWARD = 2 };

// Both ends in document order, normalised. A pair with an end that is not
// valid stays as it is (the walks then yield nothing).
void order_range(bookmark& start, bookmark& end) {
  if (start.valid() && end.valid() && start > end) swap(start, end);
  start.normalize();
  end.normalize();
}

}  // namespace

each_in_range::each_in_range(const bookmark& from, const bookmark& to, bool fwd) : start(from), end(to), forward(fwd) {
  order_range(start, end);
  if (!end.valid()) return;
  end.path(end_path);
  // The end's ancestors, the root first: end_chain[k] stands at end_path[k].
  for (const node* n = end.node->parent_element(); n; n = n->parent_element()) end_chain.push(n);
  for (int i = 0, j = end_chain.size() - 1; i < j; ++i, --j) std::swap(end_chain[i], end_chain[j]);
}

bool each_in_range::before_end() {
  const node* n = current.node.ptr();
  if (!n || !current.pos.is_defined() || !end_path.size()) return false;
  // Inside a subtree known to lie wholly before the end (whose nodes are
  // therefore connected).
  if (before_end_subtree)
    for (const node* x = n; x; x = x->parent_element())
      if (x == before_end_subtree) return true;
  // The end's node and its ancestors were valid when the walk was made.
  const int code = 2 * current.pos.val() + int(current.after);
  if (n == end.node.ptr()) return code < end_path.last();
  // A position of an ancestor of the end's node shares the end's path down
  // to that ancestor: its slot decides.
  for (int k = 0; k < end_chain.size(); ++k)
    if (end_chain[k] == n) return code <= end_path[k + 1];
  // Any other node holds no part of the end: its positions and everything
  // below it lie on one side of the end, which one path tells.
  if (!current.valid()) return false;
  const bool before = current.is_before_path(end_path, scratch_path);
  if (before) before_end_subtree = n;
  return before;
}

bool each_in_range::operator()(bookmark& out) {
  if (forward) {
    if (resume == NOT_STARTED) {
      current = start;
      before_end_subtree = nullptr;
    } else {
      // The caller moved the position to the end or past it.
      const bool moved =
          current.node.ptr() != yielded_node || current.pos.val() != yielded_pos || current.after != yielded_after;
      if (moved && !before_end()) {
        resume = NOT_STARTED;
        return false;
      }
      // A yielded position, or one the caller moved to and before_end()
      // tested, is valid: the step needs no second test.
      const tool::handle<node> n = current.node;
      if (!n || !n->advance_position(current, code_unit)) {
        resume = NOT_STARTED;
        return false;
      }
    }
    if (!before_end()) {
      resume = NOT_STARTED;
      return false;
    }
    resume = GOING_FORWARD;
  } else {
    if (resume == NOT_STARTED) {
      current = end;
    } else if (current == start) {
      resume = NOT_STARTED;
      return false;
    }
    if (!current.retreat(code_unit) || !current.valid() || !start.valid() || current < start) {
      resume = NOT_STARTED;
      return false;
    }
    resume = GOING_BACKWARD;
  }
  yielded_node = current.node.ptr();
  yielded_pos = current.pos.val();
  yielded_after = current.after;
  out = current;
  return true;
}

each_caret_position::each_caret_position(view* v, const bookmark& from, const bookmark& to, bool fwd)
    : pview(v), start(from), end(to), forward(fwd) {
  order_range(start, end);
}

bool each_caret_position::operator()(bookmark& out) {
  bool go = end.valid();
  if (forward) {
    if (resume == NOT_STARTED) {
      current = start;
    } else if (go) {
      // A move that fails, or finds no stop past the current one, ends the
      // walk (it would yield the same position for ever).
      const bookmark was = current;
      crossed.clear();
      go = current.move(pview, 2, &crossed) && current != was;
    }
    go = go && current.valid() && current <= end;
  } else {
    if (resume == NOT_STARTED)
      current = end;
    else
      go = go && start.valid() && !(current < start);
    if (go) {
      const bookmark was = current;
      crossed.clear();
      go = current.valid() && current.move(pview, 3, &crossed) && current.valid() && current != was;
    }
  }
  if (!go) {
    resume = NOT_STARTED;
    return false;
  }
  resume = forward ? GOING_FORWARD : GOING_BACKWARD;
  out = current;
  return true;
}

}  // namespace html

// The range walks: logical positions and caret stops between two
// bookmarks.
#include "engine/html/dom/html_range_walk.h"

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
  if (end.valid()) end.path(end_path);
}

bool each_in_range::operator()(bookmark& out) {
  if (forward) {
    if (resume == NOT_STARTED) {
      current = start;
    } else {
      // The caller moved the position to the end or past it.
      if (current != previous && (!current.valid() || !end_path.size() || !current.is_before_path(end_path))) {
        resume = NOT_STARTED;
        return false;
      }
      current.advance(code_unit);
    }
    if (!end_path.size() || !current.valid() || !current.is_before_path(end_path)) {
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
  previous = current;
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

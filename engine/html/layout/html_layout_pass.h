// One element layout pass of a view, counted on the view while it runs.
//
// The element's own sizing (set_width, set_height with the steps after it,
// the delayed measurement) and every direct call of an element's
// layout_width or layout_height made outside those hold one, so
// `view::layout_passes` is non-zero exactly while some layout is being
// made in that view. Code that would start a layout of its own when it
// finds a measurement missing (the scroll geometry) asks it first: inside
// a pass the missing value is the pass's work in progress, not a stale one.
//
// Invariants: the count goes back to what it was when the scope ends, on
// every exit; a null view is left alone. Cost: an increment and a
// decrement. Misuse: the view must outlive the scope.
#pragma once

#include "engine/html/view/html_view.h"

namespace html {

class layout_pass {
 public:
  explicit layout_pass(view* v) : v_(v) {
    if (v_) ++v_->layout_passes;
  }
  ~layout_pass() {
    if (v_) --v_->layout_passes;
  }
  layout_pass(const layout_pass&) = delete;
  layout_pass& operator=(const layout_pass&) = delete;

 private:
  view* v_;
};

// True while a layout pass runs in the view (false for a null view).
inline bool in_layout_pass(const view* v) { return v && v->layout_passes > 0; }

}  // namespace html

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
// The outermost pass of a view, from its start to its end, is one
// generation of the thread's pass counter (layout_pass_generation): what a
// pass works out of values that stay the same through it may be kept under
// the generation and is stale once another begins. A pass of another view
// started inside it begins a generation too, and so does its end. While a
// layout_generation_scope holds the view, its passes share the scope's
// generation instead (a document's width pass and the height pass that
// follows it).
//
// Invariants: the count goes back to what it was when the scope ends, on
// every exit; a null view is left alone; the generation moves whenever a
// view's count leaves or reaches 0, and never comes back to a value it had.
// Cost: an increment and a decrement (and a thread-local one at the
// outermost scope). Misuse: the view must outlive the scope.
#pragma once

#include "engine/html/view/html_view.h"

namespace html {

// The thread's pass generation: 0 before the first pass.
inline thread_local uint64_t layout_generation = 0;

class layout_pass {
 public:
  explicit layout_pass(view* v) : v_(v) {
    if (v_ && v_->layout_passes++ == 0 && v_->layout_generation_holds == 0) ++layout_generation;
  }
  ~layout_pass() {
    if (v_ && --v_->layout_passes == 0 && v_->layout_generation_holds == 0) ++layout_generation;
  }
  layout_pass(const layout_pass&) = delete;
  layout_pass& operator=(const layout_pass&) = delete;

 private:
  view* v_;
};

// Keeps the view's passes inside the scope in one generation, begun when
// the outermost such scope begins and ended when it ends. For passes
// between which nothing the passes keep can change but through the
// records it is keyed by (styles, layout records).
//
// Invariants and misuse as layout_pass's.
class layout_generation_scope {
 public:
  explicit layout_generation_scope(view* v) : v_(v) {
    if (v_ && v_->layout_generation_holds++ == 0) ++layout_generation;
  }
  ~layout_generation_scope() {
    if (v_ && --v_->layout_generation_holds == 0) ++layout_generation;
  }
  layout_generation_scope(const layout_generation_scope&) = delete;
  layout_generation_scope& operator=(const layout_generation_scope&) = delete;

 private:
  view* v_;
};

// True while a layout pass runs in the view (false for a null view).
inline bool in_layout_pass(const view* v) { return v && v->layout_passes > 0; }

// The generation of the pass running in the view, or 0 outside any.
inline uint64_t layout_pass_generation(const view* v) { return in_layout_pass(v) ? layout_generation : 0; }

}  // namespace html

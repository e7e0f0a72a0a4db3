// Visiting the children of an element, or the behaviors attached to it,
// until a callback answers: each visit takes a callable (element -> bool,
// or behavior -> bool) and answers true as soon as the callable answers true
// for one visited object, false when none did. The members differ in what
// they visit and in which order:
//
//   each_layout_child            the layout children (collect_layout_children),
//                                first to last
//   each_layout_child_backwards  the same, last to first
//   each_element_child           the element children in `children`, by
//                                index; the count is read again before each
//                                step, so removals by the callback shorten
//                                the walk
//   each_layout_then_element_child
//                                the layout children, then every element
//                                child the first pass did not visit
//   each_behavior                a snapshot of the behavior chain, first to
//                                last
//
// Costs: the layout members collect the layout list into a temporary array
// first (one handle per child); the two-pass member also walks the child
// list once before its first pass. Nothing allocates per visited object.
//
// Safety: every member holds the element for the visit and the visited
// object while its callback runs; the collected lists hold strong handles,
// so a callback may remove children without destroying those still to come.
// Changes to the child list made by a callback are not seen by the layout
// passes (they walk their collected array).
//
// The two-pass member knows what its first pass visited by a marker it
// writes into each visited node's visit_mark: a number no earlier traversal
// can have left on a child, since the member first clears every child mark
// that happens to equal it (marks are never cleared otherwise, and the
// process-wide counter they come from may wrap). A callback that starts
// another two-pass visit of the same element meanwhile re-marks its
// children; the outer visit then meets them again in its second pass.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

// A marker for one traversal: the next value of a process-wide counter,
// never 0 (the mark of a node no traversal met). Any thread.
uint32_t new_visit_marker();

// Clears, among the element children of `e`, every visit mark equal to
// `marker`: after it, only a node the caller marks carries the marker.
void clear_visit_marks(const element* e, uint32_t marker);

template <class F> bool each_layout_child(element* e, F&& f) {
  const tool::handle<element> hold(e);
  tool::array<tool::handle<element>> list;
  e->collect_layout_children(list);
  for (int i = 0; i < list.size(); ++i)
    if (f(list[i].ptr())) return true;
  return false;
}

template <class F> bool each_layout_child_backwards(element* e, F&& f) {
  const tool::handle<element> hold(e);
  tool::array<tool::handle<element>> list;
  e->collect_layout_children(list);
  for (int i = list.size() - 1; i >= 0; --i)
    if (f(list[i].ptr())) return true;
  return false;
}

template <class F> bool each_element_child(element* e, F&& f) {
  const tool::handle<element> hold(e);
  for (int i = 0; i < e->children.size(); ++i) {
    node* n = e->children[i].ptr();
    if (!n || !n->is_element()) continue;
    const tool::handle<element> c(static_cast<element*>(n));
    if (f(c.ptr())) return true;
  }
  return false;
}

// The second pass of the two-pass member, for a marker the first pass
// wrote: the element children in `children` that do not carry it.
template <class F> bool each_unmarked_element_child(element* e, uint32_t marker, F&& f) {
  return each_element_child(e, [&](element* c) { return c->visit_mark != marker && f(c); });
}

template <class F> bool each_layout_then_element_child(element* e, F&& f) {
  const tool::handle<element> hold(e);
  const uint32_t marker = new_visit_marker();
  clear_visit_marks(e, marker);
  tool::array<tool::handle<element>> list;
  e->collect_layout_children(list);
  for (int i = 0; i < list.size(); ++i) {
    list[i]->visit_mark = marker;
    if (f(list[i].ptr())) return true;
  }
  return each_unmarked_element_child(e, marker, f);
}

template <class F> bool each_behavior(element* e, F&& f) {
  const tool::handle<element> hold(e);
  tool::array<tool::handle<ctl>> chain;
  for (ctl* b = e->behaviors; b; b = b->next) chain.push(b);
  for (int i = 0; i < chain.size(); ++i)
    if (f(chain[i].ptr())) return true;
  return false;
}

}  // namespace html

// The children whose styles followed their places, restyled once after
// their parent lost children.
//
// A removal or a move out changes the places of the children left: the
// ones before it count from a new end (:last-child, :nth-last-child), the
// ones after it from a new start and next to new siblings ("+", "~").
// Restyling them at each removal makes a loop of removals over a long list
// quadratic, so the removal only queues the parent and the children are
// restyled in one pass, at the next style read or update flush, whatever
// number of removals came before.
//
// Invariants: a parent is queued at most once (LF_POSITIONS_STALE on it
// while queued); the pass restyles, with its subtree, each element child
// whose match made a positional test (EF_NO_STYLE_SHARING, set by the
// selector matcher for positional pseudo-classes and sibling combinators)
// unless every answer its positional tests gave stands at its new place
// (the matcher keeps them on the element: a sorted list's rows whose
// :nth-child(even) did not turn keep their styles), and no other; a child
// looked from by a sibling combinator keeps no answer that could stand and
// is always restyled; a child resolved before the pass never keeps a style
// of its old place past the next read of any style.
// Costs: queueing is constant time; the pass is linear in the children of
// the queued parents (plus the subtrees it resets), and constant for a
// parent it passed last while no style was resolved since (its children
// styled by their places all stand reset, as a loop of moves within one
// list that reads a style between moves leaves them); with nothing queued
// a style read pays one integer test.
// Misuse: queueing a parent whose children no selector styled by their
// places (no LF_CHILDREN_BY_POSITION) wastes a pass over its children; the
// queue holds its parents weakly, so a parent that dies while queued is
// skipped.
#pragma once

#include <cstdint>

namespace html {

class element;
class style_def;

// The number of parents queued and not yet restyled.
// Each UI thread edits and styles its own documents: the queue and its
// count are the thread's own.
inline thread_local int positional_restyles_queued = 0;

// The style resolutions the thread made (element::resolve_style counts).
inline thread_local uint64_t style_resolutions = 0;

// Queues `p` for the pass (once until the pass runs).
void defer_positional_restyle(element* p);

// Keeps on the element what the positional tests of the compound answered
// for it where it stands (the matcher calls it); a null compound notes a
// sibling combinator looked from the element, for which no answer stands.
void note_place_answer(element* e, const style_def* compound, bool holds);

// Runs the pass over every queued parent; answers the number of children
// reset. A pass reached from inside a pass does nothing; parents queued
// meanwhile wait for the next one.
int restyle_positional_children();

// The pass when anything is queued: what a style read calls first.
inline void settle_positional_styles() {
  if (positional_restyles_queued) restyle_positional_children();
}

}  // namespace html

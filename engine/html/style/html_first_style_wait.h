// An element's first style resolution put off until the next restyle or
// layout, where nothing a document or script can see depends on when it is
// made.
//
// A script object for an element resolves the element's style. That
// resolution reaches beyond the element's own record: it attaches the
// behaviors, script class and aspects its style names, loads its images,
// starts its animations, makes its pseudo-elements, and leaves the record
// as the "previous style" the next change reaction compares with (a
// transition, a visibility notice). `first_style_can_wait` answers, without
// a resolution, that none of that can happen for the element: it has no
// behaviors, hooks, animations, run-time or inline style, no presentational
// styles, its parent is resolved and passes down no list image, it stands
// in no style set, and every rule of the master and document sheets that
// may match it (their rule indexes' candidates) declares only properties
// that act on the record alone and tests only the element itself (no
// combinator, position, negation, language or theme). Its record is then a
// function of its own attributes and state, its parent's record and state,
// and the sheets.
//
// A waiting element carries LF_FIRST_STYLE_WAITS and had what the
// resolution does to its state done at once (the state its attributes
// give, the direction and editability its parent passes down, "ready").
// It is resolved as it would have been before anything its record depends
// on changes ("catching up"): an attribute of its own, an observer added
// (a visual-state hook, a behavior), its parent's record (a restyle of the
// parent, a move to a parent of another record or state), a detach that
// keeps it for another insertion, and the sheets of its document. The
// next restyle, layout or style read resolves it like any new element, and
// every resolution clears the mark. A waiting element that is reset (a
// move between parents of one record resets it) carries
// LF_FIRST_STYLE_RESET as well: catching up then resets it after the
// resolution, so that it stands unresolved with that resolution as its
// previous style, as the resolution made at once and the reset leave it.
//
// Costs: the test looks at the candidates of two rule indexes and at the
// declarations of those rules; catching up is one resolution. Misuse: a
// caller that resolves the element by other means needs nothing more (the
// resolution clears the mark); marking an element by hand bypasses the
// test and is wrong.
#pragma once

#include <cstdint>

namespace html {

class document;
class element;
class view;

// Whether first resolutions may wait at all: they may unless this was
// turned off, which a comparison of the two orders does. UI thread only.
void let_first_styles_wait(bool allowed);
// Whether the element's first resolution can wait (see above).
// Answers the element's document when it can, else null.
document* first_style_can_wait(element* e, view* v);
// Marks the element as waiting and does what the resolution would have
// done to its state; `d` is the document first_style_can_wait answered.
// Call only after it answered one.
void let_first_style_wait(element* e, document* d);
// The direction and editability a parent passes down to a child's state,
// as every resolution takes them.
void inherit_direction_state(element* e, const element* p);
// Whether the element waits for its first resolution.
bool first_style_waits(const element* e);
// Resolves a waiting element now (nothing for any other).
void catch_up_first_style(element* e, view* v);
// Resolves the waiting element children of `p`, whose record is about to
// change. Cost: nothing while no child began to wait since the last
// catch-up; else the children from the last one back to the earliest that
// waits.
void catch_up_waiting_children(element* p, view* v);
// The elements the catch-ups looked at to find the waiting ones, counted
// on the thread (the walks' measure).
inline thread_local uint64_t waiting_looks = 0;
// Resolves every waiting element of the document, whose sheets are about
// to change: those the document listed as they began to wait, or, when
// more than a few thousand began since the last catch-up, those a walk of
// the document finds.
void catch_up_document_styles(document* d);

// Around the move of a node into `to` (an append, or an insertion before
// or after a child, which takes the node out before it reads its place):
// a waiting element whose record the move cannot change (the new parent
// has the same record and state, in the same document) keeps waiting; any
// other, and every waiting element below it, catches up before it leaves
// its place.
class first_style_move {
 public:
  first_style_move(element* to, element* moved, view* v);
  ~first_style_move();
  first_style_move(const first_style_move&) = delete;
  first_style_move& operator=(const first_style_move&) = delete;

 private:
  element* moved_ = nullptr;
};

}  // namespace html

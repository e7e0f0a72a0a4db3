// Children held back from layout: a long list in a block that scrolls
// costs what its first screen shows, not what it holds.
//
// A block of the default flow that scrolls along the block axis (overflow
// "scroll", "auto", "hidden-scroll" or "scroll-indicator") or that is the
// body, outside printing and editing and without a behavior of its own (a
// control keeps and scrolls its items itself), makes the layout of its first
// `first_laid_out` children as any block does. Its further children wait
// in its record (block::layout_data::deferred) while each of them is an
// element child of the block itself, block-level ("display: block"), in
// the flow (not floated, not positioned) and not shown as a popup: a
// waiting child has its own style but no layout, none of its content is
// styled and none of its text shaped. The first child that may not wait
// brings every waiting one into the layout (so the order stays) and ends
// the waiting for that layout.
//
// Children join the layout in order, from the first waiting one on, so
// that no child above the ones that join changes its place or height:
// what is in sight never jumps. They join
//  - in the width pass, while the pen is above the reach (reach_of): one
//    view height (or the block's client height, the larger) below the end
//    of what the scroller shows, or the point drawing asked for;
//  - when the scroll position of the block, or of the document of a
//    deferring body, moves (lay_out_for_scroll): up to the reach from the
//    new position, and every child when it is at the end of the range;
//  - when drawing reaches past the last child laid out (want_drawn): the
//    next update lays them out to the point drawn, one view height past;
//  - when the geometry of a waiting child, or of anything inside one, is
//    asked (lay_out_for_geometry, from element::ensure_valid_layout and
//    scrolling into view): every child up to it, so that the answer is
//    the one the whole layout gives;
//  - when a script asks for the scroll size of the block (lay_out_all).
// The waiting children stand in the content height for an estimate: each
// the average height (gaps included) of the children laid out, so that
// the scroll range is about the one the whole list makes.
//
// In a document loaded in slices (document::loaded_in_slices, html_sliced_
// load.h), a list of more than `first_collected` child nodes that defers
// does not even look at its later children when its layout is made: it
// collects its first `first_collected` child nodes (on to the next child
// that may wait), and the rest as they are needed, a batch at a time,
// whenever the children that wait run out (the record's `uncollected`
// names the first node not looked at). While any are left to collect some
// child waits, so every question above sees children waiting; a child not
// collected yet waits (waits, waits_in_parent), and a geometry query
// collects on to it. The first node collected that may not wait ends the
// waiting as above, and the rest is collected then. The estimate counts
// the children left to collect by the share of boxes among the nodes
// collected so far. So the layout of such a list costs what its first
// screen shows, however long the list. A change of the block's child list
// makes its layout again (collecting anew); until then nothing more is
// collected.
#pragma once

namespace html {

class element;
class node;
class view;

namespace deferral {

// The children laid out before any waits, and how many more join at once
// when the width pass reaches past the last laid out.
constexpr int first_laid_out = 64;
constexpr int joining_batch = 32;
// The child nodes a list that collects its children as they join looks at
// when its layout is made.
constexpr int first_collected = 4 * first_laid_out;

// Whether the block holds children back (see above for which blocks).
bool may_defer(view* v, element* block);
// Whether the block, which holds children back, collects them as they
// join: a block of a document loaded in slices.
bool collects_lazily(view* v, element* block);
// How many children the block's layout reckons with beyond those laid
// out: the ones that wait, and an estimate of those that will among the
// nodes left to collect.
int waiting_estimate(const element* block);
// Whether the content node n of the block may wait.
bool may_wait(view* v, element* block, node* n);
// The block's reach: how far down, in its content coordinates, its width
// pass lays out children.
int reach_of(view* v, element* block);
// Drawing of the block reached `y` (its content coordinates) past its last
// child laid out: the next update lays out the children to there and one
// view height further.
void want_drawn(view* v, element* block, int y);
// Whether the scroller (a deferring block, or the document of a deferring
// body) has children that wait.
bool held_children(view* v, element* scroller);
// The children of the block that scrolls, or of the body of the document
// that scrolls, up to the reach from scroll position `y`; every one when
// `at_end`. The block is measured again where it stands.
void lay_out_for_scroll(view* v, element* scroller, int y, bool at_end);
// Every waiting child up to the element or to its nearest ancestor that
// waits, in every deferring block above it; true when any joined (their
// blocks measured again and their parents asked to follow).
bool lay_out_for_geometry(view* v, element* e);
// Every waiting child of the block; true when any joined.
bool lay_out_all(view* v, element* block);
// Whether children of the block wait above its reach: its width pass has
// more to lay out than it laid out before.
bool wants_more(view* v, element* block);
// In the block's width pass: the next `count` waiting children join (their
// layouts made), the block's intrinsic widths widened by theirs; true when
// its min-content width grew.
bool join_in_pass(view* v, element* block, int count);
// The number of children of the block that wait.
int waiting(const element* block);
// Whether the element waits, or stands inside a child that waits: a change
// to it moves no box until the child joins.
bool waits(element* e);
// Whether the element is itself a child that waits in its parent.
bool waits_in_parent(element* e);

}  // namespace deferral
}  // namespace html

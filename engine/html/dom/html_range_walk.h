// Walks over a range of the document: the positions between two bookmarks
// one tree step at a time (html::each_in_range), or the caret stops between
// them as the caret moves for a view (html::each_caret_position). Both are
// resumable walkers of the kind of html_walkers.h:
//
//   html::each_in_range walk(start, end, true);
//   html::bookmark p;
//   while (walk(p)) { ... walk.code_unit ... }
//
// Each call answers true with the next position in `out`, or false at the
// end; a walk that ended starts again from its beginning at the next call.
//
// The range: the constructor copies the two bookmarks, swaps them when the
// start comes after the end, and normalises both (an after-position becomes
// the before-position of the next slot). A walk holds its bookmarks (and so
// their nodes).
//
// each_in_range forward yields every position p with start <= p < end, in
// document order, each after the step that reached it; `code_unit` holds the
// UTF-16 unit that step crossed (0 for element boundaries and for the step
// from after one character to before the next), and after the end the unit
// of the step that reached the end. Backward it yields the positions that
// backward steps visit from the one before the end down to the start
// (backward steps enter a text at its last character, so the end-of-text
// position a forward walk meets is not among them). A caller may move
// `current` between calls: a forward walk whose current position was moved
// to or past the end ends at the next call.
//
// each_caret_position repeats the caret move of html::bookmark::move
// (forward: direction 2; backward: 3) and yields the stops: forward the
// start and every stop after it up to and including the end; backward the
// stop before the end and every stop before that, down to the first one
// that lies before the start, which is yielded too. `crossed` holds the
// units the move to the yielded position went over. Which stops there are
// is the layout's to decide (the text blocks).
//
// Costs: comparing a position with the end builds the position's path from
// the root (the end's path is built once); one step is O(depth).
#pragma once

#include <cstdint>

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/tool/tl_array.h"

namespace html {

class view;

class each_in_range : public generator_state {
 public:
  each_in_range(const bookmark& from, const bookmark& to, bool forward);
  bool operator()(bookmark& out);

  bookmark start;
  bookmark end;
  tool::array<int> end_path;
  bookmark current;
  // The position as it was yielded, to tell a move by the caller.
  bookmark previous;
  bool forward;
  char16_t code_unit = 0;
};

class each_caret_position : public generator_state {
 public:
  each_caret_position(view* v, const bookmark& from, const bookmark& to, bool forward);
  bool operator()(bookmark& out);

  view* pview;
  bookmark start;
  bookmark end;
  bookmark current;
  bool forward;
  tool::array<char16_t> crossed;
};

}  // namespace html
